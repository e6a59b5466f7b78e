#ifndef TARVO_CODINGPRESET_H
#define TARVO_CODINGPRESET_H

#include "codingparameters.h"

#include <QString>

// A named coding as configured on the server and offered to operators.
class CodingPreset : public CodingParameters
{
public:
    CodingPreset() = default;
    CodingPreset(const CodingPreset &other) = default;
    // Takes the coding and the placeholder name "INVALID"; callers that know
    // the name assign it afterwards.
    explicit CodingPreset(const CodingParameters &parameters);
    CodingPreset &operator=(const CodingPreset &other) = default;

    // The name, U+001E, then the coding's wire text.
    QString toText() const;
    static CodingPreset fromText(const QString &text);

    QString name;
};

#endif // TARVO_CODINGPRESET_H
