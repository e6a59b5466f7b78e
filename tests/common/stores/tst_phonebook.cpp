/*
 * Tests the phone book in memory and as an XML file: cleaning of names and numbers, lookup of
 * callers, copying, and above all what reading and writing do with odd, damaged or unwritable
 * files. A PhoneBook holds contacts by name, and each contact holds at most one set of numbers per
 * number type. Most file tests put bytes at a path, let read() take them, and then compare the
 * entries, the partial flag and the recorded log messages. What read() found also decides whether
 * the next write() first keeps a backup, so the order of these calls matters. The files live in a
 * temporary directory that init() clears of files before each run.
 */
#include "codingparameters.h"
#include "phonebook.h"
#include "messagerecorder.h"
#include "storetestsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The numbers go through setNumbers and are cleaned there, so a test may get back something other
// than what it passed in.
PhoneBookCallInfo numberSet(int type, const QStringList &numbers)
{
    PhoneBookCallInfo info(type);
    info.setNumbers(numbers);
    return info;
}

// The results of setCallInfo are ignored: of two sets with the same type only the first would end
// up in the contact.
PhoneBookEntry contact(const QString &name, const QList<PhoneBookCallInfo> &sets)
{
    PhoneBookEntry entry;
    entry.setName(name);
    for (const PhoneBookCallInfo &info : sets)
        entry.setCallInfo(info);
    return entry;
}

// The book of the file example: Studio A with telephony and ISDN numbers,
// Van with one audio-over-IP address.
PhoneBook exampleBook()
{
    // The book has no file name yet; a test has to set one before it writes.
    PhoneBook book;
    book.add(contact(QStringLiteral("Studio A"),
                     {numberSet(NumberType::Telephony, {QStringLiteral("101"), QStringLiteral("102")}),
                      numberSet(NumberType::Isdn, {QStringLiteral("201")})}));
    book.add(contact(QStringLiteral("Van"),
                     {numberSet(NumberType::Aoip, {QStringLiteral("10.0.0.7:500")})}));
    return book;
}

// Compared byte for byte: telephony stands before isdn within a contact, contacts are ordered by
// name, and no line break follows the closing tag.
const QByteArray exampleFile = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                               "<settings version=\"1\">\n"
                               "  <bookEntry name=\"Studio A\">\n"
                               "    <callInfo type=\"telephony\" numbers=\"101,102\"/>\n"
                               "    <callInfo type=\"isdn\" numbers=\"201\"/>\n"
                               "  </bookEntry>\n"
                               "  <bookEntry name=\"Van\">\n"
                               "    <callInfo type=\"aoip\" numbers=\"10.0.0.7:500\"/>\n"
                               "  </bookEntry>\n"
                               "</settings>";

QStringList numbersOf(const PhoneBook &book, const QString &name, int type)
{
    PhoneBookEntry entry;
    PhoneBookCallInfo info;
    // The marker tells a missing contact or set apart from a set that exists but has no numbers,
    // which gives an empty list.
    if (!book.find(name, entry) || !entry.callInfo(type, info))
        return {QStringLiteral("<none>")};
    return info.numbers;
}

} // namespace

class TestPhoneBook : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void numberTypeTexts();
    void numberTypeForNetwork_data();
    void numberTypeForNetwork();
    void numberSetsOfAContact();
    void findCaller_data();
    void findCaller();
    void copyKeepsFileNameApart();

    void writeGoldenFiles();
    void writeReplacesNamesAndNumbersThatFilesCannotHold();
    void readTakesWhatIsUsable();
    void readStopsAtDamageAndKeepsTheOriginal();
    void readRejectsOtherFiles_data();
    void readRejectsOtherFiles();
    void readMissingFileEmptiesBook();
    void failedWriteLeavesFileAndBook();
    void writeGoesThroughLinks_data();
    void writeGoesThroughLinks();

private:
    QString path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

void TestPhoneBook::init()
{
    QVERIFY(dir.isValid());
    // Only files are removed. A test that makes a directory in here has to remove it itself.
    for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
        QFile::remove(path(name));
}

void TestPhoneBook::numberTypeTexts()
{
    QCOMPARE(numberTypeToText(NumberType::Telephony), QStringLiteral("telephony"));
    QCOMPARE(numberTypeToText(NumberType::Isdn), QStringLiteral("isdn"));
    QCOMPARE(numberTypeToText(NumberType::Aoip), QStringLiteral("aoip"));
    // Values outside the known types get a text as well, so the result can be used without a check
    // beforehand.
    QCOMPARE(numberTypeToText(0), QStringLiteral("invalid"));
    QCOMPARE(numberTypeToText(7), QStringLiteral("invalid"));
    QCOMPARE(numberTypeFromText(QStringLiteral("isdn")), int(NumberType::Isdn));
    QCOMPARE(numberTypeFromText(QStringLiteral("aoip")), int(NumberType::Aoip));
    QCOMPARE(numberTypeFromText(QStringLiteral("telephony")), int(NumberType::Telephony));
    // Reading a type is case-sensitive: "ISDN" is not "isdn".
    QCOMPARE(numberTypeFromText(QStringLiteral("ISDN")), int(NumberType::Invalid));
    QCOMPARE(numberTypeFromText(QString()), int(NumberType::Invalid));
}

void TestPhoneBook::numberTypeForNetwork_data()
{
    QTest::addColumn<QString>("network");
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<int>("type");

    QTest::newRow("isdn") << "isdn.1" << -1 << int(NumberType::Isdn);
    QTest::newRow("eth") << "eth.1" << -1 << int(NumberType::Aoip);
    QTest::newRow("pots") << "pots.1" << -1 << int(NumberType::Telephony);
    // For mobile networks the name is not enough: a voice call over the mobile network has a
    // telephone number, while with G722 the same "mobile.2" counts as audio over IP.
    QTest::newRow("mobile voice") << "mobile.2" << int(CodingAlgorithm::MobileVoice)
                                  << int(NumberType::Telephony);
    QTest::newRow("mobile data") << "mobile.2" << int(CodingAlgorithm::G722) << int(NumberType::Aoip);
    QTest::newRow("wifi") << "wifi.1" << -1 << int(NumberType::Aoip);
    // "aoip" is the text of a number type, not a network name with a number, and gives 0 like the
    // other unknown networks.
    QTest::newRow("aoip") << "aoip" << -1 << 0;
    QTest::newRow("leased line") << "ll.1" << -1 << 0;
    QTest::newRow("empty") << "" << -1 << 0;
    // The dot belongs to the prefix: "eth.1" is recognised, "eth" is not.
    QTest::newRow("prefix without dot") << "eth" << -1 << 0;
}

void TestPhoneBook::numberTypeForNetwork()
{
    QFETCH(QString, network);
    QFETCH(int, algorithm);
    QFETCH(int, type);
    CodingParameters coding;
    coding.algorithm = algorithm;
    QCOMPARE(PhoneBookCallInfo::numberTypeForNetwork(network, coding), type);
}

void TestPhoneBook::numberSetsOfAContact()
{
    PhoneBookEntry entry;
    // Blanks at both ends go, and each run of white space inside, tabs included, becomes one
    // space.
    entry.setName(QStringLiteral("  Studio \t A "));
    QCOMPARE(entry.name, QStringLiteral("Studio A"));
    // A name alone does not make a contact valid; it needs a set with numbers.
    QVERIFY(!entry.isValid());

    QVERIFY(entry.setCallInfo(numberSet(NumberType::Isdn, {QStringLiteral("201")})));
    // A second set of the same type is refused, not merged and not put in place of the first: 201
    // stays.
    QVERIFY(!entry.setCallInfo(numberSet(NumberType::Isdn, {QStringLiteral("999")})));
    QVERIFY(!entry.setCallInfo(numberSet(NumberType::Invalid, {QStringLiteral("1")})));
    PhoneBookCallInfo info;
    QVERIFY(entry.callInfo(NumberType::Isdn, info));
    QCOMPARE(info.numbers, QStringList{QStringLiteral("201")});
    // The set was made without a name and took over that of the contact when it was added.
    QCOMPARE(info.name, QStringLiteral("Studio A"));
    QVERIFY(!entry.callInfo(NumberType::Invalid, info));
    QVERIFY(entry.isValid());

    // Renaming reaches the sets already in the contact, so their names cannot go stale.
    entry.setName(QStringLiteral("Studio B"));
    QVERIFY(entry.callInfo(NumberType::Isdn, info));
    QCOMPARE(info.name, QStringLiteral("Studio B"));

    // A set without numbers makes the contact invalid but stays in it.
    QVERIFY(entry.setCallInfo(numberSet(NumberType::Aoip, {})));
    // One set without numbers is enough to make the contact invalid, although the ISDN set is
    // still good. Removing it makes the contact valid again.
    QVERIFY(!entry.isValid());
    QVERIFY(entry.removeCallInfo(NumberType::Aoip));
    QVERIFY(!entry.removeCallInfo(NumberType::Aoip));
    QVERIFY(!entry.removeCallInfo(NumberType::Invalid));
    QVERIFY(entry.isValid());
}

void TestPhoneBook::findCaller_data()
{
    QTest::addColumn<int>("queryType");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("numbers");

    const QStringList studioIsdn{QStringLiteral("201")};
    // Callers are matched against the first number only, but a hit delivers the whole set, so both
    // addresses are expected.
    const QStringList vanAoip{QStringLiteral("10.0.0.7:600"), QStringLiteral("10.0.0.9")};
    QTest::newRow("aoip port ignored") << int(NumberType::Aoip) << "10.0.0.7:500" << "Van" << vanAoip;
    QTest::newRow("only first number") << int(NumberType::Aoip) << "10.0.0.9" << "" << QStringList();
    QTest::newRow("any type") << 0 << "201" << "Studio A" << studioIsdn;
    QTest::newRow("any type keeps port") << 0 << "10.0.0.7" << "" << QStringList();
    // 101 is in the book, but as a telephony number, so a query for ISDN passes it by.
    QTest::newRow("isdn only isdn sets") << int(NumberType::Isdn) << "101" << "" << QStringList();
    QTest::newRow("isdn") << int(NumberType::Isdn) << "201" << "Studio A" << studioIsdn;
    // Alpha is added after Zulu with the same number and still wins: the search follows the names,
    // not the order of adding.
    QTest::newRow("first contact by name wins")
        << int(NumberType::Telephony) << "555" << "Alpha" << QStringList{QStringLiteral("555")};
}

void TestPhoneBook::findCaller()
{
    QFETCH(int, queryType);
    QFETCH(QString, number);
    QFETCH(QString, name);
    QFETCH(QStringList, numbers);

    PhoneBook book;
    book.add(contact(QStringLiteral("Studio A"),
                     {numberSet(NumberType::Telephony, {QStringLiteral("101")}),
                      numberSet(NumberType::Isdn, {QStringLiteral("201")})}));
    book.add(contact(QStringLiteral("Van"),
                     {numberSet(NumberType::Aoip,
                                {QStringLiteral("10.0.0.7:600"), QStringLiteral("10.0.0.9")})}));
    book.add(contact(QStringLiteral("Zulu"), {numberSet(NumberType::Telephony, {QStringLiteral("555")})}));
    book.add(contact(QStringLiteral("Alpha"), {numberSet(NumberType::Telephony, {QStringLiteral("555")})}));

    PhoneBookCallInfo query(queryType);
    // A value no contact has, to show that a failed search leaves the name alone.
    query.name = QStringLiteral("before");
    const bool found = book.findCaller(number, query);
    // An empty name in the table stands for a search that must fail.
    QCOMPARE(found, !name.isEmpty());
    QCOMPARE(query.name, found ? name : QStringLiteral("before"));
    QCOMPARE(query.numbers, numbers);
    // The type stays as asked, even when 0 matched a set of a definite type; the caller does not
    // learn from it which set was found.
    QCOMPARE(query.numberType, queryType);
}

void TestPhoneBook::copyKeepsFileNameApart()
{
    PhoneBook book = exampleBook();
    book.fileName = path(QStringLiteral("server.xml"));

    PhoneBook copy(book);
    // The copy has no file name, so writing it cannot overwrite the file of the original.
    QVERIFY(copy.fileName.isEmpty());
    QCOMPARE(copy.entries.keys(), book.entries.keys());

    PhoneBook imported;
    imported.fileName = path(QStringLiteral("import.xml"));
    imported = book;
    // Assignment takes over the entries but keeps the target's own file name. That allows loading
    // one book and storing its contacts under another name.
    QCOMPARE(imported.fileName, path(QStringLiteral("import.xml")));
    QCOMPARE(imported.entries.size(), 2);
    // Assigning a book to itself must not empty it, as clearing the target before copying would
    // do.
    imported = imported;
    QCOMPARE(imported.entries.size(), 2);
}

void TestPhoneBook::writeGoldenFiles()
{
    PhoneBook book = exampleBook();
    book.fileName = path(QStringLiteral("book.xml"));
    QVERIFY(book.write());
    QCOMPARE(readFileBytes(book.fileName), exampleFile);

    // A separate object reads the file back, so nothing can be left over from the book that wrote
    // it.
    PhoneBook reread;
    reread.fileName = book.fileName;
    QVERIFY(reread.read());
    QCOMPARE(reread.entries.keys(), book.entries.keys());
    QCOMPARE(numbersOf(reread, QStringLiteral("Studio A"), NumberType::Telephony),
             (QStringList{QStringLiteral("101"), QStringLiteral("102")}));
    QCOMPARE(numbersOf(reread, QStringLiteral("Van"), NumberType::Aoip),
             QStringList{QStringLiteral("10.0.0.7:500")});

    PhoneBook empty;
    empty.fileName = path(QStringLiteral("empty.xml"));
    QVERIFY(empty.write());
    QCOMPARE(readFileBytes(empty.fileName),
             QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<settings version=\"1\"/>"));
    // Loads the two contacts again on purpose: the next read, from the empty file, then has
    // something to clear, which shows that reading replaces the entries and does not add to them.
    QVERIFY(reread.read());
    reread.fileName = empty.fileName;
    QVERIFY(reread.read());
    QVERIFY(reread.entries.isEmpty());

    // Only in memory can a contact lack number sets; it is still written.
    PhoneBook bare;
    bare.fileName = path(QStringLiteral("bare.xml"));
    PhoneBookEntry nameOnly;
    // The name holds the characters that XML must escape inside an attribute value.
    nameOnly.setName(QStringLiteral("A&B \"<x>\""));
    bare.add(nameOnly);
    QVERIFY(bare.write());
    QCOMPARE(readFileBytes(bare.fileName),
             QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<settings version=\"1\">\n"
                        "  <bookEntry name=\"A&amp;B &quot;&lt;x&gt;&quot;\"/>\n</settings>"));
}

void TestPhoneBook::writeReplacesNamesAndNumbersThatFilesCannotHold()
{
    PhoneBook book;
    book.fileName = path(QStringLiteral("book.xml"));
    // The separators of list answers and other C0 controls would forge
    // records and make a file that no reader accepts.
    PhoneBookEntry entry = contact(QString::fromUtf8("Caf\u00e9\u001DFake\u001E1 \u0001\u20ac"),
                                   {numberSet(NumberType::Isdn, {QString::fromUtf8("20\u001D1")})});
    // The controls become question marks as soon as the name is set. The euro sign is allowed in
    // memory and survives here.
    QCOMPARE(entry.name, QString::fromUtf8("Caf\u00e9?Fake?1 ?\u20ac"));
    book.add(entry);
    QVERIFY(book.write());
    const QByteArray bytes = readFileBytes(book.fileName);
    // In the file the name is Latin-1: the accented letter is the single byte E9, and the euro
    // sign, which Latin-1 lacks, becomes a second question mark.
    QVERIFY(bytes.contains("<bookEntry name=\"Caf\xe9?Fake?1 ??\">"));
    QVERIFY(bytes.contains("numbers=\"20?1\""));

    // Starts as true to show that read() clears the flag itself after a whole read.
    bool partial = true;
    PhoneBook reread;
    reread.fileName = book.fileName;
    QVERIFY(reread.read(&partial));
    QVERIFY(!partial);
    // The name has changed by passing through the file: "?" now stands where the book in memory
    // had the euro sign, so the two books have different keys for this contact.
    QCOMPARE(reread.entries.keys(), QStringList{QString::fromUtf8("Caf\u00e9?Fake?1 ??")});
}

void TestPhoneBook::readTakesWhatIsUsable()
{
    const QByteArray text =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
        "<settings version=\"1\">\n"
        "  <comment><bookEntry name=\"Hidden\"><callInfo type=\"isdn\" numbers=\"1\"/></bookEntry></comment>\n"
        "  <bookEntry name=\"  Studio   A \">\n"
        "    <callInfo type=\"isdn\" numbers=\" 2 0 1,,202\"/>\n"
        "    <callInfo type=\"isdn\" numbers=\"999\"/>\n"
        "    <callInfo type=\"invalid\" numbers=\"1\"/>\n"
        "    <callInfo type=\"TELEPHONY\" numbers=\"1\"/>\n"
        "    <callInfo type=\"aoip\" numbers=\"\"/>\n"
        "    <callInfo numbers=\"1\"/>\n"
        "    <note type=\"telephony\" numbers=\"1\"/>\n"
        "    <callInfo type=\"telephony\" numbers=\",,\"><callInfo type=\"aoip\" numbers=\"7\"/></callInfo>\n"
        "  </bookEntry>\n"
        "  <bookEntry><callInfo type=\"isdn\" numbers=\"5\"/></bookEntry>\n"
        "  <bookEntry name=\"\"><callInfo type=\"isdn\" numbers=\"5\"/></bookEntry>\n"
        "  <bookEntry name=\"Studio A\"><callInfo type=\"aoip\" numbers=\"1.2.3.4\"/></bookEntry>\n"
        "  <bookEntry name=\"No numbers\"><callInfo type=\"bogus\" numbers=\"1\"/></bookEntry>\n"
        "  <bookEntry name=\"M\xfcller\"><callInfo type=\"telephony\" numbers=\"+49 30 1\"/></bookEntry>\n"
        "</settings>";
    PhoneBook book;
    book.fileName = path(QStringLiteral("book.xml"));
    QVERIFY(writeFileBytes(book.fileName, text));
    MessageRecorder log;
    bool partial = true;
    QVERIFY(book.read(&partial));
    QVERIFY(!partial);
    // Skipping such entries is normal reading: it is neither logged nor counted as partial, and so
    // does not lead to a backup.
    QVERIFY(MessageRecorder::lines.isEmpty());

    QCOMPARE(book.entries.keys(),
             (QStringList{QString::fromLatin1("M\xfcller"), QStringLiteral("Studio A")}));
    PhoneBookEntry studio;
    QVERIFY(book.find(QStringLiteral("Studio A"), studio));
    // The telephony set with numbers ",," is kept although nothing is left of it; the aoip set
    // with the empty attribute is not.
    QCOMPARE(studio.callInfos.keys(), (QList<int>{NumberType::Telephony, NumberType::Isdn}));
    // From " 2 0 1,,202" the blanks inside a number and the empty part between the commas are
    // removed.
    QCOMPARE(numbersOf(book, QStringLiteral("Studio A"), NumberType::Isdn),
             (QStringList{QStringLiteral("201"), QStringLiteral("202")}));
    QCOMPARE(numbersOf(book, QStringLiteral("Studio A"), NumberType::Telephony), QStringList());
    QCOMPARE(studio.callInfos.value(NumberType::Isdn).name, QStringLiteral("Studio A"));
    // The empty telephony set makes the contact invalid, yet read() keeps it in the book.
    QVERIFY(!studio.isValid());
    QCOMPARE(numbersOf(book, QString::fromLatin1("M\xfcller"), NumberType::Telephony),
             QStringList{QStringLiteral("+49301")});
}

void TestPhoneBook::readStopsAtDamageAndKeepsTheOriginal()
{
    // The text breaks off inside an attribute in its tenth line, within the third contact. That
    // contact is dropped whole; the two completed before it are kept.
    const QByteArray damaged = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                               "<settings version=\"1\">\n"
                               "  <bookEntry name=\"First\">\n"
                               "    <callInfo type=\"isdn\" numbers=\"1\"/>\n"
                               "  </bookEntry>\n"
                               "  <bookEntry name=\"Second\">\n"
                               "    <callInfo type=\"isdn\" numbers=\"2\"/>\n"
                               "  </bookEntry>\n"
                               "  <bookEntry name=\"Third\">\n"
                               "    <callInfo type=\"isdn\" numb";
    PhoneBook book;
    book.fileName = path(QStringLiteral("book.xml"));
    QVERIFY(writeFileBytes(book.fileName, damaged));

    MessageRecorder log;
    bool partial = false;
    // Damage still counts as a successful read; only the flag tells the caller that contacts may
    // be missing.
    QVERIFY(book.read(&partial));
    QVERIFY(partial);
    QCOMPARE(book.entries.keys(), (QStringList{QStringLiteral("First"), QStringLiteral("Second")}));
    // The column is left out of the compared text; the line number must be 10.
    QCOMPARE(log.count(QStringLiteral("PhoneBook::read(filename=%1) XML error at line 10, column")
                           .arg(book.fileName)),
             1);

    // The first rewrite keeps the original aside; later ones leave that copy alone.
    const QString backup = book.fileName + QStringLiteral(".bak");
    book.remove(QStringLiteral("First"));
    QVERIFY(book.write());
    QCOMPARE(readFileBytes(backup), damaged);
    QVERIFY(book.write());
    // If the second write made a copy too, it would replace the damaged original with the file
    // just written, and the lost contacts could no longer be recovered by hand.
    QCOMPARE(readFileBytes(backup), damaged);

    // A whole read needs no copy.
    QVERIFY(QFile::remove(backup));
    // This reads the file written above, which is complete, and thereby ends the need for a
    // backup.
    QVERIFY(book.read(&partial));
    QVERIFY(!partial);
    QVERIFY(book.write());
    QVERIFY(!QFile::exists(backup));

    // A file that was not read at all is kept too.
    const QByteArray otherVersion = "<?xml version=\"1.0\"?><settings version=\"2\"><bookEntry "
                                    "name=\"Kept\"><callInfo type=\"isdn\" numbers=\"1\"/></bookEntry></settings>";
    QVERIFY(writeFileBytes(book.fileName, otherVersion));
    QVERIFY(!book.read());
    // The book is empty after the refused read, so this write would destroy the contact "Kept" if
    // the old file were not put aside first.
    QVERIFY(book.write());
    QCOMPARE(readFileBytes(backup), otherVersion);
}

void TestPhoneBook::readRejectsOtherFiles_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("logged");

    // A foreign root element is refused without a message; a settings file of the wrong version is
    // logged.
    QTest::newRow("other root") << QByteArray("<?xml version=\"1.0\"?>\n<config version=\"1\"/>") << false;
    QTest::newRow("version 2") << QByteArray("<settings version=\"2\"><bookEntry name=\"A\">"
                                             "<callInfo type=\"isdn\" numbers=\"1\"/></bookEntry></settings>")
                               << true;
    QTest::newRow("no version") << QByteArray("<settings/>") << true;
    // The version has to read exactly "1"; an equal number written differently is refused.
    QTest::newRow("version 1.0") << QByteArray("<settings version=\"1.0\"/>") << true;
}

void TestPhoneBook::readRejectsOtherFiles()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, logged);

    // Starts with two contacts to show that a refused read empties the book and leaves no old
    // entries behind.
    PhoneBook book = exampleBook();
    book.fileName = path(QStringLiteral("book.xml"));
    QVERIFY(writeFileBytes(book.fileName, text));
    MessageRecorder log;
    QVERIFY(!book.read());
    QVERIFY(book.entries.isEmpty());
    QCOMPARE(log.count(QStringLiteral("PhoneBook::read(filename=%1) wrong version number")
                           .arg(book.fileName)),
             logged ? 1 : 0);
    // Counts all recorded lines, so a refusal must not produce any other message either.
    QCOMPARE(MessageRecorder::lines.size(), logged ? 1 : 0);
}

void TestPhoneBook::readMissingFileEmptiesBook()
{
    PhoneBook book = exampleBook();
    book.fileName = path(QStringLiteral("missing.xml"));
    // A missing file is an ordinary empty book, not an error, so a first start needs no special
    // handling.
    QVERIFY(book.read());
    QVERIFY(book.entries.isEmpty());

    book = exampleBook();
    // The assignment above left the file name in place; cleared, it is treated by read() like a
    // missing file.
    book.fileName.clear();
    QVERIFY(book.read());
    QVERIFY(book.entries.isEmpty());
}

void TestPhoneBook::failedWriteLeavesFileAndBook()
{
    PhoneBook book = exampleBook();
    // A directory in place of the file: cannot be replaced, not even by root.
    book.fileName = path(QStringLiteral("taken"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("taken")));
    MessageRecorder log;
    QVERIFY(!book.write());
    QCOMPARE(log.count(QStringLiteral("PhoneBook::write(filename=%1) failed to write file with error ")
                           .arg(book.fileName)),
             1);
    // The contacts stay in memory after a failed write, so it can be tried again.
    QCOMPARE(book.entries.size(), 2);
    QVERIFY(QFileInfo(book.fileName).isDir());
    // Removed here because init() deletes files only.
    QDir(dir.path()).rmdir(QStringLiteral("taken"));

    book.fileName = path(QStringLiteral("no/such/dir/book.xml"));
    QVERIFY(!book.write());
    book.fileName.clear();
    QVERIFY(!book.write());
    // The recorder has been running since the first attempt: the directory in the way, the missing
    // parent and the empty name make one message each.
    QCOMPARE(log.count(QStringLiteral("failed to write file with error")), 3);
}

// May stand before the last two function bodies, since the class already declares them.
QTEST_GUILESS_MAIN(TestPhoneBook)
#include "tst_phonebook.moc"

void TestPhoneBook::writeGoesThroughLinks_data()
{
    QTest::addColumn<bool>("relative");
    QTest::addColumn<QByteArray>("before"); // empty: no file yet
    QTest::addColumn<bool>("damaged");
    QTest::newRow("absolute link, file present") << false << exampleFile << false;
    QTest::newRow("absolute link, no file yet") << false << QByteArray() << false;
    QTest::newRow("relative link, no file yet") << true << QByteArray() << false;
    // The first 120 bytes end inside the type of the first callInfo, so no contact is complete.
    // The read is partial, the book stays empty, and the two contacts added later give exactly the
    // example file.
    QTest::newRow("relative link, damaged file") << true << exampleFile.left(120) << true;
}

// An installed server keeps its stores elsewhere and links them into its
// read-only program directory: every write, and the backup of a damaged
// file, lands beside the file the link names, and the link stays.
void TestPhoneBook::writeGoesThroughLinks()
{
    QFETCH(bool, relative);
    QFETCH(QByteArray, before);
    QFETCH(bool, damaged);
    // A directory of its own, because the test needs subdirectories, which init() would not clear
    // between rows.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("program")));
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("state")));
    const QString target = root.filePath(QStringLiteral("state/book.xml"));
    const QString link = root.filePath(QStringLiteral("program/book.xml"));
    // A relative link is resolved from the directory that holds it, so "../state" leads from
    // program to state whatever the current directory is.
    QVERIFY(QFile::link(relative ? QStringLiteral("../state/book.xml") : target, link));
    if (!before.isEmpty())
        QVERIFY(writeFileBytes(target, before));

    PhoneBook book;
    book.fileName = link;
    MessageRecorder log;
    bool partial = false;
    // A link whose target does not exist yet reads like a missing file: success, no contacts, not
    // partial.
    QVERIFY(book.read(&partial));
    QCOMPARE(partial, damaged);
    // In the row with the file present both contacts have been read already; adding them again
    // must not double them.
    book.add(contact(QStringLiteral("Studio A"),
                     {numberSet(NumberType::Telephony, {QStringLiteral("101"), QStringLiteral("102")}),
                      numberSet(NumberType::Isdn, {QStringLiteral("201")})}));
    book.add(contact(QStringLiteral("Van"),
                     {numberSet(NumberType::Aoip, {QStringLiteral("10.0.0.7:500")})}));
    QVERIFY(book.write());

    // Replacing the name itself would leave an ordinary file in program and the one in state out
    // of date.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readFileBytes(target), exampleFile);
    // Hidden and system entries are listed too, so a temporary file or a backup left beside the
    // link would show up. In a read-only program directory neither could be made.
    QCOMPARE(QDir(root.filePath(QStringLiteral("program")))
                 .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("book.xml")});
    // The backup carries the name of the target, not that of the link, and holds the 120 bytes as
    // they were.
    if (damaged)
        QCOMPARE(readFileBytes(target + QStringLiteral(".bak")), before);
}
