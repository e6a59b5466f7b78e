#ifndef TARVO_REQUESTCALLSREQUEST_H
#define TARVO_REQUESTCALLSREQUEST_H

#include "commandmessage.h"

#include <QtGlobal>

// The DO "requestCalls" on a device: the server is to send a "commStatus"
// event for each of the device's live connections. It carries nothing else.
struct RequestCallsRequest
{
    static RequestCallsRequest read(const CommandMessage &request);
    CommandMessage body(quint32 deviceId) const;
};

#endif // TARVO_REQUESTCALLSREQUEST_H
