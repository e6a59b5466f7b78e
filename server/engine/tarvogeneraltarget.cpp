/*
 * Answers requests to the server itself, without a command queue or a codec. handle() accepts only
 * parameter messages, passes the body to get(), set() or list() to fill one shared reply, and sets
 * the outcome last. An unknown item does not fail the request: it comes back with its own cause
 * beside the items that were answered, and the reply as a whole still says "OK". Only set()
 * changes anything, namely the client's datagram port.
 */
#include "tarvogeneraltarget.h"

#include "commandkeywords.h"
#include "generalgetrequest.h"
#include "generallistrequest.h"
#include "generalsetrequest.h"
#include "rpcmessage.h"
#include "tarvoclient.h"
#include "tarvodevice.h"
#include "tarvoserver.h"
#include "wiretext.h"

using namespace CommandKeywords;

// Only a reference is kept, so the server must outlive this object.
TarvoGeneralTarget::TarvoGeneralTarget(TarvoServer &owner)
    : server(owner)
{
}

RpcAsyncCall TarvoGeneralTarget::handle(TarvoClient *client, const RpcMessage &request)
{
    const CommandMessage &body = request.body;
    if (body.kind != CommandMessage::ParamKind)
        return TarvoServer::errorReply(body, Cause109NotSupported);

    CommandMessage reply(CommandMessage::ParamKind);
    switch (body.operation()) {
    case CommandMessage::GetOperation:
        get(body, reply);
        break;
    case CommandMessage::SetOperation:
        set(client, body, reply);
        break;
    default:
        list(body, reply);
        break;
    }
    // An item named "return" must not stand in for the outcome.
    reply.setField(KeyReturn, ReturnOk);
    return RpcAsyncCall::createCompleted(reply);
}

void TarvoGeneralTarget::get(const CommandMessage &body, CommandMessage &reply) const
{
    for (const std::string &item : GeneralGetRequest::read(body).items) {
        // The target is part of the request's address rather than a question, and would otherwise
        // be answered as an unknown parameter.
        if (item == KeyTarget)
            continue;
        if (item == KeyHeartbeat)
            reply.setField(KeyHeartbeat, ValueAlive, CommandMessage::InsertField);
        else
            reply.setField(item, Cause102UnknownParameter, CommandMessage::InsertField);
    }
}

void TarvoGeneralTarget::set(TarvoClient *client, const CommandMessage &body,
                             CommandMessage &reply)
{
    const GeneralSetRequest settings = GeneralSetRequest::read(body);
    // Both are needed: a request may come without a port, and there may be no client to keep it
    // for.
    if (settings.datagramPort && client) {
        const int port = *settings.datagramPort;
        // A negative port becomes 0 before the cast; -1 would otherwise turn into 65535.
        client->datagramPort = quint16(port < 0 ? 0 : port);
        // Called after the new port is stored, since the server is handed just the client and has
        // to find the port there.
        server.updateDatagramTarget(client);
    }
    for (const std::string &key : settings.otherKeys)
        reply.setField(key, Cause102UnknownParameter, CommandMessage::InsertField);
}

void TarvoGeneralTarget::list(const CommandMessage &body, CommandMessage &reply) const
{
    for (const std::string &item : GeneralListRequest::read(body).items) {
        if (item == KeyDevice)
            reply.setField(item, deviceRecords(), CommandMessage::InsertField);
        else if (item == KeyCodingPresets)
            reply.setField(item, presetRecords(), CommandMessage::InsertField);
        else
            reply.setField(item, Cause102UnknownParameter, CommandMessage::InsertField);
    }
    reply.setField(KeyReturnFmt, ReturnExt);
}

std::string TarvoGeneralTarget::deviceRecords() const
{
    std::string records;
    // The separator goes in front of every record but the first, so none trails at the end.
    // Devices 1 and 2 give two records with one separator between them, and no devices give an
    // empty text.
    for (auto it = server.devices.cbegin(); it != server.devices.cend(); ++it) {
        if (!records.empty())
            records += recordSeparator;
        records += TargetDevicePrefix;
        records += std::to_string(it.key());
        records += fieldSeparator;
        records += toWire(it.value()->modelText());
        records += fieldSeparator;
        records += toWire(it.value()->versionText());
        records += fieldSeparator;
        records += toWire(it.value()->address());
    }
    return records;
}

std::string TarvoGeneralTarget::presetRecords() const
{
    std::string records;
    // Built like the device records, with two fields each; without presets the text is empty.
    for (auto it = server.codingPresets.cbegin(); it != server.codingPresets.cend(); ++it) {
        if (!records.empty())
            records += recordSeparator;
        records += toWire(it.key());
        records += fieldSeparator;
        records += toWire(it.value().toText());
    }
    return records;
}
