#include "rpclogtext.h"

#include "commandkeywords.h"
#include "wiretext.h"

namespace {

// The text cut to its first rpcLogTextBytes bytes, with the whole length
// behind: a line per message, whatever its size, stays short.
QString boundedText(std::string_view text)
{
    if (text.size() <= rpcLogTextBytes)
        return fromWire(text);
    QString shown = fromWire(text.substr(0, rpcLogTextBytes));
    shown += QStringLiteral("\u2026 (%1 bytes)").arg(qulonglong(text.size()));
    return shown;
}

QString maskedText(const CommandMessage &body, std::string_view mask = "***")
{
    CommandMessage copy = body;
    copy.setField(CommandKeywords::KeyPassword, mask, CommandMessage::ReplaceField);
    return boundedText(copy.toString());
}

} // namespace

QString rpcLogText(const CommandMessage &body)
{
    if (body.hasField(CommandKeywords::KeyPassword))
        return maskedText(body);
    return boundedText(body.toString());
}

QString rpcLogText(const CommandMessage &body, std::string_view text, std::string_view mask)
{
    if (body.hasField(CommandKeywords::KeyPassword))
        return maskedText(body, mask);
    return boundedText(text);
}
