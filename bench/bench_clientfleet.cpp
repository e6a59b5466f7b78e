// The operator client's window (TarvoManClt, offscreen, in this process)
// configured with 100 devices, against the real server engine in its own
// process (tarvo-enginehost) and 100 simulated codecs in another
// (tarvo-codecsim, sending fixed audio levels at the period the server asks,
// so that runs compare), all on loopback. Before the window exists the
// engine has linked every codec (each device answers a request). Figures,
// each beside its reference from the same run:
// - ready_ms: from constructing the window until every panel is ready;
//   done_ms: until every panel has also no request left in flight (the
//   whole initialisation answered); construct_ms: of which the window's
//   constructor (the configuration read, the panels of the grid's first
//   row built; the others are built in slices of the event loop after it).
//   Reference ref_construct_ms: building as many plain widgets of the same
//   kinds, nested and laid out as in the panels, without style sheets.
//   Reference ref_ms: the same requests the window sent (captured from its
//   log lines), replayed by a bare loop over one link (TarvoClient, no
//   window), each device's requests one after the other as the panels send
//   them, all devices at once.
// - longest_pass_ms: the longest pass of the event loop from constructing
//   the window (the constructor counts as one) until every panel is idle;
//   longest_later_pass_ms: the same after the constructor;
//   relink_longest_pass_ms: the same from a loss of the window's link (the
//   client drops it) through the resets of every panel, the link's return
//   and every panel's start again, until all are idle; relink_done_ms: from
//   the link's return until then. Same-run reference: the first start's
//   longest_later_pass_ms and done_ms.
//   TARVO_BENCH_DEVICES=500 runs the same with 500 devices.
// - peak_mb: the peak resident memory (VmHWM) of this process at the end,
//   which includes the Qt libraries, the offscreen platform, the launchers
//   of the two child processes and the window's whole run;
//   ref_before_window_mb: the peak just before the window was constructed
//   (Qt, the launchers and the warm-up link); constructed_mb: the resident
//   memory right after the constructor, before the window is shown.
// - cpu_pct: this process's CPU time (every thread) over a
//   10-second window while the codecs send levels, in percent of one core,
//   with in/s the audio-level signals the window's link passed on.
//   Reference ref_cpu_pct: after the window is gone, a bare QUdpSocket
//   reader registered for the same datagrams (over a link of its own)
//   receiving them over the same 10 seconds, with ref_in/s.
// The simulated codecs send fixed levels, so the meters do not repaint in
// the CPU window; bench_clientlevels measures the repaints.
#include "benchrun.h"
#include "benchsupport.h"
#include "enginehostprocess.h"
#include "pagerequest.h"
#include "rpcasynccallwatcher.h"
#include "tarvoclient.h"
#include "tarvomanclt.h"
#include "tarvowidget.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGridLayout>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <utility>

using namespace BenchSupport;

namespace {

// 100 unless TARVO_BENCH_DEVICES names another count.
const int deviceCount = [] {
    const int count = qEnvironmentVariableIntValue("TARVO_BENCH_DEVICES");
    return count > 0 ? count : 100;
}();
constexpr qint64 windowMs = 10000;
constexpr int requestTimeout = 5;

// The window's requests, in the order they were sent, while capturing.
bool capturing = false;
QStringList capturedRequests;

void captureRequests(QtMsgType, const QMessageLogContext &, const QString &text)
{
    static const QString marker = QStringLiteral("Client::sendRequest(message=");
    if (!capturing)
        return;
    const qsizetype start = text.indexOf(marker);
    const qsizetype end = text.lastIndexOf(QLatin1Char(')'));
    if (start >= 0 && end > start)
        capturedRequests.append(text.mid(start + marker.size(), end - start - marker.size()));
}

// The device a request names with "target:device.N;", 0 for the others.
int targetDevice(const QString &request)
{
    static const QString marker = QStringLiteral("target:device.");
    const qsizetype at = request.indexOf(marker);
    if (at < 0)
        return 0;
    const qsizetype end = request.indexOf(QLatin1Char(';'), at);
    return request.mid(at + marker.size(), end - at - marker.size()).toInt();
}

// Sends one request and waits for its reply; true when it was "OK".
bool ask(TarvoClient &link, const QString &text, qint64 timeoutMs = 10000)
{
    RpcAsyncCall call = link.sendRequest(text, requestTimeout);
    if (call.errorCode() != 0)
        return false;
    bool done = false;
    bool ok = false;
    // Ends the connection below when this returns, whatever came.
    QObject context;
    auto *watcher = new RpcAsyncCallWatcher(call, &link);
    QObject::connect(watcher, qOverload<RpcAsyncCallWatcher *>(&RpcAsyncCallWatcher::finished),
                     &context, [&](RpcAsyncCallWatcher *w) {
                         done = true;
                         ok = PageRequest::isGood(RpcMessage::fromAsyncCall(*w));
                         w->deleteLater();
                     });
    return runUntil([&] { return done; }, timeoutMs) && ok;
}

bool connectLink(TarvoClient &link, quint16 port)
{
    link.address = QStringLiteral("127.0.0.1");
    link.port = port;
    link.connect();
    return runUntil([&] { return link.state() == RpcConnection::ConnectedState; }, 10000);
}

// The same requests over one bare link: the global ones one after the
// other, then every device's chain, the devices at once. Returns the wall
// time in ms, or -1 when a request failed.
double replay(TarvoClient &link, const QStringList &requests)
{
    QStringList global;
    QMap<int, QStringList> chains;
    for (const QString &request : requests) {
        const int device = targetDevice(request);
        if (device > 0)
            chains[device].append(request);
        else if (!request.contains(QLatin1String("GET:heartbeat")))
            global.append(request);
    }
    QElapsedTimer timer;
    timer.start();
    for (const QString &request : global) {
        if (!ask(link, request))
            return -1;
    }
    int running = 0;
    bool failed = false;
    QHash<int, int> next;
    QObject context;
    std::function<void(int)> sendNext = [&](int device) {
        const QStringList &chain = chains[device];
        const int index = next[device]++;
        if (index >= chain.size()) {
            --running;
            return;
        }
        RpcAsyncCall call = link.sendRequest(chain.at(index), requestTimeout);
        if (call.errorCode() != 0) {
            failed = true;
            --running;
            return;
        }
        auto *watcher = new RpcAsyncCallWatcher(call, &link);
        // The device's next request follows this one's reply, as in its panel.
        QObject::connect(watcher, qOverload<RpcAsyncCallWatcher *>(&RpcAsyncCallWatcher::finished),
                         &context, [&, device](RpcAsyncCallWatcher *w) {
                             w->deleteLater();
                             sendNext(device);
                         });
    };
    for (auto it = chains.cbegin(); it != chains.cend(); ++it) {
        ++running;
        sendNext(it.key());
    }
    if (!runUntil([&] { return running == 0; }, 60000) || failed)
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

// A plain widget of the first standard kind a panel's widget is, with
// plain copies of the widgets it holds (not those a standard widget makes
// for itself) in a layout of its own.
QWidget *plainCopy(const QWidget *source, QWidget *parent)
{
    QWidget *copy;
    if (source->inherits("QLabel"))
        copy = new QLabel(QStringLiteral("Label"), parent);
    else if (source->inherits("QComboBox"))
        copy = new QComboBox(parent);
    else if (source->inherits("QLineEdit"))
        copy = new QLineEdit(parent);
    else if (source->inherits("QPlainTextEdit"))
        copy = new QPlainTextEdit(parent);
    else if (source->inherits("QToolButton"))
        copy = new QToolButton(parent);
    else if (source->inherits("QPushButton"))
        copy = new QPushButton(QStringLiteral("Button"), parent);
    else if (source->inherits("QFrame"))
        copy = new QFrame(parent);
    else
        copy = new QWidget(parent);
    const bool container = qstrcmp(copy->metaObject()->className(), "QFrame") == 0
                           || qstrcmp(copy->metaObject()->className(), "QWidget") == 0;
    if (!container)
        return copy;
    QVBoxLayout *layout = nullptr;
    for (const QObject *child : source->children()) {
        if (!child->isWidgetType())
            continue;
        if (!layout)
            layout = new QVBoxLayout(copy);
        layout->addWidget(plainCopy(static_cast<const QWidget *>(child), copy));
    }
    return copy;
}

// Builds plain copies of a panel as many times as there are devices, in a
// window's grid; the time in ms.
double buildPlainPanels(const QWidget &panel)
{
    QElapsedTimer timer;
    timer.start();
    QWidget window;
    auto *grid = new QGridLayout(&window);
    for (int i = 0; i < deviceCount; ++i)
        grid->addWidget(plainCopy(&panel, nullptr), i / 10, i % 10);
    return double(timer.nsecsElapsed()) / 1e6;
}

struct Fleet
{
    QTemporaryDir dir;
    QProcess codecs;
    std::unique_ptr<EngineHostProcess> engine;
    QString error;

    ~Fleet()
    {
        // The engine first, so that it does not report its codecs' going.
        engine.reset();
        if (codecs.state() != QProcess::NotRunning) {
            codecs.terminate();
            if (!codecs.waitForFinished(5000))
                codecs.kill();
            codecs.waitForFinished(5000);
        }
    }

    bool start()
    {
        codecs.setProgram(QStringLiteral(TARVO_CODECSIM));
        codecs.setArguments({QStringLiteral("--count"), QString::number(deviceCount),
                             QStringLiteral("--first-port"), QStringLiteral("0"),
                             QStringLiteral("--profile"), QStringLiteral("single"),
                             QStringLiteral("--audio-levels"), QStringLiteral("--fixed-levels")});
        codecs.start();
        QList<quint16> codecPorts;
        bool ready = false;
        while (!ready) {
            if (!codecs.canReadLine() && !codecs.waitForReadyRead(10000)) {
                error = QStringLiteral("the simulated codecs did not start");
                return false;
            }
            while (codecs.canReadLine()) {
                const QByteArray line = codecs.readLine().trimmed();
                const qsizetype colon = line.lastIndexOf(':');
                if (line.contains(" listening on ") && colon > 0)
                    codecPorts.append(quint16(line.mid(colon + 1).toUInt()));
                ready = ready || line.contains("codecs ready");
            }
        }
        if (codecPorts.size() != deviceCount) {
            error = QStringLiteral("the simulated codecs did not all listen");
            return false;
        }

        // The server binds one audio-level socket per device.
        const std::vector<quint16> levelPorts = freeDatagramPorts(deviceCount);
        QByteArray devices;
        for (int i = 0; i < deviceCount; ++i) {
            devices += "    <device id=\"" + QByteArray::number(i + 1)
                       + "\" address=\"127.0.0.1\" port=\"" + QByteArray::number(codecPorts.at(i))
                       + "\" datagramPort=\"" + QByteArray::number(levelPorts[std::size_t(i)])
                       + "\"><codec index=\"1\" name=\"Studio " + QByteArray::number(i + 1)
                       + "\"/></device>\n";
        }
        const QString configuration = dir.filePath(QStringLiteral("TarvoManSvr.xml"));
        QFile file(configuration);
        if (!file.open(QIODevice::WriteOnly)
            || file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings version=\"1\">\n"
                          "  <knownDevices>\n" + devices + "  </knownDevices>\n  <codingPresets>\n"
                          "    <preset name=\"G.722\" algorithm=\"G722\" audioMode=\"mono\" "
                          "sampleRate=\"16000\" bitRate=\"64000\"/>\n"
                          "    <preset name=\"Opus stereo 96k\" algorithm=\"OPUS\" "
                          "audioMode=\"stereo\" sampleRate=\"48000\" bitRate=\"96000\"/>\n"
                          "  </codingPresets>\n</settings>\n") < 0) {
            error = QStringLiteral("the server configuration was not written");
            return false;
        }
        file.close();
        engine = std::make_unique<EngineHostProcess>(QStringLiteral(TARVO_ENGINE_HOST), dir.path(),
                                                     100, configuration);
        if (!engine->start()) {
            error = QStringLiteral("the engine did not start: ") + engine->errorText();
            return false;
        }
        return true;
    }

    // Waits until the engine has linked every codec: each device answers.
    bool waitForDevices(TarvoClient &link)
    {
        QElapsedTimer waited;
        waited.start();
        for (int id = 1; id <= deviceCount; ++id) {
            const QString probe =
                QStringLiteral("PARAM;target:device.%1;GET:connectionState;GET:deviceModel;").arg(id);
            while (!ask(link, probe)) {
                if (waited.elapsed() > 60000)
                    return false;
                runFor(100);
            }
        }
        return true;
    }

    QString writeClientConfiguration(quint16 datagramPort) const
    {
        QByteArray devices;
        for (int i = 1; i <= deviceCount; ++i)
            devices += "    <device id=\"" + QByteArray::number(i) + "\"/>\n";
        const QString path = dir.filePath(QStringLiteral("TarvoManClt.xml"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)
            || file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings version=\"1\">\n"
                          "  <server address=\"127.0.0.1\" port=\""
                          + QByteArray::number(engine->port()) + "\" datagramPort=\""
                          + QByteArray::number(datagramPort) + "\"/>\n"
                          "  <devices columnCount=\"10\">\n" + devices
                          + "  </devices>\n</settings>\n") < 0)
            return QString();
        return path;
    }
};

void BM_ClientFleet(benchmark::State &state)
{
    Fleet fleet;
    if (!fleet.start()) {
        state.SkipWithError(qPrintable(fleet.error));
        return;
    }
    {
        TarvoClient probe;
        if (!connectLink(probe, fleet.engine->port()) || !fleet.waitForDevices(probe)) {
            state.SkipWithError("the engine did not link every codec");
            return;
        }
        probe.disconnect();
    }
    const std::vector<quint16> clientPorts = freeDatagramPorts(2);
    const QString configuration = fleet.writeClientConfiguration(clientPorts[0]);
    if (configuration.isEmpty()) {
        state.SkipWithError("the client configuration was not written");
        return;
    }

    for (auto _ : state) {
        const qint64 beforeWindowKb = peakResidentKb();

        // The window, until every panel is ready and then idle.
        capturedRequests.clear();
        capturing = true;
        QElapsedTimer timer;
        timer.start();
        auto window = std::make_unique<TarvoManClt>(configuration, fleet.dir.path());
        const double constructMs = double(timer.nsecsElapsed()) / 1e6;
        const qint64 constructedKb = residentKb();
        // A zero timer fires once per pass: the gap between two is a pass.
        const qint64 constructNs = timer.nsecsElapsed();
        qint64 longestLaterPassNs = 0;
        qint64 lastPassNs = constructNs;
        QTimer passes;
        QObject::connect(&passes, &QTimer::timeout, &passes, [&] {
            const qint64 now = timer.nsecsElapsed();
            longestLaterPassNs = qMax(longestLaterPassNs, now - lastPassNs);
            lastPassNs = now;
        });
        passes.start(0);
        window->resize(1900, 1000);
        window->show();
        const auto allPanels = [&window](bool idle) {
            for (const TarvoWidget *panel : std::as_const(window->devices)) {
                if (panel->panelState != PanelState::PanelReady
                    || (idle && panel->pendingRequestCount() > 0))
                    return false;
            }
            return window->devices.size() == deviceCount;
        };
        if (!runUntil([&] { return allPanels(false); }, 60000)) {
            state.SkipWithError("not every panel became ready");
            return;
        }
        const double readyMs = double(timer.nsecsElapsed()) / 1e6;
        if (!runUntil([&] { return allPanels(true); }, 60000)) {
            state.SkipWithError("the panels' requests were not all answered");
            return;
        }
        const double doneMs = double(timer.nsecsElapsed()) / 1e6;
        passes.stop();
        const qint64 firstLongestLaterPassNs = longestLaterPassNs;
        capturing = false;

        // The window's CPU while the levels come in.
        qint64 received = 0;
        QObject::connect(&window->client, &TarvoClient::handleSignal, window.get(),
                         [&received](const RpcMessage &) { ++received; });
        runFor(1000);
        received = 0;
        qint64 cpuBefore = processCpuNanoseconds(0);
        QElapsedTimer wall;
        wall.start();
        runFor(windowMs);
        double seconds = double(wall.nsecsElapsed()) / 1e9;
        const double cpuPct = 100.0 * double(processCpuNanoseconds(0) - cpuBefore) / (seconds * 1e9);
        const double inPerSecond = double(received) / seconds;
        if (received == 0) {
            state.SkipWithError("no audio levels reached the window");
            return;
        }

        // A link loss: every panel is reset, and started again once the
        // link is back (the link's own retry, within 10 s).
        qint64 relinkLongestPassNs = 0;
        QElapsedTimer relink;
        relink.start();
        lastPassNs = timer.nsecsElapsed();
        longestLaterPassNs = 0;
        passes.start(0);
        window->client.connection.dropLink();
        if (!runUntil([&] { return window->client.state() != int(RpcConnection::ConnectedState); }, 10000)
            || !runUntil([&] { return window->client.state() == int(RpcConnection::ConnectedState); }, 30000)) {
            state.SkipWithError("the link did not come back");
            return;
        }
        const qint64 relinkedNs = relink.nsecsElapsed();
        if (!runUntil([&] { return allPanels(true); }, 60000)) {
            state.SkipWithError("the panels did not start again");
            return;
        }
        const double relinkReadyMs = double(relink.nsecsElapsed() - relinkedNs) / 1e6;
        passes.stop();
        relinkLongestPassNs = longestLaterPassNs;
        const qint64 peakKb = peakResidentKb();
        const double refConstructMs = buildPlainPanels(*window->devices.first());
        window.reset();

        // References: the same requests over a bare link, then a bare
        // reader of the same datagrams.
        TarvoClient bare;
        if (!connectLink(bare, fleet.engine->port())) {
            state.SkipWithError("the bare link did not connect");
            return;
        }
        const double refMs = replay(bare, capturedRequests);
        if (refMs < 0) {
            state.SkipWithError("the bare replay failed");
            return;
        }
        QUdpSocket reader;
        if (!reader.bind(QHostAddress::LocalHost, clientPorts[1])) {
            state.SkipWithError("the bare reader did not bind");
            return;
        }
        qint64 refReceived = 0;
        QByteArray buffer(65536, Qt::Uninitialized);
        QObject::connect(&reader, &QUdpSocket::readyRead, &reader, [&] {
            while (reader.hasPendingDatagrams()) {
                if (reader.readDatagram(buffer.data(), buffer.size()) >= 0)
                    ++refReceived;
            }
        });
        if (!ask(bare, QStringLiteral("PARAM;target:general;datagramPort:%1;").arg(clientPorts[1]))) {
            state.SkipWithError("the bare reader was not registered");
            return;
        }
        runFor(1000);
        refReceived = 0;
        cpuBefore = processCpuNanoseconds(0);
        wall.restart();
        runFor(windowMs);
        seconds = double(wall.nsecsElapsed()) / 1e9;
        const double refCpuPct = 100.0 * double(processCpuNanoseconds(0) - cpuBefore) / (seconds * 1e9);
        bare.disconnect();

        state.SetIterationTime(doneMs / 1000.0);
        state.counters["ready_ms"] = readyMs;
        state.counters["done_ms"] = doneMs;
        state.counters["construct_ms"] = constructMs;
        state.counters["longest_pass_ms"] = double(qMax(constructNs, firstLongestLaterPassNs)) / 1e6;
        state.counters["longest_later_pass_ms"] = double(firstLongestLaterPassNs) / 1e6;
        state.counters["relink_longest_pass_ms"] = double(relinkLongestPassNs) / 1e6;
        state.counters["relink_done_ms"] = relinkReadyMs;
        state.counters["ref_construct_ms"] = refConstructMs;
        state.counters["ref_ms"] = refMs;
        state.counters["requests"] = double(capturedRequests.size());
        state.counters["peak_mb"] = double(peakKb) / 1024.0;
        state.counters["ref_before_window_mb"] = double(beforeWindowKb) / 1024.0;
        state.counters["constructed_mb"] = double(constructedKb) / 1024.0;
        state.counters["cpu_pct"] = cpuPct;
        state.counters["in/s"] = inPerSecond;
        state.counters["ref_cpu_pct"] = refCpuPct;
        state.counters["ref_in/s"] = double(refReceived) / seconds;
    }
}

BENCHMARK(BM_ClientFleet)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(captureRequests);
    QApplication app(argc, argv);
    return BenchSupport::runBenchmarks(argc, argv);
}
