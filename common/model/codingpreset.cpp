/*
 * Gives a coding a name and joins or splits the two at fieldSeparator, leaving the coding's own
 * text to CodingParameters.
 */
#include "codingpreset.h"

#include "commandmessage.h"

#include <QStringList>

CodingPreset::CodingPreset(const CodingParameters &parameters)
    : CodingParameters(parameters)
    , name(QStringLiteral("INVALID"))
{
}

QString CodingPreset::toText() const
{
    return name + QLatin1Char(fieldSeparator) + CodingParameters::toText();
}

CodingPreset CodingPreset::fromText(const QString &text)
{
    CodingPreset preset;
    const QStringList parts = text.split(QLatin1Char(fieldSeparator), Qt::SkipEmptyParts);
    if (parts.size() > 0)
        preset.name = parts.at(0);
    // Assigning through the base reference replaces only the coding part and keeps the name just
    // read.
    if (parts.size() > 1)
        static_cast<CodingParameters &>(preset) = CodingParameters::fromText(parts.at(1));
    return preset;
}
