#ifndef TARVO_DEVICELISTREQUEST_H
#define TARVO_DEVICELISTREQUEST_H

#include "codecmode.h"
#include "commandmessage.h"

#include <QtGlobal>

#include <string>
#include <vector>

// A PARAM LIST about a device: the lists an operator asks for, and for the
// coding presets the codec mode they are for.
struct DeviceListRequest
{
    // CodecMode::Single or Double; Unknown when the request names neither.
    int codecMode = CodecMode::Unknown;
    // In the order asked.
    std::vector<std::string> items;

    static DeviceListRequest read(const CommandMessage &request);
    CommandMessage body(quint32 deviceId) const;
};

#endif // TARVO_DEVICELISTREQUEST_H
