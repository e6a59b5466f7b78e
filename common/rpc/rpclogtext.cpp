#include "rpclogtext.h"

#include "commandkeywords.h"
#include "wiretext.h"

namespace {

QString maskedText(const CommandMessage &body, std::string_view mask = "***")
{
    CommandMessage copy = body;
    copy.setField(CommandKeywords::KeyPassword, mask, CommandMessage::ReplaceField);
    return fromWire(copy.toString());
}

} // namespace

QString rpcLogText(const CommandMessage &body)
{
    if (body.hasField(CommandKeywords::KeyPassword))
        return maskedText(body);
    return fromWire(body.toString());
}

QString rpcLogText(const CommandMessage &body, std::string_view text, std::string_view mask)
{
    if (body.hasField(CommandKeywords::KeyPassword))
        return maskedText(body, mask);
    return fromWire(text);
}
