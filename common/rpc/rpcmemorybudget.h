#ifndef TARVO_RPCMEMORYBUDGET_H
#define TARVO_RPCMEMORYBUDGET_H

#include <QtGlobal>

#include <unordered_set>

class RpcConnection;

// The memory a set of links holds together: bytes written and not yet taken
// by their peers, and bytes of incoming frames not yet complete. Each link
// given this budget reports what it holds whenever that changes.
//
// What goes first is what makes no progress: a link whose peer neither takes
// its answers nor sends more of its frame. Above three quarters of the
// budget a link holding much reads on only by having a link that has made no
// progress for stallMilliseconds dropped; without one it waits until the
// links together hold half the budget again, and asks again every tick.
// Above the budget (reached by writing, which no reader can hold back) the
// link stalled longest is dropped, and the next, until the rest fits; a link
// held back here is not among them, since it waits for the budget, not for
// its peer. A budget of 0 only counts.
class RpcMemoryBudget
{
public:
    explicit RpcMemoryBudget(qint64 bytes = 0);
    // Links still counted count no more.
    ~RpcMemoryBudget();

    RpcMemoryBudget(const RpcMemoryBudget &) = delete;
    RpcMemoryBudget &operator=(const RpcMemoryBudget &) = delete;

    // 0 or less: no budget.
    void setBudget(qint64 bytes);
    qint64 budget() const { return budgetBytes; }
    // What the links hold now.
    qint64 heldBytes() const { return totalBytes; }

    // Used by the links.
    void enter(RpcConnection *link);
    void leave(RpcConnection *link);
    void update(qint64 before, qint64 after);
    // Whether the link may read on now; a link told no is told again to
    // read once the links hold little enough.
    bool admitsRead(RpcConnection *link);

    // A link whose peer has neither sent nor taken a byte for this long
    // while it holds something makes no progress: far longer than a peer
    // that reads and sends leaves between two of its bytes.
    static constexpr qint64 stallMilliseconds = 5000;

private:
    qint64 readingLevel() const { return budgetBytes / 4 * 3; }
    // Reading starts again only well below the level where it stopped, so
    // that links do not flap on and off at it.
    qint64 resumeLevel() const { return budgetBytes / 2; }
    // A link holding this much is among those holding the most: far more
    // than an operator's requests and answers need at once.
    qint64 largeHolding() const { return qMax<qint64>(budgetBytes / 64, 64 * 1024); }
    // The link holding something that has made no progress for longest,
    // at least minimumStall; held-back links and except do not count.
    RpcConnection *stalestHolder(const RpcConnection *except, qint64 minimumStall) const;
    void enforce();
    void releaseHeldBack();

    qint64 budgetBytes = 0;
    qint64 totalBytes = 0;
    bool enforcing = false;
    // Sets, not lists: thousands of links may come and go at once.
    std::unordered_set<RpcConnection *> links;
    std::unordered_set<RpcConnection *> heldBack;
};

#endif // TARVO_RPCMEMORYBUDGET_H
