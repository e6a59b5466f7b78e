/*
 * Converts a SET request on the server between message and struct, sorting each field into the
 * port or otherKeys.
 */
#include "generalsetrequest.h"

#include "commandkeywords.h"

using namespace CommandKeywords;

GeneralSetRequest GeneralSetRequest::read(const CommandMessage &request)
{
    GeneralSetRequest set;
    for (const auto &[key, value] : request.fields) {
        if (key == KeyTarget)
            continue;
        if (key == KeyDatagramPort)
            set.datagramPort = stringToInt(value);
        else
            set.otherKeys.push_back(key);
    }
    return set;
}

CommandMessage GeneralSetRequest::body() const
{
    CommandMessage body(CommandMessage::ParamKind);
    body.setField(KeyTarget, TargetGeneral, CommandMessage::InsertField);
    // Tests whether a port is set, not its value, so 0 is still sent and can turn the levels off.
    if (datagramPort)
        body.setField(KeyDatagramPort, std::to_string(*datagramPort), CommandMessage::InsertField);
    return body;
}
