#include "elidedlabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextDocument>

namespace {

// A line is laid out a little wider than the font metrics measure it.
constexpr int richTextSlack = 4;

} // namespace

ElidedLabel::ElidedLabel(QWidget *parent)
    : QLabel(parent)
{
    // The text's length never widens the window: the layout decides.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QLabel::setTextFormat(Qt::PlainText);
}

void ElidedLabel::setText(const QString &text)
{
    setText(text, QString(), QString());
}

void ElidedLabel::setText(const QString &prefixText, const QString &linkText, const QString &target)
{
    prefix = prefixText;
    link = linkText;
    href = target;
    QLabel::setTextFormat(link.isEmpty() ? Qt::PlainText : Qt::RichText);
    updateShown();
    updateGeometry();
}

QString ElidedLabel::plainToolTip(const QString &text)
{
    return text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

// The whole text's width: what an aligned label asks of its layout, which
// the horizontal policy keeps out of the layout's own size.
QSize ElidedLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int width = fontMetrics().horizontalAdvance(fullText()) + 2 * margin() + margins.left()
                      + margins.right() + richTextSlack;
    return QSize(width, QLabel::sizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    updateShown();
}

void ElidedLabel::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    updateShown();
}

void ElidedLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        updateShown();
}

void ElidedLabel::updateShown()
{
    const QString whole = fullText();
    // Until it is shown the label has no width of its own to cut to.
    const int room = contentsRect().width() - 2 * margin() - (link.isEmpty() ? 0 : richTextSlack);
    const QFontMetrics metrics = fontMetrics();
    shown = !isVisible() || metrics.horizontalAdvance(whole) <= room
                ? whole
                : metrics.elidedText(whole, Qt::ElideRight, qMax(0, room));
    setToolTip(shown == whole ? QString() : plainToolTip(whole));
    if (link.isEmpty()) {
        QLabel::setText(shown);
        return;
    }
    // The link covers whatever part of the link text is still shown.
    const QString shownPrefix = shown.left(prefix.size());
    const QString shownLink = shown.mid(prefix.size());
    QString html = shownPrefix.toHtmlEscaped();
    if (!shownLink.isEmpty()) {
        html += QStringLiteral("<a href=\"%1\">%2</a>").arg(href.toHtmlEscaped(), shownLink.toHtmlEscaped());
    }
    QLabel::setText(html);
}
