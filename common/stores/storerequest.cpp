#include "storerequest.h"

#include "commandkeywords.h"
#include "commandmessage.h"

using namespace CommandKeywords;

CommandMessage StoreRequest::unsupportedAnswer(const CommandMessage &request)
{
    CommandMessage answer = request;
    answer.setField(KeyCause, Cause109NotSupported, CommandMessage::InsertField);
    answer.setField(KeyReturn, ReturnError, CommandMessage::InsertField);
    return answer;
}

CommandMessage StoreRequest::doAnswer(std::string_view returnValue, std::string_view cause)
{
    CommandMessage answer(CommandMessage::DoKind);
    answer.setField(KeyReturn, returnValue, CommandMessage::InsertField);
    if (!cause.empty())
        answer.setField(KeyCause, cause, CommandMessage::InsertField);
    return answer;
}

QString StoreRequest::text(const CommandMessage &message, std::string_view key)
{
    const std::string_view value = message.value(key);
    return QString::fromLatin1(value.data(), qsizetype(value.size()));
}

std::string StoreRequest::latin1(const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}
