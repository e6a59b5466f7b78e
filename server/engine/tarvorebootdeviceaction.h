#ifndef TARVO_TARVOREBOOTDEVICEACTION_H
#define TARVO_TARVOREBOOTDEVICEACTION_H

#include "tarvocodecaction.h"

class TarvoDevice;

// An operator's device restart ("rebootDevice"), sent to the codec as
// "reboot". The router has checked the password before; the answer never
// carries it back.
class TarvoRebootDeviceAction : public TarvoCodecAction
{
    Q_OBJECT

public:
    TarvoRebootDeviceAction(const RpcMessage &clientRequest, TarvoDevice *device);

protected:
    void execute(RpcConnection *connection) override;
    void handleResponse(const RpcMessage &reply) override;
};

#endif // TARVO_TARVOREBOOTDEVICEACTION_H
