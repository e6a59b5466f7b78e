/*
 * Converts a GET request to the server itself between message and struct, keeping the items in
 * order; read() does not check the target.
 */
#include "generalgetrequest.h"

#include "commandkeywords.h"

using namespace CommandKeywords;

GeneralGetRequest GeneralGetRequest::read(const CommandMessage &request)
{
    return {request.getItems};
}

CommandMessage GeneralGetRequest::body() const
{
    CommandMessage body(CommandMessage::ParamKind);
    body.setField(KeyTarget, TargetGeneral, CommandMessage::InsertField);
    for (const std::string &item : items)
        body.addGet(item);
    return body;
}
