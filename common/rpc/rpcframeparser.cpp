#include "rpcframeparser.h"

#include "rpcconnection.h"
#include "rpcmessage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

RpcFrameParser::RpcFrameParser(RpcConnection *owner)
    : owner(owner)
{
}

RpcFrameParser::~RpcFrameParser()
{
    std::free(buffer);
}

void RpcFrameParser::reset()
{
    clear(Idle);
    ++resets;
}

// Ends the current frame without counting as a reset of the link.
void RpcFrameParser::clear(int newState)
{
    std::free(buffer);
    buffer = nullptr;
    state = newState;
    received = 0;
    expected = 0;
}

void RpcFrameParser::notifyReady(const char *frame)
{
    if (owner)
        owner->parserReady(frame);
}

void RpcFrameParser::notifyError(int code)
{
    Q_UNUSED(code)
    if (owner)
        owner->parserError();
}

// The parser is failed before the owner hears of it, so that an owner that
// resets it from its error handler finds it usable afterwards.
void RpcFrameParser::fail(int failedState)
{
    clear(failedState);
    notifyError(failedState);
}

int RpcFrameParser::feed(const char *data, int size)
{
    if (size <= 0 || state < 0)
        return state;

    const char *input = data;
    quint32 remaining = quint32(size);
    while (remaining > 0) {
        if (state == Idle) {
            buffer = static_cast<char *>(std::malloc(rpcFrameHeaderSize));
            if (!buffer) {
                fail(AllocationFailed);
                return state;
            }
            expected = rpcFrameHeaderSize;
            received = 0;
            state = ReadingHeader;
        }

        const quint32 count = std::min(remaining, expected - received);
        std::memcpy(buffer + received, input, count);
        received += count;
        input += count;
        remaining -= count;
        if (received < expected)
            break;

        const quint32 resetsBefore = resets;
        if (state == ReadingHeader) {
            if (!rpcHasFrameMagic(buffer)) {
                fail(BadMagic);
                return state;
            }
            const quint32 length = RpcFrameHeader::read(buffer).length;
            if (length <= quint32(rpcFrameHeaderSize)) {
                notifyReady(buffer);
                if (resets != resetsBefore)
                    return state;
                clear(Idle);
                continue;
            }
            if (length > rpcMaxFrameLength) {
                fail(AllocationFailed);
                return state;
            }
            char *grown = static_cast<char *>(std::realloc(buffer, length));
            if (!grown) {
                fail(AllocationFailed);
                return state;
            }
            buffer = grown;
            expected = length;
            state = ReadingBody;
        } else {
            notifyReady(buffer);
            if (resets != resetsBefore)
                return state;
            clear(Idle);
        }
    }
    return state;
}
