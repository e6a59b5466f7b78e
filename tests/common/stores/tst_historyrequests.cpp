/*
 * Feeds history requests as text into handleParamRequest and handleDoRequest and compares the
 * answers, the frames on the link, the entries in memory and the file on disk. Entries made by
 * call() carry their number as the duration, so durationsOf can turn a "callEntry" value back into
 * a plain list of numbers that shows both selection and order. One CallHistory serves all the
 * tests, and init() must empty it and give it an unused file name before each run. WireTap is used
 * where the splitting of an answer into frames matters; the other tests look only at the returned
 * call.
 */
#include "callhistory.h"
#include "commandmessage.h"
#include "rpcasynccall.h"
#include "rpcasynccalldata.h"
#include "messagerecorder.h"
#include "storetestsupport.h"

#include <QTemporaryDir>
#include <QDir>
#include <QtTest>

namespace {

// Entry i: duration i, the device and line given.
CallHistoryEntry call(int duration, const QString &device, int line)
{
    CallHistoryEntry entry;
    // The same time for every entry: the newest-first order expected below can therefore come only
    // from the order of the add() calls, not from sorting by timestamp.
    entry.timestamp = CallHistoryEntry::timestampFromText(QStringLiteral("2024-05-01T10:20:30Z"));
    entry.duration = duration;
    entry.device = device;
    entry.type = line;
    entry.direction = CallDirection::Outgoing;
    entry.network = QStringLiteral("isdn.1");
    entry.name = QStringLiteral("Caller %1").arg(duration);
    // The number ends in the duration as well: duration 7 gives "03012347".
    entry.setNumbers({QStringLiteral("0301234%1").arg(duration)});
    return entry;
}

// The expected texts in the tests are not in request order: the named fields come alphabetically,
// and a GET item follows after them.
QByteArray text(const CommandMessage &message)
{
    return QByteArray::fromStdString(message.toString());
}

// The id 21 is fixed because fullHistoryComesInPieces looks for it in every frame. The body is
// read up to its terminating zero.
RpcMessage request(const char *body)
{
    return RpcMessage::createRequest(21, CommandMessage(std::string_view(body)));
}

// The durations of the records of a "callEntry" value, in order.
QList<int> durationsOf(std::string_view value)
{
    QList<int> list;
    // Splitting an empty string yields one empty part, not none, so without this exit an empty
    // history would look like a list of one record.
    if (value.empty())
        return list;
    // Latin-1 maps each byte to one character, so the separators 0x1D (between records) and 0x1E
    // (between the fields of a record) come through unchanged.
    const QString text = QString::fromLatin1(value.data(), qsizetype(value.size()));
    for (const QString &record : text.split(QChar(0x1D)))
        list << CallHistoryEntry::fromRecord(record).duration;
    return list;
}

} // namespace

class TestHistoryRequests : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void listOfEmptyHistory();
    void fullHistoryComesInPieces();
    void listFilters_data();
    void listFilters();
    void unknownItemsAndUnsupportedRequests_data();
    void unknownItemsAndUnsupportedRequests();
    void reset();
    void resetThatCannotBeWritten();

private:
    // Declared before the history, so it is destroyed after it: the directory still exists while
    // the history is torn down.
    QTemporaryDir dir;
    CallHistory history;
};

void TestHistoryRequests::init()
{
    // Qt Test runs this before each test function and before each data row, so a row never sees
    // the entries of the row before it.
    QVERIFY(dir.isValid());
    history.clear();
    // Set anew each time because resetThatCannotBeWritten points the history at another path.
    history.fileName = dir.filePath(QStringLiteral("history.xml"));
    QFile::remove(history.fileName);
}

void TestHistoryRequests::listOfEmptyHistory()
{
    WireTap tap;
    QVERIFY(tap.connectLink());
    const RpcMessage list = request("PARAM;target:history;LIST:callEntry;");
    const CommandMessage answer = answerOf(history.handleParamRequest(&tap.link, list));
    // An empty history is a success with an empty value, not an error.
    QCOMPARE(text(answer), QByteArray("PARAM;callEntry:;return:OK;returnFmt:EXT;"));
    QVERIFY(tap.finish(list, answer));
    QCOMPARE(tap.frames.size(), 1);
}

void TestHistoryRequests::fullHistoryComesInPieces()
{
    QList<int> newestFirst;
    // Adding 0 to 99 while prepending to the expected list makes that list 99, 98, ... 0.
    for (int i = 0; i < 100; ++i) {
        history.add(call(i, QStringLiteral("10.0.0.5"), LineType::Audio1));
        newestFirst.prepend(i);
    }
    WireTap tap;
    QVERIFY(tap.connectLink());
    const RpcMessage list = request("PARAM;target:history;LIST:callEntry;");
    const CommandMessage answer = answerOf(history.handleParamRequest(&tap.link, list));
    QVERIFY(tap.finish(list, answer));

    // More than two frames guarantee at least one piece that is neither the first nor the last.
    QVERIFY(tap.frames.size() > 2);
    QList<int> joined;
    for (int i = 0; i < tap.frames.size(); ++i) {
        const CommandMessage &body = tap.frames.at(i).body;
        const bool last = i == tap.frames.size() - 1;
        QCOMPARE(tap.frames.at(i).id, 21);
        // Only the final frame says OK; a receiver has to go on collecting as long as it reads
        // PROGRESS.
        QCOMPARE(body.value("return"), std::string_view(last ? "OK" : "PROGRESS"));
        QCOMPARE(body.value("returnFmt"), std::string_view("EXT"));
        // These are return, returnFmt and callEntry: a piece carries nothing else, not even a
        // piece number, so the order of arrival is what puts the list together.
        QCOMPARE(body.fields.size(), std::size_t(3));
        const std::string_view value = body.value("callEntry");
        if (!last) {
            // Over the piece size, and no more than one record beyond it.
            QVERIFY(value.size() > 1024);
            // The index of the last separator is the size of the piece before its last record was
            // added. With records of 100 bytes, ten make 1009 bytes and do not fill a piece; the
            // eleventh makes 1110, and the last separator is at 1009.
            const std::size_t lastRecord = value.rfind('\x1D');
            QVERIFY(lastRecord != std::string_view::npos && lastRecord <= 1024);
        }
        // Ten field separators in every record show that pieces are cut between records, never
        // inside one.
        for (const QString &record : QString::fromLatin1(value.data(), qsizetype(value.size())).split(QChar(0x1D)))
            QCOMPARE(record.count(QChar(0x1E)), 10);
        joined << durationsOf(value);
    }
    QCOMPARE(joined, newestFirst);
}

void TestHistoryRequests::listFilters_data()
{
    QTest::addColumn<QByteArray>("filters");
    QTest::addColumn<QList<int>>("durations");

    QTest::newRow("none") << QByteArray() << QList<int>{6, 5, 4, 3, 2, 1};
    QTest::newRow("coord") << QByteArray("type:coord;") << QList<int>{5, 2};
    QTest::newRow("audio.1") << QByteArray("type:audio.1;") << QList<int>{6, 3};
    QTest::newRow("audio.2") << QByteArray("type:audio.2;") << QList<int>{4, 1};
    // An unknown type does not fail and does not match nothing: it selects the same entries as
    // audio.1.
    QTest::newRow("unknown type is audio.1") << QByteArray("type:bogus;") << QList<int>{6, 3};
    QTest::newRow("device") << QByteArray("device:10.0.0.5;") << QList<int>{3, 2, 1};
    // The blank before the semicolon is part of the value, so it matches no device. The next row
    // shows that case counts too.
    QTest::newRow("device is exact") << QByteArray("device:10.0.0.5 ;") << QList<int>{};
    QTest::newRow("device case") << QByteArray("device:Codec-B;") << QList<int>{};
    // Both filters must hold: of 4, 5 and 6 on codec-b only 5 is a coord call.
    QTest::newRow("both") << QByteArray("device:codec-b;type:coord;") << QList<int>{5};
    // A filter that is present but empty restricts nothing, just like one left out.
    QTest::newRow("empty filters") << QByteArray("device:;type:;") << QList<int>{6, 5, 4, 3, 2, 1};
}

void TestHistoryRequests::listFilters()
{
    QFETCH(QByteArray, filters);
    QFETCH(QList<int>, durations);

    history.add(call(1, QStringLiteral("10.0.0.5"), LineType::Audio2));
    history.add(call(2, QStringLiteral("10.0.0.5"), LineType::Coord));
    history.add(call(3, QStringLiteral("10.0.0.5"), LineType::Audio1));
    history.add(call(4, QStringLiteral("codec-b"), LineType::Audio2));
    history.add(call(5, QStringLiteral("codec-b"), LineType::Coord));
    history.add(call(6, QStringLiteral("codec-b"), LineType::Audio1));

    const QByteArray body = "PARAM;target:history;" + filters + "LIST:callEntry;";
    // No link is given here; the list is taken from the returned call alone.
    const CommandMessage answer = answerOf(history.handleParamRequest(nullptr, request(body.constData())));
    QCOMPARE(answer.value("return"), std::string_view("OK"));
    QCOMPARE(durationsOf(answer.value("callEntry")), durations);
}

void TestHistoryRequests::unknownItemsAndUnsupportedRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("answer");

    // An unknown item is reported in its own field and does not spoil the rest: the request as a
    // whole still returns OK and the known item is answered.
    QTest::newRow("unknown item") << QByteArray("PARAM;target:history;LIST:size;LIST:callEntry;")
                                  << QByteArray("PARAM;callEntry:;return:OK;returnFmt:EXT;size:102-unknown parameter;");
    // A request refused as a whole comes back with its own fields plus cause and return.
    QTest::newRow("get") << QByteArray("PARAM;target:history;GET:callEntry;")
                         << QByteArray("PARAM;cause:109-not supported;return:ERROR;target:history;GET:callEntry;");
    QTest::newRow("do sent as param") << QByteArray("DO;target:history;action:reset;")
                                      << QByteArray("DO;action:reset;cause:109-not supported;return:ERROR;target:history;");
}

void TestHistoryRequests::unknownItemsAndUnsupportedRequests()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, answer);
    // The local variable named request hides the helper function, which is reached through the
    // leading "::".
    const RpcAsyncCall call = history.handleParamRequest(nullptr, ::request(request.constData()));
    QCOMPARE(text(answerOf(call)), answer);
}

void TestHistoryRequests::reset()
{
    history.add(call(1, QStringLiteral("10.0.0.5"), LineType::Audio1));
    history.add(call(2, QStringLiteral("10.0.0.5"), LineType::Audio1));

    // The refused requests come first, while there are still two entries that a wrongly accepted
    // action would remove.
    QCOMPARE(text(answerOf(history.handleDoRequest(request("DO;target:history;action:clear;")))),
             QByteArray("DO;action:clear;cause:109-not supported;return:ERROR;target:history;"));
    QCOMPARE(text(answerOf(history.handleDoRequest(request("DO;target:history;")))),
             QByteArray("DO;cause:109-not supported;return:ERROR;target:history;"));
    QCOMPARE(history.entries.size(), 2);
    // Neither adding entries nor a refused request has written the file so far.
    QVERIFY(!QFile::exists(history.fileName));

    QCOMPARE(text(answerOf(history.handleDoRequest(request("DO;target:history;action:reset;")))),
             QByteArray("DO;return:OK;"));
    QVERIFY(history.entries.isEmpty());
    // Read without running the event loop in between, so the reset has to write the emptied file
    // before it answers.
    QCOMPARE(readFileBytes(history.fileName),
             QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<settings version=\"1\"/>"));
}

void TestHistoryRequests::resetThatCannotBeWritten()
{
    history.add(call(1, QStringLiteral("10.0.0.5"), LineType::Audio1));
    // The parent directories do not exist, so the write fails until they are created below.
    history.fileName = dir.filePath(QStringLiteral("no/such/dir/history.xml"));
    // A call released just before: its write is due, not yet made.
    history.add(call(2, QStringLiteral("10.0.0.5"), LineType::Audio1));
    history.writeLater();
    MessageRecorder log;
    QCOMPARE(text(answerOf(history.handleDoRequest(request("DO;target:history;action:reset;")))),
             QByteArray("DO;cause:202-file system error;return:ERROR;"));
    // The entries may go only once the empty file is written; after a failed write both are still
    // there.
    QCOMPARE(history.entries.size(), 2);
    QCOMPARE(log.count(QStringLiteral("CallHistory::write(filename=%1) failed to write file").arg(history.fileName)), 1);

    // The refused reset did not take the due write with it: once the disk
    // takes the file again, both calls reach it.
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("no/such/dir"))));
    // The macro keeps the event loop running while it waits, which gives the delayed write its
    // chance to happen.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(history.fileName) && history.isWritten(), 5000);
    // A second history reads the file, so the count comes from disk and not from the entries still
    // in memory.
    CallHistory back;
    back.fileName = history.fileName;
    QVERIFY(back.read());
    QCOMPARE(back.entries.size(), 2);
}

QTEST_GUILESS_MAIN(TestHistoryRequests)
#include "tst_historyrequests.moc"
