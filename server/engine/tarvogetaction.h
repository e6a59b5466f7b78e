#ifndef TARVO_TARVOGETACTION_H
#define TARVO_TARVOGETACTION_H

#include "devicegetrequest.h"
#include "rpcdelegatecall.h"

#include <QByteArray>
#include <QString>

#include <string_view>

class TarvoDevice;

// An operator's GET on a device, answered from the server's model of the
// codec without asking the codec. With a "codec" field the items are those
// of codec 1 or 2 (its name and text field), without one those of the device.
class TarvoGetAction : public RpcDelegateCall
{
    Q_OBJECT

public:
    TarvoGetAction(const RpcMessage &clientRequest, TarvoDevice *device);

    TarvoDevice *device;
    // The items asked for; the router lets through only a request that
    // names codec 1 or 2, or no codec.
    const DeviceGetRequest query;

protected:
    void execute(RpcConnection *connection) override;
    bool createRequest(CommandMessage &body, int &timeoutSeconds) override;
    void handleResponse(const RpcMessage &reply) override;

private:
    std::string deviceValue(std::string_view item) const;
    std::string codecValue(std::string_view item) const;
};

#endif // TARVO_TARVOGETACTION_H
