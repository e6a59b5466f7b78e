/*
 * Checks how log lines are held while no log file is open. One test overfills a LogBacklog and
 * examines the bytes take() returns; the other passes held lines to a real LogFileWriter and reads
 * the resulting files. Around both, init() and cleanup() swap standard error for the null device
 * and back, with savedStandardError carrying the original descriptor between them.
 */
#include "logbacklog.h"
#include "logfilewriter.h"

#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

// Lines logged while no log file is open: bounded, in order, and handed to
// the log once it opens.
class TestLogBacklog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void boundedAndCounted();
    void handedOverLineByLine();

private:
    // The lines also go to standard error; the test keeps its output clean.
    int savedStandardError = -1;
};

void TestLogBacklog::init()
{
    // Flushed first, so that text still buffered reaches the real standard error and not the null
    // device.
    std::fflush(stderr);
    savedStandardError = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDERR_FILENO);
    ::close(null);
}

void TestLogBacklog::cleanup()
{
    std::fflush(stderr);
    ::dup2(savedStandardError, STDERR_FILENO);
    ::close(savedStandardError);
}

void TestLogBacklog::boundedAndCounted()
{
    LogBacklog backlog;
    QVERIFY(backlog.isEmpty());
    backlog.keep(QtInfoMsg, nullptr, QStringLiteral("no level word, no line"));
    QVERIFY(backlog.isEmpty());

    const QString text = QStringLiteral("line %1 ") + QString(100, QLatin1Char('.'));
    // Each text is over 100 bytes, so this many come to more than twice the capacity and some have
    // to be dropped.
    const int lines = int(2 * LogBacklog::capacityBytes / 100);
    for (int i = 0; i < lines; ++i)
        backlog.keep(QtCriticalMsg, nullptr, text.arg(i));
    QVERIFY(!backlog.isEmpty());

    const QByteArray kept = backlog.take();
    QVERIFY(backlog.isEmpty());
    QVERIFY(backlog.take().isEmpty());
    QVERIFY(kept.endsWith('\n'));
    const QList<QByteArray> keptLines = kept.left(kept.size() - 1).split('\n');
    // The first lines, whole and in order, then the count of the rest.
    QVERIFY(kept.size() <= LogBacklog::capacityBytes + 200);
    QVERIFY(keptLines.size() > 100);
    for (int i = 0; i < keptLines.size() - 1; ++i) {
        QVERIFY(keptLines.at(i).contains(" error line " + QByteArray::number(i) + " ."));
    }
    // The last kept line is the notice itself, so it is not counted as a message.
    const int dropped = lines - int(keptLines.size() - 1);
    QVERIFY2(keptLines.last().endsWith(" warn  \"" + QByteArray::number(dropped)
                                       + " log lines written before the log file was open are "
                                         "not kept\" "),
             keptLines.last().constData());
}

void TestLogBacklog::handedOverLineByLine()
{
    LogBacklog backlog;
    for (int i = 0; i < 3; ++i)
        backlog.keep(QtWarningMsg, "default", QStringLiteral("early %1").arg(i));

    QTemporaryDir dir;
    LogFileWriter writer(QStringLiteral("Stem"));
    // Room for one line per file: each line goes alone, so each file is whole.
    writer.maxBytes = 30;
    QVERIFY(writer.open(dir.path()));
    // A write longer than maxBytes is cut, so handing the backlog over as one block would lose
    // lines. Three early lines and the later one give four files, because the first line goes into
    // the file open() made.
    backlog.handTo(writer);
    writer.writeMessage(QtWarningMsg, "default", QStringLiteral("later"));
    writer.close();

    QStringList texts;
    const QStringList names = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    for (const QString &name : names) {
        QFile file(QDir(dir.path()).filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        texts << QString::fromUtf8(file.readAll());
    }
    QCOMPARE(texts.size(), 4);
    for (int i = 0; i < 3; ++i)
        QVERIFY2(texts.at(i).endsWith(QStringLiteral(" info  early %1\n").arg(i)),
                 qPrintable(texts.at(i)));
    QVERIFY(texts.at(3).endsWith(QLatin1String(" info  later\n")));
    QVERIFY(backlog.isEmpty());
}

QTEST_GUILESS_MAIN(TestLogBacklog)
#include "tst_logbacklog.moc"
