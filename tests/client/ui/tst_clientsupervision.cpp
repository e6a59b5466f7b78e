#include "clientfixture.h"
#include "tarvowidget.h"
#include "tarvomanclt.h"

#include <QTest>
#include <QLabel>
#include <QTimer>

// The window's own periods in real time: the heartbeat every 10 s, the
// time-out noticed 5 to 6 s after a request, and the reconnection 5 s
// after the window dropped the link. Everything else is tested with the
// link's tick shortened.
// The 5-s reconnection seen from the fake server: it notes a close when its
// socket reports it, which a loaded machine can delay by some hundred
// milliseconds, so the lower bound leaves room below 5 s (an immediate
// reconnection would still fail it).
constexpr qint64 minimumReconnectMs = 4500;

class TestClientSupervision : public QObject
{
    Q_OBJECT

private slots:
    void firstHeartbeatTenSecondsAfterTheList();
    void missedHeartbeatReconnects();
    void refusedRegistrationReconnectsAfterFiveSeconds();
    void closedWhileRegistrationPending();
};

void TestClientSupervision::firstHeartbeatTenSecondsAfterTheList()
{
    ClientFixture fixture;
    const std::unique_ptr<TarvoManClt> window =
        fixture.makeSupervisedWindow("<device id=\"1\"/>", ClientFixture::deviceRecords({1}));
    QVERIFY(window);
    const qint64 listed = fixture.server.requests("LIST:device").first().at;
    QVERIFY(QTest::qWaitFor([&] { return !fixture.server.requests("GET:heartbeat").isEmpty(); },
                            12000));
    const qint64 after = fixture.server.requests("GET:heartbeat").first().at - listed;
    // A coarse timer may fire up to 5% early.
    QVERIFY2(after >= 9400 && after <= 11000, qPrintable(QString::number(after)));
}

void TestClientSupervision::missedHeartbeatReconnects()
{
    ClientFixture fixture;
    fixture.server.ignore("GET:heartbeat");
    const std::unique_ptr<TarvoManClt> window =
        fixture.makeSupervisedWindow("<device id=\"1\"/>", ClientFixture::deviceRecords({1}));
    QVERIFY(window);
    // The timer's tick now rather than in 10 s.
    QVERIFY(QMetaObject::invokeMethod(window.get(), "timer1Event"));
    QTRY_COMPARE(fixture.server.requests("GET:heartbeat").size(), 1);
    const qint64 sent = fixture.server.requests("GET:heartbeat").first().at;

    QVERIFY(fixture.server.waitForCloses(1, 8000));
    const qint64 dropped = fixture.server.closeTimes.first() - sent;
    QVERIFY2(dropped >= 4900 && dropped <= 6500, qPrintable(QString::number(dropped)));
    QCOMPARE(window->devices.value(1)->titleLabel->text(), QStringLiteral("Device not available"));

    QVERIFY(fixture.server.waitForConnections(2, 8000));
    const qint64 back = fixture.server.connectTimes.at(1) - fixture.server.closeTimes.first();
    QVERIFY2(back >= minimumReconnectMs && back <= 6000, qPrintable(QString::number(back)));
    QTRY_COMPARE(fixture.initialisations(1), 2);
}

void TestClientSupervision::refusedRegistrationReconnectsAfterFiveSeconds()
{
    ClientFixture fixture;
    fixture.server.reply("datagramPort", "PARAM;return:ERROR;cause:102-unknown parameter;");
    fixture.writeConfiguration("<device id=\"1\"/>");
    const std::unique_ptr<TarvoManClt> window = fixture.makeWindow();
    QVERIFY(fixture.server.waitForCloses(1));
    QVERIFY(fixture.server.waitForConnections(2, 8000));
    const qint64 back = fixture.server.connectTimes.at(1) - fixture.server.closeTimes.first();
    QVERIFY2(back >= minimumReconnectMs && back <= 6000, qPrintable(QString::number(back)));
    // And again, for as long as the server refuses.
    QVERIFY(fixture.server.waitForFrames(2));
    QCOMPARE(fixture.server.requests("datagramPort").size(), 2);
}

void TestClientSupervision::closedWhileRegistrationPending()
{
    ClientFixture fixture;
    FakeServer::Answer close;
    close.action = FakeServer::Close;
    fixture.server.answer("datagramPort", close);
    fixture.writeConfiguration("<device id=\"1\"/>");
    const std::unique_ptr<TarvoManClt> window = fixture.makeWindow();
    QVERIFY(fixture.server.waitForCloses(1));
    // The cancelled registration stopped the link, which had already lost
    // the server: the window itself brings it back.
    QTRY_VERIFY(window->reconnectTimer->isActive());
    QVERIFY(!window->client.isActive());
    fixture.server.answer("datagramPort", FakeServer::Answer());
    fixture.server.reply("LIST:device", "PARAM;device:device.1;return:OK;");
    QVERIFY(fixture.server.waitForConnections(2, 8000));
    const qint64 back = fixture.server.connectTimes.at(1) - fixture.server.closeTimes.first();
    QVERIFY2(back >= minimumReconnectMs && back <= 6000, qPrintable(QString::number(back)));
    QTRY_COMPARE(fixture.initialisations(1), 1);
    QCOMPARE(window->statusLabel->text(), QStringLiteral("Connected to server"));
}

QTEST_MAIN(TestClientSupervision)
#include "tst_clientsupervision.moc"
