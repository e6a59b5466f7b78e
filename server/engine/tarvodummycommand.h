#ifndef TARVO_TARVODUMMYCOMMAND_H
#define TARVO_TARVODUMMYCOMMAND_H

#include "rpcdelegatecall.h"

class TarvoDevice;

// A command that completes with "return" "OK" as soon as its turn comes and
// sends nothing: it marks the point in the queue where every earlier
// command has finished.
class TarvoDummyCommand : public RpcDelegateCall
{
    Q_OBJECT

public:
    TarvoDummyCommand(int requestCode, TarvoDevice *device);

    TarvoDevice *device;

protected:
    void execute(RpcConnection *connection) override;
    bool createRequest(CommandMessage &body, int &timeoutSeconds) override;
    void handleResponse(const RpcMessage &reply) override;
};

#endif // TARVO_TARVODUMMYCOMMAND_H
