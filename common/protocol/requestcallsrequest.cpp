/*
 * Builds an action with no fields beyond those of every device action, so read() ignores its
 * message.
 */
#include "requestcallsrequest.h"

#include "commandkeywords.h"
#include "devicerequest.h"

RequestCallsRequest RequestCallsRequest::read(const CommandMessage &)
{
    return {};
}

CommandMessage RequestCallsRequest::body(quint32 deviceId) const
{
    return DeviceRequest::action(CommandKeywords::ActionRequestCalls, deviceId);
}
