#include "rpcslicedparse.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

RpcSlicedParse::~RpcSlicedParse()
{
    drop();
}

void RpcSlicedParse::begin(const RpcFrameHeader &header, char *block)
{
    frame = block;
    frameHeader = header;
    position = 0;
    copyingLongField = false;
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
    if (!copyingLongField && !beginLongField(bodyText, sliceBytes)) {
        return message.body.parseFields(bodyText, position, sliceBytes, maxItems, sliceBytes)
                   ? Parsed
                   : Pending;
    }
    const std::size_t count = std::min(sliceBytes, longValueEnd - longValueAt);
    longValue.append(bodyText.data() + longValueAt, count);
    longValueAt += count;
    if (longValueAt < longValueEnd)
        return Pending;
    copyingLongField = false;
    message.body.addReadField(bodyText.substr(longKeyAt, longKeySize), std::move(longValue),
                              maxItems);
    longValue = std::string();
    position = longValueEnd;
    return position >= bodyText.size() ? Parsed : Pending;
}

bool RpcSlicedParse::beginLongField(std::string_view bodyText, std::size_t sliceBytes)
{
    const char *const body = bodyText.data();
    const char *const end = body + bodyText.size();
    const char *p = body + std::min(position, bodyText.size());
    // As CommandMessage::parseFields: a run of ";" and "\" between fields
    // is skipped, a field ends at the next ";".
    while (p < end && (*p == ';' || *p == '\\'))
        ++p;
    const void *semicolon = std::memchr(p, ';', std::size_t(end - p));
    const char *const fieldEnd = semicolon ? static_cast<const char *>(semicolon) : end;
    const std::size_t fieldSize = std::size_t(fieldEnd - p);
    if (fieldSize <= sliceBytes || std::memchr(p, '\\', fieldSize))
        return false;
    std::string_view key;
    std::string_view value;
    if (!CommandMessage::splitField(std::string_view(p, fieldSize), key, value)) {
        position = std::size_t(fieldEnd - body); // ignored, as parse() ignores it
        return false;
    }
    longKeyAt = std::size_t(key.data() - body);
    longKeySize = key.size();
    longValueAt = std::size_t(value.data() - body);
    longValueEnd = std::size_t(fieldEnd - body);
    // Taken from the system as it is filled, a slice at a time.
    longValue.reserve(value.size());
    copyingLongField = true;
    return true;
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
    std::free(frame);
    frame = nullptr;
    message = RpcMessage();
    copyingLongField = false;
    longValue = std::string();
}
