/*
 * Pins down how audio coding parameters are written as text, read back, filled with defaults and
 * corrected. Most tests are tables: a _data function supplies rows and its partner builds a
 * CodingParameters, makes one call and compares all five fields or the text. TarvoAlgorithm
 * supplies the tokens and display names behind both kinds of text. CodingPreset adds a name to the
 * same parameters and is tested through the same field helper. Tokens are exact and independent of
 * language, while some display names go through translation.
 */
#include "codingparameters.h"
#include "codingpreset.h"
#include "tarvoalgorithm.h"

#include <QCoreApplication>
#include <QTranslator>
#include <QtTest>

namespace {

// The five fields in declaration order, for readable comparisons.
QList<int> fieldsOf(const CodingParameters &c)
{
    return {c.algorithm, c.audioMode, c.sampleRate, c.bitRate, c.errorCorrection};
}

// The arguments put the sample rate before the mode, while fieldsOf() lists the mode first. Calls
// and expected lists in the tables therefore differ in order: coding(9, 48000, 3, 192000, -1)
// gives {9, 3, 48000, 192000, -1}.
CodingParameters coding(int algorithm, int rate, int mode, int bitRate, int errorCorrection)
{
    CodingParameters c;
    c.algorithm = algorithm;
    c.sampleRate = rate;
    c.audioMode = mode;
    c.bitRate = bitRate;
    c.errorCorrection = errorCorrection;
    return c;
}

// Marks every text it translates, so a test sees which texts went through
// the catalogue and under which context.
class MarkingTranslator : public QTranslator
{
public:
    QString translate(const char *context, const char *sourceText, const char *,
                      int) const override
    {
        return QStringLiteral("[%1:%2]").arg(QLatin1String(context), QLatin1String(sourceText));
    }
    // With no catalogue loaded, the base class would report itself as empty.
    bool isEmpty() const override { return false; }
};

} // namespace

class TestCodingParameters : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void texts_data();
    void texts();
    void algorithmTable();
    void audioModeTable();
    void translatedNames();
    void fromText_data();
    void fromText();
    void applyDefaults_data();
    void applyDefaults();
    void adjustBitRate_data();
    void adjustBitRate();
    void presetText();
    void presetFromText_data();
    void presetFromText();
};

// Unset is -1 in four of the fields, but the mode starts at 0, which is mono. A default preset has
// an empty name, whereas one made from parameters is called INVALID until a name is set.
void TestCodingParameters::defaults()
{
    QCOMPARE(fieldsOf(CodingParameters()), QList<int>({-1, 0, -1, -1, -1}));
    const CodingPreset preset;
    QCOMPARE(fieldsOf(preset), QList<int>({-1, 0, -1, -1, -1}));
    QVERIFY(preset.name.isEmpty());

    const CodingPreset fromCoding(coding(9, 48000, 3, 192000, -1));
    QCOMPARE(fieldsOf(fromCoding), QList<int>({9, 3, 48000, 192000, -1}));
    QCOMPARE(fromCoding.name, QStringLiteral("INVALID"));
}

// The algorithm decides which parts are written at all. The wire text keeps raw numbers, even -1
// and 0; the display text scales rates and leaves out those that are not positive.
void TestCodingParameters::texts_data()
{
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("bitRate");
    QTest::addColumn<int>("errorCorrection");
    QTest::addColumn<QString>("wire");
    QTest::addColumn<QString>("display");

    // Written as the token alone although both rates are set, so reading this text back does not
    // restore them.
    QTest::newRow("G.711 a-law bare") << 0 << 8000 << 0 << 64000 << -1 << "PCMA"
                                      << "G.711 a-Law";
    // This algorithm writes the error correction even when it is -1. The next one leaves the part
    // out when unset, but 0 counts as set and is written.
    QTest::newRow("MPA2 ec unset still written")
        << 8 << 48000 << 2 << 256000 << -1 << "MPA2/48000/stereo/256000/-1"
        << "MPEG L2 J.52/48kHz/Stereo/256kbps/-1";
    QTest::newRow("MPA2P ec unset omitted")
        << 9 << 48000 << 3 << 192000 << -1 << "MPA2P/48000/jstereo/192000"
        << "MPEG L2/48kHz/J-Stereo/192kbps";
    QTest::newRow("MPA2P ec set") << 9 << 48000 << 1 << 128000 << 2
                                  << "MPA2P/48000/dmono/128000/2"
                                  << "MPEG L2/48kHz/D-Mono/128kbps/2";
    QTest::newRow("MPA2P ec 0") << 9 << 32000 << 0 << 64000 << 0 << "MPA2P/32000/mono/64000/0"
                                << "MPEG L2/32kHz/Mono/64kbps/0";
    // Error correction acts as a switch here: when it is set, all parts follow and its number gets
    // the prefix P. When it is -1, only the token remains, whatever the rates are.
    QTest::newRow("CELP with ec") << 13 << 16000 << 0 << 24000 << 1
                                  << "CELP/16000/mono/24000/P1" << "Celp/16kHz/Mono/24kbps/P1";
    QTest::newRow("CELP without ec") << 13 << -1 << 0 << -1 << -1 << "CELP" << "Celp";
    QTest::newRow("CELP without ec ignores rates")
        << 13 << 16000 << 2 << 24000 << -1 << "CELP" << "Celp";
    QTest::newRow("L16") << 20 << 8000 << 2 << 256000 << -1 << "L16/8000/stereo/256000"
                         << "L16/8kHz/Stereo/256kbps";
    QTest::newRow("L24") << 22 << 16000 << 0 << 384000 << -1 << "L24/16000/mono/384000"
                         << "L24/16kHz/Mono/384kbps";
    // 27200 is not a multiple of 1000, so the display shows the plain number without a unit
    // instead of rounding it.
    QTest::newRow("bit rate not in kbps") << 14 << 48000 << 0 << 27200 << -1
                                          << "AAC-lbr/48000/mono/27200"
                                          << "AAC LC/48kHz/Mono/27200";
    // The wire text has to keep -1 in place, because its parts are read by position.
    QTest::newRow("rates unset") << 14 << -1 << 0 << -1 << -1 << "AAC-lbr/-1/mono/-1"
                                 << "AAC LC/Mono";
    QTest::newRow("rates zero") << 19 << 0 << 3 << 0 << -1 << "OPUS/0/jstereo/0"
                                << "Opus/J-Stereo";
    // 44100 / 1000 is cut to 44, unlike a bit rate, which is shown in full when it does not divide
    // evenly. The error correction of 5 appears in neither text.
    QTest::newRow("kHz drops the remainder") << 26 << 44100 << 2 << 128000 << 5
                                             << "MPA3/44100/stereo/128000"
                                             << "MPEG L3/44kHz/Stereo/128kbps";
    // Mode 9 lies outside the four known modes and falls back to mono in both texts.
    QTest::newRow("mode outside table") << 7 << 16000 << 9 << 64000 << -1
                                        << "4SB/16000/mono/64000" << "4SB ADPCM/16kHz/Mono/64kbps";
    QTest::newRow("GSM bare") << 17 << -1 << 0 << -1 << -1 << "GSM" << "Mobile voice";
    QTest::newRow("default") << -1 << -1 << 0 << -1 << -1 << "105-invalid value" << "Invalid";
    // The table holds algorithms 0 to 28, so 29 is the first number above it. Any valid rates
    // given along with a wrong number are left out of the text.
    QTest::newRow("above table") << 29 << 8000 << 0 << 64000 << -1 << "105-invalid value"
                                 << "Invalid";
    QTest::newRow("below -1") << -7 << 8000 << 0 << 64000 << -1 << "105-invalid value"
                              << "Invalid";
}

void TestCodingParameters::texts()
{
    QFETCH(int, algorithm);
    QFETCH(int, rate);
    QFETCH(int, mode);
    QFETCH(int, bitRate);
    QFETCH(int, errorCorrection);
    QFETCH(QString, wire);
    QFETCH(QString, display);

    // The arguments follow the column order of the table, not the order of the fields.
    const CodingParameters c = coding(algorithm, rate, mode, bitRate, errorCorrection);
    QCOMPARE(c.toText(), wire);
    QCOMPARE(c.description(), display);
}

// The position in both lists is the algorithm number, so an entry inserted in the middle would
// renumber those after it. Reading each token back to its own number also proves that no two
// tokens are alike.
void TestCodingParameters::algorithmTable()
{
    const QStringList tokens = {
        "PCMA",         "PCMU",        "G711",          "G722",     "G722-SRT", "G722-H242",
        "G722-H221",    "4SB",         "MPA2",          "MPA2P",    "TDAC",     "TDAC_G722",
        "G722_TDAC",    "CELP",        "AAC-lbr",       "AAC-he",   "AAC-hev2", "GSM",
        "Phone",        "OPUS",        "L16",           "L20",      "L24",      "AAC-lbr-loas",
        "AAC-he-loas",  "AAC-hev2-loas", "MPA3",        "AAC-ld",   "AAC-eld"};
    const QStringList names = {
        "G.711 a-Law", "G.711 u-Law", "G.711",        "G.722",        "G.722 SRT",
        "G.722 H.242", "G.722 H.221", "4SB ADPCM",    "MPEG L2 J.52", "MPEG L2",
        "TDAC",        "TDAC G.722",  "G.722 TDAC",   "Celp",         "AAC LC",
        "AAC HE",      "AAC HEv2",    "Mobile voice", "Phone",        "Opus",
        "L16",         "L20",         "L24",          "AAC LC LOAS",  "AAC HE LOAS",
        "AAC HEv2 LOAS", "MPEG L3",   "AAC LD",       "AAC ELD"};
    QCOMPARE(tokens.size(), 29);
    QCOMPARE(names.size(), 29);
    for (int algorithm = 0; algorithm < 29; ++algorithm) {
        QCOMPARE(TarvoAlgorithm::algorithmToken(algorithm), tokens.at(algorithm));
        QCOMPARE(TarvoAlgorithm::algorithmName(algorithm), names.at(algorithm));
        QCOMPARE(TarvoAlgorithm::algorithmFromToken(tokens.at(algorithm)), algorithm);
    }
    // Exact and case-sensitive; the invalid token is not a token of an algorithm.
    for (const char *text : {"pcma", "Pcma", "PCMA ", "MPA", "", "105-invalid value", "Celp"})
        QCOMPARE(TarvoAlgorithm::algorithmFromToken(QString::fromLatin1(text)), -1);
}

// Unknown modes fall back to mono in both directions, while an unknown algorithm token gives -1.
// After reading a mode, a caller therefore cannot tell a wrong word from a real "mono".
void TestCodingParameters::audioModeTable()
{
    const QStringList tokens = {"mono", "dmono", "stereo", "jstereo"};
    const QStringList names = {"Mono", "D-Mono", "Stereo", "J-Stereo"};
    for (int mode = 0; mode < 4; ++mode) {
        QCOMPARE(TarvoAlgorithm::audioModeToken(mode), tokens.at(mode));
        QCOMPARE(TarvoAlgorithm::audioModeName(mode), names.at(mode));
        QCOMPARE(TarvoAlgorithm::audioModeFromToken(tokens.at(mode)), mode);
    }
    for (int mode : {-1, 4, 100}) {
        QCOMPARE(TarvoAlgorithm::audioModeToken(mode), QStringLiteral("mono"));
        QCOMPARE(TarvoAlgorithm::audioModeName(mode), QStringLiteral("Mono"));
    }
    for (const char *text : {"Stereo", "JSTEREO", "", "stereo2"})
        QCOMPARE(TarvoAlgorithm::audioModeFromToken(QString::fromLatin1(text)), 0);
}

// Display names are looked up at the time of the call. Earlier tests have already asked for some
// of these, so a name kept from a first call would come back without its mark.
void TestCodingParameters::translatedNames()
{
    MarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    const QString mobile = TarvoAlgorithm::algorithmName(17);
    const QString phone = TarvoAlgorithm::algorithmName(18);
    const QString invalid = TarvoAlgorithm::algorithmName(42);
    const QString fixed = TarvoAlgorithm::algorithmName(0);
    const QString mode = TarvoAlgorithm::audioModeName(1);
    const QString token = TarvoAlgorithm::algorithmToken(-1);
    // Removed before the comparisons: a failed one returns from the test at once and would skip
    // the removal.
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(mobile, QStringLiteral("[TarvoAlgorithm:Mobile voice]"));
    QCOMPARE(phone, QStringLiteral("[TarvoAlgorithm:Phone]"));
    QCOMPARE(invalid, QStringLiteral("[TarvoAlgorithm:Invalid]"));
    QCOMPARE(mode, QStringLiteral("[TarvoAlgorithm:D-Mono]"));
    // Codec names and wire tokens are never translated.
    QCOMPARE(fixed, QStringLiteral("G.711 a-Law"));
    QCOMPARE(token, QStringLiteral("105-invalid value"));
}

// Parts are separated by slashes and read by position: algorithm, rate, mode, bit rate, error
// correction. Missing parts keep their defaults, and a wrong part does not stop the ones after it
// from being read.
void TestCodingParameters::fromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("fields"); // algorithm, mode, rate, bit rate, ec

    QTest::newRow("empty") << "" << QList<int>{-1, 0, -1, -1, -1};
    QTest::newRow("only slashes") << "///" << QList<int>{-1, 0, -1, -1, -1};
    QTest::newRow("bare token") << "PCMA" << QList<int>{0, 0, -1, -1, -1};
    QTest::newRow("unknown token keeps rate") << "XYZ/8000" << QList<int>{-1, 0, 8000, -1, -1};
    // A part that is present but not numeric gives 0, which differs from the -1 of a missing part.
    QTest::newRow("rate not a number") << "PCMA/abc" << QList<int>{0, 0, 0, -1, -1};
    // Empty parts are dropped before the positions are counted. 128000 moves into third place and
    // is read as a mode; it is no known mode, so it gives mono, and the bit rate stays at -1.
    QTest::newRow("empty part shifts") << "MPA2/48000//128000"
                                       << QList<int>{8, 0, 48000, -1, -1};
    QTest::newRow("all five") << "MPA2P/48000/dmono/128000/2"
                              << QList<int>{9, 1, 48000, 128000, 2};
    QTest::newRow("ec -1") << "MPA2/48000/stereo/256000/-1"
                           << QList<int>{8, 2, 48000, 256000, -1};
    QTest::newRow("CELP P1") << "CELP/16000/mono/24000/P1" << QList<int>{13, 0, 16000, 24000, 1};
    // Nothing is left after the prefix P, and an empty number reads as 0. A lower-case p is not
    // taken as a prefix, so "p3" is no number and gives 0 too.
    QTest::newRow("lone P") << "CELP/16000/mono/24000/P" << QList<int>{13, 0, 16000, 24000, 0};
    QTest::newRow("lower-case p") << "CELP/16000/mono/24000/p3"
                                  << QList<int>{13, 0, 16000, 24000, 0};
    QTest::newRow("parts beyond five ignored") << "CELP/16000/jstereo/24000/P4/9/9"
                                               << QList<int>{13, 3, 16000, 24000, 4};
    // All parts are stored even for an algorithm that would write only its token. Reading is thus
    // more generous than writing.
    QTest::newRow("parts read whatever the algorithm")
        << "G722/16000/mono/64000" << QList<int>{3, 0, 16000, 64000, -1};
    // The algorithm and the mode both fail on letter case, yet the rate between them is still
    // read.
    QTest::newRow("token case-sensitive") << "pcma/8000/Stereo"
                                          << QList<int>{-1, 0, 8000, -1, -1};
}

void TestCodingParameters::fromText()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, fields);
    QCOMPARE(fieldsOf(CodingParameters::fromText(text)), fields);
}

// Rows 0 to 12 replace every other field, so a stale mode or error correction does not survive.
// CELP gets only its bit rate, and the remaining algorithms are left alone.
void TestCodingParameters::applyDefaults_data()
{
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<QList<int>>("fields"); // algorithm, mode, rate, bit rate, ec

    // Every row starts from mode 2, rate 44100, bit rate 1000, ec 3.
    QTest::newRow("PCMA") << 0 << QList<int>{0, 0, 8000, 64000, -1};
    QTest::newRow("G711") << 2 << QList<int>{2, 0, 8000, 64000, -1};
    QTest::newRow("G722") << 3 << QList<int>{3, 0, 16000, 64000, -1};
    QTest::newRow("G722-H221") << 6 << QList<int>{6, 0, 16000, 64000, -1};
    QTest::newRow("TDAC") << 10 << QList<int>{10, 0, 32000, 64000, -1};
    QTest::newRow("TDAC G722") << 11 << QList<int>{11, 0, 32000, 64000, -1};
    QTest::newRow("G722 TDAC") << 12 << QList<int>{12, 0, 48000, 64000, -1};
    QTest::newRow("CELP bit rate only") << 13 << QList<int>{13, 2, 44100, 24000, 3};
    QTest::newRow("4SB unchanged") << 7 << QList<int>{7, 2, 44100, 1000, 3};
    QTest::newRow("AAC unchanged") << 14 << QList<int>{14, 2, 44100, 1000, 3};
    QTest::newRow("invalid unchanged") << -1 << QList<int>{-1, 2, 44100, 1000, 3};
}

void TestCodingParameters::applyDefaults()
{
    QFETCH(int, algorithm);
    QFETCH(QList<int>, fields);
    // None of these starting values equals a default expected below, so a changed field can be
    // told from an untouched one.
    CodingParameters c = coding(algorithm, 44100, 2, 1000, 3);
    c.applyDefaults();
    QCOMPARE(fieldsOf(c), fields);
}

// For the L formats the bit rate follows from rate times sample bits times channels, with every
// mode but mono counting as two channels. L16 at 8000 in dmono gives 8000 * 16 * 2 = 256000, and
// L20 at 8000 in stereo gives 320000.
void TestCodingParameters::adjustBitRate_data()
{
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("errorCorrection");
    QTest::addColumn<QList<int>>("fields"); // algorithm, mode, rate, bit rate, ec

    // Every row starts from a configured bit rate of 1000.
    QTest::newRow("L16 8k dmono") << 20 << 8000 << 1 << -1 << QList<int>{20, 1, 8000, 256000, -1};
    QTest::newRow("L16 16k mono") << 20 << 16000 << 0 << -1
                                  << QList<int>{20, 0, 16000, 256000, -1};
    QTest::newRow("L20 8k stereo") << 21 << 8000 << 2 << -1 << QList<int>{21, 2, 8000, 320000, -1};
    QTest::newRow("L24 8k jstereo") << 22 << 8000 << 3 << -1
                                    << QList<int>{22, 3, 8000, 384000, -1};
    QTest::newRow("L24 16k mono") << 22 << 16000 << 0 << -1
                                  << QList<int>{22, 0, 16000, 384000, -1};
    // Without a positive rate there is nothing to multiply, so the configured bit rate stays
    // instead of turning into 0 or a negative number.
    QTest::newRow("L16 no rate") << 20 << -1 << 0 << -1 << QList<int>{20, 0, -1, 1000, -1};
    QTest::newRow("L16 rate 0") << 20 << 0 << 2 << -1 << QList<int>{20, 2, 0, 1000, -1};
    // 50000000 * 24 * 2 = 2400000000 is above the largest 32-bit int, so the old value of 1000 is
    // kept and not a wrapped one.
    QTest::newRow("L24 rate overflowing int") << 22 << 50000000 << 2 << -1
                                              << QList<int>{22, 2, 50000000, 1000, -1};
    // Error correction 0 counts as set, and that fixes CELP at 16000, mono and 24000 whatever was
    // configured. With -1 in the next row nothing changes.
    QTest::newRow("CELP with ec") << 13 << 48000 << 2 << 0 << QList<int>{13, 0, 16000, 24000, 0};
    QTest::newRow("CELP without ec") << 13 << 48000 << 2 << -1
                                     << QList<int>{13, 2, 48000, 1000, -1};
    QTest::newRow("AAC unchanged") << 14 << 48000 << 2 << -1
                                   << QList<int>{14, 2, 48000, 1000, -1};
}

void TestCodingParameters::adjustBitRate()
{
    QFETCH(int, algorithm);
    QFETCH(int, rate);
    QFETCH(int, mode);
    QFETCH(int, errorCorrection);
    QFETCH(QList<int>, fields);
    CodingParameters c = coding(algorithm, rate, mode, 1000, errorCorrection);
    c.adjustBitRate();
    QCOMPARE(fieldsOf(c), fields);
}

// A preset is its name, the separator character 0x1E and the coding text. Reading it back restores
// every field here because this algorithm writes all its parts and leaves out the error correction
// only when it is -1, the default.
void TestCodingParameters::presetText()
{
    CodingPreset studio(coding(9, 48000, 3, 192000, -1));
    studio.name = QStringLiteral("Studio");
    const QString text = studio.toText();
    QCOMPARE(text, QStringLiteral("Studio\x1EMPA2P/48000/jstereo/192000"));

    const CodingPreset parsed = CodingPreset::fromText(text);
    QCOMPARE(parsed.name, QStringLiteral("Studio"));
    QCOMPARE(fieldsOf(parsed), fieldsOf(studio));

    // Starts from a default preset, so name and coding fields must both have come through the
    // assignment.
    CodingPreset copy;
    copy = parsed;
    QCOMPARE(copy.name, QStringLiteral("Studio"));
    QCOMPARE(copy.toText(), text);
}

// Empty parts are dropped before counting, as with the slashes of the coding text. The first
// remaining part is the name, the second the coding, and later ones are ignored.
void TestCodingParameters::presetFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("fields");

    QTest::newRow("empty") << "" << "" << QList<int>{-1, 0, -1, -1, -1};
    QTest::newRow("name only") << "Talk" << "Talk" << QList<int>{-1, 0, -1, -1, -1};
    // An empty name is dropped with the other empty parts, so the coding
    // text moves into the name.
    QTest::newRow("empty name") << "\x1EPCMA" << "PCMA" << QList<int>{-1, 0, -1, -1, -1};
    // The literals are split after the escape because a hex escape takes in every hex digit that
    // follows it; the split ends it for certain after 1E.
    QTest::newRow("extra parts ignored") << "Voice\x1E""G722\x1E""PCMA" << "Voice"
                                         << QList<int>{3, 0, -1, -1, -1};
    QTest::newRow("double separator") << "Voice\x1E\x1E""G722" << "Voice"
                                      << QList<int>{3, 0, -1, -1, -1};
}

void TestCodingParameters::presetFromText()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(QList<int>, fields);
    const CodingPreset preset = CodingPreset::fromText(text);
    QCOMPARE(preset.name, name);
    QCOMPARE(fieldsOf(preset), fields);
}

QTEST_GUILESS_MAIN(TestCodingParameters)
#include "tst_codingparameters.moc"
