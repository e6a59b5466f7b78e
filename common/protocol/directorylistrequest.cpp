/*
 * Converts a phone book LIST request between message and struct, leaving out empty filters.
 */
#include "directorylistrequest.h"

#include "commandkeywords.h"
#include "wiretext.h"

using namespace CommandKeywords;

DirectoryListRequest DirectoryListRequest::read(const CommandMessage &request)
{
    // The values follow the member order items, type, name; type and name are both QString, so
    // swapping them would still compile.
    return {request.listItems, fieldText(request, KeyType), fieldText(request, KeyName)};
}

CommandMessage DirectoryListRequest::body() const
{
    CommandMessage body(CommandMessage::ParamKind);
    body.setField(KeyTarget, TargetDirectory, CommandMessage::InsertField);
    if (!type.isEmpty())
        insertText(body, KeyType, type);
    if (!name.isEmpty())
        insertText(body, KeyName, name);
    for (const std::string &item : items)
        body.addList(item);
    return body;
}
