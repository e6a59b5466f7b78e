#ifndef TARVO_DEVICEGETREQUEST_H
#define TARVO_DEVICEGETREQUEST_H

#include "commandmessage.h"
#include "devicerequest.h"

#include <QtGlobal>

#include <string>
#include <vector>

// A PARAM GET about a device: the items an operator asks for, of the device
// itself or of one of its codecs, and the SIP account whose registration
// the registration items are about.
struct DeviceGetRequest
{
    // 1 or 2 for a codec's items; DeviceRequest::NoCodec for the device's,
    // DeviceRequest::OtherCodec when the request names neither codec.
    int codec = DeviceRequest::NoCodec;
    // 1 or 2; 0 when the request names neither account.
    int sipAccount = 0;
    // In the order asked.
    std::vector<std::string> items;

    static DeviceGetRequest read(const CommandMessage &request);
    CommandMessage body(quint32 deviceId) const;
};

#endif // TARVO_DEVICEGETREQUEST_H
