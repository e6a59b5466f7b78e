/*
 * Parses one large frame in steps that the caller repeats for as long as parseSlice returns
 * Pending. Ordinary fields go to CommandMessage, while a long one without escapes is copied here
 * piece by piece. Two flags, never both set, carry the choice from one step to the next:
 * copyingLongField and readWholeField. The block is freed by drop, which the destructor calls too,
 * unless takeFrame has handed it out.
 */
#include "rpcslicedparse.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

RpcSlicedParse::~RpcSlicedParse()
{
    drop();
}

// No block may be held at this point, as the old pointer is overwritten without being freed. The
// header's length must be at least rpcFrameHeaderSize, because parseSlice subtracts that from it
// unsigned.
void RpcSlicedParse::begin(const RpcFrameHeader &header, char *block)
{
    frame = block;
    frameHeader = header;
    position = 0;
    copyingLongField = false;
    readWholeField = false;
    longValue = std::string();
    message = RpcMessage();
    message.id = header.id;
    message.type = RpcMessage::MessageType(header.type);
}

RpcSlicedParse::Step RpcSlicedParse::parseSlice(std::size_t sliceBytes, std::size_t itemLimit)
{
    const std::string_view bodyText(frame + rpcFrameHeaderSize,
                                    frameHeader.length - rpcFrameHeaderSize);
    if (position == 0 && message.body.parseKind(bodyText, position) != 0)
        return Malformed;
    const bool response = frameHeader.type == RpcMessage::ResponseMessage;
    const std::size_t maxItems = response ? CommandMessage::noItemLimit : itemLimit;
    if (readWholeField) {
        readWholeField = false;
        // Unlike the call further down, this one passes no long-field bound, so the field at
        // position is read whole however long it is.
        return message.body.parseFields(bodyText, position, 1, maxItems) ? Parsed : Pending;
    }
    if (!copyingLongField && !beginLongField(bodyText, sliceBytes)) {
        if (readWholeField)
            return Pending;
        return message.body.parseFields(bodyText, position, sliceBytes, maxItems, sliceBytes)
                   ? Parsed
                   : Pending;
    }
    return copyLongField(bodyText, sliceBytes, maxItems);
}

bool RpcSlicedParse::beginLongField(std::string_view bodyText, std::size_t sliceBytes)
{
    const char *const body = bodyText.data();
    const char *const end = body + bodyText.size();
    const char *p = body + std::min(position, bodyText.size());
    // As CommandMessage::parseFields: a run of ";" and "\" between fields
    // is skipped.
    while (p < end && (*p == ';' || *p == '\\'))
        ++p;
    if (!CommandMessage::startsLongField(bodyText, std::size_t(p - body), sliceBytes))
        return false;
    // The key ends at the first colon after any leading ones, within the
    // first slice; a longer key is read with the field, whole.
    const char *const limit = p + sliceBytes;
    // The limit lies within the body because startsLongField has found a field longer than a slice
    // at p.
    const char *keyStart = p;
    while (keyStart < limit && *keyStart == ':')
        ++keyStart;
    const void *colon = std::memchr(keyStart, ':', std::size_t(limit - keyStart));
    position = std::size_t(p - body);
    if (!colon) {
        readWholeField = true;
        return false;
    }
    longKeyAt = std::size_t(keyStart - body);
    longKeySize = std::size_t(static_cast<const char *>(colon) - keyStart);
    // For "::name:value" with p at offset 10, the key starts at 12 with size 4 and the value at
    // 17.
    longValueAt = longKeyAt + longKeySize + 1;
    // At most the rest of the body; the system provides its pages only as
    // the copy reaches them.
    longValue = std::string();
    longValue.reserve(bodyText.size() - longValueAt);
    copyingLongField = true;
    return true;
}

RpcSlicedParse::Step RpcSlicedParse::copyLongField(std::string_view bodyText,
                                                   std::size_t sliceBytes, std::size_t maxItems)
{
    const char *const body = bodyText.data();
    const char *const end = body + bodyText.size();
    const char *const at = body + longValueAt;
    const char *stop = at + std::min(sliceBytes, std::size_t(end - at));
    // An escaped semicolon also stops here, but its backslash lies before it and is found by the
    // next search, or was found in the slice before.
    if (const void *semicolon = std::memchr(at, ';', std::size_t(stop - at)))
        stop = static_cast<const char *>(semicolon);
    if (std::memchr(at, '\\', std::size_t(stop - at))) {
        // Escapes after all: the field is read whole, from its start.
        copyingLongField = false;
        longValue = std::string();
        // position still names the start of the field, since it moves on only when a copy is
        // complete.
        readWholeField = true;
        return Pending;
    }
    longValue.append(at, std::size_t(stop - at));
    longValueAt = std::size_t(stop - body);
    // Neither a semicolon nor the end of the body: the value goes on. A value of 2500 bytes in
    // slices of 1000 takes three steps, of 1000, 1000 and 500 bytes.
    if (stop < end && *stop != ';')
        return Pending;
    copyingLongField = false;
    message.body.addReadField(bodyText.substr(longKeyAt, longKeySize), std::move(longValue),
                              maxItems);
    longValue = std::string();
    // This is the semicolon or the end of the body; the next step skips the semicolon as a
    // separator.
    position = longValueAt;
    return position >= bodyText.size() ? Parsed : Pending;
}

RpcMessage RpcSlicedParse::takeMessage()
{
    RpcMessage taken = std::move(message);
    message = RpcMessage();
    return taken;
}

char *RpcSlicedParse::takeFrame()
{
    char *taken = frame;
    frame = nullptr;
    return taken;
}

void RpcSlicedParse::drop()
{
    // free accepts null, so dropping an idle parse does no harm.
    std::free(frame);
    frame = nullptr;
    message = RpcMessage();
    copyingLongField = false;
    readWholeField = false;
    longValue = std::string();
}
