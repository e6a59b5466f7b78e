/*
 * Maps number types to their texts and back; the array's order must follow the NumberType values,
 * "invalid" first.
 */
#include "numbertype.h"

#include "enumtexts.h"

namespace {

constexpr std::array<const char *, 4> numberTypeTexts = {"invalid", "telephony", "isdn", "aoip"};

} // namespace

QString numberTypeToText(int numberType)
{
    return EnumTexts::textOf(numberTypeTexts, numberType);
}

int numberTypeFromText(const QString &text)
{
    return EnumTexts::valueOf(numberTypeTexts, text);
}
