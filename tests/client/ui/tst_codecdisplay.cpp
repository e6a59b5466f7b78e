/*
 * Checks CodecDisplay::of(), which turns a plain Facts value into a situation, a display state and
 * a status text, with no widget involved. Each data row carries a function that edits a common
 * starting value, so a row spells out only how it differs from an idle, ready codec. That function
 * travels through the Qt Test data table, readyIdle() applies it, and display() compares the three
 * results with the row. Rows that set several conditions at once pin down which of them wins.
 */
#include "codecdisplay.h"
#include "codingparameters.h"
#include "connectionenums.h"

#include <QtTest>

#include <functional>

using Facts = CodecDisplay::Facts;
using Change = std::function<void(Facts &)>;
// Lets a std::function be stored in a test data column and fetched again through Qt's meta-type
// system. The macro has to stand at global scope, so it comes before the unnamed namespace.
Q_DECLARE_METATYPE(Change)

namespace {

// A ready codec 1 with a network, a number and a preset chosen, and no call,
// changed by the row.
Facts readyIdle(const Change &change)
{
    // Fields not set below keep the defaults of Facts. The "ready" row relies on those defaults
    // meaning codec 1, a ready device state, no call and no single mode.
    Facts facts;
    facts.devicePanelReady = true;
    facts.devicePanelState = 3;
    facts.networkSelected = true;
    facts.numberGiven = true;
    facts.presetSelected = true;
    // The "ready" row passes an empty Change, and calling an empty std::function would throw
    // std::bad_function_call.
    if (change)
        change(facts);
    return facts;
}

Change call(int commStatus, int callStatus)
{
    // Captures by value: the function runs later, in display(), when the parameters of this call
    // no longer exist.
    return [=](Facts &facts) {
        facts.hasCall = true;
        facts.commStatus = commStatus;
        facts.callStatus = callStatus;
    };
}

// Changes the codec's own readiness only. The device panel stays ready, so the result is decided
// past the panel check.
Change deviceState(int state)
{
    return [=](Facts &facts) { facts.deviceState = state; };
}

Change devicePanel(int state)
{
    // Clears the ready flag together with setting the state, because the state number decides only
    // while the panel is not ready.
    return [=](Facts &facts) {
        facts.devicePanelReady = false;
        facts.devicePanelState = state;
    };
}

Change both(const Change &first, const Change &second)
{
    // Applies the changes in order, so the second wins where both write the same field. Neither
    // may be empty, as there is no check here like the one in readyIdle().
    return [=](Facts &facts) {
        first(facts);
        second(facts);
    };
}

// Codec panel 2 while the device runs a single codec, panel 1 showing a call.
const Change secondInSingleMode = [](Facts &facts) {
    facts.codecIndex = 2;
    facts.singleCodecMode = true;
    // Values that the second codec's own facts would not produce, so the mirrored state and the
    // words "Joint stereo" can only have come from the first codec.
    facts.firstCodecState = CodecDisplayState::DisplayCallEstablished;
    facts.firstCodecAudioMode = AudioMode::JointStereo;
};

} // namespace

// The display state and status text of a codec panel for each situation the
// model can be in, the order of precedence among them included.
class TestCodecDisplay : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the two slots by name and runs display() once for each row that display_data()
    // adds.
    void display_data();
    void display();
};

void TestCodecDisplay::display_data()
{
    using namespace CodecDisplayState;
    // The values of a row must follow this column order and match the column types exactly, which
    // is why the enumerators are cast to int.
    QTest::addColumn<Change>("change");
    QTest::addColumn<int>("situation");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");

    // Until the device panel is ready, its state decides; a call or a
    // single-mode second panel makes no difference then.
    QTest::newRow("panel not connected") << devicePanel(0) << int(CodecDisplay::FollowsDevicePanel)
                                         << int(DisplayNotConnected) << QString();
    QTest::newRow("panel initialising, call")
        << both(devicePanel(1), call(CommStatus::Connected, CallStatus::Synchronized))
        << int(CodecDisplay::FollowsDevicePanel) << int(DisplayInitializing) << QString();
    QTest::newRow("panel failed, second in single mode") << both(devicePanel(2), secondInSingleMode)
                                                         << int(CodecDisplay::FollowsDevicePanel)
                                                         << int(DisplayInitFailed) << QString();
    // Panel state 7 is none of the states in the rows above. The result is then Unchanged, with -1
    // in place of a display state and no text.
    QTest::newRow("panel state unknown") << devicePanel(7) << int(CodecDisplay::Unchanged) << -1 << QString();

    // The second panel in single mode copies the first, even when the codec
    // is not ready or has a call of its own.
    QTest::newRow("second in single mode")
        << both(secondInSingleMode, both(deviceState(4), call(CommStatus::Connecting, CallStatus::Ringing)))
        << int(CodecDisplay::MirrorsFirstCodec) << int(DisplayCallEstablished)
        << QStringLiteral("Single codec mode (Joint stereo)");
    // Mirroring needs both conditions: single mode with codec 1 here, and codec 2 without single
    // mode in the next row, each give the codec's own display.
    QTest::newRow("first in single mode") << Change([](Facts &facts) { facts.singleCodecMode = true; })
                                          << int(CodecDisplay::Idle) << int(DisplayReady)
                                          << QStringLiteral("Ready");
    QTest::newRow("second in double mode") << Change([](Facts &facts) { facts.codecIndex = 2; })
                                           << int(CodecDisplay::Idle) << int(DisplayReady)
                                           << QStringLiteral("Ready");

    // A codec that is not ready says why, before any call.
    QTest::newRow("not ready, call") << both(deviceState(1), call(CommStatus::Connected, CallStatus::Synchronized))
                                     << int(CodecDisplay::CodecNotReady) << int(DisplayNotReady)
                                     << QStringLiteral("Codec not ready");
    QTest::newRow("not registered") << deviceState(2) << int(CodecDisplay::CodecNotReady) << int(DisplayNotReady)
                                    << QStringLiteral("Codec not registered on the network");
    // Device states 2 and 3 share one text.
    QTest::newRow("state 3") << deviceState(3) << int(CodecDisplay::CodecNotReady) << int(DisplayNotReady)
                             << QStringLiteral("Codec not registered on the network");
    QTest::newRow("SIM missing") << deviceState(4) << int(CodecDisplay::CodecNotReady) << int(DisplayNotReady)
                                 << QStringLiteral("SIM missing");
    QTest::newRow("SIM locked") << deviceState(5) << int(CodecDisplay::CodecNotReady) << int(DisplayNotReady)
                                << QStringLiteral("SIM locked");
    QTest::newRow("PIN required") << deviceState(6) << int(CodecDisplay::CodecNotReady) << int(DisplayNotReady)
                                  << QStringLiteral("PIN required");
    // A state without a text of its own falls back to the general one, the same as for state 1.
    QTest::newRow("state 7") << deviceState(7) << int(CodecDisplay::CodecNotReady) << int(DisplayNotReady)
                             << QStringLiteral("Codec not ready");

    // A call, from its set-up to its end.
    QTest::newRow("ringing") << call(CommStatus::Connecting, CallStatus::Ringing) << int(CodecDisplay::InCall)
                             << int(DisplayCallSetup) << QStringLiteral("Receiving an incoming call");
    QTest::newRow("redial") << call(CommStatus::Connecting, CallStatus::CallRedial) << int(CodecDisplay::InCall)
                            << int(DisplayCallSetup) << QStringLiteral("Outgoing call redial pending");
    QTest::newRow("dialling") << call(CommStatus::Connecting, CallStatus::Proceeding) << int(CodecDisplay::InCall)
                              << int(DisplayCallSetup) << QStringLiteral("Establishing an outgoing call");
    // Established is not yet shown as an established call: the display stays at call set-up until
    // the codecs are synchronized, in this row and the next two.
    QTest::newRow("established") << call(CommStatus::Connected, CallStatus::Established)
                                 << int(CodecDisplay::InCall) << int(DisplayCallSetup)
                                 << QStringLiteral("Call in progress (negotiating)");
    QTest::newRow("negotiating") << call(CommStatus::Connected, CallStatus::Negotiating)
                                 << int(CodecDisplay::InCall) << int(DisplayCallSetup)
                                 << QStringLiteral("Call in progress (negotiating)");
    QTest::newRow("waiting for sync") << call(CommStatus::Connected, CallStatus::WaitingSync)
                                      << int(CodecDisplay::InCall) << int(DisplayCallSetup)
                                      << QStringLiteral("Call in progress (waiting for sync)");
    QTest::newRow("synchronized") << call(CommStatus::Connected, CallStatus::Synchronized)
                                  << int(CodecDisplay::InCall) << int(DisplayCallEstablished)
                                  << QStringLiteral("Call established (synchronized)");
    // Losing sync changes the display state but keeps the situation InCall, and the text still
    // speaks of an established call.
    QTest::newRow("sync lost") << call(CommStatus::Connected, CallStatus::SyncLost) << int(CodecDisplay::InCall)
                               << int(DisplaySyncLost) << QStringLiteral("Call established (sync lost)");
    // The only call row whose situation is not InCall.
    QTest::newRow("disconnecting") << call(CommStatus::Disconnecting, CallStatus::Ending)
                                   << int(CodecDisplay::Releasing) << int(DisplayReleasing)
                                   << QStringLiteral("Releasing a call in progress");

    // Idle: what is missing first, in the order network, number, preset.
    QTest::newRow("ready") << Change() << int(CodecDisplay::Idle) << int(DisplayReady) << QStringLiteral("Ready");
    // A missing preset changes the text alone; the display state remains DisplayReady.
    QTest::newRow("no preset") << Change([](Facts &facts) { facts.presetSelected = false; })
                               << int(CodecDisplay::Idle) << int(DisplayReady)
                               << QStringLiteral("No preset is currently selected");
    // Number and preset are both missing, and the number is reported. Unlike a missing preset, it
    // also lowers the state to DisplayReadyNoNumber.
    QTest::newRow("no number, no preset") << Change([](Facts &facts) {
        facts.numberGiven = false;
        facts.presetSelected = false;
    }) << int(CodecDisplay::Idle) << int(DisplayReadyNoNumber)
                                          << QStringLiteral("No dialing number is currently entered");
    // With all three missing the network is reported. The display state equals that of a codec
    // that is not ready, so only the situation, still Idle, tells the two apart.
    QTest::newRow("nothing chosen") << Change([](Facts &facts) {
        facts.networkSelected = false;
        facts.numberGiven = false;
        facts.presetSelected = false;
    }) << int(CodecDisplay::Idle) << int(DisplayNotReady) << QStringLiteral("No network is currently selected");
}

void TestCodecDisplay::display()
{
    QFETCH(Change, change);
    QFETCH(int, situation);
    QFETCH(int, state);
    QFETCH(QString, text);

    // The row's change is applied here to a fresh Facts value, so rows cannot influence each
    // other.
    const CodecDisplay shown = CodecDisplay::of(readyIdle(change));
    // QCOMPARE leaves the function at the first mismatch, so a wrong branch is reported as a wrong
    // situation before its state or text is looked at.
    QCOMPARE(int(shown.situation), situation);
    QCOMPARE(shown.state, state);
    QCOMPARE(shown.statusText, text);
}

// No application object is created, which is enough for code that works on plain values. The moc
// include that follows is needed because the Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(TestCodecDisplay)
#include "tst_codecdisplay.moc"
