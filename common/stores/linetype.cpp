#include "linetype.h"

QString lineTypeToText(int lineType)
{
    switch (lineType) {
    case LineType::Audio2:
        return QStringLiteral("audio.2");
    case LineType::Coord:
        return QStringLiteral("coord");
    default:
        return QStringLiteral("audio.1");
    }
}

int lineTypeFromText(const QString &text)
{
    if (text == QLatin1String("audio.2"))
        return LineType::Audio2;
    if (text == QLatin1String("coord"))
        return LineType::Coord;
    return LineType::Audio1;
}
