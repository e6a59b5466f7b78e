#include "tarvomanclt.h"

#include "clientconfiguration.h"
#include "clientmain.h"
#include "commandkeywords.h"
#include "deviceevent.h"
#include "effectcallsoundplayer.h"
#include "generalgetrequest.h"
#include "generallistrequest.h"
#include "generalsetrequest.h"
#include "tarvowidget.h"
#include "log.h"
#include "panelgridarea.h"
#include "logfilewriter.h"
#include "panelstyle.h"
#include "rpcasynccallwatcher.h"
#include "slicedwork.h"
#include "tarvomanabout.h"
#include "wirerecords.h"
#include "wiretext.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QSet>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

using namespace CommandKeywords;

const char TarvoManClt::programName[] = QT_TRANSLATE_NOOP("TarvoManCltClass", "Tarvo Manager Client");
const char TarvoManClt::versionText[] = TARVO_VERSION_TEXT;

namespace {

// A reply is good only as a response whose "return" is exactly "OK".
bool isGoodReply(const RpcMessage &message)
{
    return message.type == RpcMessage::ResponseMessage
           && message.body.value(KeyReturn) == ReturnOk;
}

} // namespace

TarvoManClt::TarvoManClt(const QString &configPath, const QString &programDirectory,
                         QWidget *parent)
    : TarvoManClt(configPath, ClientPaths{false, configPath, programDirectory, QString()}, parent)
{
}

TarvoManClt::TarvoManClt(const QString &configPath, const ClientPaths &paths, QWidget *parent)
    : QMainWindow(parent)
    , client(this)
    , timer1(new QTimer(this))
    , reconnectTimer(new QTimer(this))
    , timer2(new QTimer(this))
    , directory(paths.directory)
    , textFieldsDirectory(paths.textFieldsDirectory)
{
    work = new SlicedWork(this);
    callSounds = new EffectCallSoundPlayer(this);
    timer2->setObjectName(QStringLiteral("timer2"));
    timer1->setObjectName(QStringLiteral("timer1"));
    reconnectTimer->setObjectName(QStringLiteral("reconnectTimer"));
    reconnectTimer->setSingleShot(true);
    // A coarse timer may fire up to 5% early; the reconnection waits its 5 s.
    reconnectTimer->setTimerType(Qt::PreciseTimer);
    setupForm();
    createMenus();

    // The first file of a run is opened with the default limits; a read
    // configuration applies its own below.
    logWriter = new LogFileWriter(QStringLiteral("TarvoManClt"));
    logWriter->maxBytes = LogFileWriter::byteLimit(logMaxSize);
    logWriter->setMaxFiles(logMaxFiles);
    logWriter->open(directory + QLatin1String("/logs"));

    connect(timer1, &QTimer::timeout, this, &TarvoManClt::timer1Event);
    connect(reconnectTimer, &QTimer::timeout, this, &TarvoManClt::reconnectServer);
    connect(timer2, &QTimer::timeout, this, &TarvoManClt::timer2Event);
    connect(&client, &TarvoClient::stateChanged, this, &TarvoManClt::clientStateChanged);
    connect(&client, &TarvoClient::handleSignal, this, &TarvoManClt::handleClientSignal);

    statusLabel = new QLabel(tr("Not connected to server"));
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusBar()->setSizeGripEnabled(true);
    statusBar()->addWidget(statusLabel, 1);

    auto *centralLayout = new QVBoxLayout(centralWidget());
    centralLayout->setContentsMargins(0, 0, 0, 0);
    panelArea = new PanelGridArea;
    centralLayout->addWidget(panelArea);
    gridLayout = panelArea->grid;
    gridLayout->setContentsMargins(5, 5, 5, 5);
    gridLayout->setSpacing(5);

    configured = readConfiguration(configPath);
    // After the panels: they set the window's real minimum, which the saved
    // place is fitted with.
    const bool sizeRestored = readSettings(settingsPath());
    // Without a saved size the window opens at the size its panels ask for,
    // taken when it is first shown.
    if (!sizeRestored)
        setAttribute(Qt::WA_Resized, false);
    if (!configured)
        return;
    logWriter->maxBytes = LogFileWriter::byteLimit(logMaxSize);
    logWriter->setMaxFiles(logMaxFiles);
    if (!client.isActive()) {
        client.address = serverAddress;
        client.port = quint16(serverPort);
    }
    client.connect();
    setupTextFields(configPath);
}

TarvoManClt::~TarvoManClt()
{
    // No slot of the window runs for the timers or the link any more.
    QObject::disconnect(reconnectTimer, nullptr, nullptr, nullptr);
    QObject::disconnect(timer1, nullptr, nullptr, nullptr);
    QObject::disconnect(timer2, nullptr, nullptr, nullptr);
    QObject::disconnect(&client, nullptr, nullptr, nullptr);
    devices.clear();
    client.disconnect();
    reconnectTimer->stop();
    delete logWriter;
    logWriter = nullptr;
    // What the members and the base log as they go no longer reaches this
    // window's log (the handler keeps it for standard error); the handler
    // must not read a window that is half gone.
    if (activeMainWindow == this)
        activeMainWindow = nullptr;
}

void TarvoManClt::setupForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TarvoManCltClass"));
    resize(139, 57);
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralwidget"));
    setCentralWidget(central);
    auto *menu = new QMenuBar(this);
    menu->setObjectName(QStringLiteral("menubar"));
    menu->setGeometry(QRect(0, 0, 138, 20));
    setMenuBar(menu);
    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("statusbar"));
    setStatusBar(status);
    setWindowTitle(QCoreApplication::translate("TarvoManCltClass", programName));
}

void TarvoManClt::createMenus()
{
    aboutAction = menuBar()->addAction(tr("&About"));
    connect(aboutAction, &QAction::triggered, this, &TarvoManClt::aboutDialog);
}

bool TarvoManClt::readConfiguration(const QString &path)
{
    ClientConfiguration configuration;
    configuration.logMaxSize = logMaxSize;
    configuration.logMaxFiles = logMaxFiles;
    configuration.serverPort = serverPort;
    configuration.serverAddress = serverAddress;
    configuration.datagramPort = client.datagramPort;
    configuration.defaultOptions = defaultOptions;
    const bool read = configuration.read(path);

    logMaxSize = configuration.logMaxSize;
    logMaxFiles = configuration.logMaxFiles;
    serverPort = configuration.serverPort;
    serverAddress = configuration.serverAddress;
    client.datagramPort = configuration.datagramPort;
    defaultOptions = configuration.defaultOptions;
    // The panels read before a refused element stay, in the grid and the map.
    devices.clear();
    panelPlan = configuration.devices;
    nextPanel = 0;
    unbuiltPanels.clear();
    for (const ClientConfiguration::Device &device : std::as_const(panelPlan))
        unbuiltPanels.insert(device.id);
    // The first row now: it gives the window the minimum size that the
    // saved place is fitted with.
    while (nextPanel < panelPlan.size() && panelPlan.at(nextPanel).row == 0)
        buildPanel(panelPlan.at(nextPanel++));
    // The rows to come keep their room meanwhile: the panels in view stay
    // where they are while the others are built.
    QSet<int> rowsToBuild;
    for (qsizetype i = nextPanel; i < panelPlan.size(); ++i)
        rowsToBuild.insert(panelPlan.at(i).row);
    panelArea->reserveRows(rowsToBuild);
    work->post(this, [this] { buildNextPanel(); });
    return read;
}

void TarvoManClt::buildPanel(const ClientConfiguration::Device &device)
{
    auto *panel = new TarvoWidget(&client, device.id, device.options);
    devices.insert(device.id, panel);
    gridLayout->addWidget(panel, device.row, device.column);
    // Into a grid already shown, at once rather than in a later pass: the
    // grid's size hints count it from now on.
    if (gridLayout->parentWidget()->isVisible())
        panel->show();
    panel->setIncomingCallSound(device.incomingCallSound);
    panel->setHangupCallSound(device.hangupCallSound);
    panel->soundPlayer = callSounds;
    panel->work = work;
    unbuiltPanels.remove(device.id);
    const auto texts = textsForUnbuiltPanels.constFind(device.id);
    if (texts != textsForUnbuiltPanels.cend()) {
        showSavedTexts(panel, texts.value());
        textsForUnbuiltPanels.erase(texts);
    }
    // Listed while it was not yet built.
    if (panelsToInitialize.contains(device.id))
        initializeLater(device.id);
}

void TarvoManClt::buildNextPanel()
{
    if (nextPanel < panelPlan.size())
        buildPanel(panelPlan.at(nextPanel++));
    if (nextPanel < panelPlan.size()) {
        // Behind the steps posted meanwhile: the panels already built are
        // not held up by those still to come.
        work->post(this, [this] { buildNextPanel(); });
        return;
    }
    textsForUnbuiltPanels.clear();
    panelArea->releaseRows();
    // Shown while its panels were built, a window that took its size from
    // the first row takes the size they ask for together, as it would have
    // at its show; not once it has been given a size since.
    if (isVisible() && firstShownSize == size()) {
        // The last panels reach the size hints now, not at the layouts'
        // next passes.
        gridLayout->activate();
        panelArea->updateGeometry();
        centralWidget()->updateGeometry();
        adjustSize();
    }
    emit panelsBuilt();
}

void TarvoManClt::resetDevices(bool full)
{
    panelsToInitialize.clear();
    // Behind the replies already taken, so that none of them is shown after
    // its panel's reset.
    for (TarvoWidget *panel : std::as_const(devices))
        work->post(panel, [panel, full] { panel->resetDevice(full); });
}

bool TarvoManClt::sendOwnRequest(const CommandMessage &body,
                                 void (TarvoManClt::*slot)(RpcAsyncCallWatcher *))
{
    const RpcAsyncCall call = client.sendRequest(body, rpcDefaultTimeout);
    if (call.errorCode() != 0)
        return false;
    auto *watcher = new RpcAsyncCallWatcher(call, this);
    connect(watcher, qOverload<RpcAsyncCallWatcher *>(&RpcAsyncCallWatcher::finished), this,
            slot);
    return true;
}

bool TarvoManClt::sendClientConfiguration()
{
    return sendOwnRequest(GeneralSetRequest{client.datagramPort, {}}.body(),
                          &TarvoManClt::clientConfigurationCompleted);
}

bool TarvoManClt::requestDeviceList()
{
    return sendOwnRequest(GeneralListRequest{{std::string(KeyDevice)}}.body(),
                          &TarvoManClt::listDeviceCompleted);
}

bool TarvoManClt::sendHeartbeat()
{
    return sendOwnRequest(GeneralGetRequest{{std::string(KeyHeartbeat)}}.body(),
                          &TarvoManClt::heartbeatCompleted);
}

void TarvoManClt::clientStateChanged()
{
    if (client.state() == RpcConnection::ConnectedState) {
        statusLabel->setText(tr("Connected to server"));
        sendClientConfiguration();
        return;
    }
    statusLabel->setText(tr("Not connected to server"));
    timer1->stop();
    resetDevices(false);
    // While the link is started it tries again by itself every 10 s; once
    // the window has stopped it, the window starts it again.
    if (!client.isActive() && client.state() == RpcConnection::UnconnectedState)
        scheduleReconnection();
}

void TarvoManClt::scheduleReconnection()
{
    if (reconnectTimer->isActive())
        return;
    Log::info(QStringLiteral("Scheduling server reconnection in %1 seconds").arg(rpcDefaultTimeout));
    reconnectTimer->start(rpcDefaultTimeout * 1000);
}

void TarvoManClt::reconnectServer()
{
    if (!client.isActive())
        client.connect();
}

void TarvoManClt::dropConnection()
{
    timer1->stop();
    client.disconnect();
    // A link that had already lost the server reports no further state
    // change: without this the window would stay disconnected for good.
    if (!client.isActive() && client.state() == RpcConnection::UnconnectedState)
        scheduleReconnection();
}

void TarvoManClt::clientConfigurationCompleted(RpcAsyncCallWatcher *watcher)
{
    if (isGoodReply(RpcMessage::fromAsyncCall(*watcher)))
        requestDeviceList();
    else
        dropConnection();
    watcher->deleteLater();
}

void TarvoManClt::listDeviceCompleted(RpcAsyncCallWatcher *watcher)
{
    const RpcMessage message = RpcMessage::fromAsyncCall(*watcher);
    watcher->deleteLater();
    if (!isGoodReply(message)) {
        dropConnection();
        return;
    }
    const QString prefix = fromWire(TargetDevicePrefix);
    const QStringList records =
        WireRecords::records(message.body, KeyDevice, WireRecords::maxDevices);
    for (const QString &record : records) {
        const QStringList fields = record.split(QChar(fieldSeparator), Qt::SkipEmptyParts);
        if (fields.isEmpty() || !fields.first().startsWith(prefix))
            continue;
        const uint number = fields.first().mid(prefix.size()).toUInt();
        const bool configured = devices.contains(number) || unbuiltPanels.contains(number);
        if (int(number) > 0 && configured && !panelsToInitialize.contains(number)) {
            panelsToInitialize.append(number);
            initializeLater(number);
        }
    }
    timer1->start(rpcDefaultTimeout * 2000);
}

void TarvoManClt::initializeLater(unsigned id)
{
    // A panel not yet built is posted once it is.
    if (!devices.contains(id))
        return;
    // Still listed as it starts: the list outlives a link loss only until
    // resetDevices() empties it.
    work->post(this, [this, id] {
        TarvoWidget *panel = devices.value(id);
        if (panel && panelsToInitialize.removeOne(id))
            panel->initialize();
    });
}

void TarvoManClt::timer1Event()
{
    if (client.state() == RpcConnection::ConnectedState)
        sendHeartbeat();
}

void TarvoManClt::heartbeatCompleted(RpcAsyncCallWatcher *watcher)
{
    // Any answer keeps the link; no answer in time means the server is gone.
    const bool timedOut = watcher->errorCode() == RpcConnection::TimeoutError;
    watcher->deleteLater();
    if (timedOut)
        dropConnection();
}

void TarvoManClt::handleClientSignal(const RpcMessage &message)
{
    const int id = DeviceEvent::deviceId(message.body);
    TarvoWidget *panel = id > 0 ? devices.value(unsigned(id)) : nullptr;
    if (!panel)
        return;
    const auto deliver = [panel, message] {
        if (message.body.kind == CommandMessage::InfoKind)
            panel->handleInfoSignal(message);
        else if (message.body.kind == CommandMessage::EventKind)
            panel->handleEventSignal(message);
    };
    // Behind the replies and resets still waiting, so that a panel sees
    // everything in the order it came.
    if (work->isIdle())
        deliver();
    else
        work->post(panel, deliver);
}

void TarvoManClt::aboutDialog()
{
    TarvoManAbout dialog(QLatin1String(programName), QLatin1String(versionText), this);
    dialog.setWindowTitle(QStringLiteral("%1 %2").arg(tr("About"), windowTitle()));
    dialog.exec();
}

void TarvoManClt::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Qt sizes a window shown without a size to its hint and then marks it
    // as never resized; a size given before the show stays marked.
    if (!event->spontaneous() && !firstShownSize.isValid() && !testAttribute(Qt::WA_Resized))
        firstShownSize = size();
}

void TarvoManClt::closeEvent(QCloseEvent *event)
{
    if (!exitConfirmed) {
        QMessageBox box(QMessageBox::Question, tr("Exit application"),
                        tr("Are you sure you want to exit?"),
                        QMessageBox::Yes | QMessageBox::Cancel, this);
        box.setDefaultButton(QMessageBox::Cancel);
        const int answer = box.exec();
        // A stop signal while the question was open has saved and decided.
        if (answer != QMessageBox::Yes && !exitConfirmed) {
            event->ignore();
            return;
        }
    }
    exitConfirmed = true;
    saveForExit();
    event->accept();
}

void TarvoManClt::exitWithoutQuestion()
{
    exitConfirmed = true;
    saveForExit();
    // Every event loop ends, an open dialog's too.
    QCoreApplication::exit(0);
}

void TarvoManClt::prepareForSessionEnd()
{
    exitConfirmed = true;
    saveForExit();
}
