#include "storefile.h"
#include "storetestsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int modeOf(const QString &fileName)
{
    struct stat status {};
    return ::stat(QFile::encodeName(fileName).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// The replacement as a user without privileges makes it: the superuser may
// write to any file, so a read-only one is refused only for others. Under
// the superuser the call runs in a child that has given its rights up.
bool replaceUnprivileged(const QString &fileName, const QByteArray &document, QString *error)
{
    if (::geteuid() != 0)
        return StoreFile::replace(fileName, document, error);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        constexpr uid_t nobody = 65534;
        if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(2);
        QString reason;
        const bool replaced = StoreFile::replace(fileName, document, &reason);
        const QByteArray bytes = reason.toUtf8();
        if (::write(pipeFds[1], bytes.constData(), size_t(bytes.size())) < 0)
            ::_exit(3);
        ::_exit(replaced ? 0 : 1);
    }
    ::close(pipeFds[1]);
    QByteArray reason;
    char buffer[256];
    ssize_t got = 0;
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
        reason.append(buffer, qsizetype(got));
    ::close(pipeFds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return false;
    if (error)
        *error = QString::fromUtf8(reason);
    if (WEXITSTATUS(status) > 1)
        qWarning("the unprivileged child could not run (%d)", WEXITSTATUS(status));
    return WEXITSTATUS(status) == 0;
}

} // namespace

// The disk side of a store's replacement where the target is not a plain
// writable file.
class TestStoreFile : public QObject
{
    Q_OBJECT

private slots:
    void replaceFollowsLink();
    void replaceKeepsReadOnlyFile();
};

void TestStoreFile::replaceFollowsLink()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The store's name is a link into another directory, as when the stores
    // are kept on a shared volume.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("data")));
    const QString real = dir.filePath(QStringLiteral("data/PhoneBook.xml"));
    const QString link = dir.filePath(QStringLiteral("PhoneBook.xml"));
    QVERIFY(writeFileBytes(real, "old"));
    QVERIFY(::chmod(QFile::encodeName(real).constData(), 0640) == 0);
    QVERIFY(QFile::link(QStringLiteral("data/PhoneBook.xml"), link));

    QString error;
    QVERIFY2(StoreFile::replace(link, "new", &error), qPrintable(error));

    // The link is still a link and the file it names holds the document, with
    // the permissions it had; no temporary file is left beside either.
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readFileBytes(real), QByteArray("new"));
    QCOMPARE(modeOf(real), 0640);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("PhoneBook.xml")});
    QCOMPARE(QDir(dir.filePath(QStringLiteral("data"))).entryList(QDir::Files),
             QStringList{QStringLiteral("PhoneBook.xml")});
}

void TestStoreFile::replaceKeepsReadOnlyFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Anyone may create files in the directory: only the file itself says no.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0777) == 0);
    const QString fileName = dir.filePath(QStringLiteral("CallHistory.xml"));
    QVERIFY(writeFileBytes(fileName, "kept"));
    QVERIFY(::chmod(QFile::encodeName(fileName).constData(), 0444) == 0);

    QString error;
    QVERIFY(!replaceUnprivileged(fileName, "lost", &error));

    QVERIFY2(error.startsWith(QLatin1String("open: ")), qPrintable(error));
    QCOMPARE(readFileBytes(fileName), QByteArray("kept"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("CallHistory.xml")});
}

QTEST_APPLESS_MAIN(TestStoreFile)
#include "tst_storefile.moc"
