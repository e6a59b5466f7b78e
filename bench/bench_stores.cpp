// The phone book and the call history at the sizes operators reach: a
// directory LIST of 10,000 contacts with every PROGRESS piece handed to a
// real loopback link, the import (read) of a 10,000-contact file, and the
// rewrite of a full 100-entry history (each through a temporary file, synced
// and renamed). Before the benchmarks run, the growth of the peak memory
// while one 10,000-contact book is built is printed. Debug log lines are
// off, as in a program without a log file.
#include "benchrun.h"
#include "benchsupport.h"
#include "callhistory.h"
#include "phonebook.h"
#include "rpcasynccall.h"
#include "rpcclientconnection.h"
#include "rpcmessage.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int contactCount = 10000;

PhoneBook bigBook()
{
    PhoneBook book;
    for (int i = 0; i < contactCount; ++i) {
        PhoneBookEntry entry;
        entry.setName(QStringLiteral("Contact %1 Studio").arg(i, 5, 10, QLatin1Char('0')));
        PhoneBookCallInfo telephony(NumberType::Telephony);
        telephony.setNumbers({QStringLiteral("+4930%1").arg(i), QStringLiteral("+4940%1").arg(i)});
        entry.setCallInfo(telephony);
        PhoneBookCallInfo aoip(NumberType::Aoip);
        aoip.setNumbers({QStringLiteral("10.0.%1.%2:5004").arg(i / 256).arg(i % 256)});
        entry.setCallInfo(aoip);
        book.add(entry);
    }
    return book;
}

// A client link to an in-process listener that reads and drops every byte.
struct Loopback
{
    Loopback()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            peer = server.nextPendingConnection();
            QObject::connect(peer, &QTcpSocket::readyRead, [this] { received += peer->readAll().size(); });
        });
        link.connect(QStringLiteral("127.0.0.1"), server.serverPort());
        while (link.state != RpcConnection::ConnectedState || !peer)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }

    QTcpServer server;
    QTcpSocket *peer = nullptr;
    RpcClientConnection link;
    qint64 received = 0;
};

void BM_DirectoryList(benchmark::State &state)
{
    PhoneBook book = bigBook();
    Loopback loopback;
    const RpcMessage request = RpcMessage::createRequest(
        1, CommandMessage(std::string_view(state.range(0) ? "PARAM;target:directory;type:aoip;LIST:bookEntry;"
                                                          : "PARAM;target:directory;LIST:bookEntry;")));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const RpcAsyncCall call = book.handleParamRequest(&loopback.link, request);
        const RpcMessage answer = RpcMessage::fromAsyncCall(call);
        loopback.link.send(answer);
        bytes = std::size_t(answer.body.value("bookEntry").size());
        // Let the pieces reach the peer, so that the link's buffer does not grow.
        state.PauseTiming();
        for (qint64 before = -1; before != loopback.received;) {
            before = loopback.received;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["peak_rss_MB"] = double(BenchSupport::peakResidentKb()) / 1024.0;
}
BENCHMARK(BM_DirectoryList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PhoneBookImport(benchmark::State &state)
{
    QTemporaryDir dir;
    PhoneBook book = bigBook();
    book.fileName = dir.filePath(QStringLiteral("import.xml"));
    book.write();
    PhoneBook imported;
    imported.fileName = book.fileName;
    for (auto _ : state) {
        imported.read();
        benchmark::DoNotOptimize(imported.entries.size());
    }
    state.counters["contacts"] = double(imported.entries.size());
    state.counters["peak_rss_MB"] = double(BenchSupport::peakResidentKb()) / 1024.0;
}
BENCHMARK(BM_PhoneBookImport)->Unit(benchmark::kMillisecond);

void BM_HistoryRewrite(benchmark::State &state)
{
    QTemporaryDir dir;
    CallHistory history;
    history.fileName = dir.filePath(QStringLiteral("history.xml"));
    for (int i = 0; i < history.maxEntries; ++i) {
        CallHistoryEntry entry;
        entry.duration = i;
        entry.device = QStringLiteral("10.0.0.5");
        entry.network = QStringLiteral("isdn.1");
        entry.direction = CallDirection::Outgoing;
        entry.name = QStringLiteral("Studio A");
        entry.setNumbers({QStringLiteral("+49301234%1").arg(i)});
        entry.cause = QStringLiteral("0400-call released");
        entry.rxCodec = CodingParameters::fromText(QStringLiteral("G722"));
        entry.txCodec = CodingParameters::fromText(QStringLiteral("PCMA"));
        history.add(entry);
    }
    for (auto _ : state) {
        if (!history.write())
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_HistoryRewrite)->Iterations(1000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    {
        const qint64 before = BenchSupport::peakResidentKb();
        const PhoneBook book = bigBook();
        std::printf("10,000-contact book: peak memory %.1f MB, of which the book %.1f MB\n",
                    double(BenchSupport::peakResidentKb()) / 1024.0, double(BenchSupport::peakResidentKb() - before) / 1024.0);
    }
    return BenchSupport::runBenchmarks(argc, argv);
}
