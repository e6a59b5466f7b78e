/*
 * Plays one incoming call, event by event, from the simulated codec and checks what the operator's
 * panel shows after each step. Every row of the data function runs the same call and differs only
 * in how it ends. Events travel through another process, so each is followed by a polling wait on
 * a text it changes, and the remaining values are compared once that text is there. The history
 * file is checked last.
 */
#include "callhistory.h"
#include "codecwidget.h"
#include "endtoendfixture.h"
#include "tarvowidget.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

// Generous: the sanitizer build and a loaded machine are slow.
constexpr int readyTimeoutMs = 20000;
// The limit for one step. The waits return as soon as their condition holds, so a long limit costs
// time only when a test fails.
constexpr int eventTimeoutMs = 10000;

} // namespace

// An incoming call that the simulated codec plays reaches an operator's
// panel through the real server engine: ringing, answered, in sync and
// over, with the incoming-call and hang-up sounds once each and the call
// in the server's history.
class TestIncomingCall : public QObject
{
    Q_OBJECT

private slots:
    void callFromRingToRelease_data();
    void callFromRingToRelease();
};

// Qt Test calls this by its name before callFromRingToRelease() and runs that once per row.
// endings holds the events that end the call, in order; releasing is the status text expected
// between them.
void TestIncomingCall::callFromRingToRelease_data()
{
    QTest::addColumn<QByteArrayList>("endings");
    QTest::addColumn<QString>("releasing");

    const QByteArray released = "EVENT;event_type:1900-call released;id:21;network:eth.1;";
    // A single ending has no state in between, so the empty releasing text is not compared in this
    // row or the next.
    QTest::newRow("released") << QByteArrayList{released} << QString();
    QTest::newRow("lost") << QByteArrayList{"EVENT;event_type:1901-call lost;id:21;network:eth.1;"}
                          << QString();
    // Two events: after the first the panel must show the release without a hang-up sound, and
    // after the second it must be idle.
    QTest::newRow("disconnecting, then released")
        << QByteArrayList{"EVENT;event_type:1200-call disconnected;id:21;network:eth.1;", released}
        << QStringLiteral("Releasing a call in progress");
}

void TestIncomingCall::callFromRingToRelease()
{
    QFETCH(QByteArrayList, endings);
    QFETCH(QString, releasing);

    // A new fixture for each row, so that sound counts, connections and call history start from
    // nothing.
    EndToEndFixture fixture;
    QVERIFY2(fixture.start(), qPrintable(fixture.failure));
    QVERIFY2(fixture.addWindow(), qPrintable(fixture.failure));
    // The idle texts below can be compared directly because the panel has finished its
    // initialisation here.
    QTRY_VERIFY_WITH_TIMEOUT(fixture.isReady(0), readyTimeoutMs);
    TarvoWidget *panel = fixture.panel(0);
    CodecWidget *codecPanel = fixture.codecPanel(0);
    QCOMPARE(codecPanel->nameLabel->text(), EndToEndFixture::codecName);
    QCOMPARE(codecPanel->statusLine->text(), QStringLiteral("No dialing number is currently entered"));
    const RecordingSoundPlayer &sounds = fixture.sounds(0);

    // A call comes in, then the codec rings with the caller's number.
    QVERIFY(fixture.codec.sendSignal("EVENT;comm_link:audio;event_type:0600-call received;id:21;"
                                     "network:eth.1;"));
    // The call has no number yet, hence the caller line without an ID; the next event brings it.
    QTRY_COMPARE_WITH_TIMEOUT(codecPanel->statusLine->text(), QStringLiteral("Receiving an incoming call"),
                              eventTimeoutMs);
    QCOMPARE(codecPanel->displayState, int(CodecDisplayState::DisplayCallSetup));
    QCOMPARE(codecPanel->callerNameLine->text(), QStringLiteral("No caller ID"));
    QCOMPARE(codecPanel->callButton->accessibleName(), QStringLiteral("Hang up"));
    QCOMPARE(sounds.count(fixture.incomingSound), 1);
    QVERIFY(fixture.codec.sendSignal("EVENT;comm_link:audio;event_type:call ring;id:21;network:eth.1;"
                                     "remote_addr:0301234;"));
    // The status text is the same before and after this event, so waiting for it would prove
    // nothing. The number is what changes.
    QTRY_COMPARE_WITH_TIMEOUT(codecPanel->numberLine->text(), QStringLiteral("0301234"), eventTimeoutMs);
    QCOMPARE(codecPanel->callerNameLine->text(), QStringLiteral("Unknown"));
    QCOMPARE(codecPanel->statusLine->text(), QStringLiteral("Receiving an incoming call"));
    QCOMPARE(sounds.count(fixture.incomingSound), 1);
    QCOMPARE(sounds.count(fixture.hangupSound), 0);

    // Answered: negotiating until the codec's audio is in sync.
    QVERIFY(fixture.codec.sendSignal("EVENT;codec_rx:G722;codec_tx:G722;comm_direction:incoming;"
                                     "comm_link:audio;event_type:1000-call active;id:21;"
                                     "network:eth.1;remote_addr:0301234;"));
    QTRY_COMPARE_WITH_TIMEOUT(codecPanel->statusLine->text(),
                              QStringLiteral("Call in progress (negotiating)"), eventTimeoutMs);
    // Sent only after the negotiating text was seen. If both events went out together, they could
    // be handled between two polls and the wait would miss that state.
    QVERIFY(fixture.codec.sendSignal(
        "EVENT;comm_link:audio;event_type:dsp_status;id:21;network:eth.1;state:sync;"));
    QTRY_COMPARE_WITH_TIMEOUT(codecPanel->statusLine->text(),
                              QStringLiteral("Call established (synchronized)"), eventTimeoutMs);
    QCOMPARE(codecPanel->displayState, int(CodecDisplayState::DisplayCallEstablished));
    QCOMPARE(codecPanel->numberLine->text(), QStringLiteral("0301234"));
    // The events so far all carry id 21 and must end up as one connection, not one for each event.
    QCOMPARE(panel->connections.size(), 1);
    // One ring, however many events the call brought.
    QCOMPARE(sounds.count(fixture.incomingSound), 1);
    QCOMPARE(sounds.count(fixture.hangupSound), 0);

    // Over, in one step or two.
    for (qsizetype i = 0; i < endings.size(); ++i) {
        QVERIFY(fixture.codec.sendSignal(std::string_view(endings.at(i).constData(),
                                                          std::size_t(endings.at(i).size()))));
        // Skipped after the last event, whose result is checked below the loop. With two endings,
        // i = 0 gives 1 < 2 and is checked here, while i = 1 gives 2 < 2 and is not.
        if (i + 1 < endings.size()) {
            QTRY_COMPARE_WITH_TIMEOUT(codecPanel->statusLine->text(), releasing, eventTimeoutMs);
            QCOMPARE(codecPanel->displayState, int(CodecDisplayState::DisplayReleasing));
            QCOMPARE(sounds.count(fixture.hangupSound), 0);
        }
    }
    // The same idle state as before the call, with the number gone, whichever ending was played.
    QTRY_COMPARE_WITH_TIMEOUT(codecPanel->statusLine->text(),
                              QStringLiteral("No dialing number is currently entered"), eventTimeoutMs);
    QCOMPARE(codecPanel->displayState, int(CodecDisplayState::DisplayReadyNoNumber));
    QVERIFY(panel->connections.isEmpty());
    QCOMPARE(codecPanel->callButton->accessibleName(), QStringLiteral("Call"));
    QCOMPARE(codecPanel->numberLine->text(), QString());
    QCOMPARE(sounds.count(fixture.incomingSound), 1);
    // One sound also when the ending took two events: it belongs to the end of the call, not to
    // each step.
    QCOMPARE(sounds.count(fixture.hangupSound), 1);

    // The server recorded the call once.
    QTRY_COMPARE_WITH_TIMEOUT(fixture.history().entries.size(), 1, eventTimeoutMs);
    // The engine writes the file in its own process, so the wait above polls it. Once that has
    // seen an entry, first() has something to return.
    const CallHistoryEntry entry = fixture.history().entries.first();
    QCOMPARE(entry.direction, int(CallDirection::Incoming));
    // The ring and the active event both carried this number, yet it is listed once.
    QCOMPARE(entry.numbers, QStringList{QStringLiteral("0301234")});
    QCOMPARE(entry.network, QStringLiteral("eth.1"));
}

// The class is declared in this source file, so its moc output has to be included here for the
// test to link.
QTEST_MAIN(TestIncomingCall)
#include "tst_incomingcall.moc"
