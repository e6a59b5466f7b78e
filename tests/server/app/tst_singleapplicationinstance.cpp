#include "singleapplicationinstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <sys/stat.h>

class TestSingleApplicationInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondInstanceRefusedUntilTheFirstEnds();
    void plantedLinkIsNotFollowed();
    void lockFileOfAnotherOwnerIsOpenedAsItIs();
    void newLockFileIsReadableByEveryUser();
    void pathThatIsNoRegularFileIsNotUsed_data();
    void pathThatIsNoRegularFileIsNotUsed();
    void lockPathFollowsTheVariableOnlyWhenSet_data();
    void lockPathFollowsTheVariableOnlyWhenSet();
};

void TestSingleApplicationInstance::secondInstanceRefusedUntilTheFirstEnds()
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("server.lock")));

    auto *first = new SingleApplicationInstance(path.constData());
    QVERIFY(!first->alreadyRunning());
    QCOMPARE(first->lastError, 0);
    QVERIFY(first->handle >= 0);

    {
        // flock conflicts between two opens, even inside one process.
        const SingleApplicationInstance second(path.constData());
        QVERIFY(second.alreadyRunning());
        QCOMPARE(second.lastError, EWOULDBLOCK);
    }

    delete first;
    // The file stays: removing it would let two processes lock two files.
    QVERIFY(QFileInfo::exists(QFile::decodeName(path)));
    const SingleApplicationInstance third(path.constData());
    QVERIFY(!third.alreadyRunning());
    QCOMPARE(third.lastError, 0);
}

void TestSingleApplicationInstance::plantedLinkIsNotFollowed()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("victim"));
    const QString link = dir.filePath(QStringLiteral("server.lock"));
    QVERIFY(QFile::link(target, link));

    // A dangling link would otherwise create the file it points at.
    const SingleApplicationInstance guard(QFile::encodeName(link).constData());
    QVERIFY(!guard.alreadyRunning()); // runs without a guard
    QCOMPARE(guard.handle, -1);
    QCOMPARE(guard.lastError, ELOOP);
    QVERIFY(!QFileInfo::exists(target));
}

void TestSingleApplicationInstance::lockFileOfAnotherOwnerIsOpenedAsItIs()
{
    // A lock file that exists and cannot be written (as another user's in
    // /tmp) still serves: it is opened read-only and never truncated.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("server.lock"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("kept");
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

    const SingleApplicationInstance guard(QFile::encodeName(path).constData());
    QCOMPARE(guard.lastError, 0);
    QFile reread(path);
    QVERIFY(reread.open(QIODevice::ReadOnly));
    QCOMPARE(reread.readAll(), QByteArray("kept"));
}

void TestSingleApplicationInstance::newLockFileIsReadableByEveryUser()
{
    // Made by a server started by hand under a strict umask, the file must
    // still let the service's user take the lock (and so be refused).
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("server.lock")));
    const mode_t saved = ::umask(077);
    const SingleApplicationInstance guard(path.constData());
    ::umask(saved);
    QCOMPARE(guard.lastError, 0);
    struct stat status;
    QCOMPARE(::stat(path.constData(), &status), 0);
    QCOMPARE(status.st_mode & 07777, mode_t(0644));
}

void TestSingleApplicationInstance::pathThatIsNoRegularFileIsNotUsed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("error");
    QTest::newRow("FIFO") << QStringLiteral("fifo") << EINVAL;
    QTest::newRow("directory") << QStringLiteral("directory") << EISDIR;
}

void TestSingleApplicationInstance::pathThatIsNoRegularFileIsNotUsed()
{
    // Something planted at the fixed path must neither hold the program
    // before main (opening a FIFO for reading waits for a writer) nor serve
    // as its lock: the program runs without a guard.
    QFETCH(QString, kind);
    QFETCH(int, error);
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("server.lock")));
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(path.constData(), 0644), 0);
    else
        QVERIFY(QDir().mkdir(QFile::decodeName(path)));

    // On a thread of its own, so that a guard that blocks fails the test
    // instead of hanging it; the thread is left behind then.
    auto result = std::make_shared<std::promise<std::pair<int, int>>>();
    std::future<std::pair<int, int>> outcome = result->get_future();
    std::thread([result, path] {
        const SingleApplicationInstance guard(path.constData());
        result->set_value({guard.handle, guard.lastError});
    }).detach();
    QCOMPARE(outcome.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const auto [handle, lastError] = outcome.get();
    QCOMPARE(handle, -1);
    QCOMPARE(lastError, error);
}

void TestSingleApplicationInstance::lockPathFollowsTheVariableOnlyWhenSet_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("expected");
    // /run/lock, which a service with a private /tmp shares with everyone.
    const QByteArray machine(QFileInfo(QStringLiteral("/run/lock")).isDir()
                                 ? SingleApplicationInstance::defaultLockPath
                                 : SingleApplicationInstance::fallbackLockPath);
    QTest::newRow("unset") << false << QByteArray() << machine;
    QTest::newRow("empty") << true << QByteArray() << machine;
    QTest::newRow("a file") << true << QByteArray("/tmp/own-test.lock")
                            << QByteArray("/tmp/own-test.lock");
}

void TestSingleApplicationInstance::lockPathFollowsTheVariableOnlyWhenSet()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, expected);
    const char *name = SingleApplicationInstance::lockFileVariable;
    const QByteArray before = qgetenv(name);
    const bool wasSet = qEnvironmentVariableIsSet(name);
    if (set)
        qputenv(name, value);
    else
        qunsetenv(name);
    const QByteArray path(SingleApplicationInstance::lockPath());
    if (wasSet)
        qputenv(name, before);
    else
        qunsetenv(name);
    QCOMPARE(path, expected);
}

QTEST_GUILESS_MAIN(TestSingleApplicationInstance)
#include "tst_singleapplicationinstance.moc"
