/*
 * Measures answer times over several client links, all driven by one event loop on this thread. A
 * repeating timer sends a request on each connected link and notes the time under the call's id;
 * the completion handler finds that id, takes the difference and removes the entry. Other threads
 * steer the run through the atomic flags: measuring decides whether a time is kept, and stopping
 * ends the loop.
 */
#include "heartbeatthread.h"

#include "commandmessage.h"
#include "rpcasynccalldata.h"
#include "rpcclientconnection.h"
#include "rpcmessage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <map>
#include <memory>

HeartbeatThread::HeartbeatThread(quint16 serverPort, int count)
    : port(serverPort)
    , operators(count)
{
}

// The links and the timer are created here rather than in the constructor, so that they belong to
// this thread and their handlers run in its loop.
void HeartbeatThread::run()
{
    QElapsedTimer clock;
    clock.start();
    const RpcMessage request = RpcMessage::createRequest(
        CommandMessage(std::string_view("PARAM;target:general;GET:heartbeat;")));
    std::vector<std::unique_ptr<RpcClientConnection>> links;
    // Sized once and never resized, because the handlers keep pointers to its elements.
    std::vector<std::map<int, qint64>> sent(static_cast<std::size_t>(operators));
    for (int i = 0; i < operators; ++i) {
        auto link = std::make_unique<RpcClientConnection>();
        RpcClientConnection *self = link.get();
        std::map<int, qint64> *times = &sent[std::size_t(i)];
        QObject::connect(self, &RpcConnection::stateChanged, self,
                         [this](RpcConnection::ConnectionState state) {
                             if (state == RpcConnection::ConnectedState)
                                 ++connected;
                         });
        QObject::connect(self, &RpcConnection::messageCompleted, self,
                         [this, times, &clock](const RpcMessage &answer) {
                             const auto it = times->find(answer.id);
                             if (it == times->end())
                                 return;
                             if (answer.type != RpcMessage::ResponseMessage && !stopping)
                                 ++failed;
                             // The entry is erased even when nothing is kept, so warm-up answers
                             // do not pile up. A request sent before measuring was set still
                             // counts if its answer comes after.
                             if (measuring)
                                 latencies.push_back(clock.nsecsElapsed() - it->second);
                             times->erase(it);
                         });
        QObject::connect(self, &RpcConnection::messageReceived, self,
                         [this](const RpcMessage &) { ++events; });
        self->connect(QStringLiteral("127.0.0.1"), port);
        links.push_back(std::move(link));
    }
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        for (std::size_t i = 0; i < links.size(); ++i) {
            if (links[i]->state != RpcConnection::ConnectedState)
                continue;
            const RpcAsyncCall call = links[i]->asyncCall(request, 30);
            // Stamped after asyncCall returns, so the time spent inside that call is not part of
            // the latency.
            if (call.data() && call.errorCode() == 0)
                sent[i][call.data()->id] = clock.nsecsElapsed();
        }
    });
    tick.start(10);
    while (!stopping)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // What was never answered counts as waiting until now.
    for (auto &times : sent) {
        // These waits are kept only if measuring is still set when the loop ends.
        for (const auto &[id, at] : times) {
            Q_UNUSED(id)
            if (measuring)
                latencies.push_back(clock.nsecsElapsed() - at);
        }
    }
    // Locals are destroyed in reverse order, which would take sent away before links; clearing
    // here ends the links while the maps their handlers point to still exist.
    links.clear();
}
