// The device panel's handling of the server's signals about its device, and
// the model hooks that show a changed value.
#include "tarvowidget.h"

#include "audiolevelwidget.h"
#include "codecwidget.h"
#include "commandkeywords.h"
#include "wiretext.h"

#include <QFileInfo>

using namespace CommandKeywords;

namespace {

// A level of the wire runs from 0 (full scale) down; 50 and beyond is
// silence. A negative level reads as beyond full scale and is clamped by the
// meter. An absent level leaves its bar as it was.
int meterValue(const CommandMessage &event, std::string_view key)
{
    const std::string *text = event.field(key);
    if (!text || text->empty())
        return CodecWidget::KeepLevel;
    const int level = stringToInt(*text);
    return level <= AudioLevelWidget::maxLevel ? AudioLevelWidget::maxLevel - level : 0;
}

} // namespace

void TarvoWidget::handleInfoSignal(const RpcMessage &message)
{
    if (!message.body.value(KeyClientInfoType).empty())
        refresh();
}

void TarvoWidget::handleEventSignal(const RpcMessage &message)
{
    const std::string_view type = message.body.value(KeyClientEventType);
    if (type == EventClientAudioLevels)
        handleAudioLevels(message.body);
}

void TarvoWidget::handleAudioLevels(const CommandMessage &event)
{
    const int txLeft = meterValue(event, KeyTxLeft);
    const int txRight = meterValue(event, KeyTxRight);
    const int rxLeft = meterValue(event, KeyRxLeft);
    const int rxRight = meterValue(event, KeyRxRight);
    codecWidget1->setAudioLevels(txLeft, rxLeft, txRight, rxRight);
    codecWidget2->setAudioLevels(txRight, rxRight);
}

void TarvoWidget::setIncomingCallSound(const QString &path)
{
    if (!path.isEmpty() && QFileInfo::exists(path))
        incomingCallSound = path;
}

void TarvoWidget::setHangupCallSound(const QString &path)
{
    if (!path.isEmpty() && QFileInfo::exists(path))
        hangupCallSound = path;
}

void TarvoWidget::setDeviceState(int state)
{
    if (state != deviceState)
        TarvoAbstractDevice::setDeviceState(state);
}

void TarvoWidget::setDefaultNetwork(const QString &network)
{
    TarvoAbstractDevice::setDefaultNetwork(network);
    codecWidget1->selectNetwork(defaultNetwork);
    codecWidget2->selectNetwork(defaultNetwork);
}

void TarvoWidget::setAvailableNetworks(const QStringList &networks)
{
    TarvoAbstractDevice::setAvailableNetworks(networks);
    codecWidget1->fillNetworkCombo(availableNetworks);
    codecWidget2->fillNetworkCombo(availableNetworks);
}

void TarvoWidget::setCodecMode(int mode)
{
    TarvoAbstractDevice::setCodecMode(mode);
    // With codec 2 hidden in single mode, codec 1 shows both channels.
    if (options.widgetOptions & 0x01)
        codecWidget1->setMetersStereo(codecMode != CodecMode::Double);
    codecWidget1->setCodecMode(codecMode);
    codecWidget2->setCodecMode(codecMode);
}
