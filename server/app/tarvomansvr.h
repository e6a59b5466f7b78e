#ifndef TARVO_TARVOMANSVR_H
#define TARVO_TARVOMANSVR_H

#include "serveroptions.h"
#include "tarvoserver.h"

#include <QMainWindow>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>

class LogFileWriter;
class QAction;
class QCloseEvent;
class QFileSystemWatcher;
class QLabel;
class QMenu;
class QTimer;
class TarvoClient;
class TarvoClientView;
class TarvoDevice;
class TarvoDeviceView;

namespace Ui {
class TarvoManSvrClass;
}

// The server program's one window and the owner of everything the server
// runs: the engine, its options and the log writer. It shows the configured
// codecs and the connected operators, imports and exports phone books,
// remembers its geometry, can watch the program directory for a replaced
// phone book, and stops the engine and closes the log when it is destroyed.
class TarvoManSvr : public QMainWindow
{
    Q_OBJECT

public:
    // Asks for a file: parent, caption, start directory, filter; empty when cancelled.
    using FileDialog = std::function<QString(QWidget *, const QString &, const QString &,
                                             const QString &)>;
    // Shows a modal box: parent, icon, title, text, buttons, default button.
    using MessageBox = std::function<QMessageBox::StandardButton(
        QWidget *, QMessageBox::Icon, const QString &, const QString &,
        QMessageBox::StandardButtons, QMessageBox::StandardButton)>;

    // All files lie in the executable's directory.
    explicit TarvoManSvr(QWidget *parent = nullptr);
    // The same, with the files in directory (tests use scratch directories).
    explicit TarvoManSvr(const QString &directory, QWidget *parent = nullptr);
    ~TarvoManSvr() override;

    // The start-up step, called once before the window is shown: reads the
    // configuration and the stores, fills the device table and starts the server.
    void initialize();

    bool writeSettings(const QString &fileName);
    // The window settings into their file beside the program, as at a
    // confirmed exit.
    bool saveSettings();
    void readSettings(const QString &fileName);

    // A file of the window's directory, by its name with a leading "/".
    QString filePath(const QString &name) const { return applicationDirectory + name; }

    // As the About dialog names the program.
    static const char programName[];
    static const char versionText[];

    // The modal dialogs the window asks through; tests answer them headless.
    FileDialog openFileName;
    FileDialog saveFileName;
    MessageBox messageBox;
    // Delay from the reappearance of the phone-book file to its re-read, in ms.
    int rereadDelay = 2000;

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void directoryChanged(const QString &path);
    void deviceChanged(const TarvoDevice &device);
    void clientChanged(const TarvoClient &client);
    void rereadPhoneBook();
    void phoneBookImport();
    void phoneBookExport();
    void aboutDialog();
    // A watched file changed or went: a phone book replaced by rename is
    // noticed only here, the directory reporting nothing new.
    void fileChanged(const QString &path);
    // Says in the status bar whether operators can connect, and why not.
    void operatorListeningChanged();

private:
    void createMenus();
    void createCentralWidget();
    void phoneBookFileAdded(const char *operation);
    QMessageBox::StandardButton critical(const QString &title, const QString &text);

    std::unique_ptr<Ui::TarvoManSvrClass> ui;
    TarvoDeviceView *deviceView = nullptr;
    TarvoClientView *clientView = nullptr;
    QLabel *listeningStatus = nullptr;
    QMenu *phoneBookMenu = nullptr;
    QAction *importAction = nullptr;
    QAction *exportAction = nullptr;
    QAction *aboutAction = nullptr;
    QFileSystemWatcher *watcher = nullptr;
    QTimer *rereadTimer = nullptr;
    QString applicationDirectory;

public:
    // Public for the message handler and for tests: the window's engine,
    // its options and its log writer (null when none).
    ServerOptions options;
    TarvoServer server;
    LogFileWriter *logWriter = nullptr;
};

#endif // TARVO_TARVOMANSVR_H
