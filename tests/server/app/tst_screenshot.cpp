#include "simulatedcodec.h"
#include "tarvodevice.h"
#include "tarvodevicedelegate.h"
#include "tarvodeviceview.h"
#include "tarvomansvr.h"
#include "tarvomanabout.h"

#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

// The main window with three simulated codecs in different states, rendered
// offscreen. The picture is kept as a test artifact.
class TestScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void mainWindow();
    void aboutDialog();
};

void TestScreenshot::mainWindow()
{
    SimulatedCodec ready;
    QVERIFY(ready.listen());
    // Takes the link, never answers: identification stays in progress.
    SimulatedCodec silent;
    silent.setReaction(SimulatedCodec::AllRequests, SimulatedCodec::Ignore);
    QVERIFY(silent.listen());
    quint16 switchedOff = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        switchedOff = probe.serverPort();
    }

    QTemporaryDir dir;
    QFile configuration(dir.filePath(QStringLiteral("TarvoManSvr.xml")));
    QVERIFY(configuration.open(QIODevice::WriteOnly));
    QByteArray devices;
    const quint16 ports[] = {ready.port(), silent.port(), switchedOff};
    for (int i = 0; i < 3; ++i) {
        devices += "<device id=\"" + QByteArray::number(i + 1) + "\" address=\"127.0.0.1\" port=\""
                   + QByteArray::number(ports[i]) + "\" datagramPort=\"0\"/>";
    }
    configuration.write("<settings version=\"1\"><knownDevices>" + devices
                        + "</knownDevices></settings>");
    configuration.close();

    TarvoManSvr window(dir.path());
    window.server.listeningPort = 0;
    window.initialize();
    window.resize(640, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTcpSocket operatorSocket;
    operatorSocket.connectToHost(QHostAddress::LocalHost, window.server.listener.serverPort());
    QVERIFY(operatorSocket.waitForConnected());

    QTRY_COMPARE_WITH_TIMEOUT(window.server.devices.value(1)->deviceState, 0, 20000);
    QTRY_VERIFY(silent.isLinked());
    QCOMPARE(window.server.devices.value(2)->deviceState, -2);
    QCOMPARE(window.server.devices.value(3)->connectionState() == 3, false);
    QTRY_VERIFY(!window.server.clients.isEmpty());

    const QImage picture = window.grab().toImage();
    QVERIFY(picture.save(QStringLiteral(TARVO_SCREENSHOT_DIR "/tarvomansvr.png")));

    // The picture shows the states in their colours.
    auto *view = window.findChild<TarvoDeviceView *>();
    const auto colourAt = [&](int row, int column) {
        const QRect cell = view->visualRect(view->model->index(row, column));
        const QPoint inFill = view->viewport()->mapTo(&window, QPoint(cell.left() + 1, cell.center().y()));
        return QColor(picture.pixel(inFill * picture.devicePixelRatio()));
    };
    QCOMPARE(colourAt(0, 2), TarvoDeviceDelegate::green);
    QCOMPARE(colourAt(0, 3), TarvoDeviceDelegate::green);
    QCOMPARE(colourAt(1, 2), TarvoDeviceDelegate::green);
    QCOMPARE(colourAt(1, 3), TarvoDeviceDelegate::yellow);
    QCOMPARE(colourAt(2, 3), TarvoDeviceDelegate::red);
    const QColor link = colourAt(2, 2);
    QVERIFY(link == TarvoDeviceDelegate::red || link == TarvoDeviceDelegate::yellow);
}

void TestScreenshot::aboutDialog()
{
    TarvoManAbout dialog(QLatin1String(TarvoManSvr::programName),
                         QLatin1String(TarvoManSvr::versionText));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QImage picture = dialog.grab().toImage();
    QCOMPARE(picture.size() / picture.devicePixelRatio(), QSize(350, 272));
    QVERIFY(picture.save(QStringLiteral(TARVO_SCREENSHOT_DIR "/tarvomanabout.png")));
}

QTEST_MAIN(TestScreenshot)
#include "tst_screenshot.moc"
