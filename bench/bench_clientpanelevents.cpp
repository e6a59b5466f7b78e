// Server events that cost the operator client's panels, offscreen, in one
// process: 4 device panels with both codec panels shown in a window, each
// event handed to a panel as the main window routes it (its body parsed
// from the bytes of the frame, as the link does).
//
// BM_TextFieldEvent/<bytes>: a "textField" event of one line of that many
// characters, alternating between two texts so that every event changes
// the field; each event is followed by the event loop's pass that lays the
// field out and paints it. Reported per event: event_ms (parse, handling,
// layout and paint), and in the same run parse_ms (the parse alone: the
// link's share, which no panel can avoid) and small_ms (the same event with
// an 80-character text).
//
// BM_CallEvents/<seconds>: call events at 1,000/s for that long, paced by
// the wall clock: incoming calls on both codecs of every panel, each
// ringing, answered, synchronised and hung up, and between them data
// connections that are never closed. A 1-ms probe timer measures how late
// the event loop serves it. Reported: events/s handled, behind (events due
// by the end and not handled), lag_p99_ms and lag_max_ms of the probe,
// event_mean_ms and event_p99_ms of one event's handling, the panels'
// connections at the end, and in the same run ref_lag_p99_ms: the probe's
// lag over a 5-s stretch without events.
#include "benchrun.h"
#include "benchsupport.h"
#include "codecwidget.h"
#include "rpcmessage.h"
#include "tarvoclient.h"
#include "tarvowidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

using namespace BenchSupport;

namespace {

constexpr int panelCount = 4;

// A window of ready panels on a link that is never connected: the events
// are handed in directly.
struct Panels
{
    Panels()
    {
        auto *grid = new QGridLayout(&window);
        for (int i = 0; i < panelCount; ++i) {
            DeviceWidgetOptions options;
            options.textPersistence = QStringLiteral("server");
            auto *panel = new TarvoWidget(&client, unsigned(i + 1), options);
            grid->addWidget(panel, i / 2, i % 2);
            panels.push_back(panel);
            panel->panelState = PanelState::PanelReady;
            panel->deviceState = 0;
            panel->setCodecMode(CodecMode::Double);
            panel->setAvailableNetworks({QStringLiteral("eth.1"), QStringLiteral("mobile.0")});
            panel->setDefaultNetwork(QStringLiteral("eth.1"));
            panel->refresh();
        }
        window.resize(1200, 700);
        window.show();
        QApplication::processEvents();
    }

    TarvoClient client;
    QWidget window;
    std::vector<TarvoWidget *> panels;
};

RpcMessage signalOf(const std::string &body)
{
    RpcMessage message;
    message.type = RpcMessage::SignalMessage;
    message.body = CommandMessage(std::string_view(body));
    return message;
}

double percentile(std::vector<qint64> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t index = std::min(values.size() - 1, std::size_t(fraction * double(values.size())));
    return double(values[index]);
}

std::string textFieldEvent(std::size_t length, char fill)
{
    return "EVENT;eventType:textField;source:device.1;codec:codec.1;textField:" + std::string(length, fill)
           + ";";
}

// Milliseconds per event of handing the events in turn to the panel, each
// followed by the pass that lays out and paints.
double showEvents(Panels &panels, const std::string &first, const std::string &second, int rounds)
{
    QElapsedTimer clock;
    qint64 total = 0;
    for (int i = 0; i < rounds; ++i) {
        const std::string &body = i % 2 ? second : first;
        clock.start();
        panels.panels[0]->handleEventSignal(signalOf(body));
        panels.panels[0]->codecWidget1->textField->repaint();
        QApplication::processEvents();
        total += clock.nsecsElapsed();
    }
    return double(total) / 1e6 / rounds;
}

void BM_TextFieldEvent(benchmark::State &state)
{
    const std::size_t length = std::size_t(state.range(0));
    Panels panels;
    const std::string a = textFieldEvent(length, 'a');
    const std::string b = textFieldEvent(length, 'b');
    const std::string smallA = textFieldEvent(80, 'a');
    const std::string smallB = textFieldEvent(80, 'b');
    const int rounds = length > (4u << 20) ? 6 : 20;
    for (auto _ : state) {
        const double eventMs = showEvents(panels, a, b, rounds);
        const bool cut = panels.panels[0]->codecWidget1->isTextFieldCut();
        const double smallMs = showEvents(panels, smallA, smallB, rounds);
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < rounds; ++i)
            benchmark::DoNotOptimize(signalOf(i % 2 ? b : a));
        const double parseMs = double(clock.nsecsElapsed()) / 1e6 / rounds;
        state.SetIterationTime(eventMs / 1000);
        state.counters["event_ms"] = eventMs;
        state.counters["parse_ms"] = parseMs;
        state.counters["small_ms"] = smallMs;
        state.counters["cut"] = cut ? 1 : 0;
    }
}

// The steps of one incoming call, as the server reports them.
struct CallStep
{
    const char *commStatus;
    const char *callStatus;
    const char *more;
};

const CallStep callSteps[] = {
    {"connecting", "ringing", "numbers:0301234;callerName:Studio;"},
    {"connected", "established", ""},
    {"connected", "synchronized", "codecTx:G722;codecRx:G722;"},
    {"disconnected", "released", ""},
};

// The events of the calls, one panel's codec after the other; before each
// call a data connection that is never closed.
class CallScript
{
public:
    std::string next()
    {
        const int device = (call % panelCount) + 1;
        const std::string codec = call % (2 * panelCount) < panelCount ? "codec.1" : "codec.2";
        std::string body = "EVENT;eventType:commStatus;source:device." + std::to_string(device) + ";";
        if (step == 0) {
            body += "id:" + std::to_string(nextDataId++) + ";commLink:data;commStatus:connected;network:mobile.0;";
        } else {
            const CallStep &callStep = callSteps[step - 1];
            body += "id:" + std::to_string(1000000 + call) + ";commLink:audio;codec:" + codec
                    + ";commSource:incoming;network:eth.1;commStatus:" + callStep.commStatus
                    + ";callStatus:" + callStep.callStatus + ";" + callStep.more;
        }
        target = device;
        if (++step > int(std::size(callSteps))) {
            step = 0;
            ++call;
        }
        return body;
    }

    int target = 1;

private:
    int call = 0;
    int step = 0;
    int nextDataId = 1;
};

// The probe's lateness over ms, with the events (if any) delivered at
// their pace by a precise timer.
struct Run
{
    std::vector<qint64> lags;
    std::vector<qint64> eventNs;
    qint64 events = 0;
    // Events that were due by the end and not handled.
    qint64 behind = 0;
    double seconds = 0;
};

Run runFor(Panels &panels, qint64 ms, int eventsPerSecond)
{
    Run run;
    CallScript script;
    QElapsedTimer clock;
    clock.start();
    qint64 probeDue = 1000000;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        run.lags.push_back(std::max<qint64>(0, now - probeDue));
        probeDue = now + 1000000;
        if (eventsPerSecond == 0)
            return;
        // Every event due by now, as a steady sender's would have queued up.
        const qint64 due = now * eventsPerSecond / 1000000000;
        while (run.events < due && clock.nsecsElapsed() < ms * 1000000) {
            const std::string body = script.next();
            const qint64 start = clock.nsecsElapsed();
            panels.panels[std::size_t(script.target - 1)]->handleEventSignal(signalOf(body));
            run.eventNs.push_back(clock.nsecsElapsed() - start);
            ++run.events;
        }
    });
    probe.start();
    BenchSupport::runFor(ms);
    probe.stop();
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    run.behind = eventsPerSecond * ms / 1000 - run.events;
    return run;
}

void BM_CallEvents(benchmark::State &state)
{
    const qint64 seconds = state.range(0);
    Panels panels;
    qInstallMessageHandler(dropMessages);
    for (auto _ : state) {
        const Run reference = runFor(panels, 5000, 0);
        const Run loaded = runFor(panels, seconds * 1000, 1000);
        state.SetIterationTime(loaded.seconds);
        int connections = 0;
        for (const TarvoWidget *panel : panels.panels)
            connections += int(panel->connections.size());
        state.counters["events/s"] = double(loaded.events) / loaded.seconds;
        state.counters["lag_p99_ms"] = percentile(loaded.lags, 0.99) / 1e6;
        state.counters["lag_max_ms"] = percentile(loaded.lags, 1.0) / 1e6;
        state.counters["event_p99_ms"] = percentile(loaded.eventNs, 0.99) / 1e6;
        state.counters["connections"] = connections;
        state.counters["behind"] = double(loaded.behind);
        state.counters["event_mean_ms"] = loaded.eventNs.empty() ? 0.0
            : double(std::accumulate(loaded.eventNs.begin(), loaded.eventNs.end(), qint64(0)))
                  / double(loaded.eventNs.size()) / 1e6;
        state.counters["ref_lag_p99_ms"] = percentile(reference.lags, 0.99) / 1e6;
    }
    qInstallMessageHandler(nullptr);
}

} // namespace

BENCHMARK(BM_TextFieldEvent)
    ->Arg(1 << 20)
    ->Arg((16 << 20) - 4096)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallEvents)->Arg(60)->Arg(5)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return BenchSupport::runBenchmarks(argc, argv);
}
