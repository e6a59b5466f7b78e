/*
 * Maps the connection enumerations to their wire texts and back. Call status, connection status
 * and link kind go through position-indexed tables with the shared EnumTexts lookups, while
 * direction is written out by hand because its default is not 0.
 */
#include "connectionenums.h"

#include "enumtexts.h"

#include <QLatin1String>

#include <array>

using namespace EnumTexts;

namespace {

// A text's position is its value, so the order must follow CallStatus: "ringing" stands at
// position 5, which is CallStatus::Ringing. A new state needs its text at the same position and a
// larger array size.
constexpr std::array<const char *, 15> callStatusTexts = {
    "idle",        "initiated",   "accepted",     "callredial", "proceeding",
    "ringing",     "established", "negotiating",  "waitingsync", "synchronized",
    "synclost",    "ending",      "released",     "error",      "lost",
};

constexpr std::array<const char *, 5> commStatusTexts = {
    "invalid", "connecting", "connected", "disconnecting", "disconnected",
};

// Entry 0 is also the fallback, so -1 or an unknown text comes out as audio.
constexpr std::array<const char *, 4> commLinkTexts = {
    "audio", "audio2", "coord_line", "data",
};

} // namespace

QString callStatusToText(int status)
{
    return textOf(callStatusTexts, status);
}

int callStatusFromText(const QString &text)
{
    return valueOf(callStatusTexts, text);
}

QString commStatusToText(int status)
{
    return textOf(commStatusTexts, status);
}

int commStatusFromText(const QString &text)
{
    return valueOf(commStatusTexts, text);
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
    return valueOf(commLinkTexts, text);
}

// Unlike commLinkFromText(), this reads "data" as Audio, since a call cannot run on a data link.
int audioCommLinkFromText(const QString &text)
{
    if (text == QLatin1String("audio2"))
        return CommLink::Audio2;
    if (text == QLatin1String("coord_line"))
        return CommLink::CoordLine;
    return CommLink::Audio;
}
