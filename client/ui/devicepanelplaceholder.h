#ifndef TARVO_CLIENT_DEVICEPANELPLACEHOLDER_H
#define TARVO_CLIENT_DEVICEPANELPLACEHOLDER_H

#include "devicewidgetoptions.h"
#include "rpcmessage.h"

#include <QFrame>
#include <QString>

class QLabel;

// The place of one configured device in the main window until the device
// panel proper takes it: it shows the device's id and whether the server
// listed it, and takes the calls the window makes on a panel.
class DevicePanelPlaceholder : public QFrame
{
    Q_OBJECT

public:
    DevicePanelPlaceholder(unsigned id, const DeviceWidgetOptions &options,
                           QWidget *parent = nullptr);

    // Back to "Device not available"; full is for the device panel proper.
    void resetDevice(bool full);
    // The server listed the device.
    bool initialize();
    void handleInfoSignal(const RpcMessage &message);
    void handleEventSignal(const RpcMessage &message);
    // Kept only when the path names an existing file.
    void setIncomingCallSound(const QString &path);
    void setHangupCallSound(const QString &path);

    unsigned deviceId() const { return id; }
    const DeviceWidgetOptions &widgetOptions() const { return options; }
    QString statusText() const;
    bool isListed() const { return listed; }
    QString incomingCallSound() const { return incomingSound; }
    QString hangupCallSound() const { return hangupSound; }
    // What reached the panel, for whoever watches it.
    int initializeCount = 0;
    int resetCount = 0;
    int infoSignalCount = 0;
    int eventSignalCount = 0;

private:
    void refresh();

    unsigned id;
    DeviceWidgetOptions options;
    QString incomingSound;
    QString hangupSound;
    bool listed = false;
    QLabel *title;
    QLabel *status;
};

#endif // TARVO_CLIENT_DEVICEPANELPLACEHOLDER_H
