#include "rpcanswerturns.h"

#include "rpcconnection.h"

#include <QMetaObject>

#include <algorithm>

RpcAnswerTurns &RpcAnswerTurns::ofThisThread()
{
    static thread_local RpcAnswerTurns turns;
    return turns;
}

void RpcAnswerTurns::request(RpcConnection *link)
{
    if (isWaiting(link))
        return;
    waiting.push_back(link);
    if (!carrier)
        postPass();
}

void RpcAnswerTurns::withdraw(RpcConnection *link)
{
    waiting.erase(std::remove(waiting.begin(), waiting.end(), link), waiting.end());
    if (link == carrier)
        postPass();
}

bool RpcAnswerTurns::isWaiting(const RpcConnection *link) const
{
    return std::find(waiting.cbegin(), waiting.cend(), link) != waiting.cend();
}

void RpcAnswerTurns::postPass()
{
    carrier = waiting.empty() ? nullptr : waiting.front();
    if (!carrier)
        return;
    // A pass posted before (its carrier withdrew) runs no more.
    const quint64 token = ++passToken;
    QMetaObject::invokeMethod(
        carrier,
        [this, token] {
            if (token == passToken)
                runPass();
        },
        Qt::QueuedConnection);
}

void RpcAnswerTurns::runPass()
{
    carrier = nullptr;
    // A link that wants another slice asks again and waits behind the rest,
    // for a later pass; one that is held back (its peer not reading, the
    // budget) costs no turn.
    std::size_t due = waiting.size();
    int slices = 0;
    while (slices < slicesPerPass && due > 0 && !waiting.empty()) {
        RpcConnection *link = waiting.front();
        waiting.pop_front();
        --due;
        if (link->takeAnswerTurn())
            ++slices;
    }
    if (!carrier)
        postPass();
}
