/*
 * Runs the server's main window end to end under Qt Test, against real files, sockets and timers.
 * Each test writes its input files into a fresh scratch directory, builds a window there, and
 * compares the window, the server it holds and the files left behind. Work happens in two stages:
 * construction applies the window settings and opens the log, and initialize() loads the
 * configuration and phone book and starts listening, so a file must exist before the stage that
 * reads it. Message boxes and file choices are diverted into shared members that record each
 * request and supply the reply.
 */
#include "filesizelimit.h"
#include "logfilewriter.h"
#include "messagerecorder.h"
#include "modalanswer.h"
#include "phonebook.h"
#include "servermain.h"
#include "simulatedcodec.h"
#include "tarvoclientview.h"
#include "tarvodevice.h"
#include "tarvodeviceview.h"
#include "tarvomanabout.h"
#include "tarvomansvr.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// These names start with a slash because path() joins them to the scratch directory without adding
// one.
const char settingsName[] = "/TarvoManSvr.Settings.xml";
const char phoneBookName[] = "/TarvoManSvr.PhoneBook.xml";

// Reports success only if the file opened and took every byte. The file is closed on return, so a
// window built afterwards reads the full content. Missing parent directories are not created.
bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(content) == content.size();
}

// A file that cannot be opened gives the same empty array as an empty file, so a comparison with
// non-empty text also proves that the file exists.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds the text of a phone book file with one telephony entry per name. Names go in without XML
// escaping, so they must be plain Latin-1 free of markup characters. An empty list gives a
// well-formed book with no entries, which the import test relies on.
QByteArray phoneBook(const QStringList &names)
{
    QByteArray document = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<settings version=\"1\">\n";
    int number = 100;
    for (const QString &name : names) {
        // The number is raised before use, so {Alpha, Beta} gets 101 and 102.
        document += "  <bookEntry name=\"" + name.toLatin1() + "\">\n"
                    "    <callInfo type=\"telephony\" numbers=\"" + QByteArray::number(++number) + "\"/>\n"
                    "  </bookEntry>\n";
    }
    return document + "</settings>";
}

// Reads the live book in the server, not the file on disk. Tests compare the list as a whole, so
// order counts as well as content.
QStringList contacts(const TarvoManSvr &window)
{
    return window.server.phoneBook.entries.keys();
}

// Searches all descendants of the window, so entries inside menus are found too. The match is
// exact and includes the & of the mnemonic: "&Import..." matches, "Import..." does not. Gives null
// when nothing matches.
QAction *findAction(const TarvoManSvr &window, const QString &text)
{
    const QList<QAction *> actions = window.findChildren<QAction *>();
    for (QAction *action : actions) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// A modal box the window showed through its seam.
struct ShownBox
{
    QMessageBox::Icon icon;
    QString title;
    // For a file choice this holds the start directory and the filter joined by '|', as no message
    // text exists.
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
    // Null for file choices, whose recorder drops the parent.
    QWidget *parent;
};

} // namespace

// Qt Test calls the private slots by name: init() and cleanup() surround every test function and
// every data row, and a slot ending in _data supplies the rows for the one it is named after. The
// members below are therefore reset for each row, and no test depends on what an earlier one left.
class TestTarvoManSvr : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowLayout();
    void writeSettings();
    void readSettings_data();
    void readSettings();
    void startUp();
    void clientListTouchesOneLinePerChange();
    void statusSaysWhetherOperatorsCanConnect();
    void exitConfirmation();
    void exitQuestionBox();
    void phoneBookImport_data();
    void phoneBookImport();
    void phoneBookExport();
    void phoneBookMonitoring();
    void phoneBookAppearsLater();
    void aboutDialog_data();
    void aboutDialog();

private:
    // A window on the scratch directory whose boxes are recorded and
    // answered with answer, and whose server listens on a free port.
    std::unique_ptr<TarvoManSvr> makeWindow();
    // The name must begin with a slash, as the constants above do.
    QString path(const char *name) const { return dir->path() + QLatin1String(name); }

    // Windows are locals of the test functions, so they are gone, with their log and watcher,
    // before cleanup() deletes this directory.
    std::unique_ptr<QTemporaryDir> dir;
    // Message boxes and file choices share this list in the order they were requested, so an error
    // after a file choice is found at index 1.
    QList<ShownBox> boxes;
    // Read at the moment a box is requested, so a test can change it while its window is alive.
    QMessageBox::StandardButton answer = QMessageBox::Ok;
    // The path returned by the open and save choices. Empty stands for a cancelled dialog.
    QString chosenFile;
};

// If the check in here fails, Qt Test skips the test function for that row, so no test runs
// without its scratch directory.
void TestTarvoManSvr::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    boxes.clear();
    answer = QMessageBox::Ok;
    chosenFile.clear();
}

void TestTarvoManSvr::cleanup()
{
    // Translators installed by aboutDialog() belong to the application and would outlive the test.
    // Left in place, they would translate the menus of later windows, and searches by English text
    // would find nothing.
    const QList<QTranslator *> translators = qApp->findChildren<QTranslator *>();
    for (QTranslator *translator : translators) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    dir.reset();
}

// The replies are installed after construction, so only requests made from then on are recorded.
// The settings file is read by the constructor and must be written before this call.
std::unique_ptr<TarvoManSvr> TestTarvoManSvr::makeWindow()
{
    auto window = std::make_unique<TarvoManSvr>(dir->path());
    // Port 0 lets the system pick a free port, so tests must ask the listener for the real one. A
    // listeningPort in the configuration file replaces this value during initialize().
    window->server.listeningPort = 0;
    // The function captures the test object, which outlives each window. The record is added
    // before the answer is returned, so even a refused question is counted.
    window->messageBox = [this](QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                const QString &text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton) {
        boxes.append({icon, title, text, buttons, defaultButton, parent});
        return answer;
    };
    // One function serves both opening and saving. A test tells them apart by the recorded
    // caption.
    const auto choose = [this](QWidget *, const QString &caption, const QString &directory,
                               const QString &filter) {
        boxes.append({QMessageBox::NoIcon, caption, directory + QLatin1Char('|') + filter,
                      QMessageBox::NoButton, QMessageBox::NoButton, nullptr});
        return chosenFile;
    };
    window->openFileName = choose;
    window->saveFileName = choose;
    return window;
}

void TestTarvoManSvr::windowLayout()
{
    const std::unique_ptr<TarvoManSvr> window = makeWindow();
    QCOMPARE(window->objectName(), QStringLiteral("TarvoManSvrClass"));
    QCOMPARE(window->windowTitle(), QStringLiteral("Tarvo Manager Server"));
    // With no settings file the window keeps its built-in size, the same 500 x 350 that the
    // settings rows below use as their unchanged size.
    QCOMPARE(window->size(), QSize(500, 350));

    const QList<QAction *> bar = window->menuBar()->actions();
    QCOMPARE(bar.size(), 2);
    QCOMPARE(bar.at(0)->text(), QStringLiteral("&Phone book"));
    QCOMPARE(bar.at(1)->text(), QStringLiteral("&About"));
    const QList<QAction *> phoneBookActions = bar.at(0)->menu()->actions();
    QCOMPARE(phoneBookActions.size(), 2);
    QCOMPARE(phoneBookActions.at(0)->text(), QStringLiteral("&Import..."));
    QCOMPARE(phoneBookActions.at(0)->statusTip(), QStringLiteral("Import a phone book"));
    QCOMPARE(phoneBookActions.at(1)->text(), QStringLiteral("Exp&ort..."));
    QCOMPARE(phoneBookActions.at(1)->statusTip(), QStringLiteral("Export a phone book"));
    QVERIFY(window->statusBar());

    // Top to bottom: title, devices, title, clients.
    QLayout *layout = window->centralWidget()->layout();
    QCOMPARE(layout->count(), 4);
    // Headings are container widgets, so the text comes from the label inside. It must be called
    // only for indexes 0 and 2, where such a label is expected.
    const auto title = [&](int index) {
        return layout->itemAt(index)->widget()->findChild<QLabel *>()->text();
    };
    QCOMPARE(title(0), QStringLiteral("Available devices"));
    QVERIFY(qobject_cast<TarvoDeviceView *>(layout->itemAt(1)->widget()));
    QCOMPARE(title(2), QStringLiteral("Clients connected"));
    QVERIFY(qobject_cast<TarvoClientView *>(layout->itemAt(3)->widget()));
    QCOMPARE(layout->itemAt(0)->widget()->height(), 27);
}

void TestTarvoManSvr::writeSettings()
{
    const std::unique_ptr<TarvoManSvr> window = makeWindow();
    window->resize(640, 480);
    window->move(30, 40);
    QVERIFY(window->writeSettings(path(settingsName)));
    // Compared byte for byte, including the spelling "wigth" and the missing final newline. That
    // spelling belongs to the file format: the reader ignores a size given as "width", so
    // correcting it on one side would lose stored sizes.
    QCOMPARE(readFile(path(settingsName)),
             QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                        "<settings version=\"1\">\n"
                        "  <windows>\n"
                        "    <mainWindow state=\"0\" x=\"30\" y=\"40\" wigth=\"640\" height=\"480\"/>\n"
                        "  </windows>\n"
                        "</settings>"));
    // A missing directory makes the write fail. It is not created on the way.
    QVERIFY(!window->writeSettings(dir->path() + QStringLiteral("/missing/settings.xml")));

    // A full disk: the wider window does not fit, the old file stays whole.
    const QByteArray before = readFile(path(settingsName));
    // Going from 640 to 1640 adds one digit, so the new document is one byte longer than the old
    // one, and a limit equal to the old size is exactly one byte too small.
    window->resize(1640, 480);
    {
        // The limit lasts only for this block. The write after it needs the limit lifted to
        // succeed.
        FileSizeLimit full(quint64(before.size()));
        QVERIFY(full.isActive());
        QVERIFY(!window->writeSettings(path(settingsName)));
    }
    // Finding the old bytes intact shows that the failed save did not truncate or partly overwrite
    // the existing file.
    QCOMPARE(readFile(path(settingsName)), before);
    QVERIFY(window->writeSettings(path(settingsName)));
    QVERIFY(readFile(path(settingsName)).contains("wigth=\"1640\""));
}

// Each row is a settings file and the window it should produce. When moved is false, position is a
// place the window must not end up at, which shows that the coordinates in the file were ignored.
void TestTarvoManSvr::readSettings_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QSize>("size");     // invalid: left to the platform
    QTest::addColumn<QPoint>("position"); // where the file would move the window
    QTest::addColumn<bool>("moved");
    QTest::addColumn<int>("state");

    const QByteArray head = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<settings version=\"1\"><windows>";
    const QByteArray tail = "</windows></settings>";
    const QSize form(500, 350);
    const QPoint file(30, 40);

    QTest::newRow("no file") << QByteArray() << form << file << false << 0;
    QTest::newRow("all applied")
        << head + "<mainWindow state=\"0\" x=\"30\" y=\"40\" wigth=\"640\" height=\"480\"/>" + tail
        << QSize(640, 480) << file << true << 0;
    // The state of 2 would show up as a maximised window if any part of the file were used, so
    // expecting 0 proves that the version check covers everything.
    QTest::newRow("version 2")
        << QByteArray("<settings version=\"2\"><windows><mainWindow state=\"2\" x=\"30\" y=\"40\" "
                      "wigth=\"640\" height=\"480\"/></windows></settings>")
        << form << file << false << 0;
    QTest::newRow("another root")
        << QByteArray("<options version=\"1\"><windows><mainWindow x=\"30\" y=\"40\" wigth=\"640\" "
                      "height=\"480\"/></windows></options>")
        << form << file << false << 0;
    // An unusable size drops the whole element: the valid coordinates and the state of 2 next to
    // it are ignored as well.
    QTest::newRow("width 0: not even the state")
        << head + "<mainWindow state=\"2\" x=\"30\" y=\"40\" wigth=\"0\" height=\"480\"/>" + tail
        << form << file << false << 0;
    // The attribute "wigth" is absent here, which has the same effect as a width of 0: nothing in
    // the element is applied.
    QTest::newRow("spelt width: no size")
        << head + "<mainWindow state=\"0\" x=\"30\" y=\"40\" width=\"640\" height=\"480\"/>" + tail
        << form << file << false << 0;
    // A negative coordinate cancels the move only. The state 8 is Qt's active flag, which does not
    // alter the geometry, so the size can still be checked exactly.
    QTest::newRow("negative x: size and state, no move")
        << head + "<mainWindow state=\"8\" x=\"-10\" y=\"40\" wigth=\"600\" height=\"400\"/>" + tail
        << QSize(600, 400) << QPoint(-10, 40) << false << 8;
    // Resized, moved, then maximised: the platform may change the size.
    QTest::newRow("maximised")
        << head + "<mainWindow state=\"2\" x=\"30\" y=\"40\" wigth=\"600\" height=\"400\"/>" + tail
        << QSize() << file << true << 2;
    // Text that is no number counts as state 0 and does not stop the size or the move.
    QTest::newRow("state not a number")
        << head + "<mainWindow state=\"abc\" x=\"30\" y=\"40\" wigth=\"640\" height=\"480\"/>" + tail
        << QSize(640, 480) << file << true << 0;
    // The text becomes 0, and 0 is not negative, so the window does move, to (0, 40).
    QTest::newRow("non-numeric x counts as 0")
        << head + "<mainWindow x=\"left\" y=\"40\" wigth=\"640\" height=\"480\"/>" + tail
        << QSize(640, 480) << QPoint(0, 40) << true << 0;
    // Both elements are applied in turn, so the values of the second are the ones that remain.
    QTest::newRow("two, in order")
        << head + "<mainWindow x=\"30\" y=\"40\" wigth=\"640\" height=\"480\"/>"
                  "<mainWindow x=\"50\" y=\"60\" wigth=\"700\" height=\"500\"/>" + tail
        << QSize(700, 500) << QPoint(50, 60) << true << 0;
    // The size 9 x 9 marks places that must not be read: a windows element nested in an unknown
    // one, and an unknown element inside windows. Either being used would show in the final size.
    QTest::newRow("unknown elements skipped")
        << QByteArray("<settings version=\"1\"><fonts><windows><mainWindow wigth=\"9\" height=\"9\"/>"
                      "</windows></fonts><windows><panel wigth=\"9\" height=\"9\"/>"
                      "<mainWindow x=\"30\" y=\"40\" wigth=\"640\" height=\"480\"/></windows></settings>")
        << QSize(640, 480) << file << true << 0;
    // Elements take effect as they are read. The error in the second one does not undo the first.
    QTest::newRow("XML error after the first")
        << head + "<mainWindow x=\"30\" y=\"40\" wigth=\"640\" height=\"480\"/><mainWindow x=\"50\" <"
        << QSize(640, 480) << file << true << 0;
}

void TestTarvoManSvr::readSettings()
{
    QFETCH(QByteArray, content);
    QFETCH(QSize, size);
    QFETCH(QPoint, position);
    QFETCH(bool, moved);
    QFETCH(int, state);

    // Empty content means that no file is written at all, which differs from a file with nothing
    // in it.
    if (!content.isEmpty())
        QVERIFY(writeFile(path(settingsName), content));
    const std::unique_ptr<TarvoManSvr> window = makeWindow(); // reads the file
    // A default QSize is invalid, so the maximised row skips this check and is judged by position
    // and state.
    if (size.isValid())
        QCOMPARE(window->size(), size);
    if (moved)
        QCOMPARE(window->pos(), position);
    else
        QVERIFY(window->pos() != position);
    QCOMPARE(window->windowState().toInt(), state);
}

// Follows one window from construction to destruction with every input file present. The steps
// build on each other: the state after construction is checked before initialize() changes it, and
// the log name noted at the start is used again at the end.
void TestTarvoManSvr::startUp()
{
    // The codec must be listening before the configuration is written, because its port goes into
    // the device entry.
    SimulatedCodec codec;
    QVERIFY(codec.listen());
    QVERIFY(QDir().mkpath(path("/logs")));
    // Creates five old logs, named 200101T000000 to 200105T000000, so that the file limit has
    // something to remove.
    for (int i = 1; i <= 5; ++i) {
        QVERIFY(writeFile(QStringLiteral("%1/logs/20010%2T000000-TarvoManSvr.log").arg(dir->path()).arg(i),
                          "old\n"));
    }
    QVERIFY(writeFile(path("/TarvoManSvr.xml"),
                      "<?xml version=\"1.0\"?>\n<settings version=\"1\">\n"
                      "  <server password=\"secret\" logMaxSize=\"0\" logMaxFiles=\"3\"/>\n"
                      "  <applicationOptions><callHistory maxCapacity=\"7\"/></applicationOptions>\n"
                      "  <knownDevices><device id=\"4\" address=\"127.0.0.1\" port=\""
                          + QByteArray::number(codec.port())
                          + "\" datagramPort=\"0\"/></knownDevices>\n"
                            "</settings>"));
    // Read only once the device exists: the configuration comes first.
    QVERIFY(writeFile(path("/TarvoManSvr.TextFields.xml"),
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings version=\"1\"><devices>"
                      "<device id=\"4\"><codec index=\"1\">Studio 4</codec></device>"
                      "</devices></settings>"));
    QVERIFY(writeFile(path(phoneBookName), phoneBook({QStringLiteral("Newsroom")})));

    std::unique_ptr<TarvoManSvr> window = makeWindow();
    // The first log file is opened at construction, with the default limits.
    QVERIFY(window->logWriter->isOpen());
    QCOMPARE(window->logWriter->maxBytes.load(), 524288);
    // Five old files plus the one just opened. The limit of 3 is not known yet, so nothing has
    // been removed.
    QCOMPARE(window->logWriter->files().size(), 6);
    const QString firstLog = window->logWriter->currentFileName();

    window->initialize();
    QCOMPARE(window->options.logMaxSize, 0);
    // A configured size of 0 reaches the writer as -1, replacing the default of 524288 bytes.
    QCOMPARE(window->logWriter->maxBytes.load(), -1);
    // The current log counts towards the limit of 3, so of the six files only two old ones remain.
    QCOMPARE(window->logWriter->files().size(), 3);
    // Applying the new limits keeps writing to the same file. Lines logged before the
    // configuration was read stay together with the later ones.
    QCOMPARE(window->logWriter->currentFileName(), firstLog);
    QCOMPARE(QDir(path("/logs")).entryList(QDir::Files).size(), 3);

    QCOMPARE(window->server.devices.size(), 1);
    QCOMPARE(window->server.devices.value(4)->textField(1), QStringLiteral("Studio 4"));
    // A changed text field goes back to the file it came from.
    QCOMPARE(window->server.textFieldsFileName(), path("/TarvoManSvr.TextFields.xml"));
    QCOMPARE(contacts(*window), QStringList{QStringLiteral("Newsroom")});
    QCOMPARE(window->server.phoneBook.fileName, path(phoneBookName));
    QCOMPARE(window->server.callHistory.maxEntries, 7);
    QCOMPARE(window->server.callHistory.fileName, path("/TarvoManSvr.CallHistory.xml"));
    QVERIFY(window->server.listener.isListening());
    // Monitoring is off unless configured.
    QVERIFY(!window->findChild<QFileSystemWatcher *>());

    auto *view = window->findChild<TarvoDeviceView *>();
    QCOMPARE(view->model->rowCount(), 1);
    QCOMPARE(view->model->item(0, 1)->text(), QStringLiteral("127.0.0.1"));
    // The table follows the device: the link comes up.
    QTRY_VERIFY(codec.isLinked());
    // The state arrives through signals, so the check has to keep the event loop running until the
    // table has caught up.
    QTRY_COMPARE(view->model->item(0, 2)->data(TarvoDeviceView::ConnectionStateRole).toInt(), 3);

    // An operator appears in the client list.
    auto *clients = window->findChild<TarvoClientView *>();
    QTcpSocket operatorSocket;
    // The configured port is 0 here, so only the listener knows the number to connect to.
    operatorSocket.connectToHost(QHostAddress::LocalHost, window->server.listener.serverPort());
    QTRY_COMPARE(clients->count(), 1);

    // Destruction stops the server and closes the log.
    const quint16 port = window->server.listener.serverPort();
    // Written just before destruction, so finding it in the file afterwards shows that pending
    // output is not lost when the window goes.
    window->logWriter->write("last\n");
    window.reset();
    QTRY_VERIFY(!codec.isLinked());
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, port);
    // Fails if anything still accepts on the old port, which was saved while the window existed.
    QVERIFY(!late.waitForConnected(2000));
    QVERIFY(readFile(firstLog).endsWith("last\n"));
}

void TestTarvoManSvr::statusSaysWhetherOperatorsCanConnect()
{
    // Holds a port of the system's choosing so that the server, configured for the same one,
    // cannot listen on it at first.
    auto occupant = std::make_unique<QTcpServer>();
    QVERIFY(occupant->listen(QHostAddress::AnyIPv4, 0));
    const quint16 port = occupant->serverPort();
    QVERIFY(writeFile(path("/TarvoManSvr.xml"),
                      "<settings version=\"1\"><server listeningPort=\""
                          + QByteArray::number(port) + "\"/></settings>"));
    const std::unique_ptr<TarvoManSvr> window = makeWindow();
    // Shortens the wait between attempts and must be set before initialize() makes the first one.
    // The status text expresses it in whole seconds, so 20 ms still reads "1 s".
    window->server.listening.setRetryMilliseconds(20);
    auto *status = window->findChild<QLabel *>(QStringLiteral("listeningStatus"));
    QVERIFY(status);
    // Nothing is claimed about the port until listening has been attempted.
    QVERIFY(status->text().isEmpty());

    window->initialize();
    // Seen in the status bar, whatever tip it shows for a menu entry.
    QVERIFY(window->statusBar()->isAncestorOf(status));
    QCOMPARE(status->text(), QStringLiteral("Operators cannot connect on port %1: %2. Trying again "
                                            "every 1 s.")
                                 .arg(port)
                                 .arg(window->server.listening.reason()));
    QVERIFY(!window->server.listening.reason().isEmpty());
    QVERIFY(status->font().bold());

    // Frees the port. No further call is made to the window, so the change of text must come from
    // its own retry.
    occupant.reset();
    QTRY_COMPARE(status->text(), QStringLiteral("Operators can connect on port %1").arg(port));
    QVERIFY(!status->font().bold());
}

// Counts the rows the list model reports as inserted and removed. A list that was cleared and
// refilled at each arrival would show the right lines in the end but insert 1 + 2 + ... + 200 =
// 20100 rows, not 200.
void TestTarvoManSvr::clientListTouchesOneLinePerChange()
{
    const std::unique_ptr<TarvoManSvr> window = makeWindow();
    window->initialize();
    QVERIFY(window->server.listener.isListening());
    auto *clients = window->findChild<TarvoClientView *>();
    int inserted = 0;
    int removed = 0;
    // First and last are both included in the range, hence the + 1: a single new line at row 5
    // reports 5 and 5.
    connect(clients->model(), &QAbstractItemModel::rowsInserted, this,
            [&](const QModelIndex &, int first, int last) { inserted += last - first + 1; });
    connect(clients->model(), &QAbstractItemModel::rowsRemoved, this,
            [&](const QModelIndex &, int first, int last) { removed += last - first + 1; });
    // A set, because the order of the lines is not part of what is tested.
    const auto shownLines = [clients] {
        QSet<QString> lines;
        for (int row = 0; row < clients->count(); ++row)
            lines.insert(clients->item(row)->text());
        return lines;
    };

    constexpr int operators = 200;
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 1; i <= operators; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        sockets.back()->connectToHost(QHostAddress::LocalHost,
                                      window->server.listener.serverPort());
        // This completes while the connection still waits in the system's queue. The server
        // accepts it only when the event loop runs, which is why the loop pauses after every 25th
        // socket.
        QVERIFY(sockets.back()->waitForConnected(10000));
        // In groups well within the listener's backlog.
        if (i % 25 == 0)
            QTRY_COMPARE_WITH_TIMEOUT(clients->count(), i, 30000);
    }
    QSet<QString> expected;
    // The server sees a client's local port as the peer port, so each line can be predicted from
    // the client side.
    for (const auto &socket : sockets)
        expected.insert(QStringLiteral("127.0.0.1:%1").arg(socket->localPort()));
    QCOMPARE(shownLines(), expected);

    // Every other operator leaves at once; a selected line stays selected.
    clients->item(operators - 1)->setSelected(true);
    // The last row need not belong to the last socket, so the line is remembered by its text and
    // not by a socket index.
    const QString selected = clients->item(operators - 1)->text();
    for (std::size_t i = 0; i < sockets.size(); ++i) {
        const QString line = QStringLiteral("127.0.0.1:%1").arg(sockets[i]->localPort());
        // Sockets at even indexes leave, 100 of 200. If the selected line is one of them it is
        // spared, so 100 or 101 remain, and the expected count is taken from the set.
        if (line != selected && i % 2 == 0) {
            expected.remove(line);
            sockets[i]->abort();
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(clients->count(), int(expected.size()), 30000);
    QCOMPARE(shownLines(), expected);
    QCOMPARE(clients->selectedItems().size(), 1);
    QCOMPARE(clients->selectedItems().first()->text(), selected);

    // Sockets already aborted above are aborted again, which has no effect.
    for (const auto &socket : sockets)
        socket->abort();
    QTRY_COMPARE_WITH_TIMEOUT(clients->count(), 0, 30000);
    // Each arrival and each departure touched its own line, no other.
    QCOMPARE(inserted, operators);
    // The total covers both waves of departures, so removals during the partial one are counted
    // too.
    QCOMPARE(removed, operators);
}

void TestTarvoManSvr::exitConfirmation()
{
    const std::unique_ptr<TarvoManSvr> window = makeWindow();
    window->resize(620, 410);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    answer = QMessageBox::Cancel;
    // close() returns false when the window refuses its close event. The refusal must also leave
    // no settings file behind.
    QVERIFY(!window->close());
    QVERIFY(window->isVisible());
    QVERIFY(!QFile::exists(path(settingsName)));
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).icon, QMessageBox::Question);
    QCOMPARE(boxes.at(0).title, QStringLiteral("Exit application"));
    QCOMPARE(boxes.at(0).text, QStringLiteral("Are you sure you want to exit?"));
    QCOMPARE(boxes.at(0).buttons, QMessageBox::Yes | QMessageBox::Cancel);
    QCOMPARE(boxes.at(0).defaultButton, QMessageBox::Cancel);
    QCOMPARE(boxes.at(0).parent, window.get());

    // The recorder reads the member on each call, so the same window now gets the other reply.
    answer = QMessageBox::Yes;
    QVERIFY(window->close());
    QVERIFY(!window->isVisible());
    // The settings are written as part of an accepted exit and carry the size the window had at
    // that moment.
    const QByteArray settings = readFile(path(settingsName));
    QVERIFY2(settings.contains("wigth=\"620\" height=\"410\""), settings.constData());
}

void TestTarvoManSvr::exitQuestionBox()
{
    // The default box: Yes and Cancel, Cancel the default; closing it is no Yes.
    const std::unique_ptr<TarvoManSvr> window = std::make_unique<TarvoManSvr>(dir->path());
    // No replies are installed on this window, so closing it opens a real message box.
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    bool checked = false;
    // Must exist before close(), which does not return until the box is dismissed. The callback
    // runs while that call is still waiting.
    ModalAnswer close([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QVERIFY(box);
        QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::Cancel);
        QCOMPARE(box->defaultButton(), box->button(QMessageBox::Cancel));
        QCOMPARE(box->parentWidget(), window.get());
        // A failed check leaves only the callback, not the test function, so this flag tells the
        // outer code that the checks were reached and passed.
        checked = true;
        box->reject();
    });
    QVERIFY(!window->close());
    QVERIFY(checked);
    QVERIFY(window->isVisible());
    QVERIFY(!QFile::exists(path(settingsName)));
}

// Each row gives the chosen file, the expected error text (empty for no error box) and the
// contacts expected afterwards. The book starts with "Kept", so every failure must leave exactly
// that.
void TestTarvoManSvr::phoneBookImport_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: the dialog is cancelled
    QTest::addColumn<bool>("serverFileWritable");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QStringList>("after");

    const QStringList kept = {QStringLiteral("Kept")};
    const QStringList imported = {QStringLiteral("Alpha"), QStringLiteral("Beta")};
    const QString readError = QStringLiteral("An error occurred while reading the file");
    QTest::newRow("cancelled") << QByteArray() << true << QString() << kept;
    QTest::newRow("wrong version")
        << QByteArray("<settings version=\"2\"><bookEntry name=\"X\"><callInfo type=\"telephony\" "
                      "numbers=\"1\"/></bookEntry></settings>")
        << true << readError << kept;
    // A readable book without entries is refused with a message of its own, so an import can never
    // empty the live book.
    QTest::newRow("no entries") << phoneBook({}) << true
                                << QStringLiteral("Selected phone book is empty") << kept;
    // The cut falls inside the name of the second entry, after Alpha is complete. Expecting "Kept"
    // shows that entries read before an error are not taken over.
    QTest::newRow("cut off") << phoneBook(imported).left(phoneBook(imported).indexOf("Beta"))
                             << true << readError << kept;
    // Not taken over: what operators see is what a restart brings back.
    QTest::newRow("server file not writable")
        << phoneBook(imported) << false
        << QStringLiteral("An error occurred while writing the file") << kept;
    QTest::newRow("imported") << phoneBook(imported) << true << QString() << imported;
}

void TestTarvoManSvr::phoneBookImport()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, serverFileWritable);
    QFETCH(QString, box);
    QFETCH(QStringList, after);

    QVERIFY(writeFile(path(phoneBookName), phoneBook({QStringLiteral("Kept")})));
    const std::unique_ptr<TarvoManSvr> window = makeWindow();
    window->initialize();
    QCOMPARE(contacts(*window), QStringList{QStringLiteral("Kept")});
    // Redirected only after initialize() has loaded "Kept", so reading works and just the write
    // during the import fails.
    if (!serverFileWritable)
        window->server.phoneBook.fileName = path("/missing/TarvoManSvr.PhoneBook.xml");
    const QString serverFile = window->server.phoneBook.fileName;
    if (!content.isEmpty()) {
        chosenFile = path("/import.xml");
        QVERIFY(writeFile(chosenFile, content));
    }

    // The whole import runs inside this call, so its result can be checked without waiting.
    findAction(*window, QStringLiteral("&Import..."))->trigger();

    QVERIFY(!boxes.isEmpty());
    // The first record is the file choice. Any error box follows it.
    QCOMPARE(boxes.at(0).title, QStringLiteral("Import a phone book"));
    QCOMPARE(boxes.at(0).text, dir->path() + QStringLiteral("|Phone books (*.xml)"));
    if (box.isEmpty()) {
        QCOMPARE(boxes.size(), 1);
    } else {
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes.at(1).icon, QMessageBox::Critical);
        QCOMPARE(boxes.at(1).title, QStringLiteral("Import a phone book"));
        QCOMPARE(boxes.at(1).text, box);
        QCOMPARE(boxes.at(1).buttons, QMessageBox::Ok);
    }
    QCOMPARE(contacts(*window), after);
    // Importing copies entries and does not adopt the chosen file: the server goes on saving to
    // its own path.
    QCOMPARE(window->server.phoneBook.fileName, serverFile);
    // Skipped when the path was redirected, as no file exists there. For the failed imports it
    // also proves that the file on disk was left with "Kept".
    if (serverFileWritable) {
        // The server's own file holds what the server holds.
        QTemporaryDir check;
        // Reading a copy with a separate PhoneBook checks the file through the real parser and
        // leaves the server's own objects alone.
        QVERIFY(QFile::copy(serverFile, check.filePath(QStringLiteral("book.xml"))));
        PhoneBook written;
        written.fileName = check.filePath(QStringLiteral("book.xml"));
        QVERIFY(written.read());
        QCOMPARE(written.entries.keys(), after);
    }
}

void TestTarvoManSvr::phoneBookExport()
{
    QVERIFY(writeFile(path(phoneBookName), phoneBook({QStringLiteral("Alpha")})));
    const std::unique_ptr<TarvoManSvr> window = makeWindow();
    window->initialize();
    QAction *exportAction = findAction(*window, QStringLiteral("Exp&ort..."));

    // Cancelled: nothing.
    exportAction->trigger();
    // The chosen path is still empty from init(), so the file choice is the only request recorded
    // and no error is reported.
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.at(0).title, QStringLiteral("Export a phone book"));
    QCOMPARE(boxes.at(0).text, dir->path() + QStringLiteral("|Phone books (*.xml)"));

    // Cleared before each export so that the indexes start again at the file choice.
    boxes.clear();
    chosenFile = path("/export.xml");
    exportAction->trigger();
    QCOMPARE(boxes.size(), 1);
    // The export must match the server's file byte for byte, so the layout produced by phoneBook()
    // has to agree with what the program writes.
    QCOMPARE(readFile(chosenFile), readFile(path(phoneBookName)));
    // Exporting does not switch the server to the exported file.
    QCOMPARE(window->server.phoneBook.fileName, path(phoneBookName));

    boxes.clear();
    chosenFile = path("/missing/export.xml");
    exportAction->trigger();
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes.at(1).icon, QMessageBox::Critical);
    QCOMPARE(boxes.at(1).title, QStringLiteral("Export a phone book"));
    QCOMPARE(boxes.at(1).text, QStringLiteral("An error occurred while writing the file"));
}

// Takes one watched phone book through removal, return, replacement, an edit in place and a
// damaged replacement. The steps share the log and the timer count, so the expected totals add up
// and their order cannot be changed.
void TestTarvoManSvr::phoneBookMonitoring()
{
    const QString file = path(phoneBookName);
    QVERIFY(writeFile(path("/TarvoManSvr.xml"),
                      "<settings version=\"1\"><applicationOptions>"
                      "<phoneBook monitorFileChanges=\"yes\"/></applicationOptions></settings>"));
    QVERIFY(writeFile(file, phoneBook({QStringLiteral("One")})));
    const std::unique_ptr<TarvoManSvr> window = makeWindow();
    QCOMPARE(window->rereadDelay, 2000);
    // Has to be shortened before initialize(). The default of 2000 ms checked above would slow
    // down every step that waits for a reading.
    window->rereadDelay = 20;
    window->initialize();
    auto *watcher = window->findChild<QFileSystemWatcher *>();
    QVERIFY(watcher);
    QCOMPARE(watcher->files(), QStringList{file});
    // The directory is watched as well because QFileSystemWatcher drops a file once it is removed.
    // Only the directory can then report its return.
    QCOMPARE(watcher->directories(), QStringList{dir->path()});
    auto *reread = window->findChild<QTimer *>(QStringLiteral("rereadTimer"));
    QVERIFY(reread);
    // Each timeout stands for one attempt to read the book, so the count shows attempts that fail
    // as well as those that succeed.
    QSignalSpy rereads(reread, &QTimer::timeout);

    MessageRecorder log;
    const QString removed = QStringLiteral("(file removed %1)").arg(file);
    const QString added = QStringLiteral("(file added %1)").arg(file);

    // Removed while the watcher still lists it: logged, nothing read.
    QVERIFY(QFile::remove(file));
    // Called directly, before the event loop has run, because the watcher still lists the file at
    // this point. Waiting for the real signal could let the list be updated first.
    QVERIFY(QMetaObject::invokeMethod(window.get(), "directoryChanged", Q_ARG(QString, dir->path())));
    // The quotes and the trailing space come from the way qDebug() prints a QString.
    QCOMPARE(log.matching(removed), QStringList{QStringLiteral("\"directoryChanged%1\" ").arg(removed)});
    QTRY_VERIFY(watcher->files().isEmpty());
    QCOMPARE(contacts(*window), QStringList{QStringLiteral("One")});
    // A removal does not start the timer, and the entries in memory stay available to operators.
    QVERIFY(!reread->isActive());

    // Copied back in: logged, read after the delay, watched again.
    QVERIFY(writeFile(file, phoneBook({QStringLiteral("Two")})));
    QTRY_COMPARE(log.matching(added).size(), 1);
    QCOMPARE(log.matching(added).at(0), QStringLiteral("\"directoryChanged%1\" ").arg(added));
    QTRY_COMPARE(contacts(*window), QStringList{QStringLiteral("Two")});
    QCOMPARE(rereads.count(), 1);
    QCOMPARE(watcher->files(), QStringList{file});

    // Replaced by rename, as editors and atomic saves do.
    QVERIFY(writeFile(path("/replacement.xml"), phoneBook({QStringLiteral("Three")})));
    // The C function replaces an existing target on POSIX systems, whereas QFile::rename() refuses
    // to overwrite one.
    QVERIFY(::rename(QFile::encodeName(path("/replacement.xml")).constData(),
                     QFile::encodeName(file).constData()) == 0);
    QTRY_COMPARE(contacts(*window), QStringList{QStringLiteral("Three")});
    QCOMPARE(rereads.count(), 2);
    // The new file must be added to the watcher again after a rename, or the next change to it
    // would go unnoticed.
    QTRY_COMPARE(watcher->files(), QStringList{file});

    // Edited in place: the file stays watched and nothing is read.
    QSignalSpy fileChanges(watcher, &QFileSystemWatcher::fileChanged);
    {
        // The block closes the file, which flushes the new content before the test waits for the
        // notification.
        QFile inPlace(file);
        QVERIFY(inPlace.open(QIODevice::WriteOnly | QIODevice::Truncate));
        inPlace.write(phoneBook({QStringLiteral("Four")}));
    }
    QVERIFY(fileChanges.wait());
    QVERIFY(!reread->isActive());
    // The two additions are the copy and the rename. The edit in place added none, so the book in
    // memory is still "Three" although the file now says "Four".
    QCOMPARE(log.matching(added).size(), 2);

    // A damaged replacement keeps the live book.
    QVERIFY(writeFile(path("/replacement.xml"), phoneBook({QStringLiteral("Five"), QStringLiteral("Six")}).left(90)));
    // The first 90 bytes end inside the first entry: the two header lines take 67, and the
    // remaining 23 stop right after name="Five, before the closing quote.
    QVERIFY(::rename(QFile::encodeName(path("/replacement.xml")).constData(),
                     QFile::encodeName(file).constData()) == 0);
    // The third timeout shows that the damaged file really was tried. Without this wait, the
    // unchanged book below would prove nothing.
    QTRY_COMPARE(rereads.count(), 3);
    QCOMPARE(contacts(*window), QStringList{QStringLiteral("Three")});
    QCOMPARE(log.matching(QStringLiteral("TarvoManSvr::rereadPhoneBook(%1) read failed; phone book kept").arg(file)).size(), 1);
}

// Starts without a phone book file, so the watcher has only the directory to go by. The new file
// must be noticed, read and then watched in its own right.
void TestTarvoManSvr::phoneBookAppearsLater()
{
    const QString file = path(phoneBookName);
    QVERIFY(writeFile(path("/TarvoManSvr.xml"),
                      "<settings version=\"1\"><applicationOptions>"
                      "<phoneBook monitorFileChanges=\"yes\"/></applicationOptions></settings>"));
    const std::unique_ptr<TarvoManSvr> window = makeWindow();
    window->rereadDelay = 20;
    window->initialize();
    auto *watcher = window->findChild<QFileSystemWatcher *>();
    QVERIFY(watcher->files().isEmpty());

    QVERIFY(writeFile(file, phoneBook({QStringLiteral("Late")})));
    QTRY_COMPARE(contacts(*window), QStringList{QStringLiteral("Late")});
    QCOMPARE(watcher->files(), QStringList{file});
}

// An empty language installs no translators. The translated titles differ in wording as well as
// language, so each is given in full.
void TestTarvoManSvr::aboutDialog_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::newRow("English") << QString() << QStringLiteral("About Tarvo Manager Server");
    QTest::newRow("German") << QStringLiteral("de.qm") << QStringLiteral("Info Tarvo Manager Server");
    QTest::newRow("French") << QStringLiteral("fr.qm")
                            << QStringLiteral("A propos de Serveur Tarvo Manager");
}

void TestTarvoManSvr::aboutDialog()
{
    QFETCH(QString, language);
    QFETCH(QString, title);

    // Installed before the window is built, so that its menus and the dialog take their texts from
    // them. cleanup() removes them again.
    if (!language.isEmpty())
        QCOMPARE(installTranslators(language).size(), 2);
    const std::unique_ptr<TarvoManSvr> window = makeWindow();
    bool checked = false;
    ModalAnswer look([&](QWidget *modal) {
        auto *dialog = qobject_cast<TarvoManAbout *>(modal);
        QVERIFY(dialog);
        // Set once the right dialog has appeared, so the check after the trigger fails if the menu
        // entry opened nothing or another window.
        checked = true;
        QCOMPARE(dialog->windowTitle(), title);
        QCOMPARE(dialog->parentWidget(), window.get());
        QCOMPARE(dialog->minimumSize(), QSize(350, 272));
        QCOMPARE(dialog->maximumSize(), QSize(350, 272));
        QVERIFY(!(dialog->windowFlags() & Qt::WindowContextHelpButtonHint));

        const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
        QCOMPARE(labels.size(), 4);
        // This is the size of the image itself, larger than the 350 x 272 dialog. The scaled
        // contents checked next make it fit its label.
        QCOMPARE(labels.at(0)->pixmap().size(), QSize(774, 366));
        QVERIFY(labels.at(0)->hasScaledContents());
        // Never translated.
        QCOMPARE(labels.at(1)->text(),
                 QStringLiteral("Tarvo Manager Server - Version %1")
                     .arg(QLatin1String(TarvoManSvr::versionText)));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                    .match(QLatin1String(TarvoManSvr::versionText))
                    .hasMatch());
        QCOMPARE(labels.at(3)->textFormat(), Qt::RichText);
        QVERIFY(labels.at(3)->openExternalLinks());
        QCOMPARE(labels.at(3)->text(),
                 QStringLiteral("<a href=\"https://www.example.com/\">www.example.com</a>"));
        // Skips the first label, which holds the image and has no text to make bold.
        for (QLabel *label : labels.mid(1))
            QCOMPARE(label->font().weight(), QFont::Bold);
        // Ends the modal dialog. The trigger below does not return until this has happened.
        dialog->accept();
    });
    // The translated menu text is not known in advance, so for other languages the entry is taken
    // by position: index 1 in the menu bar, after the phone book menu.
    findAction(*window, language.isEmpty() ? QStringLiteral("&About")
                                            : window->menuBar()->actions().at(1)->text())
        ->trigger();
    QVERIFY(checked);
    // Destroyed once closed.
    QVERIFY(!window->findChild<TarvoManAbout *>());

    // On its own, the dialog names itself with its context's "About".
    const TarvoManAbout own(QLatin1String(TarvoManSvr::programName),
                            QLatin1String(TarvoManSvr::versionText));
    // The row's translators are still installed, so the prefix is looked up the same way as in the
    // dialog, while the program name stays as passed in.
    QCOMPARE(own.windowTitle(),
             QStringLiteral("%1 Tarvo Manager Server")
                 .arg(QCoreApplication::translate("TarvoManAbout", "About")));
}

// Supplies a main() with a QApplication, which the widgets need. The generated file included after
// it holds the meta-object code for the class, as Q_OBJECT is used in a source file and not in a
// header.
QTEST_MAIN(TestTarvoManSvr)
#include "tst_tarvomansvr.moc"
