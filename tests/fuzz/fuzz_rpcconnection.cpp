// Feeds arbitrary bytes, in random chunks, to the receiving side of a link
// that has calls of every request kind pending and holds signals back. The
// owner's handlers re-enter the link the way real owners do: they start new
// calls, cancel calls and drop their handles while the link is finishing
// others. Nothing may crash, leak or read out of bounds, and every call must
// end at most once.
#include "rpcasynccalldata.h"
#include "rpcasynccallwatcher.h"
#include "rpcserverconnection.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

class FuzzConnection : public RpcServerConnection
{
public:
    void addPending(int id, const char *request)
    {
        CommandMessage body;
        body.parse(request);
        RpcAsyncCall call(new RpcAsyncCallData(id, nullptr));
        call.data()->setRequestKind(body);
        pendingCalls[quint32(id)] = call;
        calls.push_back(call);
    }
    void feed(const char *data, int size) { parser.feed(data, size); }
    void resetParser() { parser.reset(); }
    void tick() { timerEvent(); }

    std::vector<RpcAsyncCall> calls;
};

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    // Log texts are still built (and the password mask applied) but not printed.
    qInstallMessageHandler(dropMessages);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t behaviour = data[0];
    uint8_t chunking = data[1] | 1;
    const char *stream = reinterpret_cast<const char *>(data + 2);
    const size_t length = size - 2;

    FuzzConnection link;
    link.deferSignals = behaviour & 1;
    link.addPending(1, "PARAM;target:directory;LIST:contacts;");
    link.addPending(2, "PARAM;target:general;GET:version;");
    link.addPending(3, "DO;action:reboot;password:x;");
    link.addPending(4, "PARAM;name:x;");

    std::map<int, int> ends;
    int reentries = 0;
    QObject::connect(&link, &RpcConnection::messageCompleted, &link, [&](const RpcMessage &message) {
        if (++ends[message.id] > 1 && message.id >= 1 && message.id <= 4)
            std::abort(); // a call ended twice
        if (reentries++ > 16)
            return;
        if (behaviour & 2)
            link.addPending(5 + reentries, "PARAM;LIST:x;");
        if (behaviour & 4)
            link.cancelPendingCalls();
        if (behaviour & 8)
            link.calls.clear();
    });
    QObject::connect(&link, &RpcConnection::messageReceived, &link, [&](const RpcMessage &message) {
        if (message.type != RpcMessage::RequestMessage && message.type != RpcMessage::SignalMessage)
            std::abort();
        if ((behaviour & 16) && reentries++ < 16)
            link.send(RpcMessage::createResponse(message, message.body));
    });
    QObject::connect(&link, &RpcConnection::errorOccurred, &link, [&](RpcConnection::ConnectionError error) {
        if (error == RpcConnection::FrameError && (behaviour & 32))
            link.resetParser();
    });
    {
        RpcAsyncCallWatcher watcher(link.calls.front());
        QObject::connect(&watcher, qOverload<RpcAsyncCallWatcher *>(&RpcAsyncCallWatcher::finished),
                         &link, [&](RpcAsyncCallWatcher *) {
                             if (behaviour & 64)
                                 link.calls.clear();
                         });

        size_t offset = 0;
        while (offset < length) {
            chunking = uint8_t(chunking * 37 + 11);
            size_t chunk = (behaviour & 128) ? size_t(chunking % 7) + 1 : length;
            if (chunk > length - offset)
                chunk = length - offset;
            link.feed(stream + offset, int(chunk));
            offset += chunk;
        }
        link.tick();
    }
    return 0;
}
