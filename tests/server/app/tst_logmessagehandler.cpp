/*
 * Checks which messages logMessageHandler() writes to the log file and to standard error, and in
 * what form. init() gives each test a window with an open log file in a temporary directory and
 * makes it the log target; cleanup() undoes this. The tests either call the handler directly or
 * install it and go through the Log helpers or qWarning(). They read the result back as bytes,
 * from the file with logContent() or from a redirected descriptor 2 with standardErrorOf().
 */
#include "log.h"
#include "logfilewriter.h"
#include "logmessagehandler.h"
#include "tarvomansvr.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What standard error received while work ran; with journal set, standard
// error is announced as the journal's stream (JOURNAL_STREAM), as systemd
// does for a service.
QByteArray standardErrorOf(const QString &path, bool journal, const std::function<void()> &work)
{
    // Flushed before the switch and again after the work, so that buffered text goes to the
    // descriptor that was in place when it was written.
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int file = ::open(QFile::encodeName(path).constData(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ::dup2(file, 2);
    struct stat status {};
    ::fstat(file, &status);
    // The variable holds device and inode, in the form "2049:131", of the file now behind
    // descriptor 2. By comparing them a process can tell that its standard error is the journal's
    // stream.
    if (journal)
        qputenv("JOURNAL_STREAM", QByteArray::number(qulonglong(status.st_dev)) + ':'
                                      + QByteArray::number(qulonglong(status.st_ino)));
    work();
    std::fflush(stderr);
    // Cleared so that a later call without journal does not inherit the announcement.
    qunsetenv("JOURNAL_STREAM");
    ::dup2(saved, 2);
    ::close(saved);
    ::close(file);
    QFile written(path);
    // A failed open returns a marker text, because an empty result would satisfy the rows that
    // expect no output.
    return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray("(unreadable)");
}

} // namespace

class TestLogMessageHandler : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lineFormat_data();
    void lineFormat();
    void quotedTextFromTheLogHelpers();
    void droppedWithoutTarget_data();
    void droppedWithoutTarget();
    void targetGoesWithTheWindow();
    void criticalLinesAreOnDiskAtReturn();
    void warningsAndErrorsOnStandardError_data();
    void warningsAndErrorsOnStandardError();

private:
    QByteArray logContent() const;

    // Declared before window and therefore destroyed after it, so the directory outlives the log
    // file that is open in it.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TarvoManSvr> window;
    QString logFile;
};

void TestLogMessageHandler::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    window = std::make_unique<TarvoManSvr>(dir->path());
    QVERIFY(window->logWriter && window->logWriter->isOpen());
    // Kept as a copy because some tests close or delete the writer or destroy the window, and
    // logContent() must still find the file.
    logFile = window->logWriter->currentFileName();
    setLogTarget(window.get());
}

void TestLogMessageHandler::cleanup()
{
    // The order matters: first no message can reach the window any more, then the window goes, and
    // last the directory that holds its log file. Tests that already cleared the target or
    // destroyed the window leave nothing to do in that step.
    setLogTarget(nullptr);
    window.reset();
    dir.reset();
}

QByteArray TestLogMessageHandler::logContent() const
{
    // Brings lines still held by the writer into the file. Without a window or writer the file is
    // read as it stands, so tests can show that nothing was added.
    if (window && window->logWriter)
        window->logWriter->flush();
    QFile file(logFile);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("(unreadable)");
    return file.readAll();
}

void TestLogMessageHandler::lineFormat_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("level");

    QTest::newRow("debug") << int(QtDebugMsg) << QByteArray(" debug ");
    // Qt's warnings are expected at the info level. The level words are padded to one width: "
    // info  " and " debug " both take seven characters.
    QTest::newRow("warning") << int(QtWarningMsg) << QByteArray(" info  ");
    QTest::newRow("critical") << int(QtCriticalMsg) << QByteArray(" error ");
    QTest::newRow("fatal") << int(QtFatalMsg) << QByteArray(" fatal ");
    // An empty level stands for no line at all: lineFormat() then expects the file to be empty.
    QTest::newRow("info has no level word") << int(QtInfoMsg) << QByteArray();
}

void TestLogMessageHandler::lineFormat()
{
    QFETCH(int, type);
    QFETCH(QByteArray, level);

    // Called directly and not through qFatal(), which would end the process after the handler
    // returns.
    logMessageHandler(QtMsgType(type), QMessageLogContext(), QStringLiteral("Zoë \"x\" "));
    const QByteArray content = logContent();
    if (level.isEmpty()) {
        QCOMPARE(content, QByteArray());
        return;
    }
    // One line: the local time, the level word, the text in UTF-8, a line feed.
    const QRegularExpression line(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d%1Zoë \"x\" \\n$")
                                      .arg(QRegularExpression::escape(QString::fromLatin1(level))));
    QVERIFY2(line.match(QString::fromUtf8(content)).hasMatch(), content.constData());
    const QTime written = QTime::fromString(QString::fromLatin1(content.left(8)), QStringLiteral("hh:mm:ss"));
    QVERIFY(written.isValid());
    // Allows for the clock moving on between the write and this check.
    QVERIFY(qAbs(written.secsTo(QTime::currentTime())) <= 2);
}

void TestLogMessageHandler::quotedTextFromTheLogHelpers()
{
    // Installed only around the helper call, so that messages from the test itself do not end up
    // in the log.
    const QtMessageHandler previous = qInstallMessageHandler(logMessageHandler);
    Log::info(QStringLiteral("Device(10.0.0.5:7001)::connectionChanged(state=3)"));
    qInstallMessageHandler(previous);
    QVERIFY(logContent().endsWith(
        QByteArray(" info  \"Device(10.0.0.5:7001)::connectionChanged(state=3)\" \n")));
}

void TestLogMessageHandler::droppedWithoutTarget_data()
{
    QTest::addColumn<QString>("missing");
    QTest::newRow("no target") << QStringLiteral("target");
    QTest::newRow("no writer") << QStringLiteral("writer");
    QTest::newRow("no open file") << QStringLiteral("file");
}

void TestLogMessageHandler::droppedWithoutTarget()
{
    QFETCH(QString, missing);

    // Each row breaks another link of the chain from target to writer to open file; even a
    // critical message must then be dropped quietly.
    if (missing == QLatin1String("target")) {
        setLogTarget(nullptr);
    } else if (missing == QLatin1String("writer")) {
        delete window->logWriter;
        // logContent() tests this pointer before it flushes, so it must not keep the deleted
        // address.
        window->logWriter = nullptr;
    } else {
        window->logWriter->close();
    }
    logMessageHandler(QtCriticalMsg, QMessageLogContext(), QStringLiteral("\"lost\" "));
    QCOMPARE(logContent(), QByteArray());
}

void TestLogMessageHandler::targetGoesWithTheWindow()
{
    // Messages of the window's last steps must not reach a window half gone.
    window.reset();
    // Nothing in this test calls setLogTarget(), so the target must have been cleared as part of
    // the window's destruction.
    QCOMPARE(logTarget(), nullptr);
    logMessageHandler(QtWarningMsg, QMessageLogContext(), QStringLiteral("\"after\" "));
    QCOMPARE(logContent(), QByteArray());
}

void TestLogMessageHandler::warningsAndErrorsOnStandardError_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("target");
    QTest::addColumn<bool>("journal");
    QTest::addColumn<QByteArray>("expected"); // standard error after the time of day

    // The order fixes the numbers used in the test: its switch expects Debug as 0 up to Error as
    // 3, its prefix check looks for 3, and QtWarning, 4, takes the default branch.
    enum { Debug, Info, Warning, Error, QtWarning };
    QTest::newRow("debug: log only") << int(Debug) << true << false << QByteArray();
    QTest::newRow("info: log only") << int(Info) << true << false << QByteArray();
    QTest::newRow("warning") << int(Warning) << true << false
                             << QByteArray(" warn  \"text\" \n");
    QTest::newRow("error") << int(Error) << true << false << QByteArray(" error \"text\" \n");
    // The log shows it as an info line.
    QTest::newRow("Qt's own warning: log only") << int(QtWarning) << true << false << QByteArray();
    QTest::newRow("error without a log file") << int(Error) << false << false
                                              << QByteArray(" error \"text\" \n");
    QTest::newRow("error to the journal") << int(Error) << true << true
                                          << QByteArray(" error \"text\" \n");
    QTest::newRow("warning to the journal") << int(Warning) << true << true
                                            << QByteArray(" warn  \"text\" \n");
}

void TestLogMessageHandler::warningsAndErrorsOnStandardError()
{
    QFETCH(int, kind);
    QFETCH(bool, target);
    QFETCH(bool, journal);
    QFETCH(QByteArray, expected);

    if (!target)
        setLogTarget(nullptr);
    const QtMessageHandler previous = qInstallMessageHandler(logMessageHandler);
    const QByteArray written =
        standardErrorOf(dir->filePath(QStringLiteral("stderr")), journal, [kind] {
            const QString text = QStringLiteral("text");
            switch (kind) {
            case 0: Log::debug(text); break;
            case 1: Log::info(text); break;
            case 2: Log::warning(text); break;
            case 3: Log::error(text); break;
            default: qWarning("text"); break;
            }
        });
    // Restored before the checks, so that their own output does not pass through the handler under
    // test.
    qInstallMessageHandler(previous);

    if (expected.isEmpty()) {
        QCOMPARE(written, QByteArray());
    } else {
        // The journal files the line at its level: "<3>" error, "<4>" warning.
        const QByteArray prefix = !journal ? QByteArray() : kind == 3 ? "<3>" : "<4>";
        QVERIFY2(written.startsWith(prefix), written.constData());
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"))
                     .match(QString::fromLatin1(written.mid(prefix.size(), 8)))
                     .hasMatch(),
                 written.constData());
        // With the journal the prefix takes 3 bytes, so the time is in bytes 3 to 10 and this text
        // starts at 11; without it the text starts at 8. The exact comparison also rules out a
        // second line.
        QCOMPARE(written.mid(prefix.size() + 8), expected);
    }
    // The log file has every line but those of a window that is not the target.
    if (target)
        QVERIFY(logContent().contains("text"));
}

void TestLogMessageHandler::criticalLinesAreOnDiskAtReturn()
{
    // Logged first to show that the critical line also brings out what was waiting before it.
    // logContent() would not do here, since its own flush would hide a line that had not been
    // written.
    logMessageHandler(QtDebugMsg, QMessageLogContext(), QStringLiteral("\"queued\" "));
    logMessageHandler(QtCriticalMsg, QMessageLogContext(), QStringLiteral("\"failed\" "));
    // Read without asking the writer: the critical line and all before it are there.
    QFile file(logFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY2(content.contains(" debug \"queued\" \n"), content.constData());
    QVERIFY2(content.endsWith(" error \"failed\" \n"), content.constData());
}

QTEST_MAIN(TestLogMessageHandler)
#include "tst_logmessagehandler.moc"
