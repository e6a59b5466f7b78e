/*
 * Converts network identifiers between text such as "eth.1" and an int of type plus index, and
 * takes either form apart. networkIdFromText finds the type by prefix and adds the index, and
 * networkIdToText goes back by the type bits. Unknown input ends as NetworkType::Invalid or an
 * empty text.
 */
#include "networkid.h"

#include <array>

namespace {

struct Prefix
{
    const char *text;
    int type;
};

// Every prefix but aoip's includes its dot: "eth" alone is no network.
constexpr std::array<Prefix, 6> prefixes = {{
    {"eth.", NetworkType::Ethernet},
    {"mobile.", NetworkType::Mobile},
    {"wifi.", NetworkType::Wifi},
    {"isdn.", NetworkType::Isdn},
    {"ll.", NetworkType::LeasedLine},
    {"pots.", NetworkType::Pots},
}};

} // namespace

int networkTypeFromText(const QString &text)
{
    if (text.isEmpty())
        return NetworkType::Invalid;
    if (text == QLatin1String("aoip"))
        return NetworkType::Aoip;
    for (const Prefix &prefix : prefixes) {
        if (text.startsWith(QLatin1String(prefix.text)))
            return prefix.type;
    }
    return NetworkType::Invalid;
}

int networkIdFromText(const QString &text)
{
    const int type = networkTypeFromText(text);
    if (type == NetworkType::Invalid)
        return NetworkType::Invalid;
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    // "aoip" leaves here because it has no dot. "eth." with nothing behind the dot also gives the
    // bare type, which equals index 0.
    if (dot <= 0 || dot + 1 >= text.size())
        return type;
    // A rest that is not a whole number reads as index 0.
    const int index = text.mid(dot + 1).toInt();
    if (index < 0 || index > 0xFF)
        return NetworkType::Invalid;
    // The low eight bits of a type are zero, so adding sets the index: "mobile.2" is 0x500 + 2 =
    // 0x502.
    return type + index;
}

int networkIndexFromText(const QString &text)
{
    // Unknown text gives 0xFFFF & 0xFF = 255, the same as a real index 255, so test the type
    // first.
    return networkIdFromText(text) & 0xFF;
}

int networkTypeOf(int id)
{
    const int type = id & 0xF00;
    // Wifi has to remain the highest type for this test. Invalid is masked to 0xF00, lies above it
    // and so comes back as Invalid.
    if (type > NetworkType::Wifi)
        return NetworkType::Invalid;
    return type;
}

int networkIndexOf(int id)
{
    return id & 0xFF;
}

QString networkIdToText(int id)
{
    const int index = networkIndexOf(id);
    switch (id & 0xF00) {
    case NetworkType::Aoip:
        return QStringLiteral("aoip");
    case NetworkType::Ethernet:
        return QStringLiteral("eth.%1").arg(index);
    case NetworkType::Pots:
        return QStringLiteral("pots.%1").arg(index);
    case NetworkType::Isdn:
        return QStringLiteral("isdn.%1").arg(index);
    case NetworkType::LeasedLine:
        return QStringLiteral("ll.%1").arg(index);
    case NetworkType::Mobile:
        return QStringLiteral("mobile.%1").arg(index);
    case NetworkType::Wifi:
        return QStringLiteral("wifi.%1").arg(index);
    default:
        return QString();
    }
}
