/*
 * Tests the call history as a list, as separator-delimited records, and as an XML file written at
 * once or later. Entries are told apart mostly by their duration, since the helper gives them all
 * the same time stamp, and lists are compared newest first. The tests share one temporary
 * directory, which is emptied before each of them. Tests of later writes depend on the event loop:
 * writeLater only marks a write as due, and the writer's fileWritten signal tells when it was
 * tried and whether it worked.
 */
#include "callhistory.h"
#include "filesizelimit.h"
#include "messagerecorder.h"
#include "storetestsupport.h"
#include "storewriter.h"
#include "tarvoaudioconnection.h"

#include <QTemporaryDir>
#include <QDir>
#include <QtTest>

#include <ctime>

namespace {

const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";

QDateTime utc(const char *text)
{
    return CallHistoryEntry::timestampFromText(QString::fromLatin1(text));
}

// Only the duration is required; it serves as the entry's mark in the order checks. The fixed time
// stamp keeps written files comparable byte for byte.
CallHistoryEntry call(int duration, const QString &device = QString(), int line = LineType::Audio1)
{
    CallHistoryEntry entry;
    entry.timestamp = utc("2024-05-01T10:20:30Z");
    entry.duration = duration;
    entry.device = device;
    entry.type = line;
    return entry;
}

// The example of the file format: an outgoing call on the second channel.
CallHistoryEntry fullEntry()
{
    CallHistoryEntry entry = call(95, QStringLiteral("10.0.0.5"), LineType::Audio2);
    entry.network = QStringLiteral("isdn.1");
    entry.direction = CallDirection::Outgoing;
    entry.name = QStringLiteral("Van");
    entry.setNumbers({QStringLiteral("201")});
    entry.cause = QStringLiteral("0400-call released");
    entry.rxCodec = CodingParameters::fromText(QStringLiteral("G722"));
    entry.txCodec = CodingParameters::fromText(QStringLiteral("PCMA"));
    return entry;
}

// Reduces a history to its order: after adding 1, 2 and 3 the list is 3, 2, 1.
QList<int> durations(const CallHistory &history)
{
    QList<int> list;
    for (const CallHistoryEntry &entry : history.entries)
        list << entry.duration;
    return list;
}

} // namespace

class TestCallHistory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void lineTypeTexts();
    void capacity_data();
    void capacity();
    void copyKeepsFileNameApart();
    void entryOfEndedCall();
    void clearKeepsTimestamp();
    void addReplacesWhatFilesCannotHold();

    void recordOfDefaultEntry();
    void recordFieldOrder();
    void recordWithFewerFields();

    void writeGoldenFiles();
    void readTakesValidEntries();
    void readStopsAtCapacity();
    void readStopsAtDamage();
    void readRejectsOtherFiles();
    void timestampInLocalTimeGap();
    void emptyFileName();
    void writeLaterSharesOneWrite();
    void writeNowIsNotUndoneByLaterWrite();
    void destructionWritesWhatIsDue();
    void failedLaterWriteIsLoggedAndTriedAgain();
    void fullDiskKeepsFileAndLandsLater();

private:
    QString path(const QString &name) const { return dir.filePath(name); }

    // Lives as long as the test object, so files outlast a single test function unless init
    // removes them.
    QTemporaryDir dir;
};

void TestCallHistory::initTestCase()
{
    // A zone whose clocks skip 02:00-03:00 on 2024-03-31: a time stamp read
    // as local time there is invalid or moves.
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library take over the zone just set in the environment.
    tzset();
}

void TestCallHistory::init()
{
    QVERIFY(dir.isValid());
    // Only plain files are removed. A directory made by a test, such as "missing", stays, so a
    // test that needs it absent must not run after one that creates it.
    for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
        QFile::remove(path(name));
}

void TestCallHistory::lineTypeTexts()
{
    QCOMPARE(lineTypeToText(LineType::Audio1), QStringLiteral("audio.1"));
    QCOMPARE(lineTypeToText(LineType::Audio2), QStringLiteral("audio.2"));
    QCOMPARE(lineTypeToText(LineType::Coord), QStringLiteral("coord"));
    // An unknown number falls back to the first audio line instead of giving an empty text.
    QCOMPARE(lineTypeToText(9), QStringLiteral("audio.1"));
    QCOMPARE(lineTypeFromText(QStringLiteral("audio.2")), int(LineType::Audio2));
    QCOMPARE(lineTypeFromText(QStringLiteral("coord")), int(LineType::Coord));
    // The match is case-sensitive, so "Coord" is as unknown as an empty text and gives the
    // fallback too.
    QCOMPARE(lineTypeFromText(QStringLiteral("Coord")), int(LineType::Audio1));
    QCOMPARE(lineTypeFromText(QString()), int(LineType::Audio1));
}

void TestCallHistory::capacity_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("adds");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("more");
    QTest::addColumn<QList<int>>("durations");

    // Five additions at capacity 3 push out the oldest two, 1 and 2.
    QTest::newRow("3 of 5") << 3 << 5 << 3 << 0 << QList<int>{5, 4, 3};
    QTest::newRow("none") << 0 << 3 << 0 << 0 << QList<int>{};
    // Lowering the capacity trims nothing; each addition drops one entry.
    QTest::newRow("5 then 2") << 5 << 5 << 2 << 2 << QList<int>{7, 6, 5, 4, 3};
}

void TestCallHistory::capacity()
{
    QFETCH(int, before);
    QFETCH(int, adds);
    QFETCH(int, after);
    QFETCH(int, more);
    QFETCH(QList<int>, durations);

    CallHistory history;
    QCOMPARE(history.maxEntries, 100);
    history.setMaxEntries(before);
    for (int i = 1; i <= adds; ++i)
        history.add(call(i));
    history.setMaxEntries(after);
    for (int i = adds + 1; i <= adds + more; ++i)
        history.add(call(i));
    // The global qualifier is needed because the fetched column of the same name hides the helper.
    QCOMPARE(::durations(history), durations);

    history.fileName = path(QStringLiteral("history.xml"));
    QVERIFY(history.write());
    // The second history keeps its default capacity of 100, so the entries it reads show what was
    // written, not what a smaller limit let through.
    CallHistory reread;
    reread.fileName = history.fileName;
    QVERIFY(reread.read());
    QCOMPARE(::durations(reread), durations);
}

void TestCallHistory::copyKeepsFileNameApart()
{
    CallHistory history;
    history.fileName = path(QStringLiteral("a.xml"));
    history.setMaxEntries(7);
    history.add(call(1));

    CallHistory copy(history);
    // A copy starts without a file, so writing it can't replace the file of its source.
    QVERIFY(copy.fileName.isEmpty());
    QCOMPARE(copy.maxEntries, 7);
    QCOMPARE(copy.entries.size(), 1);

    CallHistory target;
    target.fileName = path(QStringLiteral("b.xml"));
    // Assignment takes over entries and capacity, but the target goes on writing to its own file.
    target = history;
    QCOMPARE(target.fileName, path(QStringLiteral("b.xml")));
    QCOMPARE(target.maxEntries, 7);
    QCOMPARE(target.entries.size(), 1);
}

void TestCallHistory::entryOfEndedCall()
{
    TarvoAudioConnection connection(1);
    // The last argument puts the start 30 seconds back, from which the entry works out its
    // duration.
    connection.startCall(CallDirection::Incoming, 4, QStringLiteral("eth.1"), 30);
    connection.callInfo.name = QStringLiteral("Van");
    connection.callInfo.setNumbers({QStringLiteral("10.0.0.7")});
    connection.cause = QStringLiteral("0400-call released");
    connection.rxCoding = CodingParameters::fromText(QStringLiteral("G722"));

    CallHistoryEntry entry(connection);
    // The line type follows from the connection's number: 1 gives the second audio line here, and
    // 2 gives the coordination line further down.
    QCOMPARE(entry.type, int(LineType::Audio2));
    QCOMPARE(entry.direction, int(CallDirection::Incoming));
    QCOMPARE(entry.network, QStringLiteral("eth.1"));
    QCOMPARE(entry.name, QStringLiteral("Van"));
    QCOMPARE(entry.numbers, QStringList{QStringLiteral("10.0.0.7")});
    QCOMPARE(entry.timestamp, connection.startTime);
    // One second of tolerance, as the clock may tick between starting the call and making the
    // entry.
    QVERIFY(entry.duration >= 30 && entry.duration <= 31);
    QCOMPARE(entry.rxCodec.algorithm, int(CodingAlgorithm::G722));
    QCOMPARE(entry.txCodec.algorithm, int(CodingAlgorithm::Invalid));
    QVERIFY(entry.device.isEmpty());

    entry.device = QStringLiteral("10.0.0.5");
    TarvoAudioConnection coordination(2);
    // Assigning replaces what comes from the connection, so the name is emptied. The device isn't
    // part of a connection and keeps its value.
    entry.assign(coordination);
    QCOMPARE(entry.type, int(LineType::Coord));
    QCOMPARE(entry.device, QStringLiteral("10.0.0.5"));
    QVERIFY(entry.name.isEmpty());
}

void TestCallHistory::clearKeepsTimestamp()
{
    CallHistoryEntry entry = fullEntry();
    entry.clear();
    QCOMPARE(entry.timestamp, utc("2024-05-01T10:20:30Z"));
    const CallHistoryEntry fresh;
    // The time stamps are made equal first, so that comparing the whole records checks all the
    // other fields in one go.
    entry.timestamp = fresh.timestamp;
    QCOMPARE(entry.toRecord(), fresh.toRecord());
}

void TestCallHistory::addReplacesWhatFilesCannotHold()
{
    CallHistory history;
    history.fileName = path(QStringLiteral("history.xml"));
    // Control characters go into four text fields. 0x1E matters most, since it separates the
    // fields of a record: left in the device, it would shift all that follow by one.
    CallHistoryEntry entry = call(1, QStringLiteral("10.0.0.5\x1E"));
    entry.name = QStringLiteral("Va\x1Dn");
    entry.setNumbers({QStringLiteral("2\x1F" "01")});
    entry.cause = QStringLiteral("bad\x01");
    history.add(entry);

    const CallHistoryEntry &stored = history.entries.first();
    // Eleven fields need exactly ten separators; an eleventh would mean that the one in the device
    // had survived.
    QCOMPARE(stored.toRecord().count(QChar(0x1E)), 10);
    QCOMPARE(stored.name, QStringLiteral("Va?n"));
    QCOMPARE(stored.numbers, QStringList{QStringLiteral("2?01")});
    QCOMPARE(stored.device, QStringLiteral("10.0.0.5?"));
    QCOMPARE(stored.cause, QStringLiteral("bad?"));
    // XML 1.0 can't hold these characters even when escaped, so the file reads back only because
    // add replaced them with question marks.
    QVERIFY(history.write());
    CallHistory reread;
    reread.fileName = history.fileName;
    QVERIFY(reread.read());
    QCOMPARE(reread.entries.size(), 1);
    QCOMPARE(reread.entries.first().toRecord(), stored.toRecord());
}

void TestCallHistory::recordOfDefaultEntry()
{
    CallHistoryEntry entry;
    const QString stamp = CallHistoryEntry::timestampToText(entry.timestamp);
    // Seven empty fields lie between the duration and the line type: device, network, name,
    // numbers, both codecs and cause. They are written all the same, because a field is known only
    // by its position.
    QCOMPARE(entry.toRecord(), stamp + QStringLiteral("\x1Einvalid\x1E" "0\x1E\x1E\x1E\x1E\x1E\x1E\x1E\x1E" "audio.1"));

    const CallHistoryEntry back = CallHistoryEntry::fromRecord(entry.toRecord());
    // Compared in whole seconds, since the text form carries no fractions.
    QCOMPARE(back.timestamp.toSecsSinceEpoch(), entry.timestamp.toSecsSinceEpoch());
    QCOMPARE(back.timestamp.timeSpec(), Qt::UTC);
    QCOMPARE(back.toRecord(), entry.toRecord());
    QCOMPARE(back.direction, -1);
    QCOMPARE(back.rxCodec.algorithm, -1);

    // An empty record gives an entry whose time stamp is invalid, which is how a reader can tell
    // it from a real one.
    QVERIFY(!CallHistoryEntry::fromRecord(QString()).timestamp.isValid());
}

void TestCallHistory::recordFieldOrder()
{
    const CallHistoryEntry entry = fullEntry();
    const QString record = entry.toRecord();
    // The sending codec comes before the receiving one in a record, the reverse of their order in
    // the XML file. Swapping them here would go unnoticed only if both were the same, so the
    // example uses two different ones.
    QCOMPARE(record, QStringLiteral("2024-05-01T10:20:30Z\x1Eoutgoing\x1E" "95\x1E" "10.0.0.5\x1Eisdn.1\x1EVan\x1E"
                                    "201\x1EPCMA\x1EG722\x1E" "0400-call released\x1E" "audio.2"));
    const CallHistoryEntry back = CallHistoryEntry::fromRecord(record);
    QCOMPARE(back.txCodec.algorithm, int(CodingAlgorithm::G711ALaw));
    QCOMPARE(back.rxCodec.algorithm, int(CodingAlgorithm::G722));
    QCOMPARE(back.toRecord(), record);

    // Each odd field is handled by itself and none spoils the record: "1 0" isn't a number and
    // gives 0, runs of spaces in the name shrink to one, " 5 5,,6" loses its spaces and its empty
    // part, and an unknown line type becomes the first audio line.
    const CallHistoryEntry odd = CallHistoryEntry::fromRecord(
        QStringLiteral("2024-05-01T10:20:30Z\x1Eincoming\x1E" "1 0\x1E\x1E\x1E  A   B \x1E 5 5,,6\x1E\x1E\x1E\x1E" "bogus"));
    QCOMPARE(odd.duration, 0);
    QCOMPARE(odd.name, QStringLiteral("A B"));
    QCOMPARE(odd.numbers, (QStringList{QStringLiteral("55"), QStringLiteral("6")}));
    QCOMPARE(odd.type, int(LineType::Audio1));
}

void TestCallHistory::recordWithFewerFields()
{
    // The record ends after the fifth of its eleven fields. Those present are read as usual, and
    // the rest get the values of a default entry.
    const CallHistoryEntry entry = CallHistoryEntry::fromRecord(
        QStringLiteral("2024-05-01T10:20:30Z\x1Eincoming\x1E" "12\x1E" "10.0.0.5\x1E" "eth.1"));
    QCOMPARE(entry.timestamp, utc("2024-05-01T10:20:30Z"));
    QCOMPARE(entry.direction, int(CallDirection::Incoming));
    QCOMPARE(entry.duration, 12);
    QCOMPARE(entry.device, QStringLiteral("10.0.0.5"));
    QCOMPARE(entry.network, QStringLiteral("eth.1"));
    QVERIFY(entry.name.isEmpty());
    QVERIFY(entry.numbers.isEmpty());
    QVERIFY(entry.cause.isEmpty());
    QCOMPARE(entry.type, int(LineType::Audio1));
    QCOMPARE(entry.txCodec.algorithm, -1);
}

void TestCallHistory::writeGoldenFiles()
{
    CallHistory history;
    history.fileName = path(QStringLiteral("history.xml"));
    // With nothing but a direction set, this entry shows which attributes are left out when empty:
    // caller, numbers, cause and the codecs. Device and network are written even then.
    CallHistoryEntry minimal = call(0, QString());
    minimal.direction = CallDirection::Incoming;
    minimal.setNumbers({});
    history.add(minimal);
    // Added last, so it comes first in the file.
    history.add(fullEntry());
    QVERIFY(history.write());
    QCOMPARE(readFileBytes(history.fileName),
             declaration
                 + "<settings version=\"1\">\n"
                   "  <callEntry timestamp=\"2024-05-01T10:20:30Z\" duration=\"95\" device=\"10.0.0.5\" "
                   "network=\"isdn.1\" direction=\"outgoing\" type=\"audio.2\" caller=\"Van\" numbers=\"201\" "
                   "cause=\"0400-call released\" rxCodec=\"G722\" txCodec=\"PCMA\"/>\n"
                   "  <callEntry timestamp=\"2024-05-01T10:20:30Z\" duration=\"0\" device=\"\" network=\"\" "
                   "direction=\"incoming\" type=\"audio.1\"/>\n"
                   "</settings>");

    CallHistory reread;
    reread.fileName = history.fileName;
    QVERIFY(reread.read());
    QCOMPARE(reread.entries.size(), 2);
    QCOMPARE(reread.entries.at(0).toRecord(), history.entries.at(0).toRecord());
    QCOMPARE(reread.entries.at(1).toRecord(), history.entries.at(1).toRecord());

    // Clearing removes the entries but not the file name, so the write replaces the same file. An
    // empty history gives a self-closing root element.
    history.clear();
    QVERIFY(history.write());
    QCOMPARE(readFileBytes(history.fileName), declaration + "<settings version=\"1\"/>");
}

void TestCallHistory::readTakesValidEntries()
{
    // Only the last two elements count. The others fail by their name or time stamp: a date alone,
    // none at all, an empty one, the 30th of February, and one without the Z. Bad values in other
    // attributes don't cost the entry; they fall back one by one.
    const QByteArray text = declaration
        + "<settings version=\"1\">\n"
          "  <other timestamp=\"2024-05-01T10:20:30Z\"/>\n"
          "  <callEntry timestamp=\"2024-05-01\" duration=\"1\"/>\n"
          "  <callEntry duration=\"2\"/>\n"
          "  <callEntry timestamp=\"\" duration=\"3\"/>\n"
          "  <callEntry timestamp=\"2024-02-30T10:20:30Z\" duration=\"4\"/>\n"
          "  <callEntry timestamp=\"2024-05-01T10:20:30\" duration=\"5\"/>\n"
          "  <callEntry timestamp=\"2024-05-01T10:20:30Z\" duration=\"x\" direction=\"sideways\" type=\"bogus\"\n"
          "             caller=\"  M\xfcller  B \" numbers=\" 5 5,,6\" cause=\"c\" rxCodec=\"G722\"><x/></callEntry>\n"
          "  <callEntry timestamp=\"2024-05-01T10:20:31Z\"/>\n"
          "</settings>";
    CallHistory history;
    history.fileName = path(QStringLiteral("history.xml"));
    QVERIFY(writeFileBytes(history.fileName, text));
    MessageRecorder log;
    // Set to the opposite of what is expected, so the check below fails if read leaves it alone.
    bool partial = true;
    QVERIFY(history.read(&partial));
    QVERIFY(!partial);
    // Entries that are passed over leave no trace in the log; only damage to the XML itself counts
    // as an error.
    QVERIFY(MessageRecorder::lines.isEmpty());
    QCOMPARE(history.entries.size(), 2);

    const CallHistoryEntry &first = history.entries.at(0);
    // The duration "x" isn't a number and gives 0, just as a missing one would.
    QCOMPARE(first.duration, 0);
    QCOMPARE(first.direction, -1);
    QCOMPARE(first.type, int(LineType::Audio1));
    QCOMPARE(first.name, QString::fromLatin1("M\xfcller B"));
    QCOMPARE(first.numbers, (QStringList{QStringLiteral("55"), QStringLiteral("6")}));
    QCOMPARE(first.cause, QStringLiteral("c"));
    QCOMPARE(first.rxCodec.algorithm, int(CodingAlgorithm::G722));
    QCOMPARE(first.txCodec.algorithm, -1);
    const CallHistoryEntry &second = history.entries.at(1);
    QCOMPARE(second.timestamp, utc("2024-05-01T10:20:31Z"));
    QCOMPARE(second.direction, -1);
    QVERIFY(second.device.isEmpty());
}

void TestCallHistory::readStopsAtCapacity()
{
    QByteArray text = declaration + "<settings version=\"1\">\n";
    // The durations number the entries in file order, so the checks show which end was kept.
    for (int i = 0; i < 150; ++i)
        text += "  <callEntry timestamp=\"2024-05-01T10:20:30Z\" duration=\"" + QByteArray::number(i) + "\"/>\n";
    text += "</settings>";
    CallHistory history;
    history.fileName = path(QStringLiteral("history.xml"));
    QVERIFY(writeFileBytes(history.fileName, text));
    QVERIFY(history.read());
    QCOMPARE(history.entries.size(), 100);
    QCOMPARE(history.entries.first().duration, 0);
    // Reading stops after 100 entries. Files are written newest first, so it is the oldest that
    // are left out.
    QCOMPARE(history.entries.last().duration, 99);

    // With no room at all the read still succeeds; it just keeps nothing.
    history.setMaxEntries(0);
    QVERIFY(history.read());
    QVERIFY(history.entries.isEmpty());
}

void TestCallHistory::readStopsAtDamage()
{
    // The text breaks off inside the time stamp on its fifth line, which is the line the log has
    // to name.
    const QByteArray damaged = declaration
        + "<settings version=\"1\">\n"
          "  <callEntry timestamp=\"2024-05-01T10:20:30Z\" duration=\"1\"/>\n"
          "  <callEntry timestamp=\"2024-05-01T10:20:30Z\" duration=\"2\"/>\n"
          "  <callEntry timestamp=\"2024-05-01T10:2";
    CallHistory history;
    history.fileName = path(QStringLiteral("history.xml"));
    QVERIFY(writeFileBytes(history.fileName, damaged));
    MessageRecorder log;
    bool partial = false;
    // Damage isn't a failed read: the two entries before it are kept, and partial tells the caller
    // that more was lost.
    QVERIFY(history.read(&partial));
    QVERIFY(partial);
    QCOMPARE(durations(history), (QList<int>{1, 2}));
    QCOMPARE(log.count(QStringLiteral("CallHistory::read(filename=%1) XML error at line 5").arg(history.fileName)), 1);

    history.add(call(3));
    QVERIFY(history.write());
    // The write after a partial read first sets the damaged file aside, byte for byte, so what
    // couldn't be read isn't lost with it.
    QCOMPARE(readFileBytes(history.fileName + QStringLiteral(".bak")), damaged);
}

void TestCallHistory::readRejectsOtherFiles()
{
    CallHistory history;
    history.fileName = path(QStringLiteral("history.xml"));
    // Gives the history something to lose: a failed read must leave it empty, not with its old
    // entries.
    history.add(call(1));
    QVERIFY(writeFileBytes(history.fileName, "<history version=\"1\"/>"));
    MessageRecorder log;
    // A different root element is refused without a word in the log, unlike the wrong version
    // below.
    QVERIFY(!history.read());
    QVERIFY(history.entries.isEmpty());
    QVERIFY(MessageRecorder::lines.isEmpty());

    QVERIFY(writeFileBytes(history.fileName, "<settings version=\"2\"><callEntry timestamp=\"2024-05-01T10:20:30Z\"/></settings>"));
    QVERIFY(!history.read());
    QVERIFY(history.entries.isEmpty());
    QCOMPARE(log.count(QStringLiteral("CallHistory::read(filename=%1) wrong version number").arg(history.fileName)), 1);

    history.add(call(1));
    history.fileName = path(QStringLiteral("missing.xml"));
    // A missing file counts as an empty history and not as a failure, and the entry added just
    // before is gone.
    QVERIFY(history.read());
    QVERIFY(history.entries.isEmpty());
}

void TestCallHistory::timestampInLocalTimeGap()
{
    const QByteArray text = declaration
        + "<settings version=\"1\">\n"
          "  <callEntry timestamp=\"2024-03-31T02:30:00Z\" duration=\"0\" device=\"\" network=\"\" "
          "direction=\"invalid\" type=\"audio.1\"/>\n"
          "</settings>";
    CallHistory history;
    history.fileName = path(QStringLiteral("history.xml"));
    QVERIFY(writeFileBytes(history.fileName, text));
    QVERIFY(history.read());
    QCOMPARE(history.entries.size(), 1);
    // This is 02:30 UTC exactly, 9000 seconds after midnight. Taken as Berlin time, it would fall
    // into the skipped hour.
    QCOMPARE(history.entries.first().timestamp.toSecsSinceEpoch(), Q_INT64_C(1711852200));
    // With the old file gone, the comparison below can only pass on bytes that were newly written.
    QVERIFY(QFile::remove(history.fileName));
    QVERIFY(history.write());
    QCOMPARE(readFileBytes(history.fileName), text);
    QVERIFY(history.entries.first().toRecord().startsWith(QStringLiteral("2024-03-31T02:30:00Z\x1E")));
}

void TestCallHistory::emptyFileName()
{
    CallHistory history;
    history.add(call(1));
    // Without a file name there is nothing to read, which counts as success and empties the list.
    // Writing has nowhere to go and fails.
    QVERIFY(history.read());
    QVERIFY(history.entries.isEmpty());
    MessageRecorder log;
    QVERIFY(!history.write());
    QCOMPARE(log.count(QStringLiteral("CallHistory::write(filename=) failed to write file with error")), 1);
}

void TestCallHistory::writeLaterSharesOneWrite()
{
    CallHistory expected;
    expected.fileName = path(QStringLiteral("expected.xml"));
    CallHistory history;
    history.fileName = path(QStringLiteral("history.xml"));
    QSignalSpy written(history.writer(), &StoreWriter::fileWritten);
    // Three changes, each asking for a write. The second history takes the same entries and is
    // written directly, to give the bytes to compare with.
    for (int duration : {1, 2, 3}) {
        history.add(call(duration));
        history.writeLater();
        expected.add(call(duration));
    }
    // Nothing is written inside the caller's turn of the event loop.
    QVERIFY(!QFile::exists(history.fileName));
    QVERIFY(!history.isWritten());
    QVERIFY(written.wait());
    // One signal for three requests: they were merged before the writer began.
    QCOMPARE(written.size(), 1);
    QCOMPARE(written.first().first().toBool(), true);
    QVERIFY(history.isWritten());
    QVERIFY(expected.write());
    QCOMPARE(readFileBytes(history.fileName), readFileBytes(expected.fileName));

    // Changes in the passes right after a write wait for the spacing and
    // share the next write; the file reads back whole.
    history.add(call(4));
    history.writeLater();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    history.add(call(5));
    history.writeLater();
    QVERIFY(written.wait());
    // A further pass gives a surplus write the chance to show up before the count is checked.
    QCoreApplication::processEvents();
    QCOMPARE(written.size(), 2);
    CallHistory back;
    back.fileName = history.fileName;
    QVERIFY(back.read());
    QCOMPARE(durations(back), (QList<int>{5, 4, 3, 2, 1}));
}

void TestCallHistory::writeNowIsNotUndoneByLaterWrite()
{
    CallHistory history;
    history.fileName = path(QStringLiteral("history.xml"));
    QSignalSpy written(history.writer(), &StoreWriter::fileWritten);
    history.add(call(1));
    history.writeLater();
    // One pass of the event loop hands the write to its thread.
    QCoreApplication::processEvents();
    // The write already handed over still holds the entry. The direct write must end up as the
    // last one on disk, or the cleared call would come back.
    history.clear();
    QVERIFY(history.write());
    const QByteArray cleared = readFileBytes(history.fileName);
    // Waits until nothing is due any more, and then runs one more pass, so a late write would have
    // landed before the bytes are compared.
    QTRY_VERIFY(history.isWritten());
    QCoreApplication::processEvents();
    QCOMPARE(readFileBytes(history.fileName), cleared);
    CallHistory back;
    back.fileName = history.fileName;
    QVERIFY(back.read());
    QVERIFY(back.entries.isEmpty());
}

void TestCallHistory::destructionWritesWhatIsDue()
{
    const QString fileName = path(QStringLiteral("history.xml"));
    {
        // The inner block ends without a pass of the event loop, so the due write can only happen
        // while the history is destroyed.
        CallHistory history;
        history.fileName = fileName;
        history.add(call(7));
        history.writeLater();
    }
    CallHistory back;
    back.fileName = fileName;
    QVERIFY(back.read());
    QCOMPARE(durations(back), QList<int> {7});
}

void TestCallHistory::failedLaterWriteIsLoggedAndTriedAgain()
{
    MessageRecorder log;
    CallHistory history;
    // The directory doesn't exist yet, which makes the first write fail.
    history.fileName = path(QStringLiteral("missing/history.xml"));
    QSignalSpy written(history.writer(), &StoreWriter::fileWritten);
    history.add(call(1));
    history.writeLater();
    QVERIFY(written.wait());
    // The signal's argument tells whether the write worked; a failure is announced just like a
    // success.
    QCOMPARE(written.first().first().toBool(), false);
    QCOMPARE(log.count(QStringLiteral("CallHistory::write(filename=%1) failed to write file with error")
                           .arg(history.fileName)),
             1);

    // The record is still only in memory: once the disk takes it again, a
    // later try writes it, without any further change.
    QVERIFY(QDir().mkpath(path(QStringLiteral("missing"))));
    // No further writeLater is called, so this second signal comes from the writer's own retry.
    QVERIFY(written.wait(5000));
    QCOMPARE(written.last().first().toBool(), true);
    QVERIFY(history.isWritten());
    CallHistory back;
    back.fileName = history.fileName;
    QVERIFY(back.read());
    QCOMPARE(durations(back), QList<int>{1});
}

void TestCallHistory::fullDiskKeepsFileAndLandsLater()
{
    CallHistory history;
    history.fileName = path(QStringLiteral("history.xml"));
    history.add(call(1));
    // Puts a file with one entry on disk. Its size becomes the limit below, which the text with
    // two entries must exceed.
    QVERIFY(history.write());
    const QByteArray before = readFileBytes(history.fileName);

    MessageRecorder log;
    QSignalSpy written(history.writer(), &StoreWriter::fileWritten);
    history.add(call(2));
    {
        // The disk has room for the old file but not for the new one.
        FileSizeLimit full(quint64(before.size()));
        // Without a working limit the writes would succeed and the test would prove nothing.
        QVERIFY(full.isActive());
        history.writeLater();
        QVERIFY(written.wait());
        QCOMPARE(written.first().first().toBool(), false);
        // A write now fails the same way, and takes nothing due with it.
        QVERIFY(!history.write());
    }
    QCOMPARE(readFileBytes(history.fileName), before);
    // The failed attempts leave no temporary or backup file next to the history.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("history.xml")});
    QVERIFY(log.count(QStringLiteral("CallHistory::write(filename=%1) failed to write file with "
                                     "error write: File too large")
                          .arg(history.fileName))
            >= 1);

    // Room again: the due write lands without any further change.
    QTRY_VERIFY_WITH_TIMEOUT(history.isWritten() && readFileBytes(history.fileName) != before, 5000);
    CallHistory back;
    back.fileName = history.fileName;
    QVERIFY(back.read());
    // Both entries are there: the one from before the disk was full and the one whose write had
    // failed.
    QCOMPARE(durations(back).size(), 2);
}

QTEST_GUILESS_MAIN(TestCallHistory)
#include "tst_callhistory.moc"
