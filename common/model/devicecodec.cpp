/*
 * Holds the coding and presets of one codec and asks the owning device for its connection each
 * time. As no connection pointer is stored here, none can go stale when the device deletes one.
 */
#include "devicecodec.h"

#include "tarvoabstractdevice.h"
#include "tarvobaseconnection.h"

DeviceCodec::DeviceCodec(TarvoAbstractDevice *owner, int codecIndex)
    : device(owner)
    , index(codecIndex)
{
}

void DeviceCodec::reset()
{
    coding = CodingParameters();
    codingPresets.clear();
}

void DeviceCodec::addCodingPreset(const CodingPreset &preset)
{
    codingPresets.append(preset);
}

TarvoBaseConnection *DeviceCodec::audioConnection() const
{
    if (!device)
        return nullptr;
    // Any index other than 1 is looked up as the second codec.
    return device->findConnectionByKind(index == 1 ? CommLink::Audio : CommLink::Audio2);
}

bool DeviceCodec::hasConnection() const
{
    const TarvoBaseConnection *connection = audioConnection();
    return connection && connection->isLive();
}
