#include "rpcslicedparse.h"

#include <cstdlib>
#include <string_view>

RpcSlicedParse::~RpcSlicedParse()
{
    drop();
}

void RpcSlicedParse::begin(const RpcFrameHeader &header, char *block)
{
    frame = block;
    frameHeader = header;
    position = 0;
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
    return message.body.parseFields(bodyText, position, sliceBytes,
                                    response ? CommandMessage::noItemLimit : itemLimit)
               ? Parsed
               : Pending;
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
}
