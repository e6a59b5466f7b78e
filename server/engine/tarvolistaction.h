#ifndef TARVO_TARVOLISTACTION_H
#define TARVO_TARVOLISTACTION_H

#include "devicelistrequest.h"
#include "rpcdelegatecall.h"

#include <string>
#include <string_view>

class TarvoDevice;

// An operator's LIST on a device, answered from the server's model: the
// codecs' names and text fields, the available networks and the coding
// presets the codec accepted in single or double codec mode.
class TarvoListAction : public RpcDelegateCall
{
    Q_OBJECT

public:
    TarvoListAction(const RpcMessage &clientRequest, TarvoDevice *device);

    TarvoDevice *device;
    // The lists asked for.
    const DeviceListRequest query;

protected:
    void execute(RpcConnection *connection) override;
    bool createRequest(CommandMessage &body, int &timeoutSeconds) override;
    void handleResponse(const RpcMessage &reply) override;

private:
    std::string value(std::string_view item) const;
};

#endif // TARVO_TARVOLISTACTION_H
