/*
 * Renders the server's main window and its about dialog, saves the pictures as PNG files in
 * TARVO_SCREENSHOT_DIR and checks pixels, sizes and texts along the way. The two window tests
 * write a configuration file into a temporary directory, and it has to be complete before the
 * window is made from that directory. Live states are waited for first; then one grab serves both
 * the saved file and the colour checks, so the checks are about the very picture that is kept.
 */
#include "simulatedcodec.h"
#include "tarvodevice.h"
#include "tarvodevicedelegate.h"
#include "tarvodeviceview.h"
#include "tarvomansvr.h"
#include "tarvomanabout.h"

#include <QFile>
#include <QImage>
#include <QLabel>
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
    void operatorsCannotConnect();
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
        // Binding to port 0 lets the system pick a free port. The probe closes at the end of this
        // block, which leaves a port number on which nothing listens.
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
        // Ids count from 1 and rows from 0: the answering codec is id 1 in row 0, the silent one
        // id 2 in row 1, the closed port id 3 in row 2.
        devices += "<device id=\"" + QByteArray::number(i + 1) + "\" address=\"127.0.0.1\" port=\""
                   + QByteArray::number(ports[i]) + "\" datagramPort=\"0\"/>";
    }
    configuration.write("<settings version=\"1\"><knownDevices>" + devices
                        + "</knownDevices></settings>");
    configuration.close();

    TarvoManSvr window(dir.path());
    // With port 0 the system chooses, so the test cannot clash with a server already running. The
    // real number is read back from the listener below.
    window.server.listeningPort = 0;
    window.initialize();
    window.resize(640, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The bare connection, with no data sent, is enough to enter server.clients, which is awaited
    // before the grab.
    QTcpSocket operatorSocket;
    operatorSocket.connectToHost(QHostAddress::LocalHost, window.server.listener.serverPort());
    QVERIFY(operatorSocket.waitForConnected());

    // State 0 is "Initialized". It is reached through an exchange with the simulated codec in the
    // event loop, hence the long timeout.
    QTRY_COMPARE_WITH_TIMEOUT(window.server.devices.value(1)->deviceState, 0, 20000);
    QTRY_VERIFY(silent.isLinked());
    QCOMPARE(window.server.devices.value(2)->deviceState, -2);
    // Only a full connection is ruled out: the link may be idle or in a new attempt, so the colour
    // check at the end accepts red and yellow.
    QCOMPARE(window.server.devices.value(3)->connectionState() == 3, false);
    QTRY_VERIFY(!window.server.clients.isEmpty());

    const QImage picture = window.grab().toImage();
    QVERIFY(picture.save(QStringLiteral(TARVO_SCREENSHOT_DIR "/tarvomansvr.png")));

    // The picture shows the states in their colours.
    auto *view = window.findChild<TarvoDeviceView *>();
    const auto colourAt = [&](int row, int column) {
        const QRect cell = view->visualRect(view->model->index(row, column));
        // One pixel in from the left is inside the fill but before the text, which starts 3 pixels
        // in. The centre of the cell could hit a letter.
        const QPoint inFill = view->viewport()->mapTo(&window, QPoint(cell.left() + 1, cell.center().y()));
        // The picture counts device pixels: at a ratio of 2, the point (10, 20) is read at (40,
        // 20) only if swapped, so both coordinates are scaled together, giving (20, 40).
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

void TestScreenshot::operatorsCannotConnect()
{
    // The port is taken: the status bar says so, and why, where the window
    // would otherwise look all well.
    QTcpServer occupant;
    // Stays open for the whole test, so that the window cannot bind the same port when it reads
    // the number from its configuration.
    QVERIFY(occupant.listen(QHostAddress::AnyIPv4, 0));
    QTemporaryDir dir;
    QFile configuration(dir.filePath(QStringLiteral("TarvoManSvr.xml")));
    QVERIFY(configuration.open(QIODevice::WriteOnly));
    configuration.write("<settings version=\"1\"><server listeningPort=\""
                        + QByteArray::number(occupant.serverPort()) + "\"/></settings>");
    configuration.close();

    TarvoManSvr window(dir.path());
    window.initialize();
    // The text is whole, on two lines, and does not widen the window.
    window.resize(640, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.width(), 640);
    auto *status = window.findChild<QLabel *>(QStringLiteral("listeningStatus"));
    QVERIFY(status && status->isVisible());
    QVERIFY(status->text().startsWith(QStringLiteral("Operators cannot connect on port %1: ")
                                          .arg(occupant.serverPort())));
    const QImage picture = window.grab().toImage();
    QVERIFY(picture.save(QStringLiteral(TARVO_SCREENSHOT_DIR "/tarvomansvr-not-listening.png")));
    // Its text in red: some pixel of the label is far more red than the rest.
    const QRect area(status->mapTo(&window, QPoint(0, 0)), status->size());
    // Both loops end at the first hit. The limits leave room for smoothed letter edges: (212, 44,
    // 44) counts as red, a dark grey (60, 60, 60) does not.
    bool red = false;
    for (int y = area.top(); y <= area.bottom() && !red; ++y) {
        for (int x = area.left(); x <= area.right() && !red; ++x) {
            const QColor pixel(picture.pixel(QPoint(x, y) * picture.devicePixelRatio()));
            red = pixel.red() > 120 && pixel.green() < 60 && pixel.blue() < 60;
        }
    }
    QVERIFY(red);
}

void TestScreenshot::aboutDialog()
{
    TarvoManAbout dialog(QLatin1String(TarvoManSvr::programName),
                         QLatin1String(TarvoManSvr::versionText));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QImage picture = dialog.grab().toImage();
    // Divided back to logical units, so a 700 by 544 picture at a ratio of 2 passes as 350 by 272.
    QCOMPARE(picture.size() / picture.devicePixelRatio(), QSize(350, 272));
    QVERIFY(picture.save(QStringLiteral(TARVO_SCREENSHOT_DIR "/tarvomanabout.png")));
}

QTEST_MAIN(TestScreenshot)
#include "tst_screenshot.moc"
