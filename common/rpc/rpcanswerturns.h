#ifndef TARVO_RPCANSWERTURNS_H
#define TARVO_RPCANSWERTURNS_H

#include <QtGlobal>

#include <deque>

class RpcConnection;

// The links of one thread that answer in slices take turns: a pass of the
// event loop runs one slice of each link at most, and at most slicesPerPass
// slices in all, for the links in the order they asked. Twenty operators
// listing a long list at once thus cost any other link a wait of a few
// slices per pass, not twenty, and each list still goes on every few passes.
class RpcAnswerTurns
{
public:
    static constexpr int slicesPerPass = 4;

    // The turns of the calling thread, which the links of this thread share.
    static RpcAnswerTurns &ofThisThread();

    // Queues the link for its next slice, once however often it asks.
    void request(RpcConnection *link);
    // Takes the link out of the queue (it is going away).
    void withdraw(RpcConnection *link);

private:
    RpcAnswerTurns() = default;
    bool isWaiting(const RpcConnection *link) const;
    // Posts the next pass to the first waiting link: a link that goes away
    // takes the pass with it, and withdraw() posts it again.
    void postPass();
    void runPass();

    std::deque<RpcConnection *> waiting;
    RpcConnection *carrier = nullptr;
    quint64 passToken = 0;
};

#endif // TARVO_RPCANSWERTURNS_H
