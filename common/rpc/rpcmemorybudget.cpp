/*
 * Keeps a running total of what the links report and acts when it crosses a level. update() and
 * setBudget() drop stalled links above the budget and let waiting links read again at half of it,
 * while admitsRead() is the gate for a link that wants to read more. Dropping a link changes the
 * total from inside the call, so the loops test it afresh after each drop.
 */
#include "rpcmemorybudget.h"

#include "rpcconnection.h"

RpcMemoryBudget::RpcMemoryBudget(qint64 bytes)
    : budgetBytes(bytes > 0 ? bytes : 0)
{
}

RpcMemoryBudget::~RpcMemoryBudget()
{
    // A copy is walked because a link that leaves erases itself from links through leave(), which
    // would invalidate the iterator.
    const std::unordered_set<RpcConnection *> left = links;
    for (RpcConnection *link : left)
        link->setMemoryBudget(nullptr);
}

void RpcMemoryBudget::setBudget(qint64 bytes)
{
    budgetBytes = bytes > 0 ? bytes : 0;
    if (budgetBytes == 0 || totalBytes <= resumeLevel())
        releaseHeldBack();
    if (budgetBytes > 0 && totalBytes > budgetBytes)
        enforce();
}

void RpcMemoryBudget::enter(RpcConnection *link)
{
    links.insert(link);
}

void RpcMemoryBudget::leave(RpcConnection *link)
{
    links.erase(link);
    heldBack.erase(link);
}

void RpcMemoryBudget::update(qint64 before, qint64 after)
{
    totalBytes += after - before;
    if (budgetBytes <= 0)
        return;
    if (totalBytes > budgetBytes)
        enforce();
    else if (!heldBack.empty() && totalBytes <= resumeLevel())
        releaseHeldBack();
}

bool RpcMemoryBudget::admitsRead(RpcConnection *link)
{
    // With a budget of 64 MiB the reading level is 48 MiB and a large holding 1 MiB: at 50 MiB in
    // total a link holding 512 KiB reads on, while one holding 2 MiB needs a stalled link dropped
    // or has to wait.
    while (budgetBytes > 0 && totalBytes > readingLevel() && link->heldBytes() >= largeHolding()) {
        RpcConnection *stalled = stalestHolder(link, stallMilliseconds);
        if (!stalled) {
            heldBack.insert(link);
            return false;
        }
        stalled->dropOverBudget();
    }
    heldBack.erase(link);
    return true;
}

RpcConnection *RpcMemoryBudget::stalestHolder(const RpcConnection *except,
                                              qint64 minimumStall) const
{
    RpcConnection *stalest = nullptr;
    qint64 stalestFor = -1;
    for (RpcConnection *link : links) {
        if (link == except || link->heldBytes() <= 0 || heldBack.count(link) != 0)
            continue;
        const qint64 stalledFor = link->stalledMilliseconds();
        if (stalledFor < minimumStall)
            continue;
        // Of links stalled alike, the one holding more frees more.
        if (stalledFor > stalestFor
            || (stalledFor == stalestFor && link->heldBytes() > stalest->heldBytes())) {
            stalest = link;
            stalestFor = stalledFor;
        }
    }
    return stalest;
}

void RpcMemoryBudget::enforce()
{
    // A dropped link reports that it holds nothing, which lands here again.
    if (enforcing)
        return;
    enforcing = true;
    while (totalBytes > budgetBytes) {
        RpcConnection *stalled = stalestHolder(nullptr, 0);
        if (!stalled)
            break;
        stalled->dropOverBudget();
    }
    enforcing = false;
    if (!heldBack.empty() && totalBytes <= resumeLevel())
        releaseHeldBack();
}

void RpcMemoryBudget::releaseHeldBack()
{
    std::unordered_set<RpcConnection *> held;
    // Emptied before any link is told, so that a link refused again by admitsRead() meanwhile
    // lands in the fresh set and not in the one being walked.
    held.swap(heldBack);
    for (RpcConnection *link : held)
        link->resumeReading();
}
