#include "pagerequest.h"

#include "commandkeywords.h"

CommandMessage PageRequest::message(const char *text)
{
    return CommandMessage(std::string_view(text));
}

bool PageRequest::isGood(const RpcMessage &reply)
{
    return reply.type == RpcMessage::ResponseMessage
           && reply.body.value(CommandKeywords::KeyReturn) == CommandKeywords::ReturnOk;
}

QStringList PageRequest::fields(const QString &record)
{
    return record.split(QChar(fieldSeparator), Qt::SkipEmptyParts);
}
