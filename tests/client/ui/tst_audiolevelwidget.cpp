/*
 * Checks the level meter by reading back its pixels and by counting its paint events. The drawing
 * tests render the widget into an image and reduce a column to runs of equal colour, which they
 * compare with the expected runs from the top row down. The repaint tests show a counting meter
 * instead, let its first paints settle, and compare the count before and after level changes.
 * Levels from 0 to 50 scale to the height of the bar, and the colour of a lit row depends on its
 * place in the bar, not on the level.
 */
#include "audiolevelwidget.h"

#include <QImage>
#include <QPaintEvent>
#include <QTest>

namespace {

const QRgb black = qRgb(0, 0, 0);
const QRgb green = qRgb(34, 149, 31);
const QRgb yellow = qRgb(234, 222, 22);
const QRgb red = qRgb(212, 44, 44);

// Counts its repaints.
class CountingMeter : public AudioLevelWidget
{
public:
    using AudioLevelWidget::AudioLevelWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        AudioLevelWidget::paintEvent(event);
    }
};

// The colours of one column from the top row down, as runs of equal colour.
QList<QPair<QRgb, int>> runs(const QImage &image, int column, int lastRow)
{
    QList<QPair<QRgb, int>> result;
    for (int row = 0; row <= lastRow; ++row) {
        // The alpha byte is forced to opaque, as qRgb() sets it, so that only the colour decides
        // whether two pixels are equal.
        const QRgb pixel = image.pixel(column, row) | 0xff000000;
        if (!result.isEmpty() && result.last().first == pixel)
            ++result.last().second;
        else
            result.append({pixel, 1});
    }
    return result;
}

// Draws through grab(), which also works for a widget that was never shown. The width stays the
// meter's own; only the height is imposed.
QImage render(AudioLevelWidget &meter, int height)
{
    meter.setFixedHeight(height);
    meter.resize(meter.width(), height);
    return meter.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

using Runs = QList<QPair<QRgb, int>>;
// The alias is needed here: the comma in the full template type would split the macro's argument.
// The declaration lets a test table have a column of runs.
Q_DECLARE_METATYPE(Runs)

// The meter's bars, pixel by pixel, with every band's boundary.
class TestAudioLevelWidget : public QObject
{
    Q_OBJECT

private slots:
    void bar_data();
    void bar();
    void stereoColumns();
    void channels();
    void clampingAndRepaints();
    void changesWithinAFrameRepaintOnce();
    void caption();
};

void TestAudioLevelWidget::bar_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("level");
    QTest::addColumn<Runs>("expected");

    // Height 100: 86 rows of bar, red 5, yellow 15, green 66; row 0 black.
    QTest::newRow("100, level 0") << 100 << 0 << Runs{{black, 87}};
    // The number of lit rows is rows * level / 50, rounded down: 86 * 1 / 50 = 1.72 gives one row,
    // and level 25 gives 43.
    QTest::newRow("100, level 1") << 100 << 1 << Runs{{black, 86}, {green, 1}};
    QTest::newRow("100, level 25") << 100 << 25 << Runs{{black, 44}, {green, 43}};
    QTest::newRow("100, level 38: green not yet full") << 100 << 38 << Runs{{black, 22}, {green, 65}};
    // 86 * 39 / 50 = 67.08, so 67 rows are lit, one more than the 66 green ones. Level 38 gives
    // 65.36 and stops one row short of full green.
    QTest::newRow("100, level 39: first yellow row") << 100 << 39
                                                     << Runs{{black, 20}, {yellow, 1}, {green, 66}};
    QTest::newRow("100, level 40") << 100 << 40 << Runs{{black, 19}, {yellow, 2}, {green, 66}};
    QTest::newRow("100, level 47: yellow not yet full") << 100 << 47
                                                        << Runs{{black, 7}, {yellow, 14}, {green, 66}};
    // 82 rows are lit: 66 green, 15 yellow and the first red one.
    QTest::newRow("100, level 48") << 100 << 48
                                   << Runs{{black, 5}, {red, 1}, {yellow, 15}, {green, 66}};
    QTest::newRow("100, level 49") << 100 << 49
                                   << Runs{{black, 3}, {red, 3}, {yellow, 15}, {green, 66}};
    QTest::newRow("100, level 50") << 100 << 50
                                   << Runs{{black, 1}, {red, 5}, {yellow, 15}, {green, 66}};
    // Height 30: 16 rows, no red, yellow 2, green 14.
    QTest::newRow("30, level 1") << 30 << 1 << Runs{{black, 17}};
    // 16 * 4 / 50 = 1.28 lights one row, while level 1 gives 0.32 and leaves the bar dark.
    QTest::newRow("30, level 4") << 30 << 4 << Runs{{black, 16}, {green, 1}};
    QTest::newRow("30, level 47") << 30 << 47 << Runs{{black, 2}, {yellow, 1}, {green, 14}};
    QTest::newRow("30, level 50") << 30 << 50 << Runs{{black, 1}, {yellow, 2}, {green, 14}};
}

void TestAudioLevelWidget::bar()
{
    QFETCH(int, height);
    QFETCH(int, level);
    QFETCH(Runs, expected);

    AudioLevelWidget meter(0);
    meter.setLevel(level, 0);
    const QImage image = render(meter, height);
    QCOMPARE(image.width(), 27);
    // The caption takes the 13 rows below this one. Height 100 gives row 86 and height 30 gives
    // row 16; with the black row 0 that is 87 and 17 rows to compare.
    const int lastBarRow = (height - 1) - 13;
    // Every column of the bar is the same; the columns beside it stay black.
    for (int column = 3; column <= 23; ++column)
        QCOMPARE(runs(image, column, lastBarRow), expected);
    // The extra parentheses around the expected runs keep the commas in the braces from splitting
    // the macro's arguments.
    for (int column : {0, 1, 2, 24, 25, 26})
        QCOMPARE(runs(image, column, lastBarRow), (Runs{{black, lastBarRow + 1}}));
}

void TestAudioLevelWidget::stereoColumns()
{
    AudioLevelWidget meter(1);
    meter.setLevel(50, 0);
    meter.setLevel(25, 1);
    meter.setStereo(true);
    QCOMPARE(meter.width(), 27);
    QImage image = render(meter, 100);
    QCOMPARE(image.width(), 27);
    const Runs full{{black, 1}, {red, 5}, {yellow, 15}, {green, 66}};
    const Runs half{{black, 44}, {green, 43}};
    const Runs dark{{black, 87}};
    for (int column = 0; column < 27; ++column) {
        // Channel 0 has columns 3 to 11 and channel 1 has 15 to 23, with a dark gap between them
        // and dark margins: 3 + 9 + 3 + 9 + 3 = 27.
        const Runs expected = column >= 3 && column <= 11 ? full : column >= 15 && column <= 23 ? half : dark;
        QCOMPARE(runs(image, column, 86), expected);
    }

    // The same width in mono: one bar across both.
    meter.setStereo(false);
    QCOMPARE(meter.width(), 27);
    image = render(meter, 100);
    // Channel 0's level of 50 now also fills the former gap, and channel 1's 25 no longer shows.
    for (int column = 0; column < 27; ++column)
        QCOMPARE(runs(image, column, 86), column >= 3 && column <= 23 ? full : dark);
}

void TestAudioLevelWidget::channels()
{
    AudioLevelWidget meter(0);
    // Channel 1 is kept on a mono meter but not shown until stereo.
    meter.setLevel(50, 1);
    QCOMPARE(meter.level(1), 50);
    QImage image = render(meter, 100);
    // Column 19 lies in the mono bar as well as in channel 1's stereo bar, so it is dark here only
    // because channel 0 is still at 0.
    QCOMPARE(runs(image, 19, 86), (Runs{{black, 87}}));
    meter.setStereo(true);
    image = render(meter, 100);
    QCOMPARE(runs(image, 19, 86), (Runs{{black, 1}, {red, 5}, {yellow, 15}, {green, 66}}));
    // Other channels are ignored.
    meter.setLevel(30, 2);
    meter.setLevel(30, -1);
    QCOMPARE(meter.level(0), 0);
    QCOMPARE(meter.level(1), 50);
}

void TestAudioLevelWidget::clampingAndRepaints()
{
    CountingMeter meter(0);
    meter.setFixedHeight(100);
    meter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&meter));
    QTRY_VERIFY(meter.paints > 0);
    // Late paints from showing the window must be over before the count is taken as the base, or
    // they would be mistaken for repaints caused by a level.
    QTest::qWait(50);
    int paints = meter.paints;

    // -5 is clamped to 0, the level the meter already has, so the single repaint expected below
    // belongs to the 70 that is clamped to 50.
    meter.setLevel(-5, 0);
    QCOMPARE(meter.level(0), 0);
    meter.setLevel(70, 0);
    QCOMPARE(meter.level(0), 50);
    QTRY_COMPARE(meter.paints, paints + 1);
    paints = meter.paints;
    // The same clamped value again, and the same stereo flag: nothing to draw.
    meter.setLevel(50, 0);
    meter.setLevel(99, 0);
    meter.setStereo(false);
    // A retrying check would pass at once on an unchanged count; the fixed wait gives an unwanted
    // repaint time to show up.
    QTest::qWait(50);
    QCOMPARE(meter.paints, paints);
    meter.setLevel(49, 0);
    QTRY_COMPARE(meter.paints, paints + 1);
    // With this attribute Qt does not erase the widget before a paint event, so the meter has to
    // cover its whole area itself.
    QVERIFY(meter.testAttribute(Qt::WA_OpaquePaintEvent));
    QVERIFY(!meter.autoFillBackground());
}

void TestAudioLevelWidget::caption()
{
    for (unsigned direction : {0u, 1u, 7u}) {
        AudioLevelWidget meter(direction);
        meter.setLevel(50, 0);
        for (int height : {30, 100}) {
            const QImage image = render(meter, height);
            // White caption pixels only in the bottom 13 rows; row 0 black.
            bool captionSeen = false;
            for (int row = 0; row < height; ++row) {
                for (int column = 0; column < image.width(); ++column) {
                    const QColor colour(image.pixel(column, row));
                    // Each bar colour has a component below 128, such as yellow's blue of 22, so
                    // the full bar does not count as light.
                    const bool light = colour.red() > 128 && colour.green() > 128 && colour.blue() > 128;
                    if (light) {
                        QVERIFY2(row >= height - 13, qPrintable(QStringLiteral("row %1").arg(row)));
                        captionSeen = true;
                    }
                }
                if (row == 0) {
                    for (int column = 0; column < image.width(); ++column)
                        QCOMPARE(image.pixel(column, 0) | 0xff000000, black);
                }
            }
            // Without this check a meter that draws no caption at all would pass.
            QVERIFY(captionSeen);
        }
    }
    // The two captions differ.
    AudioLevelWidget tx(0);
    AudioLevelWidget rx(1);
    // No level is set on either meter, so the bars cannot account for the difference.
    QVERIFY(render(tx, 60) != render(rx, 60));
}

QTEST_MAIN(TestAudioLevelWidget)
void TestAudioLevelWidget::changesWithinAFrameRepaintOnce()
{
    // Levels come in one datagram per event-loop pass; the meters must not
    // paint once per pass.
    CountingMeter meter(0);
    meter.setFixedHeight(100);
    meter.show();
    QVERIFY(QTest::qWaitForWindowExposed(&meter));
    QTRY_VERIFY(meter.paints > 0);
    QTest::qWait(100);
    const int paints = meter.paints;
    for (int value = 10; value <= 50; value += 10) {
        meter.setLevel(value, 0);
        // Each pass delivers a pending update, so a meter that repainted on every change would
        // reach five paints.
        QCoreApplication::processEvents();
    }
    QTRY_VERIFY(meter.paints > paints);
    // Leaves time for a late second repaint to be counted.
    QTest::qWait(100);
    // Five changes in well under a frame: one repaint, two if a frame ended
    // among them.
    QVERIFY2(meter.paints - paints <= 2, qPrintable(QString::number(meter.paints - paints)));
    QCOMPARE(meter.level(0), 50);
}

#include "tst_audiolevelwidget.moc"
