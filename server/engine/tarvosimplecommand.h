#ifndef TARVO_TARVOSIMPLECOMMAND_H
#define TARVO_TARVOSIMPLECOMMAND_H

#include "rpcdelegatecall.h"

class TarvoDevice;

// One ready-made codec command: sent once, and the codec's answer kept as
// it came, "return" "ERROR" included; the device's reply handlers judge it.
class TarvoSimpleCommand : public RpcDelegateCall
{
    Q_OBJECT

public:
    TarvoSimpleCommand(int requestCode, TarvoDevice *device);

    TarvoDevice *device;
    int timeoutSeconds = rpcDefaultTimeout;

protected:
    bool createRequest(CommandMessage &body, int &timeout) override;
    void handleResponse(const RpcMessage &reply) override;
};

#endif // TARVO_TARVOSIMPLECOMMAND_H
