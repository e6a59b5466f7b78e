#ifndef TARVO_RPCSLICEDPARSE_H
#define TARVO_RPCSLICEDPARSE_H

#include "rpcmessage.h"

#include <cstddef>
#include <string>
#include <string_view>

// A large frame's body parsed a slice at a time, so that one peer's big
// frame does not hold up every other link. Holds the frame's block from
// begin() until the caller takes it or the parse is dropped.
class RpcSlicedParse
{
public:
    enum Step : int {
        // More slices to come.
        Pending = 0,
        Parsed = 1,
        // The body does not start with a kind.
        Malformed = 2
    };

    RpcSlicedParse() = default;
    ~RpcSlicedParse();

    RpcSlicedParse(const RpcSlicedParse &) = delete;
    RpcSlicedParse &operator=(const RpcSlicedParse &) = delete;

    bool isActive() const { return frame != nullptr; }
    // Takes the frame's block (freed with std::free).
    void begin(const RpcFrameHeader &header, char *frame);
    // Parses the next slice of about sliceBytes; requests and signals keep
    // at most itemLimit + 1 GET and LIST items, replies every one.
    Step parseSlice(std::size_t sliceBytes, std::size_t itemLimit);
    const RpcFrameHeader &header() const { return frameHeader; }
    // The bytes the frame occupies (0 when none is parsed).
    qint64 heldBytes() const { return frame ? qint64(frameHeader.length) : 0; }
    // After the last slice: the message parsed, then the frame's block
    // (which ends the parse; the caller frees it with std::free).
    RpcMessage takeMessage();
    char *takeFrame();
    // Gives the frame and what was parsed of it up.
    void drop();

private:
    // A field without escapes longer than a slice (a reply of one value of
    // many megabytes) is copied a slice at a time: true when the field at
    // position is one, its copy then begun.
    bool beginLongField(std::string_view bodyText, std::size_t sliceBytes);
    // Copies the next slice of the long field, looking for its end on the way.
    Step copyLongField(std::string_view bodyText, std::size_t sliceBytes, std::size_t maxItems);

    char *frame = nullptr;
    RpcFrameHeader frameHeader;
    std::size_t position = 0;
    RpcMessage message;
    // The long field being copied: its key and the part of its value still
    // to copy, as offsets into the body; the value copied so far.
    std::size_t longKeyAt = 0;
    std::size_t longKeySize = 0;
    std::size_t longValueAt = 0;
    bool copyingLongField = false;
    // The field at position is read whole in the next step: it turned out
    // to hold escapes, or its key runs past a slice.
    bool readWholeField = false;
    std::string longValue;
};

#endif // TARVO_RPCSLICEDPARSE_H
