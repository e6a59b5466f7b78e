#ifndef TARVO_RPCASYNCCALL_H
#define TARVO_RPCASYNCCALL_H

#include <string>

class CommandMessage;
class RpcAsyncCallData;

// The default call time-out in seconds that the programs pass with their calls.
inline constexpr int rpcDefaultTimeout = 5;

// A handle onto the shared record of one call; copies share the record, the
// last handle deletes it.
class RpcAsyncCall
{
public:
    enum CallStatus : int { Pending = 0, Completed = 2, Failed = 3 };

    RpcAsyncCall(RpcAsyncCallData *d = nullptr);
    RpcAsyncCall(const RpcAsyncCall &other);
    RpcAsyncCall &operator=(const RpcAsyncCall &other);
    ~RpcAsyncCall();

    bool isFinished() const;
    bool isCompleted() const;
    bool isFailed() const;
    int errorCode() const;
    std::string errorString() const;

    RpcAsyncCallData *data() const { return d; }

    static RpcAsyncCall createFailed(int errorCode);
    static RpcAsyncCall createCompleted(const CommandMessage &response);

protected:
    RpcAsyncCallData *d;
};

#endif // TARVO_RPCASYNCCALL_H
