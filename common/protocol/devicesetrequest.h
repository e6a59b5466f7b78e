#ifndef TARVO_DEVICESETREQUEST_H
#define TARVO_DEVICESETREQUEST_H

#include "commandmessage.h"
#include "devicerequest.h"

#include <QString>
#include <QtGlobal>

#include <optional>
#include <string>
#include <vector>

// A PARAM SET on a device: the settings an operator changes. Of the device
// as a whole: its default network, its codec mode and the coding of either
// codec; of one codec (a request naming it): its free text.
struct DeviceSetRequest
{
    // 1 or 2 for a codec's settings; DeviceRequest::NoCodec for the
    // device's, DeviceRequest::OtherCodec when the request names neither.
    int codec = DeviceRequest::NoCodec;
    std::optional<QString> defaultNetwork;
    // CodecMode::Unknown for a value that is neither "single" nor "double".
    std::optional<int> codecMode;
    // The coding wire texts of codec 1 ("codec.1") and codec 2 ("codec.2").
    std::optional<QString> coding1;
    std::optional<QString> coding2;
    // The one value that travels as UTF-8, a line separator standing for
    // each line break.
    std::optional<QString> textField;
    // What read() found besides: the keys that name no setting, in key
    // order. body() leaves them out.
    std::vector<std::string> otherKeys;

    static DeviceSetRequest read(const CommandMessage &request);
    CommandMessage body(quint32 deviceId) const;
};

#endif // TARVO_DEVICESETREQUEST_H
