/*
 * Two constant tables translate between the numbers used for algorithms and channel modes, their
 * display names and their wire tokens. From number to text, a bounds-checked index picks the row;
 * from token to number, a linear search returns the index of the matching row. The position of a
 * row is therefore its number, and the row order must stay in step with the enums in the header.
 * Nothing is stored between calls.
 */
#include "tarvoalgorithm.h"

#include "commandkeywords.h"
#include "wiretext.h"

#include <QCoreApplication>

#include <array>
#include <string_view>

namespace {

using namespace CommandKeywords;

// When translated is set, name is the source text of a translation and is looked up on each call;
// otherwise it is shown as it stands in every language.
struct AlgorithmRow
{
    const char *name;
    bool translated;
    std::string_view token;
};

// Indexed by algorithm value 0..28; -1 and everything outside use invalidRow.
constexpr std::array<AlgorithmRow, 29> algorithms = {{
    {"G.711 a-Law", false, AlgPcma},
    {"G.711 u-Law", false, AlgPcmu},
    {"G.711", false, AlgG711},
    {"G.722", false, AlgG722},
    {"G.722 SRT", false, AlgG722Srt},
    {"G.722 H.242", false, AlgG722H242},
    {"G.722 H.221", false, AlgG722H221},
    {"4SB ADPCM", false, Alg4sb},
    {"MPEG L2 J.52", false, AlgMpa2},
    {"MPEG L2", false, AlgMpa2p},
    {"TDAC", false, AlgTdac},
    {"TDAC G.722", false, AlgTdacG722},
    {"G.722 TDAC", false, AlgG722Tdac},
    {"Celp", false, AlgCelp},
    {"AAC LC", false, AlgAacLbr},
    {"AAC HE", false, AlgAacHe},
    {"AAC HEv2", false, AlgAacHev2},
    {QT_TRANSLATE_NOOP("TarvoAlgorithm", "Mobile voice"), true, AlgGsm},
    {QT_TRANSLATE_NOOP("TarvoAlgorithm", "Phone"), true, AlgPhone},
    {"Opus", false, AlgOpus},
    {"L16", false, AlgL16},
    {"L20", false, AlgL20},
    {"L24", false, AlgL24},
    {"AAC LC LOAS", false, AlgAacLbrLoas},
    {"AAC HE LOAS", false, AlgAacHeLoas},
    {"AAC HEv2 LOAS", false, AlgAacHev2Loas},
    {"MPEG L3", false, AlgMpa3},
    {"AAC LD", false, AlgAacLd},
    {"AAC ELD", false, AlgAacEld},
}};

// Kept outside the table, so the search in algorithmFromToken does not look at it.
constexpr AlgorithmRow invalidRow = {QT_TRANSLATE_NOOP("TarvoAlgorithm", "Invalid"), true,
                                     Cause105InvalidValue};

struct ModeRow
{
    const char *name;
    std::string_view token;
};

constexpr std::array<ModeRow, 4> modes = {{
    {QT_TRANSLATE_NOOP("TarvoAlgorithm", "Mono"), ModeMono},
    {QT_TRANSLATE_NOOP("TarvoAlgorithm", "D-Mono"), ModeDmono},
    {QT_TRANSLATE_NOOP("TarvoAlgorithm", "Stereo"), ModeStereo},
    {QT_TRANSLATE_NOOP("TarvoAlgorithm", "J-Stereo"), ModeJstereo},
}};

// With 29 rows, 28 is the last value with a row of its own; -1 and 29 both give invalidRow. The
// reference stays valid, since the rows are constants of static storage.
const AlgorithmRow &algorithmRow(int algorithm)
{
    if (algorithm < 0 || algorithm >= int(algorithms.size()))
        return invalidRow;
    return algorithms[std::size_t(algorithm)];
}

// Values such as -1 or 4 give the Mono row, so callers need no check of their own.
const ModeRow &modeRow(int mode)
{
    if (mode < 0 || mode >= int(modes.size()))
        return modes[0];
    return modes[std::size_t(mode)];
}

} // namespace

QString TarvoAlgorithm::algorithmName(int algorithm)
{
    const AlgorithmRow &row = algorithmRow(algorithm);
    // The context must be the one named in the QT_TRANSLATE_NOOP marks, or the lookup finds no
    // translation.
    if (row.translated)
        return QCoreApplication::translate("TarvoAlgorithm", row.name);
    return QString::fromLatin1(row.name);
}

QString TarvoAlgorithm::algorithmToken(int algorithm)
{
    return fromWire(algorithmRow(algorithm).token);
}

int TarvoAlgorithm::algorithmFromToken(const QString &token)
{
    const QByteArray bytes = token.toLatin1();
    // The view points into bytes, which has to live until the search is over.
    const std::string_view text(bytes.constData(), std::size_t(bytes.size()));
    for (std::size_t i = 0; i < algorithms.size(); ++i) {
        if (algorithms[i].token == text)
            return int(i);
    }
    return CodingAlgorithm::Invalid;
}

QString TarvoAlgorithm::audioModeName(int mode)
{
    return QCoreApplication::translate("TarvoAlgorithm", modeRow(mode).name);
}

QString TarvoAlgorithm::audioModeToken(int mode)
{
    return fromWire(modeRow(mode).token);
}

int TarvoAlgorithm::audioModeFromToken(const QString &token)
{
    const QByteArray bytes = token.toLatin1();
    const std::string_view text(bytes.constData(), std::size_t(bytes.size()));
    // Starts at 1 because row 0, Mono, is also the result for an unknown token.
    for (std::size_t i = 1; i < modes.size(); ++i) {
        if (modes[i].token == text)
            return int(i);
    }
    return AudioMode::Mono;
}
