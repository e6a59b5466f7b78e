#ifndef TARVO_TARVOHANGUPCALLACTION_H
#define TARVO_TARVOHANGUPCALLACTION_H

#include "hangupcallrequest.h"
#include "tarvocodecaction.h"

class TarvoDevice;

// An operator's hang-up ("hangupCall"), sent to the codec as its disconnect
// command "dcon" for the call's id. The call itself ends when the codec
// reports its release; until then an audio connection is marked as ending.
class TarvoHangupCallAction : public TarvoCodecAction
{
    Q_OBJECT

public:
    TarvoHangupCallAction(const RpcMessage &clientRequest, TarvoDevice *device);

protected:
    void execute(RpcConnection *connection) override;
    void handleResponse(const RpcMessage &reply) override;

private:
    const HangupCallRequest hangup;
};

#endif // TARVO_TARVOHANGUPCALLACTION_H
