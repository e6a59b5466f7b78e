/*
 * Builds one device's panel, a title bar over two codec panels, and keeps the state that decides
 * what they show. The constructor ends in resetDevice(), which brings model, widgets and request
 * bookkeeping to a common start; initialize() goes through the same reset before it sends the
 * first request. Later state changes pass through setPanelState(), which redraws only on a real
 * change. The two coding preset lists are stored on codec 1 and codec 2, and the default network
 * and codec mode decide which of them codec panel 1 offers.
 */
#include "tarvowidget.h"

#include "codecwidget.h"
#include "elidedlabel.h"
#include "networkid.h"
#include "panelstyle.h"
#include "rpcasynccallwatcher.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

bool isIsdnNetwork(const QString &network)
{
    return networkTypeFromText(network) == NetworkType::Isdn;
}

} // namespace

TarvoWidget::TarvoWidget(TarvoClient *link, unsigned deviceId, const DeviceWidgetOptions &panelOptions,
                         QWidget *parent)
    : QFrame(parent)
    , TarvoAbstractDevice(int(deviceId))
    , client(link)
    , options(panelOptions)
{
    setObjectName(QStringLiteral("device%1").arg(deviceId));

    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *titleBar = new QFrame;
    titleBar->setFrameStyle(0);
    PanelStyle::fill(titleBar, PanelStyle::TitleBlock);
    titleBar->setFixedHeight(27);
    auto *titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setContentsMargins(10, 0, 2, 0);
    titleLayout->setSpacing(0);
    titleLabel = new ElidedLabel;
    QFont bold = titleLabel->font();
    bold.setWeight(QFont::Bold);
    titleLabel->setFont(bold);
    titleLabel->setOpenExternalLinks(true);
    titleLayout->addWidget(titleLabel);
    restartButton = new QPushButton(tr("Restart"));
    restartButton->setEnabled(false);
    restartButton->setFixedWidth(85);
    connect(restartButton, &QPushButton::clicked, this, &TarvoWidget::rebootButtonClicked);
    titleLayout->addWidget(restartButton);

    auto *codecFrame = new QFrame;
    codecFrame->setFrameStyle(QFrame::Panel | QFrame::Plain);
    codecFrame->setLineWidth(1);
    auto *codecLayout = new QHBoxLayout(codecFrame);
    codecLayout->setContentsMargins(0, 0, 0, 0);
    codecLayout->setSpacing(0);
    codecWidget1 = new CodecWidget(1, this);
    codecLayout->addWidget(codecWidget1);
    codecWidget2 = new CodecWidget(2, this);
    codecLayout->addWidget(codecWidget2);

    layout->addWidget(titleBar);
    layout->addWidget(codecFrame);
    setLayout(layout);
    // Comes last because the reset writes to the title label, the button and both codec panels,
    // which must exist by then.
    resetDevice(true);
}

// Calls still in flight are not cancelled: their watchers are children and
// go with the panel.
TarvoWidget::~TarvoWidget() = default;

CodecWidget *TarvoWidget::codecWidget(int codecIndex) const
{
    return codecIndex == 1 ? codecWidget1 : codecIndex == 2 ? codecWidget2 : nullptr;
}

void TarvoWidget::resetDevice(bool full)
{
    TarvoAbstractDevice::reset();
    setPanelState(PanelState::PanelNotConnected);
    deviceOptions = 0;
    titleLabel->setText(tr("Device not available"));
    // Done here as well because setPanelState() returns early when the panel was already not
    // connected, and refresh() does not run then.
    restartButton->setEnabled(false);
    codecWidget1->resetDisplay(full);
    codecWidget2->resetDisplay(full);
    pendingRequests.clear();
    // A push forgotten with its call is made again once the device is back.
    textFieldChanges |= textPushPending;
    // Cleared only after its bits were merged above: with an edit on codec 1 and a push of codec 2
    // in flight, 1 | 2 gives 3, and both texts are due again.
    textPushPending = 0;
    pushedText[0].clear();
    pushedText[1].clear();
    modelName = tr("Unknown");
    deviceAddress.clear();
}

bool TarvoWidget::initialize()
{
    resetDevice(false);
    setPanelState(PanelState::PanelInitializing);
    if (!sendGetDeviceInfo())
        setPanelState(PanelState::PanelFailed);
    // A first request that did not go out has left PanelFailed here, so the caller gets false and
    // the panel already shows the failure.
    return panelState == PanelState::PanelInitializing;
}

void TarvoWidget::setPanelState(int state)
{
    if (state == panelState)
        return;
    // Stored before the redraw, since refresh() reads it to enable Restart.
    panelState = state;
    refresh();
}

void TarvoWidget::refresh()
{
    restartButton->setEnabled(panelState == PanelState::PanelReady);
    codecWidget1->updateDisplay();
    codecWidget2->updateDisplay();
}

int TarvoWidget::takeTextFieldChanges()
{
    // The caller takes over these bits. Those it cannot save it has to OR back into
    // textFieldChanges, as the edit is otherwise no longer marked for saving.
    const int changes = textFieldChanges;
    textFieldChanges = 0;
    return changes;
}

const QList<CodingPreset> &TarvoWidget::codingPresetsFor(int codecIndex) const
{
    // Static because a reference to it is returned; an ordinary local list would be gone before
    // the caller reads it.
    static const QList<CodingPreset> none;
    if (codecIndex == 1) {
        // On ISDN codec 1 keeps the single-mode list in both modes. On other networks only single
        // mode gives that list.
        if (isIsdnNetwork(defaultNetwork) || codecMode == CodecMode::Single)
            return codec1.codingPresets;
        return codec2.codingPresets;
    }
    if (codecIndex == 2)
        return codec2.codingPresets;
    return none;
}

void TarvoWidget::setCodingPresets(int list, const QList<CodingPreset> &presets)
{
    if (list == 1) {
        // Stored even when it is not shown now, so that codingPresetsFor() has it after a change
        // of network or mode.
        codec1.codingPresets = presets;
        if (isIsdnNetwork(defaultNetwork) || codecMode == CodecMode::Single)
            codecWidget1->fillCodingPresetCombo(presets);
    } else if (list == 2) {
        codec2.codingPresets = presets;
        codecWidget2->fillCodingPresetCombo(presets);
        // Off ISDN, double mode has both panels offer this one list, so codec panel 1 is refilled
        // too.
        if (!isIsdnNetwork(defaultNetwork) && codecMode == CodecMode::Double)
            codecWidget1->fillCodingPresetCombo(presets);
    }
}

void TarvoWidget::setCodecCoding(int codecIndex, const CodingParameters &coding)
{
    CodecWidget *panel = codecWidget(codecIndex);
    if (!panel)
        return;
    codec(codecIndex).coding = coding;
    panel->showCoding(coding);
}
