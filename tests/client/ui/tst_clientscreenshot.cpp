#include "clientfixture.h"
#include "devicepanelplaceholder.h"
#include "tarvomanabout.h"
#include "tarvomanclt.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTest>

// The main window connected to a fake server, with three listed devices
// and one the server does not know, rendered offscreen; and the client's
// About dialog. The pictures are kept as test artifacts.
class TestClientScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void mainWindow();
    void aboutDialog();
};

void TestClientScreenshot::mainWindow()
{
    ClientFixture fixture;
    const std::unique_ptr<TarvoManClt> window = fixture.makeSupervisedWindow(
        "<device id=\"1\"/><device id=\"2\"/><device id=\"3\"/><device id=\"4\"/>",
        ClientFixture::deviceRecords({1, 2, 3}));
    QVERIFY(window);
    window->resize(640, 360);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(window->statusLabel->text(), QStringLiteral("Connected to server"));
    QCOMPARE(window->devices.value(4)->statusText(), QStringLiteral("Device not available"));
    QCOMPARE(window->devices.value(1)->statusText(), QStringLiteral("Listed by the server"));

    const QImage picture = window->grab().toImage();
    QVERIFY(picture.save(QStringLiteral(TARVO_SCREENSHOT_DIR "/tarvomanclt.png")));
    // The panels' title bars are drawn in their grey.
    const QWidget *panel = window->devices.value(1);
    const QPoint inTitle = panel->mapTo(window.get(), QPoint(panel->width() - 4, 10));
    QCOMPARE(QColor(picture.pixel(inTitle * picture.devicePixelRatio())), QColor(116, 113, 111));
}

void TestClientScreenshot::aboutDialog()
{
    TarvoManAbout dialog(QLatin1String(TarvoManClt::programName),
                         QLatin1String(TarvoManClt::versionText));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QImage picture = dialog.grab().toImage();
    QCOMPARE(picture.size() / picture.devicePixelRatio(), QSize(350, 272));
    QVERIFY(picture.save(QStringLiteral(TARVO_SCREENSHOT_DIR "/tarvomanclt-about.png")));
}

QTEST_MAIN(TestClientScreenshot)
#include "tst_clientscreenshot.moc"
