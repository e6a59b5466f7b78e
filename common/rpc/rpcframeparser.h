#ifndef TARVO_RPCFRAMEPARSER_H
#define TARVO_RPCFRAMEPARSER_H

#include <QtGlobal>

class RpcConnection;

// Cuts the byte stream of one link into frames. Each frame is collected in one
// heap block (24 bytes for the header, then grown as the body arrives, up to
// the announced length), handed to the owner in place and freed right after;
// an idle parser holds no memory, and a peer that announces a large frame
// costs only what it has sent of it (and a quarter more at most). After a failure every byte is dropped
// until reset() is called.
class RpcFrameParser
{
public:
    enum State : int {
        Idle = 0,
        ReadingHeader = 1,
        ReadingBody = 2,
        AllocationFailed = -1,
        BadMagic = -2
    };

    explicit RpcFrameParser(RpcConnection *owner);
    virtual ~RpcFrameParser();

    RpcFrameParser(const RpcFrameParser &) = delete;
    RpcFrameParser &operator=(const RpcFrameParser &) = delete;

    // Consumes the bytes, hands every frame completed on the way to the owner
    // and returns the state after the last byte. Stops early when the owner
    // resets the parser from inside a notification: the rest of that input
    // belongs to a link that no longer exists.
    int feed(const char *data, int size);
    void reset();

    // From inside a notification: the owner keeps the frame's block (freed
    // with std::free) and feed() returns after this frame; consumed() then
    // tells how much of its input was taken.
    char *takeFrame();
    // From inside a notification: feed() returns after this frame, so that
    // the owner can handle the rest of its input on a later pass;
    // consumed() tells how much was taken, as with takeFrame().
    void stopAfterFrame() { stopRequested = true; }
    int consumed() const { return consumedBytes; }

    int currentState() const { return state; }
    bool hasBuffer() const { return buffer != nullptr; }
    // The bytes the frame being collected occupies.
    quint32 heldBytes() const { return capacity; }
    // Grows with every call of reset(): tells a reader whether the link
    // restarted while it was feeding.
    quint32 generation() const { return resets; }

protected:
    // The complete frame (header and body in one block, at least 24 bytes),
    // valid only during the call. Both notifications go to the owner; they
    // are virtual so that a parser can be watched without a connection.
    virtual void notifyReady(const char *frame);
    // The parser's own code (AllocationFailed or BadMagic); the owner
    // reports -8 whatever it is.
    virtual void notifyError(int code);

private:
    void clear(int newState);
    void fail(int failedState);
    // Room for at least the next bytes of the body; false when out of memory.
    bool grow(quint32 needed);

    RpcConnection *owner;
    int state = Idle;
    quint32 received = 0;
    quint32 expected = 0;
    quint32 capacity = 0;
    char *buffer = nullptr;
    quint32 resets = 0;
    bool stopRequested = false;
    int consumedBytes = 0;
};

#endif // TARVO_RPCFRAMEPARSER_H
