#ifndef TARVO_TEST_PROBEDEVICE_H
#define TARVO_TEST_PROBEDEVICE_H

#include "tarvodevice.h"

#include <QByteArray>

// A device whose inside a test reaches: it hands in the codec's signals
// without a codec, and plays the link's state and the device timer itself.
class ProbeDevice : public TarvoDevice
{
public:
    using TarvoDevice::TarvoDevice;
    using TarvoDevice::handleEventSignal;
    using TarvoDevice::handleInfoSignal;
    using TarvoDevice::link;
    using TarvoDevice::pollTimer;

    // One codec signal, INFO or EVENT by its kind.
    void signal(const QByteArray &text);
};

#endif // TARVO_TEST_PROBEDEVICE_H
