#include "listanswer.h"

#include "commandkeywords.h"
#include "commandmessage.h"
#include "rpcconnection.h"
#include "rpcmessage.h"

using namespace CommandKeywords;

ListAnswer::ListAnswer(RpcConnection *link, const RpcMessage &listRequest,
                       CommandMessage &sharedReply, std::string_view listKey)
    : connection(link)
    , request(listRequest)
    , reply(sharedReply)
    , key(listKey)
{
}

void ListAnswer::nextItem()
{
    // Without a link there is nowhere to send a piece: the whole list then
    // goes with the final answer rather than being lost.
    if (value.size() <= pieceSize || !connection)
        return;
    reply.setField(key, value, CommandMessage::InsertField);
    reply.setField(KeyReturnFmt, ReturnExt, CommandMessage::InsertField);
    reply.setField(KeyReturn, ReturnProgress, CommandMessage::InsertField);
    connection->send(RpcMessage::createResponse(request, reply));
    value.clear();
    reply.clear();
    reply.kind = CommandMessage::ParamKind;
}

void ListAnswer::append(std::string_view record)
{
    if (!value.empty())
        value += recordSeparator;
    value.append(record);
}

void ListAnswer::finish()
{
    reply.setField(key, value, CommandMessage::InsertField);
}
