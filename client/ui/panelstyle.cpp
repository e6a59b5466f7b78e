#include "panelstyle.h"

#include <QColor>
#include <QEvent>
#include <QFrame>
#include <QIcon>
#include <QPainter>
#include <QLabel>
#include <QPalette>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <iterator>

namespace {

constexpr char blockProperty[] = "panelBlock";

// The codec panel's background in each display state.
const char *const stateColours[] = {"240,240,240", "240,240,240", "166,166,166", "166,166,166", "234,222,22",
                                    "212,44,44",   "240,101,101", "234,177,102", "178,207,175", "34,149,31"};
const char *const badgeColours[] = {"166,166,166", "212,44,44", "34,149,31", "178,207,175"};

// A block's colour as a style sheet background gave it: the frame's shades
// are derived from it, so a raised or sunken edge looks as it did.
QPalette blockPalette(QPalette palette, const QColor &colour)
{
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Light, colour.lighter(115));
    palette.setColor(QPalette::Midlight, colour.lighter(107));
    palette.setColor(QPalette::Dark, colour.darker(150));
    palette.setColor(QPalette::Shadow, colour.darker(300));
    return palette;
}

QColor colourOf(const char *rgb)
{
    const QStringList parts = QString::fromLatin1(rgb).split(QLatin1Char(','));
    return QColor(parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt());
}

const QColor blockColours[] = {QColor(116, 113, 111), QColor(166, 166, 166)};

// Paints a block's background under what the block draws itself; its
// palette stays the one its children inherit.
class BlockPainter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *widget = static_cast<QWidget *>(watched);
            QPainter(widget).fillRect(widget->rect(), blockColours[widget->property(blockProperty).toInt()]);
        }
        return false;
    }
};

const QColor captionColours[] = {QColor(195, 214, 155), QColor(255, 128, 128)};

// A caption's box: an edge a pixel wide in the box's colour, then the
// room a framed label keeps around its text (half an "x" before it, a
// whole one in all), so that captions keep the size and place they had.
void fitCaptionMargins(QLabel *label)
{
    const int x = label->fontMetrics().horizontalAdvance(QLatin1Char('x'));
    label->setContentsMargins(1 + x / 2, 1, 1 + x - x / 2, 1);
}

// Paints a caption's rounded box under its text.
class CaptionPainter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FontChange) {
            fitCaptionMargins(static_cast<QLabel *>(watched));
        } else if (event->type() == QEvent::Paint) {
            auto *label = static_cast<QWidget *>(watched);
            QPainter painter(label);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(captionColours[label->property(PanelStyle::lookProperty).toInt()]);
            painter.drawRoundedRect(QRectF(label->rect()), 3, 3);
        }
        return false;
    }
};

} // namespace

void PanelStyle::fill(QFrame *frame, Block block)
{
    static BlockPainter painter;
    frame->setProperty(blockProperty, int(block));
    frame->installEventFilter(&painter);
    // The edge's shades follow the colour; a palette would reach the
    // children too, so only a block with an edge gets one, and it holds
    // nothing that draws with these roles.
    if (frame->frameShape() != QFrame::NoFrame)
        frame->setPalette(blockPalette(frame->palette(), blockColours[block]));
}

void PanelStyle::setLook(QLabel *label, Look look)
{
    static CaptionPainter painter;
    label->setProperty(lookProperty, int(look));
    label->installEventFilter(&painter);
    fitCaptionMargins(label);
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
        for (const char *rgb : stateColours)
            list.append(colourOf(rgb));
        return list;
    }();
    const int look = widget->property(stateProperty).toInt();
    return colours.value(look, colours.first());
}

void PanelStyle::setBadge(QWidget *label, Badge badge)
{
    const QVariant current = label->property(badgeProperty);
    if (current.isValid() && current.toInt() == badge)
        return;
    label->setProperty(badgeProperty, int(badge));
    label->setPalette(blockPalette(label->palette(), colourOf(badgeColours[badge])));
    label->setAutoFillBackground(true);
}

const QIcon &PanelStyle::icon(Icon which)
{
    static const QIcon icons[] = {QIcon(QStringLiteral(":/images/carnet.png")),
                                  QIcon(QStringLiteral(":/images/call_96x96.png")),
                                  QIcon(QStringLiteral(":/images/hangup_96x96.png"))};
    return icons[which];
}
