/*
 * Keeps one byte count for a link and passes each change to the budget as a before and after pair,
 * so the budget adjusts its total without asking again. The count outlives a change of budget:
 * leaving subtracts it, entering adds it.
 */
#include "rpclinkholdings.h"

#include "rpcmemorybudget.h"

#include <chrono>

namespace {

qint64 monotonicMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void RpcLinkHoldings::leaveBudget(RpcConnection *link)
{
    if (!memoryBudget)
        return;
    memoryBudget->update(countedBytes, 0);
    memoryBudget->leave(link);
    memoryBudget = nullptr;
}

void RpcLinkHoldings::enterBudget(RpcConnection *link, RpcMemoryBudget *budget)
{
    memoryBudget = budget;
    if (!memoryBudget)
        return;
    memoryBudget->enter(link);
    memoryBudget->update(0, countedBytes);
}

void RpcLinkHoldings::report(qint64 held)
{
    if (held == countedBytes)
        return;
    const qint64 before = countedBytes;
    if (before == 0)
        noteProgress();
    // Stored before the budget is told, since update() may drop this very link and lead back into
    // report().
    countedBytes = held;
    if (memoryBudget)
        memoryBudget->update(before, held);
}

void RpcLinkHoldings::noteProgress()
{
    progressAt = monotonicMilliseconds();
}

qint64 RpcLinkHoldings::stalledMilliseconds() const
{
    return countedBytes > 0 ? monotonicMilliseconds() - progressAt : 0;
}
