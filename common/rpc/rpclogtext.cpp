#include "rpclogtext.h"

#include "commandkeywords.h"

namespace {

QString latin1(std::string_view text)
{
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

QString maskedText(const CommandMessage &body)
{
    CommandMessage copy = body;
    copy.setField(CommandKeywords::KeyPassword, "***", CommandMessage::ReplaceField);
    return latin1(copy.toString());
}

} // namespace

QString rpcLogText(const CommandMessage &body)
{
    if (body.hasField(CommandKeywords::KeyPassword))
        return maskedText(body);
    return latin1(body.toString());
}

QString rpcLogText(const CommandMessage &body, std::string_view text)
{
    if (body.hasField(CommandKeywords::KeyPassword))
        return maskedText(body);
    return latin1(text);
}
