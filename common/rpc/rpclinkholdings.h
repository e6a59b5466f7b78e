#ifndef TARVO_RPCLINKHOLDINGS_H
#define TARVO_RPCLINKHOLDINGS_H

#include <QtGlobal>

class RpcConnection;
class RpcMemoryBudget;

// What one link holds as its memory budget counts it, and when its peer
// last made progress (sent or took a byte).
class RpcLinkHoldings
{
public:
    RpcMemoryBudget *budget() const { return memoryBudget; }
    // Takes what the link holds off the budget and leaves it.
    void leaveBudget(RpcConnection *link);
    // Joins a budget (none: not counted) with what the link holds now.
    void enterBudget(RpcConnection *link, RpcMemoryBudget *budget);

    qint64 heldBytes() const { return countedBytes; }
    // Records what the link holds now and tells the budget, which may drop
    // links (this one among them) before it returns. A link that begins to
    // hold something counts as making progress from then.
    void report(qint64 held);

    void noteProgress();
    // How long the link has held something without progress (0 while it
    // holds nothing).
    qint64 stalledMilliseconds() const;

private:
    RpcMemoryBudget *memoryBudget = nullptr;
    qint64 countedBytes = 0;
    // A monotonic clock, milliseconds.
    qint64 progressAt = 0;
};

#endif // TARVO_RPCLINKHOLDINGS_H
