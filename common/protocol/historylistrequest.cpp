/*
 * Converts a call history LIST request between message and struct, leaving out empty filters.
 */
#include "historylistrequest.h"

#include "commandkeywords.h"
#include "wiretext.h"

using namespace CommandKeywords;

HistoryListRequest HistoryListRequest::read(const CommandMessage &request)
{
    // The order must match the struct's members, since device and type are read the same way.
    return {request.listItems, fieldText(request, KeyDevice), fieldText(request, KeyType)};
}

CommandMessage HistoryListRequest::body() const
{
    CommandMessage body(CommandMessage::ParamKind);
    body.setField(KeyTarget, TargetHistory, CommandMessage::InsertField);
    if (!device.isEmpty())
        insertText(body, KeyDevice, device);
    if (!type.isEmpty())
        insertText(body, KeyType, type);
    for (const std::string &item : items)
        body.addList(item);
    return body;
}
