#include "numbertype.h"

QString numberTypeToText(int numberType)
{
    switch (numberType) {
    case NumberType::Telephony:
        return QStringLiteral("telephony");
    case NumberType::Isdn:
        return QStringLiteral("isdn");
    case NumberType::Aoip:
        return QStringLiteral("aoip");
    default:
        return QStringLiteral("invalid");
    }
}

int numberTypeFromText(const QString &text)
{
    if (text == QLatin1String("telephony"))
        return NumberType::Telephony;
    if (text == QLatin1String("isdn"))
        return NumberType::Isdn;
    if (text == QLatin1String("aoip"))
        return NumberType::Aoip;
    return NumberType::Invalid;
}
