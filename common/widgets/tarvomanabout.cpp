/*
 * Builds the About dialog once, in its constructor: a title, a fixed size and a single centred
 * column of labels. Nothing is updated afterwards, so the name and version shown are those passed
 * in.
 */
#include "tarvomanabout.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

const char TarvoManAbout::notice[] = "\u00a9 The Tarvo Manager authors";
// A reserved example domain: the link points at no one's real site.
const char TarvoManAbout::siteHost[] = "www.example.com";

TarvoManAbout::TarvoManAbout(const QString &programName, const QString &version, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    // Both values go into one arg() call, so a "%1" inside the program's name would not be
    // substituted again.
    setWindowTitle(QStringLiteral("%1 %2").arg(tr("About"), programName));
    setFixedSize(350, 272);
    createLayout(programName, version);
}

void TarvoManAbout::createLayout(const QString &programName, const QString &version)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(3);
    layout->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    QFont bold = font();
    bold.setWeight(QFont::Bold);

    // Created without a parent, like the widgets below: the layout is already set on the dialog,
    // so addWidget() makes the dialog their owner.
    auto *logo = new QLabel;
    logo->setPixmap(QPixmap(QStringLiteral(":/images/LogoZefa.png")));
    logo->setScaledContents(true);
    // The logo's proportions (774 x 366) at the dialog's inner width.
    logo->setFixedSize(300, 142);
    layout->addWidget(logo, 0, Qt::AlignHCenter);

    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    layout->addWidget(line);

    auto *nameAndVersion = new QLabel(tr("%1 - Version %2").arg(programName, version));
    nameAndVersion->setFont(bold);
    layout->addWidget(nameAndVersion, 0, Qt::AlignHCenter);

    auto *legal = new QLabel(QString::fromUtf8(notice));
    legal->setFont(bold);
    layout->addWidget(legal, 0, Qt::AlignHCenter);

    // One arg() fills both "%1" places, so the address and the visible text stay the same.
    auto *link = new QLabel(QStringLiteral("<a href=\"https://%1/\">%1</a>").arg(QLatin1String(siteHost)));
    link->setFont(bold);
    link->setTextFormat(Qt::RichText);
    link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // A click opens the address through the desktop's handler, so no slot for linkActivated() is
    // needed.
    link->setOpenExternalLinks(true);
    layout->addWidget(link, 0, Qt::AlignHCenter);
}
