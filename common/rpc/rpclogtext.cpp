#include "rpclogtext.h"

#include "commandkeywords.h"
#include "wiretext.h"

namespace {

// The shown start of a text, with the whole length behind when it was cut:
// a line per message, whatever its size, stays short.
QString boundedText(std::string_view start, std::size_t wholeSize)
{
    QString shown = fromWire(start.substr(0, rpcLogTextBytes));
    if (wholeSize > rpcLogTextBytes)
        shown += QStringLiteral("\u2026 (%1 bytes)").arg(qulonglong(wholeSize));
    return shown;
}

// Only the shown start is serialised, with the mask in place of the
// password, so a long body costs no copy of itself and no cut can show part
// of a secret.
QString maskedText(const CommandMessage &body, std::string_view mask = "***")
{
    std::string start;
    const std::size_t whole =
        body.serializeStart(start, rpcLogTextBytes, CommandKeywords::KeyPassword, mask);
    return boundedText(start, whole);
}

} // namespace

QString rpcLogText(const CommandMessage &body)
{
    return maskedText(body);
}

QString rpcLogText(const CommandMessage &body, std::string_view text, std::string_view mask)
{
    if (body.hasField(CommandKeywords::KeyPassword))
        return maskedText(body, mask);
    return boundedText(text, text.size());
}
