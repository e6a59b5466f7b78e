#include "audiolevelwidget.h"

#include <QPainter>

namespace {

const QColor green(34, 149, 31);
const QColor yellow(234, 222, 22);
const QColor red(212, 44, 44);

// Rows of the caption band at the bottom of the meter.
constexpr int captionRows = 13;
// Black columns left of a bar and between the bars.
constexpr int barInset = 3;

} // namespace

AudioLevelWidget::AudioLevelWidget(unsigned meterDirection, QWidget *parent)
    : QWidget(parent)
    , direction(meterDirection)
{
    QPalette black = palette();
    black.setBrush(QPalette::Window, QBrush(Qt::black));
    setPalette(black);
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedWidth(barWidth);
    setMinimumHeight(30);
}

void AudioLevelWidget::setLevel(int value, int channel)
{
    if (channel != 0 && channel != 1)
        return;
    const int clamped = qBound(0, value, maxLevel);
    if (levels[channel] == clamped)
        return;
    levels[channel] = clamped;
    update();
}

void AudioLevelWidget::setStereo(bool on)
{
    if (stereo == on)
        return;
    stereo = on;
    setFixedWidth(on ? 2 * barWidth - barInset : barWidth);
    update();
}

int AudioLevelWidget::level(int channel) const
{
    return channel == 0 || channel == 1 ? levels[channel] : 0;
}

void AudioLevelWidget::paintEvent(QPaintEvent *)
{
    // The geometry always comes from the whole widget: a partial expose (a
    // tooltip leaving) must not draw a meter scaled to the exposed strip.
    // The painter is clipped to the region to repaint anyway.
    const QRect area = rect();
    QPainter painter(this);
    painter.fillRect(area, palette().brush(QPalette::Window));

    QFont font = painter.font();
    font.setPointSize(8);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(QPoint(area.left(), area.bottom() - (captionRows - 1)), area.bottomRight()),
                     Qt::AlignHCenter | Qt::AlignTop,
                     direction == 0 ? QStringLiteral("Tx") : QStringLiteral("Rx"));

    // The bar area runs from the row below the top to the row above the
    // caption; the zones are truncated so that rounding never lights a row
    // the level does not reach.
    const int height = (area.bottom() - captionRows) - area.top();
    if (height <= 0)
        return;
    const int redRows = (3 * height) / maxLevel;
    const int yellowRows = (9 * height) / maxLevel;
    const int greenRows = height - redRows - yellowRows;
    const int barBottom = area.top() + height; // inclusive
    const int columns = barWidth - 2 * barInset;

    const int bars = stereo ? 2 : 1;
    for (int channel = 0; channel < bars; ++channel) {
        int lit = (levels[channel] * height) / maxLevel;
        if (lit <= 0)
            continue;
        const int left = area.left() + (channel == 0 ? barInset : barWidth);
        // Fills the lowest rows of a zone whose bottom row is given.
        auto fillZone = [&](int zoneBottom, int rows, const QColor &colour) {
            painter.fillRect(QRect(left, zoneBottom - rows + 1, columns, rows), colour);
        };
        fillZone(barBottom, qMin(lit, greenRows), green);
        if (lit <= greenRows)
            continue;
        lit -= greenRows;
        fillZone(barBottom - greenRows, qMin(lit, yellowRows), yellow);
        if (lit <= yellowRows)
            continue;
        lit -= yellowRows;
        fillZone(barBottom - greenRows - yellowRows, qMin(lit, redRows), red);
    }
}
