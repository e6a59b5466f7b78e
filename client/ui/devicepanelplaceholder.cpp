/*
 * Draws a framed panel with a title bar above a centred status line and records what it is told.
 * The listed flag picks the status text; initialize sets it, resetDevice clears it, and both end
 * in refresh so that flag and label change together. Info and event messages are counted without
 * being read.
 */
#include "devicepanelplaceholder.h"

#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>

DevicePanelPlaceholder::DevicePanelPlaceholder(unsigned deviceId,
                                               const DeviceWidgetOptions &panelOptions,
                                               QWidget *parent)
    : QFrame(parent)
    , id(deviceId)
    , options(panelOptions)
    , title(new QLabel)
    , status(new QLabel)
{
    // The id becomes part of the object name, "device3" for id 3, so a panel can be found by name
    // or picked out in a style sheet.
    setObjectName(QStringLiteral("device%1").arg(id));
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setMinimumSize(240, 120);

    QFont bold = title->font();
    bold.setWeight(QFont::Bold);
    title->setFont(bold);
    title->setTextFormat(Qt::PlainText);
    title->setFixedHeight(27);
    title->setContentsMargins(8, 0, 8, 0);
    title->setStyleSheet(QStringLiteral("QLabel { background: rgb(116,113,111); color: white; }"));
    status->setTextFormat(Qt::PlainText);
    status->setAlignment(Qt::AlignCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(title);
    layout->addWidget(status, 1);
    // listed is still false here, so a new panel starts as "Device not available".
    refresh();
}

// The argument is ignored: a full and a partial reset do the same, and each is counted even when
// the device was not listed.
void DevicePanelPlaceholder::resetDevice(bool)
{
    ++resetCount;
    listed = false;
    refresh();
}

bool DevicePanelPlaceholder::initialize()
{
    ++initializeCount;
    listed = true;
    refresh();
    return true;
}

void DevicePanelPlaceholder::handleInfoSignal(const RpcMessage &)
{
    ++infoSignalCount;
}

void DevicePanelPlaceholder::handleEventSignal(const RpcMessage &)
{
    ++eventSignalCount;
}

void DevicePanelPlaceholder::setIncomingCallSound(const QString &path)
{
    // An empty or missing path clears the earlier sound instead of keeping it. The file is looked
    // for only now, not again when the path is read.
    incomingSound = !path.isEmpty() && QFileInfo::exists(path) ? path : QString();
}

void DevicePanelPlaceholder::setHangupCallSound(const QString &path)
{
    hangupSound = !path.isEmpty() && QFileInfo::exists(path) ? path : QString();
}

QString DevicePanelPlaceholder::statusText() const
{
    return status->text();
}

void DevicePanelPlaceholder::refresh()
{
    title->setText(tr("Device %1").arg(id));
    status->setText(listed ? tr("Listed by the server") : tr("Device not available"));
}
