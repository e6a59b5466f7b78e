/*
 * Runs the real main window against an in-process fake server and checks both ends: the window's
 * own members and the frames, connections and closes the server recorded. A test sets the server's
 * answers and the configuration in a ClientFixture before it makes the window, because the window
 * starts its link while it is constructed. On the wire the registration comes first, then the
 * device list, then the initialisation of the listed panels. Tests of what follows the list begin
 * with makeSupervisedWindow and verify its result before using it. Steps that need the event loop
 * are waited for, since panels are built, started and reset over several passes.
 */
#include "cannedchain.h"
#include "clientfixture.h"
#include "clientmain.h"
#include "audiolevelwidget.h"
#include "codecwidget.h"
#include "tarvowidget.h"
#include "log.h"
#include "logbacklog.h"
#include "logfilewriter.h"
#include "messagerecorder.h"
#include "modalanswer.h"
#include "spinuntil.h"
#include "tarvomanabout.h"
#include "panelstyle.h"
#include "tarvomanclt.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTimer>

namespace {

// Hands every event its watched objects receive to a function.
class EventCounter : public QObject
{
public:
    // The function is taken by value and moved in, so the filter keeps its own copy. What the
    // function captures by reference must outlive the filter.
    explicit EventCounter(std::function<void(QObject *, QEvent *)> seen)
        : seen(std::move(seen))
    {
    }
    // Qt calls this before the watched object gets the event. One filter can sit on several
    // objects, and the function tells them apart by the pointer it is handed.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        seen(watched, event);
        // False lets the event go on to its object. True would swallow the very paints and resizes
        // being counted, and the widgets would behave differently under test.
        return false;
    }

private:
    std::function<void(QObject *, QEvent *)> seen;
};

} // namespace

// The main window and its supervision of the server link, driven through
// the fake server, with the link's one-second tick shortened to 100 ms so
// that time-outs and the link's own retries take a fraction of a second.
// The window's own 5 s and 10 s periods are tested in real time elsewhere.
class TestTarvoManClt : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startUp();
    // Qt Test pairs a slot ending in _data with the test of the same name: it fills a table, and
    // the test runs once for each row, fetching the columns by name.
    void registrationCarriesDatagramPort_data();
    void registrationCarriesDatagramPort();
    void deviceList_data();
    void deviceList();
    void secondListInitialisesAgain();
    void manyPanelsStartInSlices();
    void manyPanelsNeverHoldTheLoop();
    void gridInViewStaysPutWhilePanelsAreBuilt();
    void panelsOutsideStyleSheets();
    void ownRequestFailures_data();
    void ownRequestFailures();
    void heartbeatAnswers_data();
    void heartbeatAnswers();
    void panelRequestFailureLeavesLinkAlone_data();
    void panelRequestFailureLeavesLinkAlone();
    void signalRouting_data();
    void signalRouting();
    void serverGoesAway();
    void garbageFromTheServer_data();
    void garbageFromTheServer();
    void unreadConfiguration();
    void refusedDeviceKeepsEarlierPanels();
    void exitQuestion_data();
    void exitQuestion();
    void about();
    void logFile();
    void logLimits_data();
    void logLimits();
};

// The tick is a static setting, so it holds for the connections of all tests that follow.
// manyPanelsNeverHoldTheLoop sets 1000 for itself and must bring 100 back.
void TestTarvoManClt::initTestCase()
{
    RpcConnection::setTickIntervalForTesting(100);
}

// Runs after the last test and leaves the shared setting at the real one-second tick.
void TestTarvoManClt::cleanupTestCase()
{
    RpcConnection::setTickIntervalForTesting(1000);
}

// Holds the window at its first step, with the registration unanswered, so that what it shows and
// sends before the server has accepted it can be checked at leisure.
void TestTarvoManClt::startUp()
{
    ClientFixture fixture;
    // Without an answer the window can't go on to the device list, which is what makes the check
    // for a single frame below meaningful.
    fixture.server.ignore("datagramPort");
    // The ids are out of numerical order on purpose: a grid filled by sorted id would put 1 in the
    // first cell, where document order puts 5.
    fixture.writeConfiguration("<device id=\"5\"/><device id=\"1\"/><device id=\"3\"/>"
                               "<device id=\"2\"/><device id=\"4\"/>");
    const std::unique_ptr<TarvoManClt> window = fixture.makeWindow();

    QCOMPARE(window->objectName(), QStringLiteral("TarvoManCltClass"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Tarvo Manager Client"));
    QCOMPARE(window->centralWidget()->objectName(), QStringLiteral("centralwidget"));
    QCOMPARE(window->menuBar()->objectName(), QStringLiteral("menubar"));
    QCOMPARE(window->statusLabel->text(), QStringLiteral("Not connected to server"));
    QCOMPARE(window->gridLayout->spacing(), 5);
    QCOMPARE(window->gridLayout->contentsMargins(), QMargins(5, 5, 5, 5));
    // The client is already active while the label still says there is no connection: a started
    // link and an established one are different states.
    QVERIFY(window->configured);
    QVERIFY(window->client.isActive());

    // Placed row by row in document order, two columns.
    QVERIFY(ClientFixture::waitForPanels(*window));
    // The map gives its keys sorted, so this shows which panels exist but nothing of their order;
    // the grid positions below show that.
    QCOMPARE(window->devices.keys(), (QList<unsigned>{1, 2, 3, 4, 5}));
    // A QPoint holds the row in x and the column in y here. Device 4 is fifth in the document,
    // index 4, so with two columns it lands in row 4 / 2 = 2, column 4 % 2 = 0.
    const QList<QPair<unsigned, QPoint>> places = {
        {5, {0, 0}}, {1, {0, 1}}, {3, {1, 0}}, {2, {1, 1}}, {4, {2, 0}}};
    for (const auto &[id, place] : places) {
        QLayoutItem *item = window->gridLayout->itemAtPosition(place.x(), place.y());
        // An empty cell gives a null item, which must stop the test before the next line uses it.
        QVERIFY(item);
        QCOMPARE(item->widget(), window->devices.value(id));
        QCOMPARE(window->devices.value(id)->titleLabel->text(), QStringLiteral("Device not available"));
    }

    QTRY_COMPARE(window->statusLabel->text(), QStringLiteral("Connected to server"));
    QVERIFY(fixture.server.waitForFrames(1));
    // The registration comes first, and nothing else until it is answered.
    QCOMPARE(fixture.server.frames.first().body, QByteArray("PARAM;datagramPort:0;target:general;"));
    // The wait is expected to fail: 300 ms, three shortened ticks, must pass without a second
    // frame.
    QVERIFY(!QTest::qWaitFor([&] { return fixture.server.frames.size() > 1; }, 300));
    // The heartbeat timer is still at rest, as it starts with the device list's answer and not
    // with the connection.
    QVERIFY(!window->timer1->isActive());
}

// Port 0 stands for a client that takes no datagrams; it is still sent in the registration.
void TestTarvoManClt::registrationCarriesDatagramPort_data()
{
    QTest::addColumn<int>("port");
    QTest::newRow("none") << 0;
    QTest::newRow("3456") << 3456;
}

// The configured port must reach both the registration and the local socket: 3456 gives
// "datagramPort:3456" and a UDP socket, 0 gives "datagramPort:0" and none.
void TestTarvoManClt::registrationCarriesDatagramPort()
{
    QFETCH(int, port);
    ClientFixture fixture;
    fixture.server.ignore("datagramPort");
    fixture.writeConfiguration("<device id=\"1\"/>", quint16(port));
    const std::unique_ptr<TarvoManClt> window = fixture.makeWindow();
    QVERIFY(fixture.server.waitForFrames(1));
    QCOMPARE(fixture.server.frames.first().body,
             "PARAM;datagramPort:" + QByteArray::number(port) + ";target:general;");
    QCOMPARE(window->client.udpSocket != nullptr, port != 0);
}

// The configured panels are 3, 5 and 7. In the answers \x1d separates records and \x1e the fields
// of a record, and the device's name is the first field.
void TestTarvoManClt::deviceList_data()
{
    QTest::addColumn<QByteArray>("listed");
    QTest::addColumn<QList<unsigned>>("initialised");

    QTest::newRow("3 and 7") << ClientFixture::deviceRecords({3, 7}) << QList<unsigned>{3, 7};
    QTest::newRow("empty") << QByteArray() << QList<unsigned>{};
    // The server may list devices this client has no panel for; they are passed over without
    // creating one.
    QTest::newRow("ids without panels") << ClientFixture::deviceRecords({4, 8})
                                        << QList<unsigned>{};
    // The literals are split after each escape because a hexadecimal escape takes every hex digit
    // that follows: "\x1ea" would be read as one character instead of the separator and an "a".
    QTest::newRow("0, -1, a letter, a bare prefix")
        << QByteArray("device.0\x1e" "a\x1d" "device.-1\x1e" "b\x1d" "device.x\x1d" "device.\x1d"
                      "codec.3\x1e" "c")
        << QList<unsigned>{};
    // Empty records before and after a usable one don't end the reading: device 5 is still found.
    QTest::newRow("empty records and fields")
        << QByteArray("\x1d\x1d\x1e\x1e" "device.5\x1e\x1e" "x\x1d\x1d") << QList<unsigned>{5};
    // 4294967299 is 2^32 + 3. Cut to 32 bits it would become 3, which has a panel, so the row
    // shows that an id out of range is refused and not wrapped.
    QTest::newRow("beyond 32 bits") << QByteArray("device.4294967299") << QList<unsigned>{};
}

// Panels that are both configured and listed start their initialisation; the others stay as they
// were, and no form of list, even an empty one, counts as a failure of the link.
void TestTarvoManClt::deviceList()
{
    QFETCH(QByteArray, listed);
    QFETCH(QList<unsigned>, initialised);

    ClientFixture fixture;
    const std::unique_ptr<TarvoManClt> window = fixture.makeSupervisedWindow(
        "<device id=\"3\"/><device id=\"5\"/><device id=\"7\"/>", listed);
    QVERIFY(window);
    // The list is asked for after the registration.
    QCOMPARE(fixture.server.frames.at(0).body, QByteArray("PARAM;datagramPort:0;target:general;"));
    QCOMPARE(fixture.server.frames.at(1).body, QByteArray("PARAM;target:general;LIST:device;"));
    for (TarvoWidget *panel : std::as_const(window->devices)) {
        const bool listedPanel = initialised.contains(panel->deviceId());
        // The window may start panels in a later pass than the one that took the list, so the
        // count is waited for and not read once.
        QTRY_COMPARE(fixture.initialisations(panel->deviceId()), listedPanel ? 1 : 0);
        QCOMPARE(panel->panelState, int(listedPanel ? PanelState::PanelInitializing
                                                    : PanelState::PanelNotConnected));
    }
    // The heartbeat runs in every case.
    QVERIFY(window->timer1->isActive());
    // The period is in milliseconds: a heartbeat every 10 seconds, repeating until the timer is
    // stopped.
    QCOMPARE(window->timer1->interval(), 10000);
    QVERIFY(!window->timer1->isSingleShot());
}

// A style sheet gives a widget a style sheet style with caches of its own:
// a hundred panels under sheets were slow to build and heavy. No widget of a
// panel has one; the captions paint their boxes themselves.
void TestTarvoManClt::panelsOutsideStyleSheets()
{
    ClientFixture fixture;
    const std::unique_ptr<TarvoManClt> window =
        fixture.makeSupervisedWindow("<device id=\"3\"/>", ClientFixture::deviceRecords({3}));
    QVERIFY(window);
    QCOMPARE(window->devices.size(), 1);
    TarvoWidget *panel = window->devices.first();
    // The search goes down through nested widgets but leaves out the panel itself, which is why it
    // is appended next.
    QList<QWidget *> widgets = panel->findChildren<QWidget *>();
    widgets.append(panel);
    int captions = 0;
    for (QWidget *widget : std::as_const(widgets)) {
        // Style sheets take effect when a widget is polished, normally at its first showing. This
        // window is never shown, so polishing is forced before the style is looked at.
        widget->ensurePolished();
        // The bool adds 0 or 1, so this counts the widgets that carry the caption property. The
        // total below shows that the captions were really among the widgets examined.
        captions += widget->property(PanelStyle::lookProperty).isValid();
        // The style sheet style is a private class of Qt that can't be named in a cast, so its
        // class name is compared; qstrcmp gives 0 for equal names.
        QVERIFY2(qstrcmp(widget->style()->metaObject()->className(), "QStyleSheetStyle") != 0,
                 widget->metaObject()->className());
    }
    // Network, Preset, Algorithm and the algorithm's name in both codecs.
    QCOMPARE(captions, 8);
}

// A device list taken again on a running link repeats the initialisation of its panels and
// restarts the heartbeat's period.
void TestTarvoManClt::secondListInitialisesAgain()
{
    ClientFixture fixture;
    const std::unique_ptr<TarvoManClt> window =
        fixture.makeSupervisedWindow("<device id=\"3\"/>", ClientFixture::deviceRecords({3}));
    QVERIFY(window);
    // An interval the window would not choose: without it the 10000 read at the end would prove
    // nothing, as the timer has that value from the first list.
    window->timer1->start(100000);
    QVERIFY(window->requestDeviceList());
    // One initialisation came from the first list and one from the request just made.
    QTRY_COMPARE(fixture.initialisations(3), 2);
    // The period starts again.
    QCOMPARE(window->timer1->interval(), 10000);
}

// Hundreds of devices listed at once start a slice at a time: the pass that
// takes the list does not start them all.
void TestTarvoManClt::manyPanelsStartInSlices()
{
    constexpr int count = 300;
    ClientFixture fixture;
    fixture.configureListedDevices(count);
    const std::unique_ptr<TarvoManClt> window = fixture.makeWindow();
    // Any state but the unconnected one counts, so a panel that has already moved on from
    // initialising is not missed.
    const auto initializing = [&] {
        int started = 0;
        for (const TarvoWidget *panel : std::as_const(window->devices))
            started += panel->panelState != PanelState::PanelNotConnected;
        return started;
    };
    // One pass of the event loop at a time, until the one that took the list.
    QVERIFY(spinUntil([&] { return window->timer1->isActive(); }, 20000));
    // Read at once, with no wait between: another pass would let the next slice in. The number
    // itself depends on the machine, so the test asks just for fewer than 300.
    const int firstSlice = initializing();
    QVERIFY2(firstSlice < count, qPrintable(QString::number(firstSlice)));
    QVERIFY(ClientFixture::waitForPanels(*window));
    QCOMPARE(window->devices.size(), count);
    // Panels are created over several passes too, so the count can be compared with 300 only now
    // that all of them exist.
    QTRY_COMPARE_WITH_TIMEOUT(initializing(), count, 30000);
    // The first, middle and last ids, 1, 150 and 300, stand for the rest; each must have been
    // initialised once, not again by a later slice.
    for (int id : {1, count / 2, count})
        QTRY_COMPARE_WITH_TIMEOUT(fixture.initialisations(unsigned(id)), 1, 30000);
}

void TestTarvoManClt::manyPanelsNeverHoldTheLoop()
{
    // Far more panels than a pass can build, start or reset: no pass of the
    // loop is long, from the window's construction on, through the panels'
    // initialisation, a link loss and their initialisation again. A pass is
    // the gap between two runs of a zero timer; the bound leaves room for a
    // busy machine (and the address sanitizer, which makes a single panel's
    // construction and a layout of the grid several times slower), and is
    // a fraction of what building every panel in one pass takes.
    constexpr int count = 500;
#if defined(__SANITIZE_ADDRESS__)
    constexpr qint64 boundMs = 2000;
#else
    constexpr qint64 boundMs = 400;
#endif
    // The link's real tick: the calls' time-outs are those of the program,
    // not shortened below what hundreds of panels' requests take here.
    RpcConnection::setTickIntervalForTesting(1000);
    // The guard brings the short tick back even when a failed QVERIFY returns early; otherwise the
    // tests that follow would run ten times slower and could run out of time.
    const auto shortTick = qScopeGuard([] { RpcConnection::setTickIntervalForTesting(100); });
    ClientFixture fixture;
    // Ten columns make 50 rows of the 500 panels.
    fixture.devicesAttributes = " columnCount=\"10\"";
    // The canned answers must be in place before the window connects: with them the panels get
    // through their whole initialisation and can reach the ready state awaited below.
    CannedChain::answer(fixture.server);
    fixture.configureListedDevices(count);

    QElapsedTimer clock;
    clock.start();
    const std::unique_ptr<TarvoManClt> window = fixture.makeWindow();
    // The constructor runs before any timer can tick, so its whole duration is taken as the first
    // pass.
    qint64 longestPass = clock.elapsed();
    qint64 lastPass = longestPass;
    QTimer passes;
    // A zero timer fires once the loop has handled what is pending, so the time between two runs
    // covers everything one pass did. The first gap starts at the end of construction and so
    // includes the showing of the window.
    connect(&passes, &QTimer::timeout, &passes, [&] {
        const qint64 now = clock.elapsed();
        longestPass = qMax(longestPass, now - lastPass);
        lastPass = now;
    });
    passes.start(0);
    // The spy can be attached after construction because the constructor leaves panels to be built
    // in later passes.
    QSignalSpy built(window.get(), &TarvoManClt::panelsBuilt);
    window->resize(1600, 900);
    window->show();
    // Counts panels built so far, so during the building the sum over the states is below 500.
    const auto panelsIn = [&](int state) {
        int found = 0;
        for (const TarvoWidget *panel : std::as_const(window->devices))
            found += panel->panelState == state;
        return found;
    };
    // The initialisations are counted at the server by a request that each panel sends once per
    // start.
    const auto initialisations = [&] { return fixture.server.requests("GET:connectionState;").size(); };

    const auto allReady = [&] { return panelsIn(PanelState::PanelReady) == count; };
    // Used in the failure messages, to tell a slow run from panels that failed or were never
    // built.
    const auto states = [&] {
        return QStringLiteral("%1 built, %2 ready, %3 starting, %4 failed")
            .arg(window->devices.size())
            .arg(panelsIn(PanelState::PanelReady))
            .arg(panelsIn(PanelState::PanelInitializing))
            .arg(panelsIn(PanelState::PanelFailed));
    };

    QVERIFY2(spinUntil(allReady, 180000), qPrintable(states()));
    QCOMPARE(built.size(), 1);
    // One start per panel, 500 in all: none was started twice by being both built and listed.
    QCOMPARE(initialisations(), count);
    fixture.server.closeConnection();
    // The second connection is the link's own retry after the loss.
    QVERIFY(fixture.server.waitForConnections(2, 30000));
    // The doubled count, 1000, is awaited before the ready states: panels are reset over several
    // passes, so some could still read as ready from the first round.
    QVERIFY(spinUntil([&] { return initialisations() == 2 * count; }, 180000));
    QVERIFY2(spinUntil(allReady, 180000), qPrintable(states()));
    // No more gaps are taken once the work is over, so the longest one is final when compared.
    passes.stop();
    QVERIFY2(longestPass < boundMs, qPrintable(QStringLiteral("%1 ms").arg(longestPass)));
}

// The rows still to be built keep their room from the start: a grid that
// grew a row at a time was resized, laid out and repainted whole, panels in
// view included, after every slice.
void TestTarvoManClt::gridInViewStaysPutWhilePanelsAreBuilt()
{
    // With 90 devices in three columns the grid has 30 rows, of which the first is there when the
    // constructor returns.
    ClientFixture fixture;
    fixture.devicesAttributes = " columnCount=\"3\"";
    fixture.configureListedDevices(90);
    const std::unique_ptr<TarvoManClt> window = fixture.makeWindow();
    // Building must still be under way, or there would be no growth to watch.
    QVERIFY(!window->panelsAreBuilt());
    QWidget *panels = window->findChild<QWidget *>(QStringLiteral("panels"));
    QVERIFY(panels);
    // Device 1 is in the first row, in view at the top of the grid, and belongs to the panels
    // built at once.
    TarvoWidget *first = window->devices.value(1);
    QVERIFY(first);
    int resizes = 0;
    int firstPanelPaints = 0;
    EventCounter counter([&](QObject *watched, QEvent *event) {
        if (watched == panels && event->type() == QEvent::Resize)
            ++resizes;
        else if (watched == first && event->type() == QEvent::Paint)
            ++firstPanelPaints;
    });
    window->resize(1200, 700);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The filters go on after the window is exposed, so the resizes and paints of the first
    // showing are not counted.
    panels->installEventFilter(&counter);
    first->installEventFilter(&counter);
    const QSize before = panels->size();
    QSignalSpy built(window.get(), &TarvoManClt::panelsBuilt);
    QVERIFY(built.wait(60000));
    // Layout work is posted, not done on the spot. Delivering it now makes a resize caused by the
    // last row show up in the counts.
    QCoreApplication::sendPostedEvents();
    // The 29 rows to come were there, the same height as the first.
    QCOMPARE(panels->size(), before);
    QCOMPARE(resizes, 0);
    // Its own changes of state repaint it, not each row added below it.
    QVERIFY2(firstPanelPaints < 10, qPrintable(QString::number(firstPanelPaints)));
}

// The request column is a piece of text looked for in the body of a request. The body column
// matters for a reply, and the error code for an error frame.
void TestTarvoManClt::ownRequestFailures_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("action");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("errorCode");

    QTest::newRow("registration refused") << QByteArray("datagramPort") << int(FakeServer::Reply)
                                          << QByteArray("PARAM;return:ERROR;") << 0;
    // Success has to be stated: an answer without a return value is a failure.
    QTest::newRow("registration without return") << QByteArray("datagramPort")
                                                 << int(FakeServer::Reply) << QByteArray("PARAM;")
                                                 << 0;
    // The value is compared with its case, so "ok" is not "OK".
    QTest::newRow("registration answered with ok in lower case")
        << QByteArray("datagramPort") << int(FakeServer::Reply) << QByteArray("PARAM;return:ok;")
        << 0;
    QTest::newRow("registration error frame") << QByteArray("datagramPort")
                                              << int(FakeServer::ErrorFrame) << QByteArray() << -2;
    QTest::newRow("registration timed out") << QByteArray("datagramPort") << int(FakeServer::Ignore)
                                            << QByteArray() << 0;
    QTest::newRow("list refused") << QByteArray("LIST:device") << int(FakeServer::Reply)
                                  << QByteArray("PARAM;return:ERROR;") << 0;
    QTest::newRow("list error frame") << QByteArray("LIST:device") << int(FakeServer::ErrorFrame)
                                      << QByteArray() << -5;
    QTest::newRow("list timed out") << QByteArray("LIST:device") << int(FakeServer::Ignore)
                                    << QByteArray() << 0;
}

// The registration and the device list are the window's own requests. Whichever fails, and in
// whichever way, the outcome is the same: link stopped, panels reset, one reconnection scheduled.
void TestTarvoManClt::ownRequestFailures()
{
    QFETCH(QByteArray, request);
    QFETCH(int, action);
    QFETCH(QByteArray, body);
    QFETCH(int, errorCode);

    ClientFixture fixture;
    fixture.server.answer(request, FakeServer::Action(action), body, errorCode);
    fixture.writeConfiguration("<device id=\"1\"/>");
    // Recording starts before the window exists, so no line of its start is missed.
    MessageRecorder log;
    const std::unique_ptr<TarvoManClt> window = fixture.makeWindow();

    // The window drops the link and comes back 5 s later on its own.
    QVERIFY(fixture.server.waitForCloses(1));
    QTRY_VERIFY(window->reconnectTimer->isActive());
    QCOMPARE(window->reconnectTimer->interval(), 5000);
    QVERIFY(window->reconnectTimer->isSingleShot());
    // The client is stopped entirely, so its own retries don't run beside the window's timer.
    // After a mere loss of connection, as in serverGoesAway, it is the other way round.
    QVERIFY(!window->client.isActive());
    QVERIFY(!window->timer1->isActive());
    QCOMPARE(window->statusLabel->text(), QStringLiteral("Not connected to server"));
    QCOMPARE(window->devices.value(1)->titleLabel->text(), QStringLiteral("Device not available"));
    // Exactly one line: the failure and the close that follows it must not schedule two
    // reconnections.
    QCOMPARE(log.matching(QStringLiteral("Scheduling server reconnection in 5 seconds")).size(), 1);
    // Nothing after the failed step.
    if (request == "datagramPort")
        QVERIFY(fixture.server.requests("LIST:device").isEmpty());
}

// Any answer, even a refusal or an error frame, proves that the server is there. Silence is the
// one outcome that drops the link.
void TestTarvoManClt::heartbeatAnswers_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<bool>("dropped");

    QTest::newRow("OK") << int(FakeServer::Reply) << QByteArray("PARAM;heartbeat:alive;return:OK;")
                        << 0 << false;
    QTest::newRow("ERROR keeps the link") << int(FakeServer::Reply)
                                          << QByteArray("PARAM;return:ERROR;") << 0 << false;
    QTest::newRow("error frame keeps the link") << int(FakeServer::ErrorFrame) << QByteArray()
                                                << -2 << false;
    QTest::newRow("no answer drops it") << int(FakeServer::Ignore) << QByteArray() << 0 << true;
}

// Sends one heartbeat by hand and follows the link after each kind of answer.
void TestTarvoManClt::heartbeatAnswers()
{
    QFETCH(int, action);
    QFETCH(QByteArray, body);
    QFETCH(int, errorCode);
    QFETCH(bool, dropped);

    ClientFixture fixture;
    fixture.server.answer("GET:heartbeat", FakeServer::Action(action), body, errorCode);
    const std::unique_ptr<TarvoManClt> window =
        fixture.makeSupervisedWindow("<device id=\"2\"/>", ClientFixture::deviceRecords({2}));
    QVERIFY(window);

    // The timer's tick, without waiting 10 s for it.
    QVERIFY(QMetaObject::invokeMethod(window.get(), "timer1Event"));
    QTRY_COMPARE(fixture.server.requests("GET:heartbeat").size(), 1);
    QCOMPARE(fixture.server.requests("GET:heartbeat").first().body,
             QByteArray("PARAM;target:general;GET:heartbeat;"));
    if (dropped) {
        QVERIFY(fixture.server.waitForCloses(1));
        QTRY_VERIFY(window->reconnectTimer->isActive());
        // Dropping the link also takes the panel back to its unconnected state.
        QCOMPARE(window->devices.value(2)->panelState, int(PanelState::PanelNotConnected));
    } else {
        // A later request answered shows that the heartbeat's answer was handled.
        QVERIFY(window->requestDeviceList());
        // The second initialisation can come only from the list just asked for, the first having
        // come from the start. As it was asked for after the heartbeat, the heartbeat's answer has
        // been dealt with by then.
        QTRY_COMPARE(fixture.initialisations(2), 2);
        QVERIFY(fixture.server.closeTimes.isEmpty());
        QVERIFY(window->client.isActive());
        QVERIFY(window->timer1->isActive());
    }
}

// A local time-out and an error frame with -5 give the same code. Neither may be taken for a dead
// server, since the request was for a device and not the window's own.
void TestTarvoManClt::panelRequestFailureLeavesLinkAlone_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("errorCode");

    QTest::newRow("no answer from the server") << int(FakeServer::Ignore) << QByteArray() << 0;
    QTest::newRow("the server relays the codec's time-out") << int(FakeServer::ErrorFrame)
                                                            << QByteArray() << -5;
    QTest::newRow("refused with the time-out as cause")
        << int(FakeServer::Reply) << QByteArray("PARAM;cause:errorCode -5;return:ERROR;") << 0;
}

// A failed request for one device must stay that panel's matter: the link is neither closed nor
// reopened, and panel 4 can be initialised again.
void TestTarvoManClt::panelRequestFailureLeavesLinkAlone()
{
    QFETCH(int, action);
    QFETCH(QByteArray, body);
    QFETCH(int, errorCode);

    ClientFixture fixture;
    // The text matches every request addressed to device 3, so the panel's own initialisation
    // fails in the same way as the request sent by hand.
    fixture.server.answer("target:device.3", FakeServer::Action(action), body, errorCode);
    const std::unique_ptr<TarvoManClt> window = fixture.makeSupervisedWindow(
        "<device id=\"3\"/><device id=\"4\"/>", ClientFixture::deviceRecords({3, 4}));
    QVERIFY(window);

    // One slow codec: a panel's request fails.
    const RpcAsyncCall call = window->client.sendRequest(
        QStringLiteral("PARAM;target:device.3;GET:deviceState;"), rpcDefaultTimeout);
    // No error yet: the request was accepted for sending, and its outcome comes later through the
    // event loop.
    QCOMPARE(call.errorCode(), 0);
    QTRY_VERIFY(call.isFinished());
    // A reply with return:ERROR is still an answer, so the call itself need not count as failed;
    // the refusal is in the body. The other two rows must fail the call.
    QVERIFY(call.isFailed() || action == int(FakeServer::Reply));
    // With no answer at all the client itself sets -5 when the time runs out.
    if (action == int(FakeServer::Ignore))
        QCOMPARE(call.errorCode(), -5);

    // The link and the other panels carry on.
    QVERIFY(window->requestDeviceList());
    QTRY_COMPARE(fixture.initialisations(4), 2);
    QCOMPARE(window->devices.value(4)->panelState, int(PanelState::PanelInitializing));
    QVERIFY(fixture.server.closeTimes.isEmpty());
    // A single connection from start to end rules out a quick drop and return that the final state
    // would hide.
    QCOMPARE(fixture.server.connectTimes.size(), 1);
    QVERIFY(window->client.isActive());
    QVERIFY(!window->reconnectTimer->isActive());
    QCOMPARE(window->statusLabel->text(), QStringLiteral("Connected to server"));
}

// Two things decide where a signal goes: the kind of message and a source of the exact form
// "device." and a number with a panel. The PARAM and DO rows carry both type fields, so that
// nothing but the kind can rule them out.
void TestTarvoManClt::signalRouting_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("info");
    QTest::addColumn<bool>("event");

    QTest::newRow("EVENT for 5") << QByteArray("EVENT;eventType:audioLevels;source:device.5;txL:10;")
                                 << false << true;
    QTest::newRow("INFO for 5") << QByteArray("INFO;infoType:x;source:device.5;") << true << false;
    QTest::newRow("PARAM for 5") << QByteArray("PARAM;eventType:audioLevels;infoType:x;source:device.5;txL:10;")
                                 << false << false;
    QTest::newRow("DO for 5") << QByteArray("DO;eventType:audioLevels;infoType:x;source:device.5;txL:10;")
                              << false << false;
    QTest::newRow("bare prefix") << QByteArray("EVENT;eventType:audioLevels;source:device.;txL:10;")
                                 << false << false;
    QTest::newRow("no source") << QByteArray("EVENT;eventType:audioLevels;txL:10;") << false << false;
    QTest::newRow("no panel") << QByteArray("EVENT;eventType:audioLevels;source:device.9;txL:10;")
                              << false << false;
    // Reading the leading digits of "5x" would give 5, which has a panel; the whole text must be a
    // number.
    QTest::newRow("not a number") << QByteArray("EVENT;eventType:audioLevels;source:device.5x;txL:10;")
                                  << false << false;
    QTest::newRow("other prefix") << QByteArray("EVENT;eventType:audioLevels;source:codec.5;txL:10;")
                                  << false << false;
    QTest::newRow("case") << QByteArray("EVENT;eventType:audioLevels;source:Device.5;txL:10;")
                          << false << false;
}

// Each kind of signal leaves its own trace on panel 5: an EVENT moves the level meter, an INFO
// refreshes the display from the stored state. The rows say which trace is expected, and the other
// must be absent.
void TestTarvoManClt::signalRouting()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, info);
    QFETCH(bool, event);

    ClientFixture fixture;
    // The empty list keeps both panels from initialising, so nothing but the signals can change
    // what they show.
    const std::unique_ptr<TarvoManClt> window =
        fixture.makeSupervisedWindow("<device id=\"5\"/><device id=\"6\"/>", QByteArray());
    QVERIFY(window);
    TarvoWidget *panel = window->devices.value(5);
    // A state stored without a redraw: only a refresh shows it.
    panel->panelState = PanelState::PanelFailed;
    fixture.server.sendSignal(body);
    // A last signal for panel 6 shows that the one before was handled.
    fixture.server.sendSignal("EVENT;eventType:audioLevels;source:device.6;txL:0;");
    // The meter shows 50 less the value sent: txL:0 gives 50 and txL:10 gives 40. An untouched
    // meter reads 0, so even a level of 0 in the signal is visible. The signals share one stream
    // and are handled in order.
    QTRY_COMPARE(window->devices.value(6)->codecWidget1->txMeter->level(0), 50);
    QCOMPARE(panel->codecWidget1->txMeter->level(0), event ? 40 : 0);
    // A refresh turns the stored failed state into the failed display. Without one the display
    // keeps what it showed before the state was set.
    QCOMPARE(panel->codecWidget1->displayState,
             info ? int(CodecDisplayState::DisplayInitFailed) : int(CodecDisplayState::DisplayNotConnected));
}

// The server closes an established connection. The link comes back by its own retry, and the
// window registers, asks for the list and initialises its panels as at the first start.
void TestTarvoManClt::serverGoesAway()
{
    ClientFixture fixture;
    const std::unique_ptr<TarvoManClt> window = fixture.makeSupervisedWindow(
        "<device id=\"1\"/><device id=\"2\"/>", ClientFixture::deviceRecords({1, 2}));
    QVERIFY(window);
    // The first initialisation must be over before the close, so that the second one counted below
    // belongs to the new connection.
    QTRY_COMPARE(fixture.initialisations(2), 1);

    fixture.server.closeConnection();
    QTRY_COMPARE(window->statusLabel->text(), QStringLiteral("Not connected to server"));
    QVERIFY(!window->timer1->isActive());
    // Panels are reset over several passes, so each title is waited for although the status label
    // has already changed.
    for (TarvoWidget *panel : std::as_const(window->devices))
        QTRY_COMPARE(panel->titleLabel->text(), QStringLiteral("Device not available"));
    // The link is still started and tries again by itself; the window
    // schedules nothing of its own.
    QVERIFY(window->client.isActive());
    QVERIFY(!window->reconnectTimer->isActive());
    QVERIFY(fixture.server.waitForConnections(2));
    QTRY_COMPARE(fixture.initialisations(2), 2);
    QCOMPARE(window->statusLabel->text(), QStringLiteral("Connected to server"));
}

// Bytes that can't be read as frames leave the stream out of step, while a complete frame with a
// useless content does not. The second column tells the two apart.
void TestTarvoManClt::garbageFromTheServer_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("framingError");

    QTest::newRow("no frame") << QByteArray(100000, 'z') << true;
    // The frame is well formed but for four bytes at offset 8, replaced by a huge value, so the
    // size alone has to be what refuses it.
    QTest::newRow("a frame longer than any allowed")
        << FakeServer::frame(0, 4, 0, QByteArray()).replace(8, 4, QByteArray("\xff\xff\xff\x7f", 4))
        << true;
    QTest::newRow("a signal without a body") << FakeServer::frame(0, 4, 0, QByteArray()) << false;
}

// Both kinds of garbage are logged as a connection error; they differ in whether the link
// survives.
void TestTarvoManClt::garbageFromTheServer()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, framingError);

    ClientFixture fixture;
    const std::unique_ptr<TarvoManClt> window =
        fixture.makeSupervisedWindow("<device id=\"1\"/>", ClientFixture::deviceRecords({1}));
    QVERIFY(window);
    // The panel starts in a pass after the list's.
    QTRY_COMPARE(fixture.initialisations(1), 1);
    // Recording starts after the link is up, so a connection error found below was caused by the
    // bytes written next.
    MessageRecorder log;
    fixture.server.write(bytes);
    QTRY_VERIFY(!log.matching(QStringLiteral("Client::connectionError")).isEmpty());
    if (!framingError) {
        // The stream is still in step: the link stays and the heartbeat is answered.
        QVERIFY(QMetaObject::invokeMethod(window.get(), "timer1Event"));
        QVERIFY(fixture.server.waitForFrames(3));
        QTRY_VERIFY(!fixture.server.requests("GET:heartbeat").isEmpty());
        // Again a wait that must fail: no close within 300 ms.
        QVERIFY(!fixture.server.waitForCloses(1, 300));
        QCOMPARE(window->statusLabel->text(), QStringLiteral("Connected to server"));
        return;
    }
    // A stream out of step closes the link at once, without waiting for the
    // heartbeat, and the link connects again as after any loss.
    QVERIFY(fixture.server.waitForCloses(1, 5000));
    QTRY_COMPARE(window->statusLabel->text(), QStringLiteral("Not connected to server"));
    QTRY_COMPARE(window->devices.value(1)->titleLabel->text(), QStringLiteral("Device not available"));
    // The client stays started and the window's five-second timer stays at rest, so the retry
    // comes from the link alone.
    QVERIFY(window->client.isActive());
    QVERIFY(!window->reconnectTimer->isActive());
    QVERIFY(fixture.server.waitForConnections(2, 15000));
    QTRY_COMPARE(fixture.initialisations(1), 2);
    QCOMPARE(window->statusLabel->text(), QStringLiteral("Connected to server"));
}

// The file is well-formed XML but not a configuration the window accepts. The window still comes
// up, without panels and without starting its link.
void TestTarvoManClt::unreadConfiguration()
{
    ClientFixture fixture;
    QFile file(fixture.configPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<settings version=\"2\"><devices><device id=\"1\"/></devices></settings>");
    file.close();
    const std::unique_ptr<TarvoManClt> window = fixture.makeWindow();
    QVERIFY(!window->configured);
    QVERIFY(!window->client.isActive());
    QVERIFY(window->devices.isEmpty());
    QCOMPARE(window->statusLabel->text(), QStringLiteral("Not connected to server"));
    // Half a second, five shortened ticks, without any attempt to connect.
    QVERIFY(!fixture.server.waitForConnections(1, 500));
}

// Reading stops at the first device that is refused, here id 0. Panels 1 and 2 stay, device 3
// after it is never reached, and the link is not started.
void TestTarvoManClt::refusedDeviceKeepsEarlierPanels()
{
    ClientFixture fixture;
    fixture.writeConfiguration("<device id=\"1\"/><device id=\"2\"/><device id=\"0\"/>"
                               "<device id=\"3\"/>");
    const std::unique_ptr<TarvoManClt> window = fixture.makeWindow();
    QVERIFY(!window->configured);
    QCOMPARE(window->devices.keys(), (QList<unsigned>{1, 2}));
    QCOMPARE(window->gridLayout->count(), 2);
    QVERIFY(!window->client.isActive());
}

void TestTarvoManClt::exitQuestion_data()
{
    QTest::addColumn<int>("answer"); // a button, or 0 for Escape
    QTest::addColumn<bool>("closed");

    QTest::newRow("Yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("Cancel") << int(QMessageBox::Cancel) << false;
    QTest::newRow("Escape") << 0 << false;
}

// Closing the window asks a modal question, and the window closes on Yes alone; Escape counts as
// Cancel.
void TestTarvoManClt::exitQuestion()
{
    QFETCH(int, answer);
    QFETCH(bool, closed);

    ClientFixture fixture;
    fixture.writeConfiguration("<device id=\"1\"/>");
    const std::unique_ptr<TarvoManClt> window = fixture.makeWindow();
    // The window is shown so that its visibility at the end tells whether it closed.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    // This must be set up before close(), which doesn't return until the box is answered: the
    // function runs inside the box's own event loop.
    ModalAnswer reply([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        QCOMPARE(box->parentWidget(), window.get());
        QCOMPARE(box->windowTitle(), QStringLiteral("Exit application"));
        QCOMPARE(box->text(), QStringLiteral("Are you sure you want to exit?"));
        QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::Cancel);
        // The cast is needed because QCOMPARE wants both sides of one type: defaultButton() gives
        // a QPushButton and button() a QAbstractButton.
        QCOMPARE(static_cast<QAbstractButton *>(box->defaultButton()),
                 box->button(QMessageBox::Cancel));
        if (answer == 0)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(QMessageBox::StandardButton(answer))->click();
    });
    // close() returns whether the window accepted the close event, so Cancel makes it false.
    QCOMPARE(window->close(), closed);
    // Without this the Yes row would also pass for a window that closes without asking.
    QVERIFY(reply.answered());
    QCOMPARE(window->isVisible(), !closed);
}

void TestTarvoManClt::about()
{
    ClientFixture fixture;
    fixture.writeConfiguration(QByteArray());
    const std::unique_ptr<TarvoManClt> window = fixture.makeWindow();
    QCOMPARE(window->aboutAction->text(), QStringLiteral("&About"));
    // Directly in the menu bar, not in a menu.
    QCOMPARE(window->menuBar()->actions(), QList<QAction *>{window->aboutAction});

    // Set inside the function below, so a menu action that opens nothing, or another kind of
    // window, fails the test.
    bool checked = false;
    ModalAnswer look([&](QWidget *modal) {
        auto *dialog = qobject_cast<TarvoManAbout *>(modal);
        QVERIFY(dialog);
        checked = true;
        QCOMPARE(dialog->windowTitle(), QStringLiteral("About Tarvo Manager Client"));
        QCOMPARE(dialog->parentWidget(), window.get());
        // Equal minimum and maximum sizes make the dialog one that can't be resized.
        QCOMPARE(dialog->minimumSize(), QSize(350, 272));
        QCOMPARE(dialog->maximumSize(), QSize(350, 272));
        const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
        QCOMPARE(labels.size(), 4);
        // Labels are found in the order of the dialog's children, so a label added ahead of the
        // version line would shift this index.
        QCOMPARE(labels.at(1)->text(),
                 QStringLiteral("Tarvo Manager Client - Version %1")
                     .arg(QLatin1String(TarvoManClt::versionText)));
        // Ends the dialog's own loop; trigger() below can't return before that.
        dialog->accept();
    });
    window->aboutAction->trigger();
    QVERIFY(checked);
    // The dialog is gone after it closes, so opening it repeatedly does not pile up children of
    // the window.
    QVERIFY(!window->findChild<TarvoManAbout *>());
}

// Follows log lines through three stages: held in the backlog while no window is registered,
// written to the window's file while one is, and held again after the window is destroyed.
void TestTarvoManClt::logFile()
{
    // The backlog is shared by the whole program. Emptying it keeps lines left by earlier tests
    // out of this window's file.
    LogBacklog::shared().take();
    qInstallMessageHandler(logMessageHandler);
    ClientFixture fixture;
    fixture.server.ignore("datagramPort");
    fixture.writeConfiguration("<device id=\"1\"/>");
    auto window = fixture.makeWindow();
    // The constructor's own lines (its first link line among them) are kept
    // until the window is registered, then written first.
    Log::info(QStringLiteral("before the window is registered"));
    // From here on the message handler has a window to write to. The lines held so far must come
    // out ahead of the next one.
    activeMainWindow = window.get();
    Log::info(QStringLiteral("Client::sendRequest(message=x)"));
    Log::debug(QStringLiteral("a debug line"));
    Log::error(QStringLiteral("an error line"));
    qInfo("an info message has no level word");
    // The window is destroyed here and not at the end of the test, so that its file is complete
    // and the line logged after it has no window to go to.
    window.reset();
    QCOMPARE(activeMainWindow, nullptr);
    Log::info(QStringLiteral("after the window"));
    // Null puts Qt's default handler back, so the tests that follow don't log through this one.
    qInstallMessageHandler(nullptr);
    // With no window the line went back to the backlog. Taking it also empties the backlog for the
    // next test.
    QVERIFY(LogBacklog::shared().take().contains("after the window"));

    const QDir logs(fixture.dir.filePath(QStringLiteral("logs")));
    const QStringList files = logs.entryList(QDir::Files);
    // One run of the window makes one file, so the early lines and the later ones must share it.
    QCOMPARE(files.size(), 1);
    // The name is six digits, a T, six digits and a fixed ending, matched from start to end; the
    // digits themselves depend on the clock.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{6}T\\d{6}-TarvoManClt\\.log$"))
                 .match(files.first())
                 .hasMatch(),
             qPrintable(files.first()));
    QFile file(logs.filePath(files.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QVERIFY(lines.size() >= 6);
    QVERIFY(lines.at(0).endsWith(" info  \"Client::connect()\" "));
    // -1 means not found yet. The position is searched for because the number of lines the
    // constructor logs is not fixed here.
    qsizetype registered = -1;
    for (qsizetype i = 0; i < lines.size() && registered < 0; ++i) {
        if (lines.at(i).endsWith(" info  \"before the window is registered\" "))
            registered = i;
    }
    // Strictly above 0: at least one line of the constructor's own comes before the marker, so the
    // held lines kept their order.
    QVERIFY(registered > 0);
    // Guards the three lines read below, which must follow the marker directly.
    QVERIFY(registered + 3 < lines.size());
    // The whole line is matched once, with its time in front and the space after the closing
    // quote; the lines after it are checked by their endings.
    QVERIFY(QRegularExpression(QStringLiteral(
                                   "^\\d\\d:\\d\\d:\\d\\d info  \"Client::sendRequest\\(message=x\\)\" $"))
                .match(QString::fromUtf8(lines.at(registered + 1)))
                .hasMatch());
    QVERIFY(lines.at(registered + 2).endsWith(" debug \"a debug line\" "));
    QVERIFY(lines.at(registered + 3).endsWith(" error \"an error line\" "));
    // What the window logs as it goes (its link stopping) is still written;
    // nothing of the info message or the time after.
    const QByteArray all = lines.join('\n');
    QVERIFY(!all.contains("info message"));
    QVERIFY(!all.contains("after the window"));
    QVERIFY(all.contains("Client::disconnect()"));
}

// The size is configured in units of 1024 bytes and kept in bytes: 64 becomes 65536. Without the
// element the limits are 524288 bytes and 25 files.
void TestTarvoManClt::logLimits_data()
{
    QTest::addColumn<QByteArray>("client");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<int>("maxFiles");

    QTest::newRow("defaults") << QByteArray() << 512 * 1024 << 25;
    QTest::newRow("64 KB, 3 files") << QByteArray("<client logMaxSize=\"64\" logMaxFiles=\"3\"/>")
                                    << 64 * 1024 << 3;
    // Zero and a negative number both mean no limit, and both are kept as -1.
    QTest::newRow("no limits") << QByteArray("<client logMaxSize=\"0\" logMaxFiles=\"-1\"/>") << -1
                               << -1;
}

// The limits are read from the writer the window created, which shows that the configuration was
// applied to it and not just parsed.
void TestTarvoManClt::logLimits()
{
    QFETCH(QByteArray, client);
    QFETCH(int, maxBytes);
    QFETCH(int, maxFiles);

    ClientFixture fixture;
    fixture.writeConfiguration("<device id=\"1\"/>", 0, client);
    const std::unique_ptr<TarvoManClt> window = fixture.makeWindow();
    QVERIFY(window->logWriter->isOpen());
    QCOMPARE(window->logWriter->maxBytes, maxBytes);
    QCOMPARE(window->logWriter->maxFiles(), maxFiles);
}

// The test class is declared in a source file and not in a header, so the code moc makes for its
// Q_OBJECT has to be included after it, below.
QTEST_MAIN(TestTarvoManClt)
#include "tst_tarvomanclt.moc"
