#include "logfilewriter.h"

#include <QtTest>

#include <limits>

namespace {

const QString stem = QStringLiteral("Stem");

QString stampName(const QDateTime &when, const QString &programStem = stem)
{
    return when.toString(QStringLiteral("yyMMdd'T'hhmmss-")) + programStem + QStringLiteral(".log");
}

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
        if (!entry.isSymLink() && entry.fileName().endsWith(QStringLiteral("-Stem.log")))
            names << entry.fileName();
    }
    return names;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

class TestLogFileWriter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void openTrimsOnlyOwnFiles();
    void rotation_data();
    void rotation();
    void setMaxFiles();
    void idleAndRefusedOpens();
    void sameSecondNeverSharesAName();
    void currentFileSurvivesClockSetBack();
    void byteLimit_data();
    void byteLimit();

private:
    QDateTime m_now;
    LogFileWriter::Clock clock()
    {
        return [this] { return m_now; };
    }
};

void TestLogFileWriter::init()
{
    m_now = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
}

void TestLogFileWriter::openTrimsOnlyOwnFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QDateTime first(QDate(2024, 1, 1), QTime(0, 0, 0));
    for (int i = 0; i < 30; ++i)
        touch(dir.filePath(stampName(first.addSecs(i * 60))));
    touch(dir.filePath(QStringLiteral("240101T000000-Other.log")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("231231T000000-Stem.log")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    touch(dir.filePath(QStringLiteral("sub/231230T000000-Stem.log")));
    touch(dir.filePath(QStringLiteral("target.txt")), "keep");
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("target.txt")),
                        dir.filePath(QStringLiteral("231229T000000-Stem.log"))));
    // A link that takes the very name of the new file is neither followed nor truncated.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("target.txt")),
                        dir.filePath(QStringLiteral("240305T140709-Stem.log"))));

    LogFileWriter writer(stem, clock());
    writer.setMaxFiles(25);
    QVERIFY(writer.open(dir.path()));

    // 30 old files and the new one: the 6 oldest go.
    const QStringList names = logNames(dir.path());
    QCOMPARE(names.size(), 25);
    QCOMPARE(names.first(), stampName(first.addSecs(6 * 60)));
    QCOMPARE(names.last(), QStringLiteral("240305T140709.001-Stem.log"));
    QCOMPARE(writer.files().size(), 25);
    QCOMPARE(writer.files().last(), writer.currentFileName());
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("240101T000000-Other.log"))));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("231231T000000-Stem.log"))).isDir());
    QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("sub/231230T000000-Stem.log"))));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("231229T000000-Stem.log"))).isSymLink());
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("240305T140709-Stem.log"))).isSymLink());
    writer.write("line");
    QCOMPARE(contentOf(dir.filePath(QStringLiteral("target.txt"))), QByteArray("keep"));
}

void TestLogFileWriter::rotation_data()
{
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<int>("firstWrite");
    QTest::addColumn<int>("secondWrite");
    QTest::addColumn<bool>("rotates");
    QTest::newRow("beyond the limit") << 1024 << 1000 << 100 << true;
    QTest::newRow("exactly the limit") << 1024 << 1000 << 24 << false;
    QTest::newRow("no limit (-1)") << -1 << 1000 << 100000 << false;
    QTest::newRow("no limit (0)") << 0 << 1000 << 100000 << false;
}

void TestLogFileWriter::rotation()
{
    QFETCH(int, maxBytes);
    QFETCH(int, firstWrite);
    QFETCH(int, secondWrite);
    QFETCH(bool, rotates);

    QTemporaryDir dir;
    LogFileWriter writer(stem, clock());
    writer.maxBytes = maxBytes;
    QVERIFY(writer.open(dir.path()));
    const QString firstFile = writer.currentFileName();

    writer.write(QByteArray(firstWrite, 'a'));
    QCOMPARE(writer.currentFileName(), firstFile); // rotation only after a write beyond the limit
    m_now = m_now.addSecs(1);
    writer.write(QByteArray(secondWrite, 'b'));

    // The write that crosses the limit is completed in the old file.
    QCOMPARE(QFileInfo(firstFile).size(), qint64(firstWrite + secondWrite));
    QCOMPARE(writer.currentFileName() != firstFile, rotates);
    QCOMPARE(writer.files().size(), rotates ? 2 : 1);
    if (rotates) {
        QCOMPARE(QFileInfo(writer.currentFileName()).size(), qint64(0));
        writer.writeLine("next");
        QCOMPARE(contentOf(writer.currentFileName()), QByteArray("next\n"));
    }
}

void TestLogFileWriter::setMaxFiles()
{
    QTemporaryDir dir;
    for (int i = 0; i < 5; ++i)
        touch(dir.filePath(stampName(m_now.addSecs(-100 + i))));

    LogFileWriter writer(stem, clock());
    writer.setMaxFiles(0);
    QCOMPARE(writer.maxFiles(), -1);
    QVERIFY(writer.open(dir.path()));
    QCOMPARE(logNames(dir.path()).size(), 6); // no limit: nothing deleted

    writer.setMaxFiles(3); // purges at once while logging
    QCOMPARE(logNames(dir.path()).size(), 3);
    QVERIFY(logNames(dir.path()).contains(QFileInfo(writer.currentFileName()).fileName()));
    writer.setMaxFiles(-5);
    QCOMPARE(writer.maxFiles(), -1);
    QCOMPARE(logNames(dir.path()).size(), 3);
}

void TestLogFileWriter::idleAndRefusedOpens()
{
    QTemporaryDir dir;
    LogFileWriter writer(stem, clock());
    writer.write("dropped"); // idle: no effect, no error
    QVERIFY(!writer.isOpen());
    QVERIFY(QDir(dir.path()).isEmpty());

    // A directory that cannot be created: under a regular file.
    touch(dir.filePath(QStringLiteral("plain")));
    QVERIFY(!writer.open(dir.filePath(QStringLiteral("plain/logs"))));
    QVERIFY(!writer.isOpen());
    writer.writeLine("dropped");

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

void TestLogFileWriter::sameSecondNeverSharesAName()
{
    QTemporaryDir dir;
    {
        LogFileWriter writer(stem, clock());
        writer.maxBytes = 4;
        QVERIFY(writer.open(dir.path()));
        writer.write("first");  // rotates
        writer.write("second"); // rotates again, same second
        writer.write("x");
        const QStringList files = writer.files();
        QCOMPARE(files.size(), 3);
        QCOMPARE(QSet<QString>(files.begin(), files.end()).size(), 3);
        QCOMPARE(contentOf(files.at(0)), QByteArray("first"));
        QCOMPARE(contentOf(files.at(1)), QByteArray("second"));
        QCOMPARE(QFileInfo(files.at(1)).fileName(), QStringLiteral("240305T140709.001-Stem.log"));
    }
    // A restart in the same second truncates nothing.
    LogFileWriter restarted(stem, clock());
    QVERIFY(restarted.open(dir.path()));
    restarted.write("restart");
    const QStringList names = logNames(dir.path());
    QCOMPARE(names, QStringList({QStringLiteral("240305T140709-Stem.log"),
                                 QStringLiteral("240305T140709.001-Stem.log"),
                                 QStringLiteral("240305T140709.002-Stem.log"),
                                 QStringLiteral("240305T140709.003-Stem.log")}));
    QCOMPARE(contentOf(dir.filePath(names.at(0))), QByteArray("first"));
    QCOMPARE(contentOf(dir.filePath(names.at(2))), QByteArray("x"));
    QCOMPARE(restarted.files().size(), 4);
}

void TestLogFileWriter::currentFileSurvivesClockSetBack()
{
    QTemporaryDir dir;
    touch(dir.filePath(stampName(m_now.addDays(10))));
    touch(dir.filePath(stampName(m_now.addDays(11))));
    touch(dir.filePath(stampName(m_now.addDays(12))));

    LogFileWriter writer(stem, clock());
    writer.setMaxFiles(2);
    QVERIFY(writer.open(dir.path()));
    QVERIFY(QFileInfo::exists(writer.currentFileName()));
    QCOMPARE(logNames(dir.path()).size(), 2);
    writer.maxBytes = 1;
    writer.write("ab"); // rotation in the same second, list still trimmed
    QVERIFY(writer.isOpen());
    QVERIFY(QFileInfo::exists(writer.currentFileName()));
    QCOMPARE(logNames(dir.path()).size(), 2);
}

void TestLogFileWriter::byteLimit_data()
{
    QTest::addColumn<int>("kilobytes");
    QTest::addColumn<int>("bytes");

    const int largest = std::numeric_limits<int>::max();
    QTest::newRow("default") << 512 << 524288;
    QTest::newRow("1") << 1 << 1024;
    QTest::newRow("0: no limit") << 0 << -1;
    QTest::newRow("negative: no limit") << -5 << -1;
    QTest::newRow("largest exact") << 2097151 << 2147482624;
    QTest::newRow("beyond 32 bits: clamped") << 2097152 << largest;
    QTest::newRow("largest int") << largest << largest;
    QTest::newRow("smallest int") << std::numeric_limits<int>::min() << -1;
}

void TestLogFileWriter::byteLimit()
{
    QFETCH(int, kilobytes);
    QFETCH(int, bytes);
    QCOMPARE(LogFileWriter::byteLimit(kilobytes), bytes);
}

QTEST_GUILESS_MAIN(TestLogFileWriter)
#include "tst_logfilewriter.moc"
