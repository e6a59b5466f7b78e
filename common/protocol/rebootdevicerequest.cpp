/*
 * Carries one password between a message and the reboot action; a message without the field reads
 * the same as one with an empty password.
 */
#include "rebootdevicerequest.h"

#include "commandkeywords.h"
#include "devicerequest.h"
#include "wiretext.h"

using namespace CommandKeywords;

RebootDeviceRequest RebootDeviceRequest::read(const CommandMessage &request)
{
    return {fieldText(request, KeyPassword)};
}

CommandMessage RebootDeviceRequest::body(quint32 deviceId) const
{
    CommandMessage body = DeviceRequest::action(ActionRebootDevice, deviceId);
    insertText(body, KeyPassword, password);
    return body;
}
