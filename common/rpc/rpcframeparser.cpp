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
    capacity = 0;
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

char *RpcFrameParser::takeFrame()
{
    char *frame = buffer;
    buffer = nullptr;
    capacity = 0;
    stopRequested = true;
    return frame;
}

bool RpcFrameParser::grow(quint32 needed)
{
    if (needed <= capacity)
        return true;
    // By a quarter, so that a frame arriving in small pieces is copied a few
    // times over in all while the block never holds much more than the peer
    // has sent; never beyond the frame's own length.
    constexpr quint32 firstBodyBlock = 64 * 1024;
    const quint32 quarterMore = capacity + std::min(capacity / 4, expected - capacity);
    const quint32 size = std::min(std::max({needed, firstBodyBlock, quarterMore}), expected);
    char *grown = static_cast<char *>(std::realloc(buffer, size));
    if (!grown)
        return false;
    buffer = grown;
    capacity = size;
    return true;
}

int RpcFrameParser::feed(const char *data, int size)
{
    consumedBytes = 0;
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
            capacity = rpcFrameHeaderSize;
            received = 0;
            state = ReadingHeader;
        }

        const quint32 count = std::min(remaining, expected - received);
        if (!grow(received + count)) {
            fail(AllocationFailed);
            return state;
        }
        std::memcpy(buffer + received, input, count);
        received += count;
        input += count;
        remaining -= count;
        consumedBytes = size - int(remaining);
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
                stopRequested = false;
                notifyReady(buffer);
                if (resets != resetsBefore)
                    return state;
                clear(Idle);
                if (stopRequested)
                    return state;
                continue;
            }
            if (length > rpcMaxFrameLength) {
                fail(AllocationFailed);
                return state;
            }
            expected = length;
            state = ReadingBody;
        } else {
            stopRequested = false;
            notifyReady(buffer);
            if (resets != resetsBefore)
                return state;
            clear(Idle);
            if (stopRequested)
                return state;
        }
    }
    return state;
}
