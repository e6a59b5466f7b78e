#ifndef TARVO_RPCREADPASS_H
#define TARVO_RPCREADPASS_H

#include <QElapsedTimer>

// One pass of the event loop that reads a link. Its frames are handled for a
// fraction of a millisecond, the rest on the next pass: with tens of busy
// links in a pass, the others still wait only milliseconds, and a peer
// sending thousands of frames at once holds up no other link.
class RpcReadPass
{
public:
    static constexpr qint64 nanoseconds = 300 * 1000;

    void start()
    {
        clock.start();
        over = false;
    }
    // The pass's time was up after a frame: the frames behind it wait.
    bool isOver() const { return over; }
    // Ends the pass once its time is up (not before one started); true
    // when it ended now.
    bool endIfTimeUp();
    void finish() { over = false; }

private:
    QElapsedTimer clock;
    bool over = false;
};

#endif // TARVO_RPCREADPASS_H
