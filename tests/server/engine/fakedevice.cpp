/*
 * Enters itself in the server's device table and hands out fake commands, noting each one's kind
 * and pointer at the same index of two lists for the test to look up.
 */
#include "fakedevice.h"

#include "tarvobaseconnection.h"
#include "tarvoserver.h"

FakeDevice::FakeDevice(int id, TarvoServer *server)
    : TarvoDevice(id, server)
{
    if (server)
        server->devices.insert(quint32(id), this);
}

RpcDelegateCall *FakeDevice::createCommand(RequestCommand kind, const RpcMessage &request)
{
    // The command copies mode and failCode, so changing them affects only commands created later.
    auto *command = new FakeCommand(request, this, mode, failCode);
    kinds.append(kind);
    commands.append(command);
    return command;
}

RpcMessage FakeDevice::commStatusEvent(const TarvoBaseConnection &connection)
{
    CommandMessage body(CommandMessage::EventKind);
    body.setField("eventType", "commStatus");
    body.setField("id", std::to_string(connection.id));
    body.setField("network", connection.network.toStdString());
    return RpcMessage::createSignal(body);
}
