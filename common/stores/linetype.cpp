/*
 * Maps line types to their texts and back; the array's order must follow the LineType values.
 */
#include "linetype.h"

#include "enumtexts.h"

namespace {

constexpr std::array<const char *, 3> lineTypeTexts = {"audio.1", "audio.2", "coord"};

} // namespace

QString lineTypeToText(int lineType)
{
    return EnumTexts::textOf(lineTypeTexts, lineType);
}

int lineTypeFromText(const QString &text)
{
    return EnumTexts::valueOf(lineTypeTexts, text);
}
