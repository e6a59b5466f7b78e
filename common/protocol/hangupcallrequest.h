#ifndef TARVO_HANGUPCALLREQUEST_H
#define TARVO_HANGUPCALLREQUEST_H

#include "commandmessage.h"
#include "devicerequest.h"

#include <QString>
#include <QtGlobal>

// The DO "hangupCall" on a device: an operator ends a call of codec 1 or 2.
// The codec knows its calls by their id alone.
struct HangupCallRequest
{
    // 1 or 2; DeviceRequest::NoCodec or OtherCodec when the request names
    // neither codec.
    int codec = DeviceRequest::NoCodec;
    // The codec's id of the call, the text passed on to the codec as it
    // came; empty when the request names no call.
    QString id;

    static HangupCallRequest read(const CommandMessage &request);
    CommandMessage body(quint32 deviceId) const;
};

#endif // TARVO_HANGUPCALLREQUEST_H
