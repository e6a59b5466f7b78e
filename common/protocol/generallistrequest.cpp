/*
 * Converts a LIST request to the server itself between message and struct, keeping the items in
 * order; read() does not check the target.
 */
#include "generallistrequest.h"

#include "commandkeywords.h"

using namespace CommandKeywords;

GeneralListRequest GeneralListRequest::read(const CommandMessage &request)
{
    return {request.listItems};
}

CommandMessage GeneralListRequest::body() const
{
    CommandMessage body(CommandMessage::ParamKind);
    body.setField(KeyTarget, TargetGeneral, CommandMessage::InsertField);
    for (const std::string &item : items)
        body.addList(item);
    return body;
}
