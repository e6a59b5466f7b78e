// Feeds arbitrary bytes to the frame parser in chunks of random sizes (drawn
// from the first 8 bytes of the input) and once more in one piece. Both runs
// must deliver the same frames and end in the same state; every frame must
// start with the magic and be as long as its header says (24 at least).
#include "rpcframeparser.h"
#include "rpcmessage.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

class CollectingParser : public RpcFrameParser
{
public:
    CollectingParser()
        : RpcFrameParser(nullptr)
    {
    }

    std::vector<std::string> frames;
    std::vector<int> errors;

protected:
    void notifyReady(const char *frame) override
    {
        if (!rpcHasFrameMagic(frame))
            std::abort();
        const quint32 length = RpcFrameHeader::read(frame).length;
        const size_t size = length < 24 ? 24 : length;
        if (size > rpcMaxFrameLength)
            std::abort();
        frames.emplace_back(frame, size); // reads every byte: ASan checks the block
    }
    void notifyError(int code) override
    {
        if (code != AllocationFailed && code != BadMagic)
            std::abort();
        errors.push_back(code);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8)
        return 0;
    uint64_t seed = 0;
    std::memcpy(&seed, data, 8);
    const char *stream = reinterpret_cast<const char *>(data + 8);
    const size_t length = size - 8;

    CollectingParser whole;
    const int wholeState = whole.feed(stream, int(length));

    CollectingParser chunked;
    int chunkedState = RpcFrameParser::Idle;
    size_t offset = 0;
    while (offset < length) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        size_t chunk = size_t(seed >> 58) + 1; // 1 to 64 bytes
        if ((seed >> 40) % 8 == 0)
            chunk = size_t(seed >> 44) % 4096 + 1;
        if (chunk > length - offset)
            chunk = length - offset;
        chunkedState = chunked.feed(stream + offset, int(chunk));
        offset += chunk;
    }
    if (chunkedState != wholeState || chunked.frames != whole.frames
        || chunked.errors != whole.errors || chunked.errors.size() > 1) {
        std::abort();
    }
    // An idle or failed parser holds no memory.
    if ((wholeState == RpcFrameParser::Idle || wholeState < 0) && whole.hasBuffer())
        std::abort();
    return 0;
}
