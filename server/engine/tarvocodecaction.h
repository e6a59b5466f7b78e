#ifndef TARVO_TARVOCODECACTION_H
#define TARVO_TARVOCODECACTION_H

#include "rpcdelegatecall.h"

class TarvoDevice;

// An operator's action that becomes one DO command to the codec: the action
// fills codecRequest in execute() and judges the codec's answer.
class TarvoCodecAction : public RpcDelegateCall
{
    Q_OBJECT

public:
    TarvoCodecAction(const RpcMessage &clientRequest, TarvoDevice *device);

    TarvoDevice *device;
    CommandMessage codecRequest;

protected:
    bool createRequest(CommandMessage &body, int &timeoutSeconds) override;
    // False, with the call failed under the reply's error code, for anything
    // but a response.
    bool acceptResponse(const RpcMessage &reply);
    // Completes at once, without asking the codec: the request comes back
    // with "109-not supported" and "return" "ERROR".
    void refuseUnsupported();
};

#endif // TARVO_TARVOCODECACTION_H
