#ifndef TARVO_SETUPCALLREQUEST_H
#define TARVO_SETUPCALLREQUEST_H

#include "commandmessage.h"
#include "connectionenums.h"
#include "devicerequest.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// The DO "setupCall" on a device: an operator dials numbers on codec 1 or 2,
// over the device's default network with the codec's current coding unless
// the request names others.
struct SetupCallRequest
{
    // A "commLink" that is neither an audio nor a data link.
    static constexpr int OtherLink = -1;

    // 1 or 2; DeviceRequest::NoCodec or OtherCodec when the request names
    // neither codec.
    int codec = DeviceRequest::NoCodec;
    // CommLink::Audio or CommLink::Data, or OtherLink.
    int commLink = CommLink::Audio;
    // Absent or empty: the device's default network.
    std::optional<QString> network;
    // The transmit coding's wire text; absent or empty: the codec's current
    // coding.
    std::optional<QString> txCodec;
    // Comma-separated on the wire; read back part by part, empty parts
    // included, so that joined they give the text as it came.
    QStringList numbers;

    static SetupCallRequest read(const CommandMessage &request);
    CommandMessage body(quint32 deviceId) const;
};

#endif // TARVO_SETUPCALLREQUEST_H
