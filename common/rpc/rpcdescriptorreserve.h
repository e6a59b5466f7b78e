#ifndef TARVO_RPCDESCRIPTORRESERVE_H
#define TARVO_RPCDESCRIPTORRESERVE_H

// One file descriptor kept for a link that must be able to open its socket
// again even while other links hold every other descriptor the process may
// have. It holds an open descriptor of its own while the link has no socket,
// and frees it right before the link opens one: the system hands out the
// lowest free descriptor, so nothing else can take it in between.
class RpcDescriptorReserve
{
public:
    RpcDescriptorReserve() = default;
    ~RpcDescriptorReserve();

    RpcDescriptorReserve(const RpcDescriptorReserve &) = delete;
    RpcDescriptorReserve &operator=(const RpcDescriptorReserve &) = delete;

    // Holds a descriptor unless one is held already; false when the process
    // has none free.
    bool hold();
    // Frees the descriptor held, for the caller's next one.
    void release();

private:
    int descriptor = -1;
};

#endif // TARVO_RPCDESCRIPTORRESERVE_H
