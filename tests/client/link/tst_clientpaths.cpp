/*
 * Checks which configuration file and which directories a client uses, first as a pure choice and
 * then with a real window. ClientPaths::choose() takes the program's directory, the machine's
 * configuration directory and an environment, so the table of cases runs below a scratch root with
 * an environment built by hand. The second check carries such a choice through to disk: it makes
 * the directories, opens a window on a fake server, types a text, closes the window and lists what
 * was written. The window has to be gone before the files are read.
 */
#include "clientpaths.h"
#include "codecwidget.h"
#include "fakeserver.h"
#include "modalanswer.h"
#include "tarvomanclt.h"
#include "tarvowidget.h"
#include "textfieldfile.h"

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Makes the missing parent directories first, since QFile::open() creates a file but no directory.
// A short write counts as failure, and empty bytes succeed with an empty file.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every file below root, as paths relative to it.
QStringList filesBelow(const QString &root)
{
    QStringList found;
    // Without Hidden, a dot file left beside the program would escape the check. Directories are
    // walked through but not listed, so an empty tree gives an empty list.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(QDir(root).relativeFilePath(it.next()));
    // QDirIterator promises no order; sorting lets callers compare against a fixed list.
    found.sort();
    return found;
}

} // namespace

class TestClientPaths : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
    void installedWindowWritesOnlyInTheUsersDirectories();
};

// Qt Test runs this before choice() and then calls choice() once for each row. The values of a row
// must follow the order and the types of the columns.
void TestClientPaths::choice_data()
{
    // "@" stands for a scratch root; an empty variable is left unset.
    QTest::addColumn<QString>("program"); // the program's directory
    QTest::addColumn<QString>("userConfig"); // made when not empty
    QTest::addColumn<QStringList>("variables"); // NAME=value
    QTest::addColumn<bool>("installed");
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("textFields");

    // A user's configuration exists here as well, and still the file beside the program is
    // expected: outside an installation the home directory has no say.
    QTest::newRow("copy in a directory of any other name")
        << "@/build/client" << "@/home/.config/tarvoman-client/TarvoManClt.xml" << QStringList()
        << false << "@/build/client/TarvoManClt.xml" << "@/build/client" << "";
    QTest::newRow("installed, the machine's configuration")
        << "@/usr/lib/tarvoman-client" << "" << QStringList() << true << "@/etc/tarvoman-client/TarvoManClt.xml"
        << "@/home/.local/state/tarvoman-client" << "@/home/.local/share/tarvoman-client";
    QTest::newRow("installed, the user's own configuration")
        << "@/usr/lib/tarvoman-client" << "@/home/.config/tarvoman-client/TarvoManClt.xml" << QStringList() << true
        << "@/home/.config/tarvoman-client/TarvoManClt.xml"
        << "@/home/.local/state/tarvoman-client" << "@/home/.local/share/tarvoman-client";
    // The slash at the end of "@/s/" must not be doubled: the expected directory is
    // "@/s/tarvoman-client".
    QTest::newRow("XDG directories set")
        << "@/usr/lib/tarvoman-client" << "@/c/tarvoman-client/TarvoManClt.xml"
        << QStringList{"XDG_CONFIG_HOME=@/c", "XDG_STATE_HOME=@/s/", "XDG_DATA_HOME=@/d"}
        << true << "@/c/tarvoman-client/TarvoManClt.xml" << "@/s/tarvoman-client"
        << "@/d/tarvoman-client";
    // The file "c/tarvoman-client/TarvoManClt.xml" really exists below the current directory, so a
    // choice that accepted XDG_CONFIG_HOME=c would find it and fail this row.
    QTest::newRow("relative XDG directories are ignored")
        << "@/usr/lib/tarvoman-client" << "c/tarvoman-client/TarvoManClt.xml"
        << QStringList{"XDG_CONFIG_HOME=c", "XDG_STATE_HOME=s", "XDG_DATA_HOME=d"} << true
        << "@/etc/tarvoman-client/TarvoManClt.xml" << "@/home/.local/state/tarvoman-client"
        << "@/home/.local/share/tarvoman-client";
    QTest::newRow("empty XDG directories are ignored")
        << "@/usr/lib/tarvoman-client" << "" << QStringList{"XDG_STATE_HOME=", "XDG_DATA_HOME="} << true
        << "@/etc/tarvoman-client/TarvoManClt.xml" << "@/home/.local/state/tarvoman-client"
        << "@/home/.local/share/tarvoman-client";
}

void TestClientPaths::choice()
{
    QFETCH(QString, program);
    QFETCH(QString, userConfig);
    QFETCH(QStringList, variables);
    QFETCH(bool, installed);
    QFETCH(QString, config);
    QFETCH(QString, directory);
    QFETCH(QString, textFields);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    // Relative names land in the current directory, where they must not count.
    QVERIFY(QDir::setCurrent(root.path()));
    // Takes its text by value, so the column's own string stays as it is. "@/c" becomes the
    // scratch root plus "/c", while "c" has no mark and stays relative.
    const auto at = [&root](QString text) { return text.replace(QLatin1Char('@'), root.path()); };
    QVERIFY(QDir().mkpath(at(program)));
    // The machine's configuration is present in each row, so a row that expects another file shows
    // which one goes first.
    QVERIFY(writeFile(root.filePath(QStringLiteral("etc/tarvoman-client/TarvoManClt.xml")), "<settings/>"));
    if (!userConfig.isEmpty())
        QVERIFY(writeFile(at(userConfig), "<settings/>"));
    // Starts empty instead of from the system's environment, so that the HOME and XDG variables of
    // whoever runs the test are not in it.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    // Splits at the first "=": "XDG_STATE_HOME=" gives that name with an empty value, which is
    // inserted and so differs from a variable that is absent.
    for (const QString &variable : variables)
        environment.insert(variable.section(QLatin1Char('='), 0, 0),
                           at(variable.section(QLatin1Char('='), 1)));

    const ClientPaths paths = ClientPaths::choose(at(program),
                                                  root.filePath(QStringLiteral("etc/tarvoman-client")),
                                                  environment);
    QCOMPARE(paths.installed, installed);
    QCOMPARE(paths.configPath, at(config));
    QCOMPARE(paths.directory, at(directory));
    QCOMPARE(paths.textFieldsDirectory, at(textFields));
    // Leaves the scratch root before QTemporaryDir removes it, so that later tests don't run in a
    // deleted directory.
    QVERIFY(QDir::setCurrent(QDir::tempPath()));
}

// An installed client on the machine's configuration: its log, window
// settings and local texts go into the user's directories, made private to
// the user, and nothing is written beside the program or its configuration.
void TestClientPaths::installedWindowWritesOnlyInTheUsersDirectories()
{
    FakeServer server;
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(QStringLiteral("lib/tarvoman-client")));
    // The port comes from the running fake server, and device 3 is declared so that the window has
    // a text field to type into.
    QVERIFY(writeFile(root.filePath(QStringLiteral("etc/TarvoManClt.xml")),
                      "<settings version=\"1\"><server address=\"127.0.0.1\" port=\""
                          + QByteArray::number(server.port())
                          + "\"/><devices textPersistence=\"local\"><device id=\"3\"/></devices></settings>"));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    const ClientPaths paths = ClientPaths::choose(root.filePath(QStringLiteral("lib/tarvoman-client")),
                                                  root.filePath(QStringLiteral("etc")), environment);
    QVERIFY(paths.makeDirectories());
    // Owner, group and others; the "user" bits repeat one of them.
    const QFileDevice::Permissions classes(0x7077);
    // The expected value is 0x7000, mode 700: a single bit for group or others would make the
    // comparison fail.
    for (const QString &made : {paths.directory, paths.textFieldsDirectory})
        QCOMPARE(QFileInfo(made).permissions() & classes,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Held by pointer so that the window can be destroyed before the files are looked at.
    auto window = std::make_unique<TarvoManClt>(paths.configPath, paths);
    QVERIFY(server.waitForConnections(1, 30000));
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTest::keyClicks(window->devices.value(3)->codecWidget1->textField, QStringLiteral("studio"));
    // Set up before close(), because a question box raised while closing has to be answered from
    // within that call.
    ModalAnswer yes([](QWidget *modal) {
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            box->button(QMessageBox::Yes)->click();
    });
    // QWidget::close() returns false when the window refuses to close, so an answer that kept it
    // open would show here.
    QVERIFY(window->close());
    window.reset();

    QVERIFY(paths.installed);
    QCOMPARE(filesBelow(root.filePath(QStringLiteral("lib"))), QStringList());
    QCOMPARE(filesBelow(root.filePath(QStringLiteral("etc"))), QStringList{QStringLiteral("TarvoManClt.xml")});
    const QStringList state = filesBelow(paths.directory);
    QVERIFY2(state.contains(QStringLiteral("TarvoManClt.Settings.xml")), qPrintable(state.join(' ')));
    // The pattern leaves room for a prefix before the log's name, and the count of one rules out a
    // second log for the same run.
    QVERIFY2(state.filter(QRegularExpression(QStringLiteral("^logs/.*TarvoManClt\\.log$"))).size() == 1,
             qPrintable(state.join(' ')));
    const QString texts = paths.textFieldsDirectory + QStringLiteral("/TarvoManClt.TextFields.xml");
    QCOMPARE(filesBelow(paths.textFieldsDirectory), QStringList{QStringLiteral("TarvoManClt.TextFields.xml")});
    // The typed text must come back from the file under key 3, the id of the device in the
    // configuration.
    QCOMPARE(TextFieldFile::read(texts).value(3).texts.codec1, QStringLiteral("studio"));
}

QTEST_MAIN(TestClientPaths)
#include "tst_clientpaths.moc"
