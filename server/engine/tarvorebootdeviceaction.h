#ifndef TARVO_TARVOREBOOTDEVICEACTION_H
#define TARVO_TARVOREBOOTDEVICEACTION_H

#include "rpcdelegatecall.h"

class TarvoDevice;

// An operator's device restart ("rebootDevice"), sent to the codec as
// "reboot". The router has checked the password before; the answer never
// carries it back.
class TarvoRebootDeviceAction : public RpcDelegateCall
{
    Q_OBJECT

public:
    TarvoRebootDeviceAction(const RpcMessage &clientRequest, TarvoDevice *device);

    TarvoDevice *device;
    CommandMessage codecRequest;

protected:
    void execute(RpcConnection *connection) override;
    bool createRequest(CommandMessage &body, int &timeoutSeconds) override;
    void handleResponse(const RpcMessage &reply) override;
};

#endif // TARVO_TARVOREBOOTDEVICEACTION_H
