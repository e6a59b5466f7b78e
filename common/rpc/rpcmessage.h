#ifndef TARVO_RPCMESSAGE_H
#define TARVO_RPCMESSAGE_H

#include "commandmessage.h"

#include <QByteArray>
#include <QMetaType>
#include <QtGlobal>

class RpcAsyncCall;

// The 8 bytes every frame starts with; no terminator.
inline constexpr char rpcFrameMagic[8] = {'Z', 'E', 'F', 'A', 'R', 'p', 'c', 'M'};
inline constexpr int rpcFrameHeaderSize = 24;
// The largest frame a parser accepts. A peer announcing more is refused before
// anything is allocated; directory and history answers come in 1 KB pieces, so
// only text fields and configuration dumps ever get near a few kilobytes.
inline constexpr quint32 rpcMaxFrameLength = 16u * 1024u * 1024u;

// The fixed part of a frame, little-endian on the wire.
struct RpcFrameHeader
{
    quint32 length = rpcFrameHeaderSize;
    qint32 id = -1;
    quint32 type = 0;
    qint32 errorCode = 0;

    // Reads the header fields of at least 24 bytes; the magic is not checked.
    static RpcFrameHeader read(const char *frame);
    // Writes the magic and the fields into 24 bytes.
    void write(char *frame) const;
};

// Whether the 24 bytes start with rpcFrameMagic.
bool rpcHasFrameMagic(const char *frame);

// Appends one frame (header and body text) to output.
void rpcAppendFrame(QByteArray &output, qint32 id, quint32 type, qint32 errorCode,
                    const std::string &bodyText);

// One framed message: its id, error code, type and text command body.
class RpcMessage
{
public:
    enum MessageType : int {
        InvalidMessage = 0,
        RequestMessage = 1,
        ResponseMessage = 2,
        ErrorMessage = 3,
        SignalMessage = 4
    };

    RpcMessage();

    static RpcMessage createRequest(const CommandMessage &body);
    static RpcMessage createRequest(int id, const CommandMessage &body);
    static RpcMessage createResponse(const RpcMessage &request, const CommandMessage &body);
    static RpcMessage createError(const RpcMessage &request, int errorCode);
    static RpcMessage createSignal(const CommandMessage &body);
    static RpcMessage createSignal(int id, const CommandMessage &body);
    // The message that reports a call: a response for a completed call, an
    // error reply otherwise.
    // WithoutBody leaves a response's body empty, for a caller that lends
    // it from the record instead (RpcReplyLoan).
    enum BodyCopy : int { WithBody, WithoutBody };
    static RpcMessage fromAsyncCall(const RpcAsyncCall &call, BodyCopy copy = WithBody);
    // The message of one datagram; the invalid message when the datagram is
    // not one whole frame of a known type.
    static RpcMessage fromByteArray(const QByteArray &frame);

    void setBody(const CommandMessage &newBody) { body = newBody; }
    // The body as the frame carries it: empty for a message without one;
    // false when the body cannot be serialised.
    bool bodyText(std::string &text) const;
    // The frame; empty for an invalid message or a body that cannot be serialised.
    QByteArray toByteArray() const;

    int id = -1;
    int errorCode = 0;
    MessageType type = InvalidMessage;
    CommandMessage body;
};

Q_DECLARE_METATYPE(RpcMessage)

#endif // TARVO_RPCMESSAGE_H
