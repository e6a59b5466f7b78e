/*
 * Translates call status, connection status, direction and link values to text and back. Except
 * for directions, a value is used as the position of its text in a table, so one array serves both
 * ways. No function reports a failure: an unknown value or text turns into a default, which
 * callers cannot tell from the real thing.
 */
#include "connectionenums.h"

#include <QLatin1String>

#include <array>

namespace {

// The order has to follow the CallStatus values; a text inserted elsewhere would shift the meaning
// of all that come after it.
constexpr std::array<const char *, 15> callStatusTexts = {
    "idle",        "initiated",   "accepted",     "callredial", "proceeding",
    "ringing",     "established", "negotiating",  "waitingsync", "synchronized",
    "synclost",    "ending",      "released",     "error",      "lost",
};

constexpr std::array<const char *, 5> commStatusTexts = {
    "invalid", "connecting", "connected", "disconnecting", "disconnected",
};

constexpr std::array<const char *, 4> commLinkTexts = {
    "audio", "audio2", "coord_line", "data",
};

// Position of text in the table, or -1.
template<std::size_t N>
int indexOf(const std::array<const char *, N> &table, const QString &text)
{
    // The comparison covers the whole text and its case, so "Idle" is not found.
    for (std::size_t i = 0; i < N; ++i) {
        if (text == QLatin1String(table[i]))
            return int(i);
    }
    return -1;
}

// Text of value, or of entry 0 for a value outside the table.
template<std::size_t N>
QString textOf(const std::array<const char *, N> &table, int value)
{
    // Checked while still signed: -1 cast to std::size_t would point far past the table.
    if (value < 0 || value >= int(N))
        value = 0;
    return QLatin1String(table[std::size_t(value)]);
}

} // namespace

QString callStatusToText(int status)
{
    return textOf(callStatusTexts, status);
}

int callStatusFromText(const QString &text)
{
    // An unknown text comes back as -1, which qMax raises to Idle; the other table lookups use the
    // same step with their own default.
    return qMax(indexOf(callStatusTexts, text), int(CallStatus::Idle));
}

QString commStatusToText(int status)
{
    return textOf(commStatusTexts, status);
}

int commStatusFromText(const QString &text)
{
    return qMax(indexOf(commStatusTexts, text), int(CommStatus::Invalid));
}

QString directionToText(int direction)
{
    switch (direction) {
    case CallDirection::Outgoing:
        return QStringLiteral("outgoing");
    case CallDirection::Incoming:
        return QStringLiteral("incoming");
    default:
        return QStringLiteral("invalid");
    }
}

int directionFromText(const QString &text)
{
    if (text == QLatin1String("outgoing"))
        return CallDirection::Outgoing;
    if (text == QLatin1String("incoming"))
        return CallDirection::Incoming;
    return CallDirection::Invalid;
}

QString commLinkToText(int commLink)
{
    return textOf(commLinkTexts, commLink);
}

int commLinkFromText(const QString &text)
{
    return qMax(indexOf(commLinkTexts, text), int(CommLink::Audio));
}

// Narrower than commLinkFromText: "data" reads as Audio here, so the result is never
// CommLink::Data.
int audioCommLinkFromText(const QString &text)
{
    if (text == QLatin1String("audio2"))
        return CommLink::Audio2;
    if (text == QLatin1String("coord_line"))
        return CommLink::CoordLine;
    return CommLink::Audio;
}
