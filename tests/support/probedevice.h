#ifndef TARVO_TEST_PROBEDEVICE_H
#define TARVO_TEST_PROBEDEVICE_H

#include "tarvodevice.h"

#include <QByteArray>

// A device whose codec signals a test hands in itself, without a codec.
class ProbeDevice : public TarvoDevice
{
public:
    using TarvoDevice::TarvoDevice;
    using TarvoDevice::handleEventSignal;
    using TarvoDevice::handleInfoSignal;

    // One codec signal, INFO or EVENT by its kind.
    void signal(const QByteArray &text);
};

#endif // TARVO_TEST_PROBEDEVICE_H
