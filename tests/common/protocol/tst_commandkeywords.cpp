/*
 * Checks the shared vocabulary of the command protocol from the outside: cause texts to numbers,
 * codec values to codec numbers, and the empty text a message hands out for a field it lacks. Qt
 * Test calls a slot whose name ends in _data first, then repeats its partner once for each row,
 * with the columns fetched by name. The cause texts are held here a second time, and their leading
 * digits serve as the expected codes. The test object keeps no state, so the slots do not depend
 * on their order.
 */
#include "commandkeywords.h"
#include "commandmessage.h"

#include <QtTest>

#include <string>

using namespace CommandKeywords;

class TestCommandKeywords : public QObject
{
    Q_OBJECT

private slots:
    void causeTextsAreExact();
    void causeCode_data();
    void causeCode();
    void codecIndex_data();
    void codecIndex();
    void missingFieldGivesSharedEmptyText();
};

// An independent copy of the cause texts as they travel on the wire. A typo in
// either this list or the vocabulary makes the test fail.
static const char *const expectedCauses[] = {
        "001-location unavailable",
        "002-network unreachable",
        "003-wrong format",
        "004-invalid file",
        "005-destination unreachable",
        "006-file corrupted",
        "007-wrong version",
        "008-wrong unit",
        "009-sdcard missing",
        "010-sim missing",
        "011-sim locked",
        "012-no gps fix",
        "013-not attached",
        "014-ppp timeout",
        "015-not allowed",
        "016-no signal",
        "017-sim busy",
        "018-ph-sim pin",
        "019-ph-fsim pin",
        "020-ph-fsim puk",
        "021-ph-net pin",
        "022-ph-net puk",
        "023-ph-netsub pin",
        "024-ph-netsub puk",
        "025-ph-sp pin",
        "026-ph-sp puk",
        "027-ph-corp pin",
        "028-ph-corp puk",
        "100-wrong password",
        "101-parameter not set",
        "102-unknown parameter",
        "103-parameter set error",
        "104-mandatory parameter missing",
        "105-invalid value",
        "106-invalid id",
        "107-no space left",
        "108-invalid config",
        "109-not supported",
        "110-not available",
        "111-filename already exists",
        "112-file not found",
        "113-unknown destination",
        "114-unimplemented",
        "115-resource busy",
        "116-invalid state",
        "117-timeout",
        "118-resource unavailable",
        "119-remote address missing",
        "120-no connection",
        "121-no incoming call pending",
        "122-pin required",
        "123-not registered",
        "124-puk required",
        "125-pin2 required",
        "126-puk2 required",
        "127-connection active",
        "128-loop control active",
        "129-mobile data service off",
        "130-mobile data service failure",
        "131-mobile data service processing",
        "132-usb host connected",
        "133-not available on 4G",
        "134-no cable",
        "135-wifi off",
        "136-wifi failure",
        "137-wifi connecting...",
        "138-account not accepted",
        "139-incompatible with sip1",
        "140-inconsistant with sip2",
        "141-sip1_not configured",
        "200-unknown error",
        "201-hardware error",
        "202-file system error",
        "203-OS error",
        "204-unknown command",
};

void TestCommandKeywords::causeTextsAreExact()
{
    // The vocabulary's table of causes is built from the named constants: a
    // text missing from it, or spelled otherwise than on the wire, reads as
    // the unknown error.
    for (const char *text : expectedCauses) {
        const std::string_view cause(text);
        // The expected code comes from the text itself: 028-ph-corp puk gives 0 * 100 + 2 * 10 + 8
        // = 28. An entry must therefore begin with three digits, padded with zeros.
        const int number = (cause[0] - '0') * 100 + (cause[1] - '0') * 10 + (cause[2] - '0');
        // The namespace is spelled out because the slot causeCode() would otherwise hide the
        // function. The text doubles as the failure message, so the differing entry is named.
        QVERIFY2(CommandKeywords::causeCode(cause) == number, text);
    }
    // The unknown error is also what a missing text reads as: its spelling
    // is seen only here.
    QCOMPARE(Cause200UnknownError, std::string_view(expectedCauses[std::size(expectedCauses) - 5]));
}

void TestCommandKeywords::causeCode_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("code");
    QTest::newRow("wrong password") << QByteArray("100-wrong password") << 100;
    QTest::newRow("leading zero") << QByteArray("028-ph-corp puk") << 28;
    QTest::newRow("unknown error") << QByteArray("200-unknown error") << 200;
    QTest::newRow("three dots") << QByteArray("137-wifi connecting...") << 137;
    QTest::newRow("underscore") << QByteArray("141-sip1_not configured") << 141;
    // From here on the rows match no cause as a whole, and they read as 200. A correct number in
    // front does not help: 100-Wrong password gives 200, not 100.
    QTest::newRow("empty") << QByteArray("") << 200;
    QTest::newRow("capital") << QByteArray("100-Wrong password") << 200;
    QTest::newRow("trailing blank") << QByteArray("100-wrong password ") << 200;
    QTest::newRow("bare number") << QByteArray("100") << 200;
    QTest::newRow("dots missing") << QByteArray("137-wifi connecting") << 200;
    QTest::newRow("other wording") << QByteArray("100-bad password") << 200;
}

void TestCommandKeywords::causeCode()
{
    QFETCH(QByteArray, text);
    QFETCH(int, code);
    QCOMPARE(CommandKeywords::causeCode(std::string_view(text.constData(), size_t(text.size()))), code);
}

// The second argument of field() decides what a missing field gives: a pointer to an empty string
// with true, nullptr with false. A caller that passes false has to check before it dereferences.
void TestCommandKeywords::missingFieldGivesSharedEmptyText()
{
    const CommandMessage message("PARAM;a:1;");
    const std::string *empty = message.field("missing", true);
    QVERIFY(empty != nullptr);
    QVERIFY(*empty == Empty);
    QVERIFY(empty->empty());
    // This compares addresses, so an equal but separately made empty string would fail.
    QCOMPARE(message.field("missing", true), empty); // one shared text
    QVERIFY(message.field("missing", false) == nullptr);
}

void TestCommandKeywords::codecIndex_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("index");
    // These two texts are the valid ones. The rest of the table gives 0, which means no codec.
    QTest::newRow("codec 1") << QByteArray("codec.1") << 1;
    QTest::newRow("codec 2") << QByteArray("codec.2") << 2;
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("prefix alone") << QByteArray("codec.") << 0;
    QTest::newRow("codec 0") << QByteArray("codec.0") << 0;
    QTest::newRow("codec 3") << QByteArray("codec.3") << 0;
    // The 12 begins with a valid digit, so reading just one character after the dot would give 1.
    QTest::newRow("codec 12") << QByteArray("codec.12") << 0;
    // Any six characters before the number are not a codec's name.
    QTest::newRow("other prefix") << QByteArray("xxxxxx1") << 0;
    QTest::newRow("other case") << QByteArray("Codec.1") << 0;
    // A lenient number reader would take 01, +2 and 1.5 as 1, 2 and 1, so the rows hold only if
    // the text has to match exactly.
    QTest::newRow("leading zero") << QByteArray("codec.01") << 0;
    QTest::newRow("sign") << QByteArray("codec.+2") << 0;
    QTest::newRow("fraction") << QByteArray("codec.1.5") << 0;
    QTest::newRow("trailing space") << QByteArray("codec.1 ") << 0;
    QTest::newRow("trailing letter") << QByteArray("codec.1x") << 0;
    // Twenty digits do not fit a 64-bit integer; a conversion that wraps could land on any number.
    QTest::newRow("huge number") << QByteArray("codec.99999999999999999999") << 0;
    // The length is given because the constructor would otherwise stop at the NUL and store the
    // valid codec.1. Seven characters and the NUL make 8.
    QTest::newRow("embedded nul") << QByteArray("codec.1\0", 8) << 0;
}

void TestCommandKeywords::codecIndex()
{
    QFETCH(QByteArray, value);
    QFETCH(int, index);
    QCOMPARE(CommandKeywords::codecIndex(std::string_view(value.constData(), std::size_t(value.size()))), index);
    // Each codec's value reads back as that codec.
    if (index != 0)
        QCOMPARE(CommandKeywords::codecValue(index), std::string_view(value.constData(), std::size_t(value.size())));
}

// Runs the slots without creating an application object. The include below brings in the code moc
// generates for a Q_OBJECT class defined in a source file.
QTEST_APPLESS_MAIN(TestCommandKeywords)
#include "tst_commandkeywords.moc"
