#ifndef TARVO_TARVOGENERALTARGET_H
#define TARVO_TARVOGENERALTARGET_H

#include "commandmessage.h"
#include "rpcasynccall.h"

#include <string>

class RpcMessage;
class TarvoClient;
class TarvoServer;

// The server's own target, "general": an operator's heartbeat (GET), its
// datagram port for audio levels (SET), and the lists of the configured
// devices and coding presets (LIST). Answered at once from the server.
class TarvoGeneralTarget
{
public:
    explicit TarvoGeneralTarget(TarvoServer &server);

    RpcAsyncCall handle(TarvoClient *client, const RpcMessage &request);

private:
    void get(const CommandMessage &body, CommandMessage &reply) const;
    void set(TarvoClient *client, const CommandMessage &body, CommandMessage &reply);
    void list(const CommandMessage &body, CommandMessage &reply) const;
    // One record a device: its target, model, version and address.
    std::string deviceRecords() const;
    // One record a preset: its name and its coding as text.
    std::string presetRecords() const;

    TarvoServer &server;
};

#endif // TARVO_TARVOGENERALTARGET_H
