#ifndef TARVO_CLIENT_TARVOMANCLT_H
#define TARVO_CLIENT_TARVOMANCLT_H

#include "clientconfiguration.h"
#include "clientpaths.h"
#include "devicewidgetoptions.h"
#include "rpcmessage.h"
#include "tarvoclient.h"
#include "textfieldfile.h"

#include <QMainWindow>
#include <QMap>
#include <QSet>
#include <QString>

class TarvoWidget;
class CallSoundPlayer;
class LogFileWriter;
class QAction;
class QCloseEvent;
class QShowEvent;
class PanelGridArea;
class QGridLayout;
class QLabel;
class QTimer;
class RpcAsyncCallWatcher;
class SlicedWork;

// The operator client's window: it reads the configuration, shows one
// panel per configured device, keeps the rotating log, and supervises the
// link to the server: registration of the datagram port, the device list,
// a heartbeat every 10 s, and reconnection after every loss. The panels of
// the grid's first row are built with the window (they set its minimum
// size), the others a slice at a time once the event loop runs, while the
// link connects; panelsBuilt() tells when the last is in the grid.
class TarvoManClt : public QMainWindow
{
    Q_OBJECT

public:
    // Settings and logs in paths.directory, local text fields in
    // paths.textFieldsDirectory (beside the configuration when empty).
    TarvoManClt(const QString &configPath, const ClientPaths &paths, QWidget *parent = nullptr);
    // Settings and logs in directory, text fields beside the configuration
    // (tests use scratch directories).
    TarvoManClt(const QString &configPath, const QString &directory, QWidget *parent = nullptr);
    ~TarvoManClt() override;

    // As the About dialog names the program.
    static const char programName[];
    static const char versionText[];

    TarvoClient client;
    QTimer *timer1;
    // One pending reconnection at most.
    QTimer *reconnectTimer;
    QAction *aboutAction = nullptr;
    QGridLayout *gridLayout = nullptr;
    PanelGridArea *panelArea = nullptr;
    QLabel *statusLabel = nullptr;
    int logMaxSize = 512;
    int logMaxFiles = 25;
    int serverPort = 7000;
    QString serverAddress = QStringLiteral("127.0.0.1");
    DeviceWidgetOptions defaultOptions;
    // The panels built so far, by device id; the grid owns them.
    QMap<unsigned, TarvoWidget *> devices;
    // The steps of the panels' work (building, starting, resetting, the
    // replies and signals to them), run a slice per pass of the loop.
    SlicedWork *work = nullptr;
    LogFileWriter *logWriter = nullptr;
    // Plays every panel's call sounds; tests put a fake of their own on the
    // panels.
    CallSoundPlayer *callSounds = nullptr;
    // Whether the configuration was read; without it the window never connects.
    bool configured = false;
    // The panels the server listed and not yet initialised: they start a
    // slice at a time, so that many devices never hold the window long.
    QList<unsigned> panelsToInitialize;
    // Every configured panel is in the grid.
    bool panelsAreBuilt() const { return nextPanel == panelPlan.size(); }

    // The text fields' timer: pushes every 5 s ("server") or writes the
    // local file every 10 s ("local").
    QTimer *timer2;
    // The local text-field file; empty unless the mode is "local".
    QString textFieldsPath;
    // Its reads and writes, and the status bar's note while it cannot be
    // written (none until then).
    TextFieldFile textFieldFile;
    QLabel *textFieldsStatus = nullptr;

    bool readConfiguration(const QString &path);
    // The window settings file (tarvomancltfiles.cpp).
    // True when the file gave the window's size.
    bool readSettings(const QString &path);
    bool writeSettings(const QString &path);
    // Acts only when mode is the window's text persistence.
    void saveTextFields(const QString &mode);
    void readTextFields(const QString &path);
    // Shows a panel the texts the local file has for it.
    static void showSavedTexts(TarvoWidget *panel, const TextFieldFile::Read &texts);
    bool writeTextFields(const QString &path);
    void showTextFieldsStatus(const QString &path, bool written);
    QString settingsPath() const;
    void resetDevices(bool full);
    bool sendClientConfiguration();
    bool requestDeviceList();
    bool sendHeartbeat();

    // What a confirmed exit saves: the text fields (written to their file,
    // or pushed and answered within exitPushWaitMs), then the window
    // settings. Saving again saves only what changed since.
    void saveForExit();
    // Ends the program as a confirmed exit does, without the question: for
    // a stop signal or the end of the desktop session.
    void exitWithoutQuestion();
    // The desktop session is ending: saves now, and the window then closes
    // without the question (should the logout be cancelled, a later exit
    // still saves).
    void prepareForSessionEnd();

    static constexpr int exitPushWaitMs = 2000;

signals:
    // Every configured panel is in the grid: emitted once, from the event
    // loop, after the constructor.
    void panelsBuilt();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private slots:
    void timer1Event();
    void reconnectServer();
    void clientStateChanged();
    void handleClientSignal(const RpcMessage &message);
    void listDeviceCompleted(RpcAsyncCallWatcher *watcher);
    void clientConfigurationCompleted(RpcAsyncCallWatcher *watcher);
    void heartbeatCompleted(RpcAsyncCallWatcher *watcher);
    void aboutDialog();
    void timer2Event();

private:
    void setupForm();
    void createMenus();
    bool sendOwnRequest(const CommandMessage &body, void (TarvoManClt::*slot)(RpcAsyncCallWatcher *));
    void dropConnection();
    void buildPanel(const ClientConfiguration::Device &device);
    // Builds the next panel of the plan, then posts the one after.
    void buildNextPanel();
    // Posts the start of a listed panel that is built.
    void initializeLater(unsigned id);
    void scheduleReconnection();
    void setupTextFields(const QString &configPath);

    QString directory;
    QString textFieldsDirectory;
    // The configured panels in the order they are built, the first not yet
    // built, the ids of those not yet built, and the local file's texts for
    // them, shown as each is built.
    QList<ClientConfiguration::Device> panelPlan;
    qsizetype nextPanel = 0;
    QSet<unsigned> unbuiltPanels;
    QMap<unsigned, TextFieldFile::Read> textsForUnbuiltPanels;
    // Set once the exit is decided: the window closes without asking.
    bool exitConfirmed = false;
    // The size the window was first shown at, when it took it from its
    // panels rather than from the settings file or a caller (who resized it).
    QSize firstShownSize;
    bool savingForExit = false;
};

#endif // TARVO_CLIENT_TARVOMANCLT_H
