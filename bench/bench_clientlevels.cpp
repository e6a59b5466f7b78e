// Audio levels shown by the operator client's panels, offscreen. A forked
// process plays the server: it accepts the client's link and sends
// audio-level datagrams from the link's own address to the client's
// datagram port, for 32 devices, 4 datagrams per device per 150 ms period
// (853/s), evenly spread; each level takes a random step now and then and
// otherwise repeats, as a quiet line does. This process runs the client's
// link (TarvoClient, taking the datagrams as the program does) and 32 device
// panels with both codec panels shown, in a window on the offscreen
// platform; each signal goes to the panel its "source" names, as the main
// window routes it. From a 10-second window:
// - in/s: datagrams the panels received;
// - cpu_pct: this process's CPU time, in percent of one core;
// - changes/s: meter values changed by the datagrams (a meter changes when
//   one of its bars does);
// - repaints/s: paint events of the meters, at most one per change.
#include "audiolevelsevent.h"
#include "audiolevelwidget.h"
#include "benchrun.h"
#include "benchsupport.h"
#include "codecwidget.h"
#include "rpcmessage.h"
#include "tarvoclient.h"
#include "tarvowidget.h"
#include "wiretext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>

using namespace BenchSupport;

namespace {

constexpr int panelCount = 32;
constexpr int datagramsPerPeriod = 4;
constexpr qint64 periodNs = 150000000;
constexpr qint64 warmUpMs = 1500;
constexpr qint64 windowMs = 10000;

pid_t serverPid = -1;
quint16 linkPort = 0;
quint16 datagramPort = 0;

// The server's part, in the child: one accepted link, then datagrams until
// it is killed.
[[noreturn]] void playServer(int reportFd)
{
    quint16 port = 0;
    const int listener = listenOnLoopback(port);
    reportPort(reportFd, port);
    const int link = ::accept(listener, nullptr, nullptr);
    if (link < 0)
        ::_exit(1);

    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in client {};
    client.sin_family = AF_INET;
    client.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    client.sin_port = htons(datagramPort);

    std::mt19937 random(7);
    std::uniform_int_distribution<int> step(-3, 3);
    std::uniform_int_distribution<int> percent(0, 99);
    int levels[panelCount][4] = {};
    const qint64 slotNs = periodNs / (panelCount * datagramsPerPeriod);
    timespec next {};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (qint64 n = 0;; ++n) {
        const int device = int(n % panelCount);
        for (int &level : levels[device]) {
            // Half of the levels hold still, as on a quiet line.
            if (percent(random) < 50)
                level = qBound(0, level + step(random), 60);
        }
        const std::string texts[4] = {std::to_string(levels[device][0]), std::to_string(levels[device][1]),
                                      std::to_string(levels[device][2]), std::to_string(levels[device][3])};
        const AudioLevelsEvent event{texts[2], texts[3], texts[0], texts[1]};
        const QByteArray frame = RpcMessage::createSignal(event.body(quint32(device + 1))).toByteArray();
        ::sendto(sender, frame.constData(), size_t(frame.size()), 0,
                 reinterpret_cast<sockaddr *>(&client), sizeof(client));
        next.tv_nsec += slotNs;
        while (next.tv_nsec >= 1000000000) {
            next.tv_nsec -= 1000000000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
}

// Counts the paint events of the meters.
class PaintCounter : public QObject
{
public:
    qint64 paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

QList<int> meterValues(const TarvoWidget *panel)
{
    QList<int> values;
    for (const CodecWidget *codec : {panel->codecWidget1, panel->codecWidget2}) {
        for (const AudioLevelWidget *meter : {codec->txMeter, codec->rxMeter})
            values.append(meter->level(0) * 100 + meter->level(1));
    }
    return values;
}

void BM_ClientLevels(benchmark::State &state)
{
    TarvoClient client;
    client.address = QStringLiteral("127.0.0.1");
    client.port = linkPort;
    client.datagramPort = datagramPort;

    QWidget window;
    auto *grid = new QGridLayout(&window);
    QList<TarvoWidget *> panels;
    DeviceWidgetOptions options;
    // Both codec panels shown with their meters.
    options.widgetOptions = 0x04;
    PaintCounter counter;
    for (int i = 0; i < panelCount; ++i) {
        auto *panel = new TarvoWidget(&client, unsigned(i + 1), options);
        grid->addWidget(panel, i / 8, i % 8);
        panels.append(panel);
        for (AudioLevelWidget *meter : panel->findChildren<AudioLevelWidget *>())
            meter->installEventFilter(&counter);
    }
    window.resize(2400, 1200);
    window.show();
    if (!runUntil([&] { return window.isVisible() && counter.paints > 0; }, 5000)) {
        state.SkipWithError("the window was not shown");
        return;
    }

    qint64 received = 0;
    qint64 changes = 0;
    const QString prefix = QStringLiteral("device.");
    QObject::connect(&client, &TarvoClient::handleSignal, [&](const RpcMessage &message) {
        const QString source = fieldText(message.body, "source");
        const int id = source.startsWith(prefix) ? source.mid(prefix.size()).toInt() : 0;
        if (id < 1 || id > panelCount)
            return;
        TarvoWidget *panel = panels.at(id - 1);
        const QList<int> before = meterValues(panel);
        if (message.body.kind == CommandMessage::EventKind)
            panel->handleEventSignal(message);
        const QList<int> after = meterValues(panel);
        for (int m = 0; m < before.size(); ++m)
            changes += before.at(m) != after.at(m);
        ++received;
    });
    client.connect();
    if (!runUntil([&] { return client.state() == RpcConnection::ConnectedState; }, 5000)) {
        state.SkipWithError("the link did not connect");
        return;
    }
    runFor(warmUpMs);

    for (auto _ : state) {
        const qint64 receivedBefore = received;
        const qint64 changesBefore = changes;
        const qint64 paintsBefore = counter.paints;
        const qint64 cpuBefore = processCpuNanoseconds(0);
        QElapsedTimer wall;
        wall.start();
        runFor(windowMs);
        const double seconds = double(wall.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        state.counters["in/s"] = double(received - receivedBefore) / seconds;
        state.counters["cpu_pct"] = 100.0 * double(processCpuNanoseconds(0) - cpuBefore) / (seconds * 1e9);
        state.counters["changes/s"] = double(changes - changesBefore) / seconds;
        state.counters["repaints/s"] = double(counter.paints - paintsBefore) / seconds;
    }
    client.disconnect();
}

BENCHMARK(BM_ClientLevels)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    // The server's process is forked before this process has any Qt state.
    datagramPort = freeDatagramPorts(1).front();
    std::vector<quint16> ports;
    serverPid = forkReportingPorts(playServer, 1, ports);
    if (serverPid < 0 || datagramPort == 0) {
        std::fprintf(stderr, "the server's process did not start\n");
        return 1;
    }
    linkPort = ports.front();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qInstallMessageHandler(dropMessages);
    int status = 0;
    {
        QApplication app(argc, argv);
        status = BenchSupport::runBenchmarks(argc, argv);
    }
    ::kill(serverPid, SIGTERM);
    ::waitpid(serverPid, nullptr, 0);
    return status;
}
