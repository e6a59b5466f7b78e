#ifndef TARVO_RPCREPLYMERGER_H
#define TARVO_RPCREPLYMERGER_H

#include <QtGlobal>

class CommandMessage;
class RpcAsyncCallData;

// How the pieces of one reply come together in the call's response: progress
// pieces add to it and the call waits on; an "ok" or "error" piece ends it.
class RpcReplyMerger
{
public:
    enum Outcome : int {
        // Merged; the call waits for more.
        Progress = 0,
        // Merged; the call has its whole answer.
        Final = 1,
        // No return the call can take: it fails.
        Malformed = 2
    };

    // Counts a piece's body bytes; false when the pieces together go beyond
    // the bound of one frame: a peer sending pieces without end would
    // otherwise fill the memory.
    static bool countPiece(RpcAsyncCallData &call, quint32 length);
    // Merges a parsed piece into the call's response (the piece is used up).
    static Outcome merge(RpcAsyncCallData &call, CommandMessage &piece);
};

#endif // TARVO_RPCREPLYMERGER_H
