/*
 * Converts messages between their form in memory and the frame sent over a link: a header of
 * little-endian fields followed by the serialised body. The create functions fill the fields for
 * each type, with responses and errors taking over the id of their request, and fromAsyncCall()
 * turns the outcome of a call into one of these two. toByteArray() serialises the body before it
 * builds the frame, and fromByteArray() checks the header before it parses the body. Failure shows
 * in the result, as an empty array or a default-constructed message.
 */
#include "rpcmessage.h"

#include "rpcasynccall.h"
#include "rpcasynccalldata.h"
#include "rpcconnection.h"

#include <QtEndian>

#include <cstring>

RpcFrameHeader RpcFrameHeader::read(const char *frame)
{
    RpcFrameHeader header;
    // The fields are read at fixed offsets and converted one by one, so neither the host's byte
    // order nor the alignment of the frame matters.
    header.length = qFromLittleEndian<quint32>(frame + 8);
    header.id = qFromLittleEndian<qint32>(frame + 12);
    header.type = qFromLittleEndian<quint32>(frame + 16);
    header.errorCode = qFromLittleEndian<qint32>(frame + 20);
    return header;
}

void RpcFrameHeader::write(char *frame) const
{
    std::memcpy(frame, rpcFrameMagic, sizeof(rpcFrameMagic));
    qToLittleEndian<quint32>(length, frame + 8);
    qToLittleEndian<qint32>(id, frame + 12);
    qToLittleEndian<quint32>(type, frame + 16);
    qToLittleEndian<qint32>(errorCode, frame + 20);
}

bool rpcHasFrameMagic(const char *frame)
{
    return std::memcmp(frame, rpcFrameMagic, sizeof(rpcFrameMagic)) == 0;
}

void rpcAppendFrame(QByteArray &output, qint32 id, quint32 type, qint32 errorCode,
                    const std::string &bodyText)
{
    RpcFrameHeader header;
    // The length counts the header as well: a body of 10 bytes gives 34, and a frame without a
    // body gives 24.
    header.length = quint32(rpcFrameHeaderSize + bodyText.size());
    header.id = id;
    header.type = type;
    header.errorCode = errorCode;
    const qsizetype start = output.size();
    output.resize(start + rpcFrameHeaderSize + qsizetype(bodyText.size()));
    // Taken only after the resize, which may move the data; frames already in output stay in front
    // of the new one.
    char *frame = output.data() + start;
    header.write(frame);
    if (!bodyText.empty())
        std::memcpy(frame + rpcFrameHeaderSize, bodyText.data(), bodyText.size());
}

// Written out, not defaulted: the message is no aggregate, so an empty brace
// initialiser (as QVariant uses) calls this constructor.
RpcMessage::RpcMessage() = default;

RpcMessage RpcMessage::createRequest(const CommandMessage &body)
{
    return createRequest(-1, body);
}

RpcMessage RpcMessage::createRequest(int id, const CommandMessage &body)
{
    RpcMessage message;
    message.id = id;
    message.type = RequestMessage;
    message.body = body;
    return message;
}

RpcMessage RpcMessage::createResponse(const RpcMessage &request, const CommandMessage &body)
{
    RpcMessage message;
    message.id = request.id;
    message.type = ResponseMessage;
    message.body = body;
    return message;
}

RpcMessage RpcMessage::createError(const RpcMessage &request, int errorCode)
{
    RpcMessage message;
    message.id = request.id;
    message.type = ErrorMessage;
    message.errorCode = errorCode;
    return message;
}

RpcMessage RpcMessage::createSignal(const CommandMessage &body)
{
    return createSignal(-1, body);
}

RpcMessage RpcMessage::createSignal(int id, const CommandMessage &body)
{
    RpcMessage message;
    message.id = id;
    message.type = SignalMessage;
    message.body = body;
    return message;
}

RpcMessage RpcMessage::fromAsyncCall(const RpcAsyncCall &call, BodyCopy copy)
{
    RpcMessage message;
    RpcAsyncCallData *d = call.data();
    if (!d) {
        message.type = ErrorMessage;
        message.errorCode = RpcConnection::UnknownError;
        return message;
    }
    message.id = d->id;
    switch (d->status) {
    case RpcAsyncCall::Completed:
        message.type = ResponseMessage;
        // Without the copy the message still says that the call completed, but its body stays
        // empty, which spares duplicating a large response.
        if (copy == WithBody)
            message.body = d->responseRecord()->response;
        break;
    case RpcAsyncCall::Failed:
        message.type = ErrorMessage;
        message.errorCode = d->errorCode;
        break;
    // A call that is still pending has no outcome to show and is given as an unknown error.
    default:
        message.type = ErrorMessage;
        message.errorCode = RpcConnection::UnknownError;
        break;
    }
    return message;
}

RpcMessage RpcMessage::fromByteArray(const QByteArray &frame)
{
    RpcMessage message;
    if (frame.size() < rpcFrameHeaderSize || !rpcHasFrameMagic(frame.constData()))
        return message;
    const RpcFrameHeader header = RpcFrameHeader::read(frame.constData());
    // The range check on the type keeps the cast below within the known message types. A frame
    // longer than its announced length is accepted, and the bytes beyond that length are ignored.
    if (header.length < quint32(rpcFrameHeaderSize) || header.type < RequestMessage
        || header.type > SignalMessage || quint64(frame.size()) < header.length) {
        return message;
    }
    message.id = header.id;
    message.errorCode = header.errorCode;
    message.type = MessageType(header.type);
    if (header.length > quint32(rpcFrameHeaderSize)) {
        CommandMessage body;
        // A body that does not parse is left out, but the message keeps its id, type and error
        // code, so it can still be matched to its call.
        if (body.parse(std::string_view(frame.constData() + rpcFrameHeaderSize,
                                        header.length - rpcFrameHeaderSize)) == 0) {
            message.body = std::move(body);
        }
    }
    return message;
}

bool RpcMessage::bodyText(std::string &text) const
{
    // A message without a body succeeds and leaves text untouched, so the caller passes in an
    // empty string.
    return body.kind == CommandMessage::NoKind || body.serialize(text) == 0;
}

QByteArray RpcMessage::toByteArray() const
{
    QByteArray frame;
    if (type == InvalidMessage)
        return frame;
    std::string text;
    if (!bodyText(text))
        return frame;
    rpcAppendFrame(frame, id, quint32(type), errorCode, text);
    return frame;
}
