// Reads arbitrary bytes as one datagram. A valid message must frame again
// and read back with the same header values and body kind; an invalid one
// must be the default message.
#include "rpcmessage.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exact-size copy, so that ASan sees any read past the datagram.
    const QByteArray datagram(reinterpret_cast<const char *>(data), qsizetype(size));
    const RpcMessage message = RpcMessage::fromByteArray(datagram);
    if (message.type == RpcMessage::InvalidMessage) {
        if (message.id != -1 || message.errorCode != 0 || message.body.kind != CommandMessage::NoKind)
            std::abort();
        return 0;
    }
    if (message.type < RpcMessage::RequestMessage || message.type > RpcMessage::SignalMessage)
        std::abort();

    const QByteArray frame = message.toByteArray();
    if (frame.size() < 24 || !rpcHasFrameMagic(frame.constData()))
        std::abort();
    const RpcMessage back = RpcMessage::fromByteArray(frame);
    if (back.id != message.id || back.type != message.type || back.errorCode != message.errorCode
        || back.body.kind != message.body.kind) {
        std::abort();
    }
    return 0;
}
