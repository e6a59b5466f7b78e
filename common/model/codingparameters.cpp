/*
 * Converts an audio coding between its fields, its wire text and its display text, and fills in
 * values that an algorithm dictates. Both texts use the same test for whether parameters follow
 * the algorithm, and the same error-correction tail; fromText goes by position alone and does not
 * ask the algorithm. applyDefaults overwrites the fields of fixed-rate algorithms, while
 * adjustBitRate computes from rate and mode, which therefore have to be set before it runs.
 * Parsing calls neither of them.
 */
#include "codingparameters.h"

#include <QStringList>

#include <limits>

namespace {

// Whether the texts of an algorithm carry rate, mode and bit rate after the
// token. CELP carries them only with an error correction (see hasParameters).
bool algorithmHasParameters(int algorithm)
{
    switch (algorithm) {
    case CodingAlgorithm::Adpcm4Sb:
    case CodingAlgorithm::MpegL2J52:
    case CodingAlgorithm::MpegL2:
    case CodingAlgorithm::AacLc:
    case CodingAlgorithm::AacHe:
    case CodingAlgorithm::AacHeV2:
    case CodingAlgorithm::Opus:
    case CodingAlgorithm::L16:
    case CodingAlgorithm::L20:
    case CodingAlgorithm::L24:
    case CodingAlgorithm::AacLcLoas:
    case CodingAlgorithm::AacHeLoas:
    case CodingAlgorithm::AacHeV2Loas:
    case CodingAlgorithm::MpegL3:
    case CodingAlgorithm::AacLd:
    case CodingAlgorithm::AacEld:
        return true;
    // For the rest the token stands alone: a G711ALaw coding loses its rate, mode and bit rate in
    // the text, and applyDefaults can put them back.
    default:
        return false;
    }
}

bool hasParameters(const CodingParameters &coding)
{
    return algorithmHasParameters(coding.algorithm)
        || (coding.algorithm == CodingAlgorithm::Celp && coding.errorCorrection >= 0);
}

// The error-correction tail shared by the wire and the display text.
QString errorCorrectionSuffix(const CodingParameters &coding)
{
    switch (coding.algorithm) {
    case CodingAlgorithm::MpegL2J52:
        // Written in every case, so a value not given goes out as "/-1" and reads back as -1.
        return QStringLiteral("/%1").arg(coding.errorCorrection);
    case CodingAlgorithm::MpegL2:
        if (coding.errorCorrection >= 0)
            return QStringLiteral("/%1").arg(coding.errorCorrection);
        return QString();
    case CodingAlgorithm::Celp:
        // hasParameters has already ruled out a negative value here; fromText strips the "P"
        // again.
        return QStringLiteral("/P%1").arg(coding.errorCorrection);
    default:
        return QString();
    }
}

} // namespace

QString CodingParameters::toText() const
{
    QString text = TarvoAlgorithm::algorithmToken(algorithm);
    if (!hasParameters(*this))
        return text;
    // Rates that are not given are written as -1 rather than left empty, because fromText skips
    // empty parts and would move the later ones forward.
    text += QStringLiteral("/%1/%2/%3")
                .arg(sampleRate)
                .arg(TarvoAlgorithm::audioModeToken(audioMode))
                .arg(bitRate);
    return text + errorCorrectionSuffix(*this);
}

QString CodingParameters::description() const
{
    QString text = TarvoAlgorithm::algorithmName(algorithm);
    if (!hasParameters(*this))
        return text;
    // Unlike the wire text, the display text leaves out a rate that is not given. The division
    // keeps whole kHz only, so 44100 shows as "44kHz".
    if (sampleRate > 0)
        text += QStringLiteral("/%1kHz").arg(sampleRate / 1000);
    text += QLatin1Char('/') + TarvoAlgorithm::audioModeName(audioMode);
    if (bitRate > 0) {
        // Only whole multiples are shortened, so no digits are lost: 128000 becomes "128kbps",
        // while 705600 is shown in full as bit/s.
        if (bitRate % 1000 == 0)
            text += QStringLiteral("/%1kbps").arg(bitRate / 1000);
        else
            text += QStringLiteral("/%1").arg(bitRate);
    }
    return text + errorCorrectionSuffix(*this);
}

CodingParameters CodingParameters::fromText(const QString &text)
{
    CodingParameters coding;
    // Empty parts are dropped before counting, so "MPA2/48000//128000" reads
    // 128000 as the mode: that is how codecs and older files are understood.
    const QStringList parts = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() > 0)
        coding.algorithm = TarvoAlgorithm::algorithmFromToken(parts.at(0));
    // A text that is no number gives 0, which for a rate also means "not given".
    if (parts.size() > 1)
        coding.sampleRate = parts.at(1).toInt();
    if (parts.size() > 2)
        coding.audioMode = TarvoAlgorithm::audioModeFromToken(parts.at(2));
    if (parts.size() > 3)
        coding.bitRate = parts.at(3).toInt();
    if (parts.size() > 4) {
        QString part = parts.at(4);
        // "P1" and "1" both read as 1, whatever the algorithm.
        if (part.startsWith(QLatin1Char('P')))
            part.remove(0, 1);
        // Here an unreadable number counts as given: it becomes 0, and only negative values mean
        // absent.
        coding.errorCorrection = part.toInt();
    }
    return coding;
}

void CodingParameters::applyDefaults()
{
    // Values already in the fields are overwritten, not just completed. Algorithms without a case
    // keep all their fields.
    switch (algorithm) {
    case CodingAlgorithm::G711ALaw:
    case CodingAlgorithm::G711ULaw:
    case CodingAlgorithm::G711:
        sampleRate = 8000;
        break;
    case CodingAlgorithm::G722:
    case CodingAlgorithm::G722Srt:
    case CodingAlgorithm::G722H242:
    case CodingAlgorithm::G722H221:
        sampleRate = 16000;
        break;
    case CodingAlgorithm::Tdac:
    case CodingAlgorithm::TdacG722:
        sampleRate = 32000;
        break;
    case CodingAlgorithm::G722Tdac:
        sampleRate = 48000;
        break;
    // Returns before the shared block below, which would force 64000 bit/s and clear the error
    // correction that decides whether CELP has parameters at all.
    case CodingAlgorithm::Celp:
        bitRate = 24000;
        return;
    default:
        return;
    }
    // The fixed-rate algorithms above share mode, bit rate and error correction.
    audioMode = AudioMode::Mono;
    bitRate = 64000;
    errorCorrection = -1;
}

void CodingParameters::adjustBitRate()
{
    int sampleWidth = 0;
    switch (algorithm) {
    case CodingAlgorithm::L16:
        sampleWidth = 16;
        break;
    case CodingAlgorithm::L20:
        sampleWidth = 20;
        break;
    case CodingAlgorithm::L24:
        sampleWidth = 24;
        break;
    case CodingAlgorithm::Celp:
        // Without error correction the fields stay as they are; the texts leave them out in that
        // case anyway.
        if (errorCorrection >= 0) {
            audioMode = AudioMode::Mono;
            sampleRate = 16000;
            bitRate = 24000;
        }
        return;
    default:
        return;
    }
    // With no rate there is nothing to derive from, and a bit rate set earlier stays.
    if (sampleRate <= 0)
        return;
    // Every mode other than mono counts as two channels.
    const qint64 channels = audioMode == AudioMode::Mono ? 1 : 2;
    // Widened before multiplying: L24 at 48000 Hz in two channels gives 48000 * 24 * 2 = 2304000,
    // but above 44739242 Hz the product no longer fits an int. The old bit rate is then kept.
    const qint64 derived = qint64(sampleRate) * sampleWidth * channels;
    // An absurd configured rate must not overflow into a wrong bit rate.
    if (derived <= std::numeric_limits<int>::max())
        bitRate = int(derived);
}
