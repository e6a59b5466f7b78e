/*
 * Exercises LogFileSet, which writes a series of time-stamped files in one directory, starts a new
 * one at a byte limit and deletes old ones beyond a file limit. The tests prepare a temporary
 * directory, drive the writer through open() and write(), then compare names and contents on disk.
 * Time comes from m_now through an injected clock, so file names are predictable and the tests
 * decide when a second passes. The static helpers build expected names, create files and read them
 * back.
 */
#include "logfileset.h"

#include <QtTest>

namespace {

const QString stem = QStringLiteral("Stem");

QString stampName(const QDateTime &when, const QString &programStem = stem)
{
    return when.toString(QStringLiteral("yyMMdd'T'hhmmss-")) + programStem + QStringLiteral(".log");
}

// A failed check in here returns from the helper only; the calling test is marked as failed but
// runs on.
void touch(const QString &path, const QByteArray &content = QByteArray())
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QStringList logNames(const QString &dir)
{
    QStringList names;
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        // QDir::Files also lists links that point to files, so links are filtered out by hand.
        // Directories with a matching name are already left out by the listing.
        if (!entry.isSymLink() && entry.fileName().endsWith(QStringLiteral("-Stem.log")))
            names << entry.fileName();
    }
    return names;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    // The marker text keeps a file that cannot be opened apart from one that is empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestLogFileSet : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void openTrimsOnlyOwnFiles();
    void rotation_data();
    void rotation();
    void longWritesAreCut_data();
    void longWritesAreCut();
    void setMaxFiles();
    void idleAndRefusedOpens();
    void sameSecondNeverSharesAName();
    void currentFileSurvivesClockSetBack();
    void failedRotationKeepsTheLimit();
    void batchRotatesWhereSingleWritesWould();

private:
    // The current time as the writers see it. Tests move it forward by assignment; init() resets
    // it, so a change in one test does not reach the next.
    QDateTime m_now;
    LogFileSet::Clock clock()
    {
        // The lambda reads m_now at each call, not once when it is made, so a writer that already
        // exists follows later changes. It holds a plain pointer to the test object, which must
        // outlive the writer.
        return [this] { return m_now; };
    }
};

void TestLogFileSet::init()
{
    m_now = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
}

void TestLogFileSet::openTrimsOnlyOwnFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The old files are one minute apart, from 240101T000000 to 240101T002900, all earlier than
    // m_now.
    const QDateTime first(QDate(2024, 1, 1), QTime(0, 0, 0));
    for (int i = 0; i < 30; ++i)
        touch(dir.filePath(stampName(first.addSecs(i * 60))));
    touch(dir.filePath(QStringLiteral("240101T000000-Other.log")));
    // This directory and the link below carry matching names dated before all the old files. A
    // trim that counted them as log files would pick them first.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("231231T000000-Stem.log")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    touch(dir.filePath(QStringLiteral("sub/231230T000000-Stem.log")));
    touch(dir.filePath(QStringLiteral("target.txt")), "keep");
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("target.txt")),
                        dir.filePath(QStringLiteral("231229T000000-Stem.log"))));
    // A link that takes the very name of the new file is neither followed nor truncated.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("target.txt")),
                        dir.filePath(QStringLiteral("240305T140709-Stem.log"))));

    LogFileSet writer(stem, clock());
    writer.setMaxFiles(25);
    QVERIFY(writer.open(dir.path()));

    // 30 old files and the new one: the 6 oldest go.
    const QStringList names = logNames(dir.path());
    QCOMPARE(names.size(), 25);
    // 31 files less the limit of 25 leaves 6 to delete, numbers 0 to 5, so the oldest survivor is
    // number 6, stamped 240101T000600.
    QCOMPARE(names.first(), stampName(first.addSecs(6 * 60)));
    // The plain name for this second is taken by the link, so the writer moves on to the suffix
    // .001.
    QCOMPARE(names.last(), QStringLiteral("240305T140709.001-Stem.log"));
    // The writer's list covers the files it found at opening, not just the one it created.
    QCOMPARE(writer.files().size(), 25);
    QCOMPARE(writer.files().last(), writer.currentFileName());
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("240101T000000-Other.log"))));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("231231T000000-Stem.log"))).isDir());
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("sub/231230T000000-Stem.log"))));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("231229T000000-Stem.log"))).isSymLink());
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("240305T140709-Stem.log"))).isSymLink());
    // Writing after the checks shows that the bytes go to the new file and not through either link
    // into target.txt.
    writer.write("line");
    QCOMPARE(contentOf(dir.filePath(QStringLiteral("target.txt"))), QByteArray("keep"));
}

void TestLogFileSet::rotation_data()
{
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<int>("firstWrite");
    QTest::addColumn<int>("secondWrite");
    QTest::addColumn<bool>("rotates");
    QTest::newRow("beyond the limit") << 1024 << 1000 << 100 << true;
    // The limit is inclusive: 1000 + 24 = 1024 bytes still fit, while the 1025 of the next row do
    // not.
    QTest::newRow("exactly the limit") << 1024 << 1000 << 24 << false;
    QTest::newRow("one byte beyond") << 1024 << 1000 << 25 << true;
    QTest::newRow("no limit (-1)") << -1 << 1000 << 100000 << false;
    QTest::newRow("no limit (0)") << 0 << 1000 << 100000 << false;
}

void TestLogFileSet::rotation()
{
    QFETCH(int, maxBytes);
    QFETCH(int, firstWrite);
    QFETCH(int, secondWrite);
    QFETCH(bool, rotates);

    QTemporaryDir dir;
    LogFileSet writer(stem, clock());
    writer.maxBytes = maxBytes;
    QVERIFY(writer.open(dir.path()));
    const QString firstFile = writer.currentFileName();

    writer.write(QByteArray(firstWrite, 'a'));
    QCOMPARE(writer.currentFileName(), firstFile);
    // One second later the next file would get a new time stamp, so this test does not depend on
    // the numbered suffixes.
    m_now = m_now.addSecs(1);
    writer.write(QByteArray(secondWrite, 'b'));

    // The write that would cross the limit opens the next file first: no
    // file ever holds more than the limit.
    QCOMPARE(QFileInfo(firstFile).size(), qint64(firstWrite + (rotates ? 0 : secondWrite)));
    QCOMPARE(writer.currentFileName() != firstFile, rotates);
    QCOMPARE(writer.files().size(), rotates ? 2 : 1);
    if (rotates)
        QCOMPARE(contentOf(writer.currentFileName()), QByteArray(secondWrite, 'b'));
}

// The limit counts the closing newline. With 8 bytes, "0123456789\n" becomes seven characters and
// the newline; without a newline at the end, the first 8 bytes stay.
void TestLogFileSet::longWritesAreCut_data()
{
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QByteArray>("write");
    QTest::addColumn<QByteArray>("kept");

    QTest::newRow("a line keeps its end") << 8 << QByteArray("0123456789\n")
                                          << QByteArray("0123456\n");
    QTest::newRow("other bytes") << 8 << QByteArray("0123456789") << QByteArray("01234567");
    QTest::newRow("exactly the limit") << 8 << QByteArray("012345\n") + "\n"
                                       << QByteArray("012345\n\n");
    // "\u00e9" is two bytes: the cut falls before it, not inside it.
    QTest::newRow("no UTF-8 sequence split")
        << 8 << QByteArray("012345\xc3\xa9xyz\n") << QByteArray("012345\n");
    // The single byte goes to the newline, so nothing of the text is left.
    QTest::newRow("limit of one byte") << 1 << QByteArray("abc\n") << QByteArray("\n");
}

// A write longer than a whole file is shortened to fit one file and is not spread over several.
// For the two-byte character row, 8 bytes less the newline leave 7; the six digits fit, but the
// seventh byte would be half a character, so 7 bytes are kept in all.
void TestLogFileSet::longWritesAreCut()
{
    QFETCH(int, maxBytes);
    QFETCH(QByteArray, write);
    QFETCH(QByteArray, kept);

    QTemporaryDir dir;
    LogFileSet writer(stem, clock());
    writer.maxBytes = maxBytes;
    QVERIFY(writer.open(dir.path()));
    // The file must hold something first, so that the long write has to rotate and its result
    // stands alone in the second file.
    writer.write("x");
    writer.write(write);
    const QStringList files = writer.files();
    QCOMPARE(files.size(), 2);
    QCOMPARE(contentOf(files.at(0)), QByteArray("x"));
    QCOMPARE(contentOf(files.at(1)), kept);
}

// Zero and negative limits both read back as -1, meaning no limit. The limit may change while a
// file is open and then acts at once, but raising it brings no deleted file back.
void TestLogFileSet::setMaxFiles()
{
    QTemporaryDir dir;
    // Five files, stamped 100 to 96 seconds before now; open() adds the sixth.
    for (int i = 0; i < 5; ++i)
        touch(dir.filePath(stampName(m_now.addSecs(-100 + i))));

    LogFileSet writer(stem, clock());
    writer.setMaxFiles(0);
    QCOMPARE(writer.maxFiles(), -1);
    QVERIFY(writer.open(dir.path()));
    QCOMPARE(logNames(dir.path()).size(), 6); // no limit: nothing deleted

    writer.setMaxFiles(3); // purges at once while logging
    QCOMPARE(logNames(dir.path()).size(), 3);
    // The current file counts towards the limit but has to survive the purge, since the writer
    // still has it open.
    QVERIFY(logNames(dir.path()).contains(QFileInfo(writer.currentFileName()).fileName()));
    writer.setMaxFiles(-5);
    QCOMPARE(writer.maxFiles(), -1);
    QCOMPARE(logNames(dir.path()).size(), 3);
}

// Writing without an open file does nothing, and a failed open() leaves the object usable. Opening
// a second time is refused before anything is created, so the current file goes on receiving
// lines.
void TestLogFileSet::idleAndRefusedOpens()
{
    QTemporaryDir dir;
    LogFileSet writer(stem, clock());
    writer.write("dropped"); // idle: no effect, no error
    QVERIFY(!writer.isOpen());
    QVERIFY(QDir(dir.path()).isEmpty());

    // A directory that cannot be created: under a regular file.
    touch(dir.filePath(QStringLiteral("plain")));
    QVERIFY(!writer.open(dir.filePath(QStringLiteral("plain/logs"))));
    QVERIFY(!writer.isOpen());
    writer.writeLine("dropped");

    // Neither logs nor nested exists yet; open() creates the whole path.
    QVERIFY(writer.open(dir.filePath(QStringLiteral("logs/nested"))));
    const QString current = writer.currentFileName();
    QVERIFY(!writer.open(dir.filePath(QStringLiteral("other"))));
    QCOMPARE(writer.currentFileName(), current);
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("other"))));
    writer.writeLine("kept");
    QCOMPARE(contentOf(current), QByteArray("kept\n"));
    writer.close();
    QVERIFY(!writer.isOpen());
    QVERIFY(writer.files().isEmpty());
}

// When names collide within a second, a counter is put between the stamp and the stem. The dash
// sorts before the dot, so the file without a counter comes first and name order remains writing
// order.
void TestLogFileSet::sameSecondNeverSharesAName()
{
    QTemporaryDir dir;
    {
        LogFileSet writer(stem, clock());
        writer.maxBytes = 4;
        QVERIFY(writer.open(dir.path()));
        writer.write("abc");
        writer.write("de");  // rotates
        writer.write("fgh"); // rotates again, same second
        // With a limit of 4, "abc" and "de" would make 5 and so would "de" and "fgh", hence two
        // rotations. "fgh" and "x" make exactly 4 and share the third file.
        writer.write("x");
        const QStringList files = writer.files();
        QCOMPARE(files.size(), 3);
        QCOMPARE(QSet<QString>(files.begin(), files.end()).size(), 3);
        QCOMPARE(contentOf(files.at(0)), QByteArray("abc"));
        QCOMPARE(contentOf(files.at(1)), QByteArray("de"));
        QCOMPARE(QFileInfo(files.at(1)).fileName(), QStringLiteral("240305T140709.001-Stem.log"));
    }
    // A restart in the same second truncates nothing.
    LogFileSet restarted(stem, clock());
    // The first writer is already destroyed here. The new one knows the used names only from the
    // directory and takes the next free counter, .003.
    QVERIFY(restarted.open(dir.path()));
    restarted.write("restart");
    const QStringList names = logNames(dir.path());
    QCOMPARE(names, QStringList({QStringLiteral("240305T140709-Stem.log"),
                                 QStringLiteral("240305T140709.001-Stem.log"),
                                 QStringLiteral("240305T140709.002-Stem.log"),
                                 QStringLiteral("240305T140709.003-Stem.log")}));
    QCOMPARE(contentOf(dir.filePath(names.at(0))), QByteArray("abc"));
    QCOMPARE(contentOf(dir.filePath(names.at(2))), QByteArray("fghx"));
    QCOMPARE(restarted.files().size(), 4);
}

// With old files dated in the future, the file just opened sorts as the oldest. A trim going by
// name alone would delete the file being written, so the current one has to be spared.
void TestLogFileSet::currentFileSurvivesClockSetBack()
{
    QTemporaryDir dir;
    touch(dir.filePath(stampName(m_now.addDays(10))));
    touch(dir.filePath(stampName(m_now.addDays(11))));
    touch(dir.filePath(stampName(m_now.addDays(12))));

    LogFileSet writer(stem, clock());
    writer.setMaxFiles(2);
    QVERIFY(writer.open(dir.path()));
    QVERIFY(QFileInfo::exists(writer.currentFileName()));
    // Three future files and the new one make four; two have to go. Which future file remains is
    // not checked.
    QCOMPARE(logNames(dir.path()).size(), 2);
    writer.maxBytes = 1;
    writer.write("a");
    // "a" fills the one-byte file, so "b" needs another. The trim after this rotation must again
    // spare the file just opened.
    writer.write("b"); // rotation in the same second, list still trimmed
    QVERIFY(writer.isOpen());
    QVERIFY(QFileInfo::exists(writer.currentFileName()));
    QCOMPARE(logNames(dir.path()).size(), 2);
}

// When no new file can be opened, a write that does not fit is dropped instead of growing the
// current file past its limit. The writer stays open and tries again after
// rotationRetryMilliseconds.
void TestLogFileSet::failedRotationKeepsTheLimit()
{
    QTemporaryDir dir;
    const QString logs = dir.filePath(QStringLiteral("logs"));
    const QString moved = dir.filePath(QStringLiteral("moved"));
    LogFileSet writer(stem, clock());
    writer.maxBytes = 4;
    // An hour is far longer than the test runs, so no second try falls due until the interval is
    // set to 0 below.
    writer.rotationRetryMilliseconds = 60 * 60 * 1000;
    QVERIFY(writer.open(logs));
    const QString first = QFileInfo(writer.currentFileName()).fileName();

    // The directory goes and a plain file takes its name: no new file can
    // be opened there, whoever the process runs as.
    QVERIFY(QDir().rename(logs, moved));
    touch(logs);
    m_now = m_now.addSecs(1);
    writer.write("123");
    writer.write("45");  // beyond the limit: the rotation fails, the write is lost
    // "45" would have made 5 bytes and was dropped whole, so 3 are in use and one more byte fits.
    // That gives "1236" at the limit of 4.
    writer.write("6");   // still fits
    writer.write("more"); // lost
    QVERIFY(writer.isOpen());
    QCOMPARE(writer.files().size(), 1);

    // The directory is back, but the next try waits for its interval.
    QVERIFY(QFile::remove(logs));
    QVERIFY(QDir().rename(moved, logs));
    // A try made now would succeed, so the unchanged file count proves that none was made. This
    // byte is lost as well.
    writer.write("+");
    QCOMPARE(writer.files().size(), 1);
    QCOMPARE(contentOf(QDir(logs).filePath(first)), QByteArray("1236"));

    writer.rotationRetryMilliseconds = 0;
    // With no interval left, this write rotates and starts the new file. What was lost before is
    // not written again.
    writer.write("!");
    QCOMPARE(writer.files().size(), 2);
    QCOMPARE(contentOf(QDir(logs).filePath(first)), QByteArray("1236"));
    writer.write("abc");
    QCOMPARE(contentOf(writer.currentFileName()), QByteArray("!abc"));
    QCOMPARE(logNames(logs), QStringList({first, QFileInfo(writer.currentFileName()).fileName()}));
}

// Feeds the same parts to one writer singly and to another as a batch, and expects identical
// files. Both read the same m_now, so even the numbered names must match.
void TestLogFileSet::batchRotatesWhereSingleWritesWould()
{
    const QList<QByteArray> writes = {"aaaa", "bb", "cccccc", "d", "e", "fffffffff", "g"};
    QByteArray bytes;
    std::vector<qsizetype> ends;
    for (const QByteArray &part : writes) {
        bytes += part;
        // Each entry is the offset just past a part, counted from the start of the batch: 4, 6,
        // 12, 13, 14, 23, 24.
        ends.push_back(bytes.size());
    }

    QTemporaryDir single;
    QTemporaryDir batched;
    LogFileSet one(stem, clock());
    LogFileSet batch(stem, clock());
    one.maxBytes = batch.maxBytes = 6;
    QVERIFY(one.open(single.path()));
    QVERIFY(batch.open(batched.path()));
    for (const QByteArray &part : writes)
        one.write(part);
    batch.writeBatch(bytes, ends);

    QCOMPARE(logNames(batched.path()), logNames(single.path()));
    // "aaaabb", "cccccc", "de", "ffffff" (cut), "g".
    QCOMPARE(logNames(single.path()).size(), 5);
    for (const QString &name : logNames(single.path())) {
        QCOMPARE(contentOf(QDir(batched.path()).filePath(name)),
                 contentOf(QDir(single.path()).filePath(name)));
        QVERIFY(contentOf(QDir(single.path()).filePath(name)).size() <= 6);
    }
}

QTEST_GUILESS_MAIN(TestLogFileSet)
#include "tst_logfileset.moc"
