/*
 * Sends directory requests as message text to a phone book and checks three things: the answer,
 * the book in memory and the file on disk. Requests that change the book go through
 * handleDoRequest, list queries through handleParamRequest; a query may carry a link, in which
 * case a long list leaves in several frames that a WireTap collects. The tests share one temporary
 * directory and one book, which init() puts back to two example contacts before a test or data row
 * runs. Whole books are compared as one line of text made by describe(), so a wrong order of
 * contacts or sets fails a test just as a wrong number does.
 */
#include "allocationcounter.h"
#include "commandmessage.h"
#include "filesizelimit.h"
#include "listanswer.h"
#include "phonebook.h"
#include "rpcasynccall.h"
#include "rpcasynccalldata.h"
#include "messagerecorder.h"
#include "storetestsupport.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Makes an entry with a single set of numbers. A contact with sets of several types needs further
// setCallInfo() calls on the result, as fillExample() does.
PhoneBookEntry contact(const QString &name, int type, const QStringList &numbers)
{
    PhoneBookEntry entry;
    entry.setName(name);
    PhoneBookCallInfo info(type);
    info.setNumbers(numbers);
    entry.setCallInfo(info);
    return entry;
}

// The contacts of the file example of the phone book.
void fillExample(PhoneBook &book)
{
    PhoneBookEntry studio = contact(QStringLiteral("Studio A"), NumberType::Telephony,
                                    {QStringLiteral("101"), QStringLiteral("102")});
    // A second call info of another type joins the first instead of replacing it, so this contact
    // ends with a telephony set and an isdn set, in that order.
    PhoneBookCallInfo isdn(NumberType::Isdn);
    isdn.setNumbers({QStringLiteral("201")});
    studio.setCallInfo(isdn);
    book.add(studio);
    book.add(contact(QStringLiteral("Van"), NumberType::Aoip, {QStringLiteral("10.0.0.7:500")}));
}

// "Name=type:numbers|type:numbers;Name=..." for comparing whole books.
QString describe(const PhoneBook &book)
{
    // Entries and sets are taken in stored order and nothing is sorted here. A set with no numbers
    // still shows its type, as in "Zed=telephony:", which keeps it distinct from a missing set.
    QStringList contacts;
    for (const PhoneBookEntry &entry : book.entries) {
        QStringList sets;
        for (const PhoneBookCallInfo &info : entry.callInfos)
            sets << numberTypeToText(info.numberType) + QLatin1Char(':') + info.numbers.join(QLatin1Char(','));
        contacts << entry.name + QLatin1Char('=') + sets.join(QLatin1Char('|'));
    }
    return contacts.join(QLatin1Char(';'));
}

// Must describe exactly what fillExample() adds. changes() also compares a row's expected book
// with it to decide whether a file should have been written, so the two have to be edited
// together.
const QString exampleDescription =
    QStringLiteral("Studio A=telephony:101,102|isdn:201;Van=aoip:10.0.0.7:500");

// The expected answers in the data tables rely on the order toString() gives: fields by name,
// whatever order the request had, then the LIST items.
QByteArray text(const CommandMessage &message)
{
    return QByteArray::fromStdString(message.toString());
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name ending in
// _data, which supplies its rows. A helper placed among the slots would be run as a test too,
// unless it has arguments.
class TestDirectoryRequests : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this by name before each test function and again before each data row, so no
    // row sees the changes of the one before it.
    void init();

    void changes_data();
    void changes();
    void failedWriteChangesNothing_data();
    void failedWriteChangesNothing();
    void fullDiskChangesNothing_data();
    void fullDiskChangesNothing();
    void addThenListNumbers();

    void listOfEmptyBook();
    void listComesInPieces_data();
    void listComesInPieces();
    void longListIsAnsweredInSlices();
    void listByType_data();
    void listByType();
    void listTextIsLatin1_data();
    void listTextIsLatin1();
    void listCostsNoAllocationPerContact();
    void numbersOfOneContact_data();
    void numbersOfOneContact();
    void unsupportedParamRequests_data();
    void unsupportedParamRequests();

private:
    // Lives as long as the test object, so files made by one row are still there in the next. What
    // must not carry over has to be removed in init().
    QTemporaryDir dir;
    PhoneBook book;
};

void TestDirectoryRequests::init()
{
    QVERIFY(dir.isValid());
    // Set again for each row because some tests point the book at another path.
    book.fileName = dir.filePath(QStringLiteral("book.xml"));
    // The result is ignored since there is usually no file to remove. The removal itself matters:
    // changes() takes a missing file as proof that a refused request wrote nothing.
    QFile::remove(book.fileName);
    book.clear();
    fillExample(book);
}

// In a numbers field, 0x1D parts the sets, 0x1E parts a type from its numbers and commas part the
// numbers. Literals are split after an escape where a hex digit follows, because "\x1E301" would
// be read as one oversized escape, while "\x1Disdn" needs no split. Expected books are in name
// order, so a new or renamed contact may land in front of the others.
void TestDirectoryRequests::changes_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("after");

    const QByteArray ok = "DO;return:OK;";
    const QByteArray exists = "DO;cause:111-filename already exists;return:ERROR;";
    const QByteArray missing = "DO;cause:104-mandatory parameter missing;return:ERROR;";
    const QByteArray notFound = "DO;cause:112-file not found;return:ERROR;";
    const QString studio = QStringLiteral("Studio A=telephony:101,102|isdn:201");
    const QString van = QStringLiteral("Van=aoip:10.0.0.7:500");
    const QString same = exampleDescription;

    // Blanks around the name and around a number are dropped: " Zed " is stored as "Zed" and "301,
    // 302" as 301 and 302.
    QTest::newRow("add") << QByteArray("DO;target:directory;action:add;name: Zed ;numbers:isdn\x1E" "301, 302;")
                         << ok << same + QStringLiteral(";Zed=isdn:301,302");
    // Four rules in one value: the second isdn set is ignored, the empty record between two 0x1D
    // is skipped, the empty number in "3,,4" is dropped, and whatever follows a second 0x1E in a
    // record is ignored. What remains is isdn:1 and aoip:3,4.
    QTest::newRow("add sets first of a type wins")
        << QByteArray("DO;action:add;name:Zed;numbers:isdn\x1E" "1\x1Disdn\x1E" "2\x1D\x1D" "aoip\x1E" "3,,4\x1E" "bogus;")
        << ok << same + QStringLiteral(";Zed=isdn:1|aoip:3,4");
    // The numbers part is present although it yields no number, so the set counts as usable and is
    // stored empty. An entirely empty part, as in "add record without numbers part" below, is
    // refused.
    QTest::newRow("add set of commas only") << QByteArray("DO;action:add;name:Zed;numbers:telephony\x1E,,;")
                                            << ok << same + QStringLiteral(";Zed=telephony:");
    QTest::newRow("add existing") << QByteArray("DO;action:add;name:Van;numbers:isdn\x1E" "1;") << exists << same;
    QTest::newRow("add existing once simplified")
        << QByteArray("DO;action:add;name:Studio  A ;numbers:isdn\x1E" "1;") << exists << same;
    // A missing or blank name gets the same cause as a name already taken, not the one for a
    // missing parameter.
    QTest::newRow("add without name") << QByteArray("DO;action:add;numbers:isdn\x1E" "1;") << exists << same;
    QTest::newRow("add blank name") << QByteArray("DO;action:add;name: \t ;numbers:isdn\x1E" "1;") << exists << same;
    // Type names are matched with their case, so "ISDN" is unknown, and "invalid" is not accepted
    // as a type either. With no usable set left the request is refused as if numbers were absent.
    QTest::newRow("add unknown types only")
        << QByteArray("DO;action:add;name:Zed;numbers:ISDN\x1E" "1\x1Dinvalid\x1E" "2;") << missing << same;
    QTest::newRow("add record without numbers part")
        << QByteArray("DO;action:add;name:Zed;numbers:isdn\x1E\x1D" "aoip;") << missing << same;
    QTest::newRow("add without numbers") << QByteArray("DO;action:add;name:Zed;") << missing << same;
    // Control characters inside a name or number become "?". Kept as they are, the 0x1D and 0x1E
    // in this name would make one contact look like two records in a later list answer.
    QTest::newRow("add forged separators")
        << QByteArray("DO;action:add;name:Evil\x1D" "Fake\x1E" "1\x01;numbers:isdn\x1E" "5\x1F" "6;")
        << ok << QStringLiteral("Evil?Fake?1?=isdn:5?6;") + same;

    QTest::newRow("delete") << QByteArray("DO;action:delete;name:Van;") << ok << studio;
    QTest::newRow("delete unknown") << QByteArray("DO;action:delete;name:Vanx;") << notFound << same;
    // Adding simplifies blanks in a name, but looking a contact up does not: " Van" is not "Van".
    // The same holds for the name in a numbers query.
    QTest::newRow("delete is exact") << QByteArray("DO;action:delete;name: Van;") << notFound << same;
    QTest::newRow("delete without name") << QByteArray("DO;action:delete;") << notFound << same;

    QTest::newRow("update replaces all sets")
        << QByteArray("DO;action:update;name:Studio A;numbers:aoip\x1E" "1.2.3.4;") << ok
        << QStringLiteral("Studio A=aoip:1.2.3.4;") + van;
    // The contact's own name is no conflict when given as the new one, also after blanks are
    // simplified, as the next row shows.
    QTest::newRow("update rename equal to name")
        << QByteArray("DO;action:update;name:Van;rename:Van;numbers:isdn\x1E" "5;") << ok
        << studio + QStringLiteral(";Van=isdn:5");
    QTest::newRow("update rename simplified equal to name")
        << QByteArray("DO;action:update;name:Van;rename: Van ;numbers:isdn\x1E" "5;") << ok
        << studio + QStringLiteral(";Van=isdn:5");
    // The new name is simplified to "Big Van", and the contact moves in front of "Studio A" to
    // keep the name order.
    QTest::newRow("update with rename")
        << QByteArray("DO;action:update;name:Van;rename:Big   Van;numbers:isdn\x1E" "5;") << ok
        << QStringLiteral("Big Van=isdn:5;") + studio;
    QTest::newRow("update rename onto other")
        << QByteArray("DO;action:update;name:Van;rename:Studio A;numbers:isdn\x1E" "5;") << exists << same;
    QTest::newRow("update rename onto other once simplified")
        << QByteArray("DO;action:update;name:Van;rename: Studio  A;numbers:isdn\x1E" "5;") << exists << same;
    // Both checks would fail here: "Nobody" is unknown and "Van" is taken. The answer with cause
    // 111 instead of 112 fixes their order.
    QTest::newRow("update rename checked before name")
        << QByteArray("DO;action:update;name:Nobody;rename:Van;numbers:isdn\x1E" "5;") << exists << same;
    // A rename field holding just blanks is refused, whereas leaving the field out keeps the old
    // name, as in "update replaces all sets".
    QTest::newRow("update rename to blanks")
        << QByteArray("DO;action:update;name:Van;rename:  ;numbers:isdn\x1E" "5;") << exists << same;
    QTest::newRow("update unknown") << QByteArray("DO;action:update;name:Nobody;numbers:isdn\x1E" "5;")
                                    << notFound << same;
    QTest::newRow("update without name") << QByteArray("DO;action:update;numbers:isdn\x1E" "5;") << notFound
                                         << same;
    QTest::newRow("update unusable numbers")
        << QByteArray("DO;action:update;name:Van;numbers:fax\x1E" "5;") << missing << same;

    // An unsupported request is answered with its own fields plus cause and return, unlike the
    // answers above, which carry the result alone.
    QTest::newRow("rename action")
        << QByteArray("DO;target:directory;action:rename;name:Van;")
        << QByteArray("DO;action:rename;cause:109-not supported;name:Van;return:ERROR;target:directory;")
        << same;
    QTest::newRow("no action") << QByteArray("DO;target:directory;name:Van;")
                               << QByteArray("DO;cause:109-not supported;name:Van;return:ERROR;target:directory;")
                               << same;
    // The password field is the exception to that echo: it is left out of the answer while action
    // and target stay.
    QTest::newRow("refusal never echoes a password")
        << QByteArray("DO;action:zap;password:secret;target:directory;")
        << QByteArray("DO;action:zap;cause:109-not supported;return:ERROR;target:directory;")
        << same;
    // A return field already in the request is kept, so the answer says "mine" and not ERROR;
    // cause was absent and is added.
    QTest::newRow("unsupported keeps own fields")
        << QByteArray("DO;action:;return:mine;LIST:x;")
        << QByteArray("DO;action:;cause:109-not supported;return:mine;LIST:x;") << same;
}

void TestDirectoryRequests::changes()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    QFETCH(QString, after);

    const RpcAsyncCall call = book.handleDoRequest(
        RpcMessage::createRequest(7, CommandMessage(std::string_view(request.constData(), request.size()))));
    // A change is answered before the handler returns, so no event loop has to run before the book
    // and file are examined.
    QVERIFY(call.isCompleted());
    QCOMPARE(text(answerOf(call)), answer);
    QCOMPARE(describe(book), after);

    // Every change is in the file before the answer; a refusal writes nothing.
    if (after == exampleDescription) {
        // The branch is chosen by the expected book, not by the answer. A row for a successful
        // request must therefore leave a book that differs from the example, or it would be
        // checked as a refusal.
        QVERIFY(!QFile::exists(book.fileName));
    } else {
        // The copy gets its own file name, so writing it leaves the file under test alone. Equal
        // bytes then show that the file holds the complete new book.
        PhoneBook expected(book);
        expected.fileName = dir.filePath(QStringLiteral("expected.xml"));
        QVERIFY(expected.write());
        QCOMPARE(readFileBytes(book.fileName), readFileBytes(expected.fileName));
    }
}

void TestDirectoryRequests::failedWriteChangesNothing_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("add") << QByteArray("DO;action:add;name:Zed;numbers:isdn\x1E" "1;");
    QTest::newRow("delete") << QByteArray("DO;action:delete;name:Van;");
    QTest::newRow("update") << QByteArray("DO;action:update;name:Van;rename:Zed;numbers:isdn\x1E" "1;");
}

void TestDirectoryRequests::failedWriteChangesNothing()
{
    QFETCH(QByteArray, request);
    // A directory stands where the file should go, so the write cannot succeed, whatever
    // permissions the test runs with. mkpath() also returns true when the directory is left over
    // from an earlier row.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("taken")));
    book.fileName = dir.filePath(QStringLiteral("taken"));
    MessageRecorder log;
    const RpcAsyncCall call = book.handleDoRequest(
        RpcMessage::createRequest(7, CommandMessage(std::string_view(request.constData(), request.size()))));
    QCOMPARE(text(answerOf(call)), QByteArray("DO;cause:202-file system error;return:ERROR;"));
    // The change must be undone in memory too; otherwise the book would show contacts that a
    // restart loses.
    QCOMPARE(describe(book), exampleDescription);
    QCOMPARE(log.count(QStringLiteral("PhoneBook::write(filename=%1) failed to write file").arg(book.fileName)), 1);
}

void TestDirectoryRequests::fullDiskChangesNothing_data()
{
    // Adds the columns and rows to the table of the test now running, so both failure tests cover
    // the same three requests.
    failedWriteChangesNothing_data();
}

void TestDirectoryRequests::fullDiskChangesNothing()
{
    QFETCH(QByteArray, request);
    // A good file has to exist first, so that the test can tell an untouched old file from a
    // truncated or half replaced one.
    QVERIFY(book.write());
    const QByteArray before = readFileBytes(book.fileName);
    // Builds a fresh message at each call, so the failing attempt and the later retry send
    // identical requests.
    const auto send = [this, &request] {
        return text(answerOf(book.handleDoRequest(RpcMessage::createRequest(
            7, CommandMessage(std::string_view(request.constData(), request.size()))))));
    };
    {
        MessageRecorder log;
        // Room for less than any of the new books: the write fails part way.
        FileSizeLimit full(64);
        QVERIFY(full.isActive());
        QCOMPARE(send(), QByteArray("DO;cause:202-file system error;return:ERROR;"));
        // Lifted before the checks, and needed for the retry further down, which has to write the
        // whole book.
        full.lift();
        QCOMPARE(describe(book), exampleDescription);
        QCOMPARE(readFileBytes(book.fileName), before);
        QCOMPARE(log.count(QStringLiteral("PhoneBook::write(filename=%1) failed to write file "
                                          "with error write: File too large")
                               .arg(book.fileName)),
                 1);
    }
    // No temporary file is left beside the book.
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("book.xml*")}, QDir::Files),
             QStringList{QStringLiteral("book.xml")});

    // With room again the same change lands.
    QCOMPARE(send(), QByteArray("DO;return:OK;"));
    // The resulting book differs from row to row, so this asks just for a change; reading the file
    // back then proves that disk and memory agree.
    QVERIFY(describe(book) != exampleDescription);
    PhoneBook reread;
    reread.fileName = book.fileName;
    QVERIFY(reread.read());
    QCOMPARE(describe(reread), describe(book));
}

void TestDirectoryRequests::addThenListNumbers()
{
    book.clear();
    // Built field by field instead of parsed from text, so the separators in numbers reach the
    // handler through setField().
    CommandMessage add(CommandMessage::DoKind);
    add.setField("target", "directory");
    add.setField("action", "add");
    add.setField("name", "Studio A");
    add.setField("numbers", "telephony\x1E" "101,102\x1Disdn\x1E" "201");
    QCOMPARE(text(answerOf(book.handleDoRequest(RpcMessage::createRequest(1, add)))),
             QByteArray("DO;return:OK;"));
    // The second contact is there to show that the query below picks the sets of "Studio A" alone.
    // They come back in exactly the form in which they were sent.
    book.handleDoRequest(RpcMessage::createRequest(
        2, CommandMessage(std::string_view("DO;action:add;name:Van;numbers:aoip\x1E" "10.0.0.7:500;"))));

    const RpcAsyncCall call = book.handleParamRequest(
        nullptr, RpcMessage::createRequest(3, CommandMessage(std::string_view(
                                                   "PARAM;target:directory;name:Studio A;LIST:numbers;"))));
    QCOMPARE(text(answerOf(call)),
             QByteArray("PARAM;numbers:telephony\x1E" "101,102\x1Disdn\x1E" "201;return:OK;returnFmt:EXT;"));
}

void TestDirectoryRequests::listOfEmptyBook()
{
    WireTap tap;
    QVERIFY(tap.connectLink());
    book.clear();
    const RpcMessage request =
        RpcMessage::createRequest(11, CommandMessage(std::string_view("PARAM;target:directory;LIST:bookEntry;")));
    const CommandMessage answer = answerOf(book.handleParamRequest(&tap.link, request));
    QCOMPARE(text(answer), QByteArray("PARAM;bookEntry:;return:OK;returnFmt:EXT;"));
    // Must come before the frames are examined: the answer returned by the handler is the last
    // frame, and finish() completes the exchange on the link.
    QVERIFY(tap.finish(request, answer));
    // An empty list still takes one frame, with an empty bookEntry value.
    QCOMPARE(tap.frames.size(), 1);
}

void TestDirectoryRequests::listComesInPieces_data()
{
    // Ten names and nine separators make 1009 bytes, eleven names and ten separators 1110, so the
    // limit is crossed at the eleventh. Thirty names thus give 11, 11 and 8. With exactly eleven
    // there is no twelfth name to push the piece out, so it becomes the final answer and no empty
    // frame follows.
    QTest::addColumn<int>("contacts");
    QTest::addColumn<QList<int>>("pieces");

    // Eleven names of 100 bytes are the first value over 1024 bytes; it goes
    // out before the twelfth name.
    QTest::newRow("30 names") << 30 << QList<int>{11, 11, 8};
    QTest::newRow("last name crosses") << 11 << QList<int>{11};
    QTest::newRow("twelve names") << 12 << QList<int>{11, 1};
}

void TestDirectoryRequests::listComesInPieces()
{
    QFETCH(int, contacts);
    QFETCH(QList<int>, pieces);

    book.clear();
    QStringList names;
    for (int i = 0; i < contacts; ++i) {
        // Three digits padded with "x" to 100 characters. The leading zeros make name order equal
        // to insertion order, which the final comparison of the joined list depends on.
        const QString name = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')).leftJustified(100, QLatin1Char('x'));
        names << name;
        book.add(contact(name, NumberType::Isdn, {QString::number(i)}));
    }
    WireTap tap;
    QVERIFY(tap.connectLink());
    const RpcMessage request =
        RpcMessage::createRequest(12, CommandMessage(std::string_view("PARAM;target:directory;LIST:bookEntry;")));
    const CommandMessage answer = answerOf(book.handleParamRequest(&tap.link, request));
    QVERIFY(tap.finish(request, answer));

    QCOMPARE(tap.frames.size(), pieces.size());
    QStringList joined;
    for (int i = 0; i < tap.frames.size(); ++i) {
        const RpcMessage &frame = tap.frames.at(i);
        QCOMPARE(frame.type, RpcMessage::ResponseMessage);
        QCOMPARE(frame.id, 12);
        const bool last = i == tap.frames.size() - 1;
        QCOMPARE(frame.body.kind, CommandMessage::ParamKind);
        QCOMPARE(frame.body.fields.size(), std::size_t(3));
        // PROGRESS marks a piece that has more to follow, OK the final one. A receiver can tell
        // the end of the list by this field alone.
        QCOMPARE(frame.body.value("return"), std::string_view(last ? "OK" : "PROGRESS"));
        QCOMPARE(frame.body.value("returnFmt"), std::string_view("EXT"));
        const QString value = QString::fromStdString(std::string(frame.body.value("bookEntry")));
        // Splitting frame by frame works because a piece ends between two names: no name is cut
        // and no separator is left at either end.
        const QStringList part = value.split(QChar(0x1D));
        QCOMPARE(part.size(), pieces.at(i));
        if (!last)
            QVERIFY(value.size() > 1024);
        joined << part;
    }
    QCOMPARE(joined, names);
}

void TestDirectoryRequests::longListIsAnsweredInSlices()
{
    // A book far longer than one slice: the handler returns before the list
    // is walked, the pieces come over several passes of the event loop, and
    // the list is the book as it was asked for, whatever changes meanwhile.
    book.clear();
    QStringList names;
    for (int i = 0; i < 20000; ++i) {
        // Fourteen characters a name, so the joined list has 20000 * 14 + 19999 = 299999 bytes.
        // The padding again keeps name order and insertion order the same.
        names << QStringLiteral("Contact %1").arg(i, 6, 10, QLatin1Char('0'));
        book.add(contact(names.last(), NumberType::Isdn, {QString::number(i)}));
    }
    WireTap tap;
    QVERIFY(tap.connectLink());
    const RpcMessage request = RpcMessage::createRequest(
        13, CommandMessage(std::string_view("PARAM;target:directory;LIST:bookEntry;LIST:numbers;name:Contact 000007;")));
    const RpcAsyncCall call = book.handleParamRequest(&tap.link, request);
    // These two checks and the changes after them have to come before answerOf(), since that is
    // where the event loop runs and the list gets built.
    QVERIFY(!call.isFinished());
    QVERIFY(tap.link.isAnsweringInSlices());
    // Changes while the list is being answered.
    book.remove(names.first());
    book.add(contact(QStringLiteral("Added later"), NumberType::Isdn, {QStringLiteral("1")}));

    int passes = 0;
    QTimer pass;
    connect(&pass, &QTimer::timeout, this, [&passes] { ++passes; });
    // A timer with interval zero fires once per pass of the event loop, which makes its count a
    // measure of how often other work got a turn.
    pass.start(0);
    const CommandMessage answer = answerOf(call);
    pass.stop();
    QCOMPARE(answer.value("return"), std::string_view("OK"));
    // The short numbers value travels in the final answer beside the last piece of the long list.
    QCOMPARE(answer.value("numbers"), std::string_view("isdn\x1E" "7"));
    QVERIFY(tap.finish(request, answer));
    // Each slice is one pass: the list took many of them.
    const int minimumSlices = int(names.join(QChar(0x1D)).size() / ListAnswer::sliceBytes);
    QVERIFY2(passes >= minimumSlices, qPrintable(QStringLiteral("%1 passes").arg(passes)));
    QStringList joined;
    for (const RpcMessage &frame : std::as_const(tap.frames)) {
        QCOMPARE(frame.id, 13);
        joined << QString::fromStdString(std::string(frame.body.value("bookEntry"))).split(QChar(0x1D));
    }
    // The removed first name is still listed and "Added later" is not, so the answer reflects the
    // book at the time of the request.
    QCOMPARE(joined, names);
}

void TestDirectoryRequests::listByType_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("list");

    // Without a type the list holds bare names. With one, a contact lacking that type is left out
    // and the others are followed by 0x1E and their numbers; an empty set gives the name with no
    // 0x1E. A type that is not recognised, including "ISDN" in capitals, acts like no type at all.
    QTest::newRow("none") << QByteArray() << QByteArray("Empty set\x1DStudio A\x1DVan");
    QTest::newRow("isdn") << QByteArray("isdn") << QByteArray("Empty set\x1DStudio A\x1E" "201");
    QTest::newRow("telephony") << QByteArray("telephony") << QByteArray("Studio A\x1E" "101,102");
    QTest::newRow("aoip") << QByteArray("aoip") << QByteArray("Van\x1E" "10.0.0.7:500");
    QTest::newRow("invalid") << QByteArray("invalid") << QByteArray("Empty set\x1DStudio A\x1DVan");
    QTest::newRow("capitals") << QByteArray("ISDN") << QByteArray("Empty set\x1DStudio A\x1DVan");
}

void TestDirectoryRequests::listByType()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, list);

    book.add(contact(QStringLiteral("Empty set"), NumberType::Isdn, {}));
    CommandMessage body(CommandMessage::ParamKind);
    body.addList("bookEntry");
    // The "none" row leaves the field out altogether instead of sending it empty.
    if (!type.isEmpty())
        body.setField("type", type.toStdString());
    const CommandMessage answer = answerOf(book.handleParamRequest(nullptr, RpcMessage::createRequest(4, body)));
    QCOMPARE(QByteArray::fromStdString(std::string(answer.value("bookEntry"))), list);
    QCOMPARE(answer.value("return"), std::string_view("OK"));
}

void TestDirectoryRequests::listTextIsLatin1_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("list");

    // A character outside Latin-1 is "?", one for each UTF-16 unit.
    QTest::newRow("names") << QByteArray() << QByteArray("Zo\xEB \xC5?\x3F?\x1DZz");
    QTest::newRow("names and numbers")
        << QByteArray("isdn") << QByteArray("Zo\xEB \xC5?\x3F?\x1E" "0?1,2\x1DZz\x1E" "9");
}

void TestDirectoryRequests::listTextIsLatin1()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, list);

    book.clear();
    book.add(contact(QString::fromUtf8("Zo\u00EB \u00C5\u0141\U0001F600"), NumberType::Isdn,
                     {QString::fromUtf8("0\u20AC1"), QStringLiteral("2")}));
    book.add(contact(QStringLiteral("Zz"), NumberType::Isdn, {QStringLiteral("9")}));
    CommandMessage body(CommandMessage::ParamKind);
    body.addList("bookEntry");
    if (!type.isEmpty())
        body.setField("type", type.toStdString());
    const CommandMessage answer =
        answerOf(book.handleParamRequest(nullptr, RpcMessage::createRequest(4, body)));
    QCOMPARE(QByteArray::fromStdString(std::string(answer.value("bookEntry"))), list);
}

void TestDirectoryRequests::listCostsNoAllocationPerContact()
{
    // A long list is built record after record into one value: walking
    // the book allocates a handful of times in all, not for every contact.
    constexpr int contacts = 5000;
    book.clear();
    for (int i = 0; i < contacts; ++i) {
        book.add(contact(QStringLiteral("Contact %1").arg(i, 6, 10, QLatin1Char('0')),
                         NumberType::Isdn,
                         {QStringLiteral("0301%1").arg(i), QStringLiteral("0302%1").arg(i)}));
    }
    // The request, like the book, is built before counting starts, so the handler's own work is
    // what gets measured.
    const RpcMessage request = RpcMessage::createRequest(
        5, CommandMessage(std::string_view("PARAM;target:directory;type:isdn;LIST:bookEntry;")));
    AllocationCounter::start();
    const RpcAsyncCall call = book.handleParamRequest(nullptr, request);
    AllocationCounter::stop();
    // The 29 characters are 14 for the name, one separator, 11 for "03010,03020", one separator
    // and the "Co" that starts the next record.
    QCOMPARE(answerOf(call).value("bookEntry").substr(0, 29),
             std::string_view("Contact 000000\x1E" "03010,03020\x1D" "Co"));
    // The bound is 500 allocations for 5000 contacts. It leaves room for a growing buffer, yet a
    // single allocation per contact would exceed it tenfold.
    QVERIFY2(AllocationCounter::allocations() < std::size_t(contacts / 10),
             qPrintable(QString::number(AllocationCounter::allocations())));
}

void TestDirectoryRequests::numbersOfOneContact_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");

    // An unknown item gets its error text as its own value, and the request as a whole still
    // returns OK.
    QTest::newRow("all sets and an unknown item")
        << QByteArray("PARAM;name:Studio A;LIST:numbers;LIST:colour;")
        << QByteArray("PARAM;colour:102-unknown parameter;numbers:telephony\x1E" "101,102\x1Disdn\x1E"
                      "201;return:OK;returnFmt:EXT;");
    QTest::newRow("one type") << QByteArray("PARAM;name:Studio A;type:isdn;LIST:numbers;")
                              << QByteArray("PARAM;numbers:isdn\x1E" "201;return:OK;returnFmt:EXT;");
    // From here to "no name", finding nothing is no error: numbers comes back empty with OK,
    // whether the type, the contact or the name field is missing.
    QTest::newRow("type the contact lacks") << QByteArray("PARAM;name:Van;type:isdn;LIST:numbers;")
                                            << QByteArray("PARAM;numbers:;return:OK;returnFmt:EXT;");
    QTest::newRow("unknown name") << QByteArray("PARAM;name:Nobody;LIST:numbers;")
                                  << QByteArray("PARAM;numbers:;return:OK;returnFmt:EXT;");
    QTest::newRow("name is exact") << QByteArray("PARAM;name:Studio  A;LIST:numbers;")
                                   << QByteArray("PARAM;numbers:;return:OK;returnFmt:EXT;");
    QTest::newRow("no name") << QByteArray("PARAM;LIST:numbers;")
                             << QByteArray("PARAM;numbers:;return:OK;returnFmt:EXT;");
    QTest::newRow("both lists") << QByteArray("PARAM;name:Van;LIST:bookEntry;LIST:numbers;")
                                << QByteArray("PARAM;bookEntry:Studio A\x1DVan;numbers:aoip\x1E"
                                              "10.0.0.7:500;return:OK;returnFmt:EXT;");
}

void TestDirectoryRequests::numbersOfOneContact()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    const RpcAsyncCall call = book.handleParamRequest(
        nullptr, RpcMessage::createRequest(5, CommandMessage(std::string_view(request.constData(), request.size()))));
    QCOMPARE(text(answerOf(call)), answer);
}

void TestDirectoryRequests::unsupportedParamRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    // None of the three is a PARAM request with a LIST item: the first has just a GET, the second
    // has neither, and the third is of the DO kind.
    QTest::newRow("get only") << QByteArray("PARAM;target:directory;GET:bookEntry;");
    QTest::newRow("set") << QByteArray("PARAM;target:directory;name:x;");
    QTest::newRow("do") << QByteArray("DO;target:directory;LIST:bookEntry;");
}

void TestDirectoryRequests::unsupportedParamRequests()
{
    QFETCH(QByteArray, request);
    const CommandMessage body(std::string_view(request.constData(), request.size()));
    // The expected answer is the request itself with two fields added, so the test also fails if
    // the handler drops or alters anything it was sent.
    CommandMessage expected = body;
    expected.setField("cause", "109-not supported");
    expected.setField("return", "ERROR");
    const CommandMessage answer = answerOf(book.handleParamRequest(nullptr, RpcMessage::createRequest(6, body)));
    QCOMPARE(text(answer), text(expected));
    QCOMPARE(answer.getItems, body.getItems);
    QCOMPARE(answer.listItems, body.listItems);
}

// Runs the tests under a QCoreApplication, which supplies the event loop for timers and links
// without needing a display. The moc include below is required because the Q_OBJECT class is
// defined in a source file.
QTEST_GUILESS_MAIN(TestDirectoryRequests)
#include "tst_directoryrequests.moc"
