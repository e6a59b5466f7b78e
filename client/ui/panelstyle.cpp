#include "panelstyle.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QStringList>
#include <QStyle>
#include <QVariant>
#include <QWidget>

#include <iterator>

namespace {

// The codec panel's background in each display state.
const char *const stateColours[] = {"240,240,240", "240,240,240", "166,166,166", "166,166,166", "234,222,22",
                                    "212,44,44",   "240,101,101", "234,177,102", "178,207,175", "34,149,31"};
const char *const badgeColours[] = {"166,166,166", "212,44,44", "34,149,31", "178,207,175"};

// A rule's declarations reach every frame below the widget it selects,
// labels and text fields too, as a sheet set on that widget used to. The
// more specific selector wins where two colour the same widget, and each
// widget's own rule is the most specific of all. The state's colour is no
// rule: see setState.
QString buildSheet()
{
    QString sheet = QStringLiteral("#titleBar, #titleBar QFrame { background: rgb(116,113,111); }\n");
    sheet += QStringLiteral("QFrame#greyBlock, #greyBlock QFrame { background: rgb(166,166,166); }\n");
    for (int badge = 0; badge < int(std::size(badgeColours)); ++badge) {
        sheet += QStringLiteral("#greyBlock QLabel[badge=\"%1\"] { background: rgb(%2); }\n")
                     .arg(badge)
                     .arg(QLatin1String(badgeColours[badge]));
    }
    const QString caption = QStringLiteral(
        "#greyBlock QLabel[look=\"%1\"] { background: rgb(%2); border-width: 1px; "
        "border-color: rgb(%2); border-style: solid; border-radius: 3px; }\n");
    sheet += caption.arg(QLatin1String("green"), QLatin1String("195,214,155"));
    sheet += caption.arg(QLatin1String("red"), QLatin1String("255,128,128"));
    sheet += QStringLiteral("QPlainTextEdit#textField { background: white; }\n");
    return sheet;
}

} // namespace

const QString &PanelStyle::sheet()
{
    static const QString text = buildSheet();
    return text;
}

void PanelStyle::applyTo(QWidget *widget)
{
    widget->setStyleSheet(sheet());
}

void PanelStyle::setLook(QWidget *widget, const char *look)
{
    widget->setProperty(lookProperty, QLatin1String(look));
}

bool PanelStyle::setProperty(QWidget *widget, const char *name, int value)
{
    const QVariant current = widget->property(name);
    if (current.isValid() && current.toInt() == value)
        return false;
    widget->setProperty(name, value);
    if (widget->testAttribute(Qt::WA_WState_Polished))
        repolish(widget);
    return true;
}

bool PanelStyle::setState(QWidget *widget, int look)
{
    const QVariant current = widget->property(stateProperty);
    if (current.isValid() && current.toInt() == look)
        return false;
    widget->setProperty(stateProperty, look);
    widget->update();
    return true;
}

QColor PanelStyle::stateColour(const QWidget *widget)
{
    static const QList<QColor> colours = [] {
        QList<QColor> list;
        for (const char *rgb : stateColours) {
            const QStringList parts = QString::fromLatin1(rgb).split(QLatin1Char(','));
            list.append(QColor(parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt()));
        }
        return list;
    }();
    const int look = widget->property(stateProperty).toInt();
    return colours.value(look, colours.first());
}

void PanelStyle::setBadge(QWidget *label, Badge badge)
{
    setProperty(label, badgeProperty, badge);
}

void PanelStyle::repolish(QWidget *widget)
{
    QStyle *style = widget->style();
    style->unpolish(widget);
    style->polish(widget);
    widget->update();
}

const QIcon &PanelStyle::icon(Icon which)
{
    static const QIcon icons[] = {QIcon(QStringLiteral(":/images/carnet.png")),
                                  QIcon(QStringLiteral(":/images/call_96x96.png")),
                                  QIcon(QStringLiteral(":/images/hangup_96x96.png"))};
    return icons[which];
}
