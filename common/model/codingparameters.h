#ifndef TARVO_CODINGPARAMETERS_H
#define TARVO_CODINGPARAMETERS_H

#include "tarvoalgorithm.h"

#include <QString>

// The audio coding of one direction of a codec channel. A plain value; every
// field may hold any int, -1 (or 0 or less for the rates) meaning "not given".
class CodingParameters
{
public:
    CodingParameters() = default;
    CodingParameters(const CodingParameters &other) = default;
    CodingParameters &operator=(const CodingParameters &other) = default;
    ~CodingParameters() = default;

    // Slash-separated wire text, algorithm token first.
    QString toText() const;
    // Text shown to operators.
    QString description() const;
    // Reads the parts that are there; missing parts keep their defaults, so
    // callers test the algorithm for -1 rather than the whole value.
    static CodingParameters fromText(const QString &text);

    // Fills rate, mode, bit rate and error correction that the algorithm fixes.
    void applyDefaults();
    // Derives the bit rate of linear PCM and the fixed CELP set-up.
    void adjustBitRate();

    int algorithm = CodingAlgorithm::Invalid;
    int audioMode = AudioMode::Mono;
    int sampleRate = -1;      // Hz
    int bitRate = -1;         // bit/s
    int errorCorrection = -1; // negative: not given
};

#endif // TARVO_CODINGPARAMETERS_H
