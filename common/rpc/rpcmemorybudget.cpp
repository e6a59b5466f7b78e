#include "rpcmemorybudget.h"

#include "rpcconnection.h"

RpcMemoryBudget::RpcMemoryBudget(qint64 bytes)
    : budgetBytes(bytes > 0 ? bytes : 0)
{
}

RpcMemoryBudget::~RpcMemoryBudget()
{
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
    while (budgetBytes > 0 && totalBytes > readingLevel() && link->heldBytes() >= largeHolding()) {
        RpcConnection *largest = largestHolder();
        if (!largest || largest == link || largest->heldBytes() <= link->heldBytes()) {
            heldBack.insert(link);
            return false;
        }
        largest->dropOverBudget();
    }
    return true;
}

RpcConnection *RpcMemoryBudget::largestHolder() const
{
    RpcConnection *largest = nullptr;
    for (RpcConnection *link : links) {
        if (!largest || link->heldBytes() > largest->heldBytes())
            largest = link;
    }
    return largest;
}

void RpcMemoryBudget::enforce()
{
    // A dropped link reports that it holds nothing, which lands here again.
    if (enforcing)
        return;
    enforcing = true;
    while (totalBytes > budgetBytes) {
        RpcConnection *largest = largestHolder();
        if (!largest || largest->heldBytes() <= 0)
            break;
        largest->dropOverBudget();
    }
    enforcing = false;
    if (!heldBack.empty() && totalBytes <= resumeLevel())
        releaseHeldBack();
}

void RpcMemoryBudget::releaseHeldBack()
{
    std::unordered_set<RpcConnection *> held;
    held.swap(heldBack);
    for (RpcConnection *link : held)
        link->resumeReading();
}
