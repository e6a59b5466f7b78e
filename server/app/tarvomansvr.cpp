/*
 * Runs the server's main window: it builds the menus and two tables, restores the geometry, opens
 * the log and drives the engine held in server. Construction only prepares the window; initialize
 * then connects the engine's signals, loads configuration and stores, and starts it, after which
 * the signals refresh the tables and status bar. With monitoring on, a file watcher notices a
 * replaced phone book and a timer leads to its re-read. A confirmed close saves the geometry, and
 * the destructor stops the engine before it deletes the log writer.
 */
#include "tarvomansvr.h"

#include "log.h"
#include "logmessagehandler.h"
#include "logfilewriter.h"
#include "phonebook.h"
#include "storefile.h"
#include "tarvoclientview.h"
#include "tarvodeviceview.h"
#include "tarvomanabout.h"
#include "ui_tarvomansvr.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>


namespace {

// Each name starts with a slash because filePath only joins strings: "/srv/app" and
// "/TarvoManSvr.xml" give "/srv/app/TarvoManSvr.xml".
const char configurationFile[] = "/TarvoManSvr.xml";
const char textFieldsFile[] = "/TarvoManSvr.TextFields.xml";
const char phoneBookFile[] = "/TarvoManSvr.PhoneBook.xml";
const char callHistoryFile[] = "/TarvoManSvr.CallHistory.xml";
const char settingsFile[] = "/TarvoManSvr.Settings.xml";

// Wrapped because getOpenFileName has further parameters with defaults, which a std::function of
// four arguments cannot leave out.
QString askOpenFileName(QWidget *parent, const QString &caption, const QString &directory,
                        const QString &filter)
{
    return QFileDialog::getOpenFileName(parent, caption, directory, filter);
}

// Qt's own overwrite confirmation stays on.
QString askSaveFileName(QWidget *parent, const QString &caption, const QString &directory,
                        const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, directory, filter);
}

// exec runs its own event loop until the box is closed, so timers and server signals still reach
// the window while a question is open.
QMessageBox::StandardButton showMessageBox(QWidget *parent, QMessageBox::Icon icon,
                                           const QString &title, const QString &text,
                                           QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

// A missing attribute or one that is no number gives 0; pass ok where 0 is also a real value.
int attributeValue(const QXmlStreamAttributes &attributes, const char *name, bool *ok = nullptr)
{
    return attributes.value(QLatin1String(name)).toInt(ok);
}

} // namespace

const char TarvoManSvr::programName[] = "Tarvo Manager Server";
const char TarvoManSvr::versionText[] = TARVO_VERSION_TEXT;

TarvoManSvr::TarvoManSvr(QWidget *parent)
    : TarvoManSvr(QCoreApplication::applicationDirPath(), parent)
{
}

// Leaves the engine alone: configuration, stores and server start wait for initialize, so the
// dialog members and rereadDelay can be replaced in between.
TarvoManSvr::TarvoManSvr(const QString &directory, QWidget *parent)
    : QMainWindow(parent)
    , openFileName(askOpenFileName)
    , saveFileName(askSaveFileName)
    , messageBox(showMessageBox)
    , ui(new Ui::TarvoManSvrClass)
    , applicationDirectory(directory)
{
    ui->setupUi(this);
    createMenus();
    createCentralWidget();

    rereadTimer = new QTimer(this);
    rereadTimer->setObjectName(QStringLiteral("rereadTimer"));
    rereadTimer->setSingleShot(true);
    connect(rereadTimer, &QTimer::timeout, this, &TarvoManSvr::rereadPhoneBook);

    readSettings(filePath(QLatin1String(settingsFile)));

    // The first file of a run is opened with the default limits; initialize
    // applies the configured ones.
    logWriter = new LogFileWriter(QStringLiteral("TarvoManSvr"));
    logWriter->maxBytes = LogFileWriter::byteLimit(options.logMaxSize);
    logWriter->setMaxFiles(options.logMaxFiles);
    logWriter->open(filePath(QStringLiteral("/logs")));
}

TarvoManSvr::~TarvoManSvr()
{
    if (watcher) {
        watcher->disconnect();
        delete watcher;
        watcher = nullptr;
    }
    // No view update while the server stops; the stop's own log lines are
    // still written.
    QObject::disconnect(&server, nullptr, this, nullptr);
    server.stop();
    delete logWriter;
    logWriter = nullptr;
    // What the members and the base log as they go is dropped anyway; the
    // handler must not read a window that is half gone.
    if (logTarget() == this)
        setLogTarget(nullptr);
}

void TarvoManSvr::createMenus()
{
    importAction = new QAction(tr("&Import..."), this);
    importAction->setStatusTip(tr("Import a phone book"));
    connect(importAction, &QAction::triggered, this, &TarvoManSvr::phoneBookImport);

    exportAction = new QAction(tr("Exp&ort..."), this);
    exportAction->setStatusTip(tr("Export a phone book"));
    connect(exportAction, &QAction::triggered, this, &TarvoManSvr::phoneBookExport);

    phoneBookMenu = ui->menubar->addMenu(tr("&Phone book"));
    phoneBookMenu->addAction(importAction);
    phoneBookMenu->addAction(exportAction);

    aboutAction = ui->menubar->addAction(tr("&About"));
    connect(aboutAction, &QAction::triggered, this, &TarvoManSvr::aboutDialog);
}

namespace {

// The bar comes back without a parent; adding it to a layout hands it to that layout's widget.
QFrame *titleBar(const QString &text)
{
    auto *bar = new QFrame;
    bar->setFrameShape(QFrame::Panel);
    bar->setFrameShadow(QFrame::Raised);
    bar->setStyleSheet(QStringLiteral("QFrame { background: rgb(240,240,240); }"));
    bar->setFixedHeight(27);
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(10, 0, 2, 0);
    layout->setSpacing(0);
    layout->addWidget(new QLabel(text));
    return bar;
}

} // namespace

void TarvoManSvr::createCentralWidget()
{
    auto *layout = new QVBoxLayout(ui->centralwidget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignTop);

    // The spare height is shared 4 to 1: of 500 pixels about 400 go to the devices and 100 to the
    // clients, while the title bars keep their fixed 27.
    deviceView = new TarvoDeviceView;
    clientView = new TarvoClientView;
    layout->addWidget(titleBar(tr("Available devices")), 0);
    layout->addWidget(deviceView, 4);
    layout->addWidget(titleBar(tr("Clients connected")), 0);
    layout->addWidget(clientView, 1);

    // Beside the menus' status tips, not under them.
    listeningStatus = new QLabel;
    listeningStatus->setObjectName(QStringLiteral("listeningStatus"));
    // Whole on a narrow window too, on more lines, without widening it.
    listeningStatus->setWordWrap(true);
    listeningStatus->setMinimumWidth(1);
    statusBar()->addPermanentWidget(listeningStatus, 1);
}

// Rebuilds the text from the keeper's present state each time, so it needs no memory of the last
// one; Closed leaves the label empty.
void TarvoManSvr::operatorListeningChanged()
{
    const ListenerKeeper &listening = server.listening;
    QString text;
    switch (listening.state()) {
    case ListenerKeeper::Listening:
        text = tr("Operators can connect on port %1").arg(listening.port());
        break;
    case ListenerKeeper::Retrying:
        // The interval is cut to whole seconds but shown as at least 1: 2500 ms reads as 2, 400 ms
        // as 1.
        text = tr("Operators cannot connect on port %1: %2. Trying again every %3 s.")
                   .arg(listening.port())
                   .arg(listening.reason())
                   .arg(qMax(1, listening.retryMilliseconds() / 1000));
        break;
    case ListenerKeeper::Unusable:
        text = tr("Operators cannot connect: %1.").arg(listening.reason());
        break;
    case ListenerKeeper::Closed:
        break;
    }
    listeningStatus->setText(text);
    // A fault stands out from the window's usual grey.
    const bool fault = listening.state() == ListenerKeeper::Retrying
                       || listening.state() == ListenerKeeper::Unusable;
    // The label keeps its palette and font between calls, so colour and weight are set in both
    // cases; otherwise a past fault would stay red and bold after recovery.
    QPalette palette = listeningStatus->palette();
    palette.setColor(QPalette::WindowText,
                     fault ? QColor(176, 0, 0) : QApplication::palette().color(QPalette::WindowText));
    listeningStatus->setPalette(palette);
    QFont font = listeningStatus->font();
    font.setBold(fault);
    listeningStatus->setFont(font);
}

// A file that is missing or has another root or version leaves the window's geometry as it was.
void TarvoManSvr::readSettings(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("settings")
        || xml.attributes().value(QLatin1String("version")) != QLatin1String("1"))
        return;

    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("windows")) {
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("mainWindow")) {
                const QXmlStreamAttributes attributes = xml.attributes();
                // State 0 is the normal window, so only the flag tells a stored 0 from a missing
                // attribute.
                bool stateRead = false;
                const int state = attributeValue(attributes, "state", &stateRead);
                const int x = attributeValue(attributes, "x");
                const int y = attributeValue(attributes, "y");
                // writeSettings uses the same spelling; changed in only one place, the width would
                // read as 0 and the whole element would be ignored.
                const int width = attributeValue(attributes, "wigth");
                const int height = attributeValue(attributes, "height");
                // Without a usable size neither position nor state is applied. A negative
                // coordinate drops only the move: x = -8 still lets size and state through.
                if (width >= 1 && height >= 1) {
                    resize(width, height);
                    if (x >= 0 && y >= 0)
                        move(x, y);
                    if (stateRead)
                        setWindowState(Qt::WindowStates::fromInt(state));
                }
            }
            // Steps over the end tag of mainWindow as well; left unread, it would end the inner
            // loop early.
            xml.skipCurrentElement();
        }
    }
}

bool TarvoManSvr::writeSettings(const QString &fileName)
{
    const QByteArray document = StoreFile::document([this](QXmlStreamWriter &xml) {
        xml.writeStartElement(QStringLiteral("windows"));
        xml.writeEmptyElement(QStringLiteral("mainWindow"));
        xml.writeAttribute(QStringLiteral("state"), QString::number(windowState().toInt()));
        xml.writeAttribute(QStringLiteral("x"), QString::number(pos().x()));
        xml.writeAttribute(QStringLiteral("y"), QString::number(pos().y()));
        xml.writeAttribute(QStringLiteral("wigth"), QString::number(size().width()));
        xml.writeAttribute(QStringLiteral("height"), QString::number(size().height()));
        xml.writeEndElement(); // windows
    });

    // Replaced whole or not at all: an exit cannot leave half a file.
    return StoreFile::replace(fileName, document, nullptr);
}

// The order matters. The signals are connected first, so that nothing emitted during start is
// missed; the configuration fills options, which the log limits, call history and monitoring read;
// and the device rows exist before start, since updateDevice ignores a device that has no row.
void TarvoManSvr::initialize()
{
    connect(&server, &TarvoServer::deviceChanged, this, &TarvoManSvr::deviceChanged);
    connect(&server, &TarvoServer::clientChanged, this, &TarvoManSvr::clientChanged);
    connect(&server, &TarvoServer::operatorListeningChanged, this,
            &TarvoManSvr::operatorListeningChanged);

    server.readConfiguration(filePath(QLatin1String(configurationFile)), options);
    if (logWriter) {
        logWriter->maxBytes = LogFileWriter::byteLimit(options.logMaxSize);
        logWriter->setMaxFiles(options.logMaxFiles);
    }
    deviceView->setDevices(server.devices);
    // Changed text fields are written back to the file they were read from.
    server.textFieldsFile = filePath(QLatin1String(textFieldsFile));
    server.readTextFields(server.textFieldsFile);
    server.loadPhoneBook(filePath(QLatin1String(phoneBookFile)));
    server.loadCallHistory(filePath(QLatin1String(callHistoryFile)), options.maxCapacity);
    server.start();

    if (!options.monitorFileChanges)
        return;
    watcher = new QFileSystemWatcher(this);
    // The directory is watched besides the file because a path can be added only while it exists:
    // a phone book that appears later is noticed through its directory.
    watcher->addPath(applicationDirectory);
    if (QFileInfo::exists(server.phoneBook.fileName))
        watcher->addPath(server.phoneBook.fileName);
    connect(watcher, &QFileSystemWatcher::directoryChanged, this, &TarvoManSvr::directoryChanged);
    connect(watcher, &QFileSystemWatcher::fileChanged, this, &TarvoManSvr::fileChanged);
}

// Compares what is watched with what is on disk. Unwatched but present means the file has come or
// come back, and leads to a re-read; watched but gone is only logged, and the live book stays.
// When the two agree, nothing is done.
void TarvoManSvr::directoryChanged(const QString &)
{
    if (!watcher)
        return;
    const QString &file = server.phoneBook.fileName;
    const bool watched = watcher->files().contains(file);
    const bool exists = QFileInfo::exists(file);
    if (!watched && exists)
        phoneBookFileAdded("directoryChanged");
    else if (watched && !exists)
        Log::debug(QStringLiteral("%1(file removed %2)").arg(QLatin1String("directoryChanged"), file));
}

void TarvoManSvr::fileChanged(const QString &path)
{
    const QString &file = server.phoneBook.fileName;
    // The watcher drops a file that goes. When a new file has taken its name
    // by rename, the directory reports nothing new: only this tells. A file
    // still watched was changed in place, which reads nothing.
    if (watcher && path == file && !watcher->files().contains(file) && QFileInfo::exists(file))
        phoneBookFileAdded("fileChanged");
}

// Starting the running timer again puts the read off: with the default delay, reports at 0 and 500
// ms lead to one read at 2500 ms, which leaves a writer time to finish.
void TarvoManSvr::phoneBookFileAdded(const char *operation)
{
    const QString &file = server.phoneBook.fileName;
    Log::debug(QStringLiteral("%1(file added %2)").arg(QLatin1String(operation), file));
    // One timer: a file reported twice is read once.
    rereadTimer->start(rereadDelay);
    // The watcher had no hold on this path any more. Without adding it again, fileChanged would
    // miss the next replacement, and directoryChanged would find the file unwatched and order a
    // re-read at every change in the directory.
    watcher->addPath(file);
}

void TarvoManSvr::rereadPhoneBook()
{
    // Read aside: a replacement that is half-written or damaged must not
    // empty the live book, whose next write would then lose the contacts.
    const QString file = server.phoneBook.fileName;
    PhoneBook fresh;
    fresh.fileName = file;
    bool partial = false;
    // The file may have gone again during the delay. A book that reads whole but has no entries is
    // accepted here, whereas phoneBookImport refuses it.
    if (!QFileInfo::exists(file) || !fresh.read(&partial) || partial) {
        Log::error(QStringLiteral("TarvoManSvr::rereadPhoneBook(%1) read failed; phone book kept")
                       .arg(file));
        return;
    }
    server.phoneBook = fresh; // the contacts only; the file name stays
}

QMessageBox::StandardButton TarvoManSvr::critical(const QString &title, const QString &text)
{
    return messageBox(this, QMessageBox::Critical, title, text, QMessageBox::Ok,
                      QMessageBox::Ok);
}

// Reads into a separate book and hands it to the server only when it is whole and has entries, so
// the first two errors leave the live book untouched. importPhoneBook returning false is reported
// as a write failure; success shows nothing.
void TarvoManSvr::phoneBookImport()
{
    const QString title = tr("Import a phone book");
    const QString fileName =
        openFileName(this, title, applicationDirectory, tr("Phone books (*.xml)"));
    if (fileName.isEmpty())
        return;

    PhoneBook book;
    book.fileName = fileName;
    bool partial = false;
    // A file cut short by an XML error would replace the whole book with a
    // fragment: it counts as unreadable.
    if (!book.read(&partial) || partial)
        critical(title, tr("An error occurred while reading the file"));
    else if (book.entries.isEmpty())
        critical(title, tr("Selected phone book is empty"));
    else if (!server.importPhoneBook(book))
        critical(title, tr("An error occurred while writing the file"));
}

void TarvoManSvr::phoneBookExport()
{
    const QString title = tr("Export a phone book");
    const QString fileName =
        saveFileName(this, title, applicationDirectory, tr("Phone books (*.xml)"));
    if (fileName.isEmpty())
        return;
    if (!server.exportPhoneBook(fileName))
        critical(title, tr("An error occurred while writing the file"));
}

void TarvoManSvr::aboutDialog()
{
    TarvoManAbout dialog(QLatin1String(programName), QLatin1String(versionText), this);
    dialog.setWindowTitle(QStringLiteral("%1 %2").arg(tr("About"), windowTitle()));
    dialog.exec();
}

void TarvoManSvr::deviceChanged(const TarvoDevice &device)
{
    deviceView->updateDevice(device);
}

void TarvoManSvr::clientChanged(const TarvoClient &client)
{
    // Membership in server.clients tells the view whether the client is still there. The cast only
    // lets a const address be compared with the stored pointers; nothing is changed through it.
    clientView->updateClient(client, server.clients.contains(const_cast<TarvoClient *>(&client)));
}

// Anything but Yes keeps the window open. The geometry is saved only after that answer, not in the
// destructor, and a failed save does not hold up the exit.
void TarvoManSvr::closeEvent(QCloseEvent *event)
{
    const QMessageBox::StandardButton answer =
        messageBox(this, QMessageBox::Question, tr("Exit application"),
                   tr("Are you sure you want to exit?"), QMessageBox::Yes | QMessageBox::Cancel,
                   QMessageBox::Cancel);
    if (answer != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    saveSettings();
    event->accept();
}

bool TarvoManSvr::saveSettings()
{
    return writeSettings(filePath(QLatin1String(settingsFile)));
}
