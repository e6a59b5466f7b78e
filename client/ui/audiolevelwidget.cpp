#include "audiolevelwidget.h"

#include <QCoreApplication>
#include <QList>
#include <QPainter>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

const QColor green(34, 149, 31);
const QColor yellow(234, 222, 22);
const QColor red(212, 44, 44);

// Rows of the caption band at the bottom of the meter.
constexpr int captionRows = 13;
// The fleet's levels arrive one datagram at a time, each in its own pass of
// the event loop: repainting at once would paint and flush the window once
// per datagram. The meters that changed are repainted together instead, at
// most 25 times a second, which the eye cannot tell from at once.
constexpr int repaintFrameMs = 40;

class MeterRepaints : public QObject
{
public:
    explicit MeterRepaints(QObject *parent)
        : QObject(parent)
    {
        timer.setSingleShot(true);
        timer.setInterval(repaintFrameMs);
        connect(&timer, &QTimer::timeout, this, [this] {
            const QList<QPointer<QWidget>> due = std::exchange(meters, {});
            for (const QPointer<QWidget> &meter : due) {
                if (meter)
                    meter->update();
            }
        });
    }

    void schedule(QWidget *meter)
    {
        if (std::find(meters.cbegin(), meters.cend(), meter) == meters.cend())
            meters.append(meter);
        if (!timer.isActive())
            timer.start();
    }

private:
    QTimer timer;
    QList<QPointer<QWidget>> meters;
};

void repaintSoon(QWidget *meter)
{
    // Owned by the application, so it goes with it; a meter made before the
    // application exists (none is) would simply repaint at once.
    static QPointer<MeterRepaints> repaints;
    if (!repaints && QCoreApplication::instance())
        repaints = new MeterRepaints(QCoreApplication::instance());
    if (repaints)
        repaints->schedule(meter);
    else
        meter->update();
}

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
    setFixedWidth(meterWidth);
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
    repaintSoon(this);
}

void AudioLevelWidget::setStereo(bool on)
{
    if (stereo == on)
        return;
    stereo = on;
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
    // A mono bar spans both stereo bars and the gap between them.
    const int columns = stereo ? barWidth - 2 * barInset : meterWidth - 2 * barInset;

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
