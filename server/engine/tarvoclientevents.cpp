#include "tarvoclientevents.h"

#include "commandkeywords.h"
#include "commandmessage.h"
#include "connectionenums.h"
#include "phonebookcallinfo.h"
#include "sipregistration.h"
#include "tarvoaudioconnection.h"
#include "tarvobaseconnection.h"
#include "tarvodevice.h"
#include "tarvogetaction.h"
#include "tarvoserver.h"
#include "wiretext.h"

#include <string>

using namespace CommandKeywords;

namespace {

void insert(CommandMessage &body, std::string_view key, std::string_view value)
{
    body.setField(key, value, CommandMessage::InsertField);
}

void insert(CommandMessage &body, std::string_view key, const QString &value)
{
    insert(body, key, toWire(value));
}

// The common head of every event: its type and the device it is about.
CommandMessage eventBody(quint32 deviceId, std::string_view eventType)
{
    CommandMessage body(CommandMessage::EventKind);
    insert(body, KeyClientEventType, eventType);
    insert(body, KeySource,
           std::string(TargetDevicePrefix) + std::to_string(static_cast<unsigned>(deviceId)));
    return body;
}

CommandMessage eventBody(const TarvoDevice &device, std::string_view eventType)
{
    return eventBody(device.id, eventType);
}

// A network event copies the codec's own fields unchanged.
RpcMessage networkEvent(const TarvoDevice &device, std::string_view eventType,
                        const CommandMessage &codecEvent)
{
    CommandMessage body = eventBody(device, eventType);
    insert(body, KeyNetwork, codecEvent.value(KeyNetwork));
    insert(body, KeyType, codecEvent.value(KeyType));
    return RpcMessage::createSignal(body);
}

// Numbers and name of the call's party, settled the first time a record is
// built with a remote address, so that later records need no look-up.
TarvoCallInfo resolvedParty(const TarvoDevice &device, TarvoAudioConnection &call)
{
    TarvoCallInfo party = call.callInfo;
    if (call.partyResolved.isValid())
        return party;
    if (call.direction == CallDirection::Incoming
        && call.network.startsWith(QLatin1String("isdn."))) {
        const QStringList given = party.numbers;
        party.numbers.clear();
        for (const QString &number : given)
            party.addNumber(device.applyIncomingCallRule(number));
        call.setCallInfo(party);
    }
    if (device.server) {
        PhoneBookCallInfo query(
            PhoneBookCallInfo::numberTypeForNetwork(call.network, call.txCoding));
        const QString first = party.numbers.isEmpty() ? QString() : party.numbers.first();
        if (device.server->phoneBook.findCaller(first, query)) {
            party.name = query.name.simplified();
            call.setCallInfo(party);
        }
    }
    call.partyResolved = 1u;
    return party;
}

} // namespace

RpcMessage TarvoClientEvents::buildAudioLevelsEvent(const TarvoDevice &device,
                                                    const CommandMessage &codecEvent)
{
    return buildAudioLevelsEvent(device.id, codecEvent);
}

RpcMessage TarvoClientEvents::buildAudioLevelsEvent(quint32 deviceId,
                                                    const CommandMessage &codecEvent)
{
    CommandMessage body = eventBody(deviceId, EventClientAudioLevels);
    for (std::string_view key : {KeyRxLeft, KeyRxRight, KeyTxLeft, KeyTxRight})
        insert(body, key, codecEvent.value(key));
    return RpcMessage::createSignal(body);
}

RpcMessage TarvoClientEvents::buildDeviceStatusEvent(const TarvoDevice &device)
{
    CommandMessage body = eventBody(device, EventClientDeviceStatus);
    insert(body, KeyConnectionState,
           device.connectionState() == RpcConnection::ConnectedState ? ValueConnected
                                                                     : ValueDisconnected);
    insert(body, KeyDeviceState, std::to_string(device.deviceState));
    insert(body, KeyDeviceModel, device.modelText);
    insert(body, KeyDeviceVersion, device.versionText);
    insert(body, KeyDeviceAddress, device.address);
    return RpcMessage::createSignal(body);
}

RpcMessage TarvoClientEvents::buildCommStatusEvent(const TarvoDevice &device,
                                                   TarvoBaseConnection &connection)
{
    CommandMessage body = eventBody(device, EventClientCommStatus);
    insert(body, KeyClientCommStatus, commStatusToText(connection.commStatus));
    insert(body, KeyId, std::to_string(connection.id));
    insert(body, KeyNetwork, connection.network);
    if (connection.commLink == CommLink::Data) {
        insert(body, KeyClientCommLink, ValueData);
        return RpcMessage::createSignal(body);
    }
    auto &call = static_cast<TarvoAudioConnection &>(connection);
    if (call.commLink == CommLink::CoordLine) {
        insert(body, KeyClientCommLink, ValueCoord);
    } else {
        insert(body, KeyCodec, call.commLink == CommLink::Audio2 ? ValueCodec2 : ValueCodec1);
        insert(body, KeyClientCommLink, ValueAudio);
    }
    insert(body, KeyClientCommSource, directionToText(call.direction));
    insert(body, KeyClientCallStatus, callStatusToText(call.callStatus));
    if (!call.remoteAddress1.isEmpty()) {
        const TarvoCallInfo party = resolvedParty(device, call);
        insert(body, KeyClientNumbers, party.numbers.join(QLatin1Char(',')));
        if (!party.name.isEmpty())
            insert(body, KeyClientCallerName, party.name);
    }
    if (call.txCoding.algorithm != CodingAlgorithm::Invalid)
        insert(body, KeyClientCodecTx, call.txCoding.toText());
    if (call.rxCoding.algorithm != CodingAlgorithm::Invalid)
        insert(body, KeyClientCodecRx, call.rxCoding.toText());
    if (!call.cause.isEmpty())
        insert(body, KeyEventCause, call.cause);
    return RpcMessage::createSignal(body);
}

RpcMessage TarvoClientEvents::buildTextFieldEvent(const TarvoDevice &device, int codecIndex)
{
    CommandMessage body = eventBody(device, EventClientTextField);
    insert(body, KeyCodec, codecIndex == 2 ? ValueCodec2 : ValueCodec1);
    // The one value that travels as UTF-8, each line break as the line separator.
    insert(body, KeyTextField, TarvoGetAction::textFieldValue(device.textField(codecIndex)));
    return RpcMessage::createSignal(body);
}

RpcMessage TarvoClientEvents::buildDefaultNetworkEvent(const TarvoDevice &device,
                                                       const CommandMessage &codecEvent)
{
    return networkEvent(device, EventClientDefaultNetwork, codecEvent);
}

RpcMessage TarvoClientEvents::buildSecondaryNetworkEvent(const TarvoDevice &device,
                                                         const CommandMessage &codecEvent)
{
    return networkEvent(device, EventClientSecondaryNetwork, codecEvent);
}

RpcMessage TarvoClientEvents::buildAvailableNetworksEvent(const TarvoDevice &device)
{
    CommandMessage body = eventBody(device, EventClientAvailableNetworks);
    insert(body, KeyClientAvailableNetworks,
           device.availableNetworks.join(QChar(recordSeparator)));
    return RpcMessage::createSignal(body);
}

RpcMessage TarvoClientEvents::buildSipRegistrationEvent(const TarvoDevice &device,
                                                        const SipRegistration &registration)
{
    CommandMessage body = eventBody(device, EventClientSipRegistration);
    insert(body, KeySipAccount, std::to_string(registration.account));
    insert(body, KeyClientSipRegistration,
           registration.registered ? ValueRegistered : ValueUnregistered);
    if (!registration.error.isEmpty())
        insert(body, KeySipRegistrationError, registration.error);
    return RpcMessage::createSignal(body);
}

RpcMessage TarvoClientEvents::buildDefaultCodecEvent(const TarvoDevice &device,
                                                     const CommandMessage &codecEvent)
{
    CommandMessage body = eventBody(device, EventClientDefaultCodec);
    if (device.codecMode == CodecMode::Single) {
        insert(body, KeyClientCodecMode, ValueSingle);
        insert(body, KeyCodec1, device.codec1.coding.toText());
    } else {
        insert(body, KeyClientCodecMode, ValueDouble);
        insert(body, KeyCodec1, device.codec1.coding.toText());
        insert(body, KeyCodec2, device.codec2.coding.toText());
    }
    const std::string_view type = codecEvent.value(KeyType);
    if (!type.empty()) {
        insert(body, KeyNetworkType, type);
        if (type == ValueIp)
            insert(body, KeyClientDstreamMode, device.dstreamMode ? ValueEnabled : ValueDisabled);
    }
    return RpcMessage::createSignal(body);
}
