// Round trips per second of a request and its "OK" response between an
// RpcClientConnection (this process) and an RpcServerConnection (a child
// process) on loopback, with 1 and with 64 calls in flight; and, as the
// reference, the same bytes over plain blocking TCP sockets to a second child
// process. Debug log lines are switched off in both processes, as a program
// without a log file would have them.
// With one call in flight the figure depends on Qt's event dispatcher: the
// GLib one wakes its loop each time a socket's write notifier is switched on
// or off, twice per message; QT_NO_GLIB=1 selects Qt's own for comparison.
#include "benchrun.h"
#include "benchsupport.h"
#include "rpcclientconnection.h"
#include "rpcmessage.h"
#include "rpcserverconnection.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTcpServer>

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using BenchSupport::listenOnLoopback;
using BenchSupport::readAll;

// Round trips per benchmark iteration. The number of calls in flight must not exceed it, as the
// first loop of each benchmark issues that many without looking at the batch.
constexpr int batch = 1000;
const char requestText[] = "PARAM;target:device.1;GET:state;";

// Both clients and the reference answer build on this body, which keeps the two exchanges the
// same.
CommandMessage requestBody()
{
    CommandMessage body;
    body.parse(requestText);
    return body;
}

// The server's answer: the request's fields, the value asked for and "OK".
CommandMessage answerTo(const CommandMessage &request)
{
    CommandMessage body(request.kind);
    body.fields = request.fields;
    body.setField("state", "ready");
    body.setField("return", "OK");
    return body;
}

class Listener : public QTcpServer
{
protected:
    void incomingConnection(qintptr descriptor) override
    {
        // One connection object per accepted socket, with the listener as parent.
        auto *connection = new RpcServerConnection(this);
        QObject::connect(connection, &RpcConnection::messageReceived, connection,
                         [connection](const RpcMessage &request) {
                             connection->send(RpcMessage::createResponse(request, answerTo(request.body)));
                         });
        QObject::connect(connection, &RpcConnection::stateChanged, connection,
                         [connection](RpcConnection::ConnectionState state) {
                             // Deletion is deferred because the signal comes from the connection
                             // itself, which must survive until its own call has returned.
                             if (state == RpcConnection::UnconnectedState)
                                 connection->deleteLater();
                         });
        // Comes after both connects, so that no signal raised from here on is missed.
        connection->accept(descriptor);
    }
};

[[noreturn]] void runRpcServer(int listenFd)
{
    int argc = 1;
    // A writable array, since argv takes non-const pointers. It and argc have to outlive the
    // application object, which keeps referring to them.
    char name[] = "bench_rpc_server";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    Listener listener;
    // Takes over the socket that the parent opened before the fork, so the port is already known
    // to the parent.
    listener.setSocketDescriptor(listenFd);
    // Ends the child without running exit handlers or flushing stdio buffers that it inherited
    // from the parent by fork.
    std::_Exit(app.exec());
}

bool writeAll(int fd, const char *data, size_t size)
{
    // send may take only part of the data, so the rest is offered again until nothing is left.
    while (size > 0) {
        // With MSG_NOSIGNAL a closed peer gives an error return here instead of a SIGPIPE that
        // would end the process.
        const ssize_t count = ::send(fd, data, size, MSG_NOSIGNAL);
        if (count <= 0)
            return false;
        data += count;
        size -= size_t(count);
    }
    return true;
}

// The reference server: reads what has arrived, answers every whole frame
// with the bytes the RPC server would send, in one write per read.
[[noreturn]] void runBlockingServer(int listenFd)
{
    // Serialised once before any client is accepted, so the loop only frames ready bytes.
    const CommandMessage answer = answerTo(requestBody());
    std::string answerText;
    answer.serialize(answerText);
    while (true) {
        // Serves one client at a time; the next is accepted when the current one has closed or
        // failed.
        const int fd = ::accept(listenFd, nullptr, nullptr);
        if (fd < 0)
            std::_Exit(0);
        // Keeps the unfinished tail of a frame between reads, as TCP does not preserve frame
        // boundaries.
        std::vector<char> input;
        std::vector<char> output;
        char block[65536];
        while (true) {
            const ssize_t count = ::recv(fd, block, sizeof(block), 0);
            if (count <= 0)
                break;
            input.insert(input.end(), block, block + count);
            size_t offset = 0;
            output.clear();
            // Runs while a whole header is available. With 150 bytes of input and frames of 60,
            // two are answered, offset reaches 120 and the last 30 bytes wait for the next read.
            while (input.size() - offset >= size_t(rpcFrameHeaderSize)) {
                const RpcFrameHeader header = RpcFrameHeader::read(input.data() + offset);
                // The length covers header and body. Raising small values to 24 guarantees that
                // offset advances, so a length of 0 cannot keep the loop on the same spot.
                const size_t length = header.length < 24 ? 24 : header.length;
                if (input.size() - offset < length)
                    break;
                QByteArray frame;
                // The answer carries the id of the request it belongs to.
                rpcAppendFrame(frame, header.id, RpcMessage::ResponseMessage, 0, answerText);
                output.insert(output.end(), frame.constData(), frame.constData() + frame.size());
                offset += length;
            }
            // Removes all answered frames in one go after the loop, not one by one.
            input.erase(input.begin(), input.begin() + qsizetype(offset));
            if (!output.empty() && !writeAll(fd, output.data(), output.size()))
                break;
        }
        ::close(fd);
    }
}

quint16 rpcPort = 0;
quint16 blockingPort = 0;

RpcClientConnection *rpcClient()
{
    // Created on first use, when the application object exists, and then shared by the later runs,
    // so connecting stays outside the timed loops.
    static RpcClientConnection *client = nullptr;
    if (!client) {
        client = new RpcClientConnection;
        client->connect(QStringLiteral("127.0.0.1"), rpcPort);
        while (client->state != RpcConnection::ConnectedState)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return client;
}

void BM_RpcRoundTrip(benchmark::State &state)
{
    const int inFlight = int(state.range(0));
    RpcClientConnection *client = rpcClient();
    const RpcMessage request = RpcMessage::createRequest(requestBody());
    int issued = 0;
    int done = 0;
    int failed = 0;
    // Each completed call starts the next, which keeps the number in flight constant until the
    // batch is issued. With 64 in flight, the loop below sends 64 and this handler the other 936.
    const QMetaObject::Connection completion =
        QObject::connect(client, &RpcConnection::messageCompleted, client, [&](const RpcMessage &answer) {
            ++done;
            // A failed call still counts as done; otherwise the wait for the full batch would not
            // end.
            failed += answer.type == RpcMessage::ResponseMessage ? 0 : 1;
            if (issued < batch) {
                ++issued;
                client->asyncCall(request, rpcDefaultTimeout);
            }
        });
    for (auto _ : state) {
        // Resetting is sound because the previous iteration ended with all 1000 issued calls
        // completed, so no late answer can count here.
        issued = 0;
        done = 0;
        for (; issued < inFlight; ++issued)
            client->asyncCall(request, rpcDefaultTimeout);
        while (done < batch)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // The handler refers to locals of this function while the client lives on, so it must be
    // detached before returning.
    QObject::disconnect(completion);
    if (failed)
        state.SkipWithError("calls failed");
    // Items are single round trips, so the reported rate is round trips per second and not
    // batches.
    state.SetItemsProcessed(state.iterations() * batch);
}

void BM_BlockingRoundTrip(benchmark::State &state)
{
    const int inFlight = int(state.range(0));
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(blockingPort);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        state.SkipWithError("connect failed");
        return;
    }
    std::string requestText;
    requestBody().serialize(requestText);
    // Each answer has this same length, which lets the client read a fixed number of bytes without
    // parsing headers.
    const size_t answerLength = 24 + answerTo(requestBody()).toString().size();
    std::vector<char> answer(answerLength);
    int id = 0;
    // Builds a new frame with the next id on each call, starting at 1, so framing is part of the
    // measured time.
    auto sendRequest = [&] {
        QByteArray frame;
        rpcAppendFrame(frame, ++id, RpcMessage::RequestMessage, 0, requestText);
        return writeAll(fd, frame.constData(), size_t(frame.size()));
    };
    // Once false it stays false: the later sends and reads are skipped, and the error is reported
    // after the loop.
    bool ok = true;
    for (auto _ : state) {
        // Fills the window, after which each answer read allows one more request. With 1 in flight
        // this is strict alternation; with 64, the last 64 reads send nothing and drain the
        // window.
        int issued = 0;
        for (; issued < inFlight; ++issued)
            ok = ok && sendRequest();
        for (int done = 0; done < batch && ok; ++done) {
            ok = readAll(fd, answer.data(), answer.size());
            if (issued < batch) {
                ++issued;
                ok = ok && sendRequest();
            }
        }
    }
    ::close(fd);
    if (!ok)
        state.SkipWithError("exchange failed");
    state.SetItemsProcessed(state.iterations() * batch);
}

} // namespace

// Real time is used because this process mostly waits for the other one, which its own CPU time
// would not show.
BENCHMARK(BM_RpcRoundTrip)->Arg(1)->Arg(64)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockingRoundTrip)->Arg(1)->Arg(64)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // Both sockets listen before the forks, so a client can connect even if its server has not
    // reached accept yet.
    const int rpcListen = listenOnLoopback(rpcPort);
    const int blockingListen = listenOnLoopback(blockingPort);
    // Forked before this process creates its QCoreApplication, so that the RPC server can set up
    // its own. The child does not return from its server function.
    const pid_t rpcServer = fork();
    if (rpcServer == 0)
        runRpcServer(rpcListen);
    const pid_t blockingServer = fork();
    if (blockingServer == 0)
        runBlockingServer(blockingListen);
    ::close(rpcListen);
    ::close(blockingListen);

    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    // The servers do not stop by themselves, so the result is kept while they are terminated and
    // then reaped.
    const int status = BenchSupport::runBenchmarks(argc, argv);

    ::kill(rpcServer, SIGTERM);
    ::kill(blockingServer, SIGTERM);
    ::waitpid(rpcServer, nullptr, 0);
    ::waitpid(blockingServer, nullptr, 0);
    return status;
}
