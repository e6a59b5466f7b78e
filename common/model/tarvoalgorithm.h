#ifndef TARVO_TARVOALGORITHM_H
#define TARVO_TARVOALGORITHM_H

#include <QString>

// Coding algorithm of a coding; stored as a plain int so that any value read
// from the wire or a file can be held, valid or not.
namespace CodingAlgorithm {
enum : int {
    Invalid = -1,
    G711ALaw = 0,
    G711ULaw = 1,
    G711 = 2,
    G722 = 3,
    G722Srt = 4,
    G722H242 = 5,
    G722H221 = 6,
    Adpcm4Sb = 7,
    MpegL2J52 = 8,
    MpegL2 = 9,
    Tdac = 10,
    TdacG722 = 11,
    G722Tdac = 12,
    Celp = 13,
    AacLc = 14,
    AacHe = 15,
    AacHeV2 = 16,
    MobileVoice = 17,
    Phone = 18,
    Opus = 19,
    L16 = 20,
    L20 = 21,
    L24 = 22,
    AacLcLoas = 23,
    AacHeLoas = 24,
    AacHeV2Loas = 25,
    MpegL3 = 26,
    AacLd = 27,
    AacEld = 28
};
}

// Channel mode of a coding, a plain int like the algorithm.
namespace AudioMode {
enum : int { Mono = 0, DualMono = 1, Stereo = 2, JointStereo = 3 };
}

// The algorithm and channel-mode tables: wire tokens and display names.
// Values outside a table behave as its default (Invalid, Mono).
class TarvoAlgorithm
{
public:
    TarvoAlgorithm() = delete;

    static QString algorithmName(int algorithm);
    static QString algorithmToken(int algorithm);
    // Exact, case-sensitive match on the Latin-1 bytes; -1 for an unknown token.
    static int algorithmFromToken(const QString &token);

    static QString audioModeName(int mode);
    static QString audioModeToken(int mode);
    // "dmono" 1, "stereo" 2, "jstereo" 3, anything else 0.
    static int audioModeFromToken(const QString &token);
};

#endif // TARVO_TARVOALGORITHM_H
