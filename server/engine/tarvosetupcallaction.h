#ifndef TARVO_TARVOSETUPCALLACTION_H
#define TARVO_TARVOSETUPCALLACTION_H

#include "setupcallrequest.h"
#include "tarvocodecaction.h"

#include <QString>

class CodingParameters;
class TarvoDevice;

// An operator's dial ("setupCall"), sent to the codec as its connect command
// "con" with up to four remote addresses. A call the codec accepts becomes a
// connection of the device under the codec's id; a refused audio call is
// written to the call history at once with the codec's cause.
class TarvoSetupCallAction : public TarvoCodecAction
{
    Q_OBJECT

public:
    TarvoSetupCallAction(const RpcMessage &clientRequest, TarvoDevice *device);

protected:
    void execute(RpcConnection *connection) override;
    void handleResponse(const RpcMessage &reply) override;

private:
    // The request's network, or the device's default network without one.
    QString network() const;
    // The request's transmit coding, or the chosen codec's current coding.
    CodingParameters txCoding() const;
    void addConnection(int id);

    // execute() refuses a call on neither codec, or on neither an audio nor
    // a data link.
    const SetupCallRequest call;
};

#endif // TARVO_TARVOSETUPCALLACTION_H
