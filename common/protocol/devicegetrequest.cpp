/*
 * Converts a device GET request between message and struct, leaving the target and codec fields to
 * DeviceRequest. The items are copied in order both ways.
 */
#include "devicegetrequest.h"

#include "commandkeywords.h"

using namespace CommandKeywords;

namespace {

constexpr std::string_view account1 = "1";

} // namespace

DeviceGetRequest DeviceGetRequest::read(const CommandMessage &request)
{
    DeviceGetRequest get;
    get.codec = DeviceRequest::codec(request);
    const std::string_view account = request.value(KeySipAccount);
    // Compares the text exactly, so "2" gives 2, "1" gives 1 and everything else, a missing field
    // included, gives 0. body() in turn writes no account for 0.
    get.sipAccount = account == ValueSipAccount2 ? 2 : account == account1 ? 1 : 0;
    get.items = request.getItems;
    return get;
}

CommandMessage DeviceGetRequest::body(quint32 deviceId) const
{
    CommandMessage body = DeviceRequest::body(CommandMessage::ParamKind, deviceId);
    DeviceRequest::insertCodec(body, codec);
    if (sipAccount == 1 || sipAccount == 2)
        body.setField(KeySipAccount, sipAccount == 2 ? ValueSipAccount2 : account1,
                      CommandMessage::InsertField);
    for (const std::string &item : items)
        body.addGet(item);
    return body;
}
