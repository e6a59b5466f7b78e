/*
 * Builds the signals that tell operators about a device. Each builder fills an event from the
 * device's state, a connection, a registration or the codec's own message, and wraps its body,
 * made with the device id, as a signal. The comm status builder also writes: the first record
 * built for an audio connection with a remote address settles the party's numbers and name and
 * stores them on the call, where later records find them.
 */
#include "tarvoclientevents.h"

#include "audiolevelsevent.h"
#include "availablenetworksevent.h"
#include "commandkeywords.h"
#include "commandmessage.h"
#include "commstatusevent.h"
#include "connectionenums.h"
#include "defaultcodecevent.h"
#include "devicestatusevent.h"
#include "networkevent.h"
#include "phonebookcallinfo.h"
#include "sipregistration.h"
#include "sipregistrationevent.h"
#include "tarvoaudioconnection.h"
#include "tarvobaseconnection.h"
#include "tarvodevice.h"
#include "tarvoserver.h"
#include "textfieldevent.h"
#include "wiretext.h"

using namespace CommandKeywords;

namespace {

// A network event copies the codec's own fields unchanged.
RpcMessage networkEvent(const TarvoDevice &device, std::string_view eventType,
                        const CommandMessage &codecEvent)
{
    return RpcMessage::createSignal(NetworkEvent::read(codecEvent).body(device.id, eventType));
}

// Numbers and name of the call's party, settled the first time a record is
// built with a remote address, so that later records need no look-up.
TarvoCallInfo resolvedParty(const TarvoDevice &device, TarvoAudioConnection &call)
{
    // A working copy: changes reach the call only through setCallInfo.
    TarvoCallInfo party = call.callInfo;
    if (call.partyResolved.isValid())
        return party;
    // Only incoming calls on a network whose name starts with "isdn." have their numbers rewritten
    // by the device's rule; others keep them as they came.
    if (call.direction == CallDirection::Incoming
        && call.network.startsWith(QLatin1String("isdn."))) {
        // Copied before the clear, since the rewritten numbers go back into the same list and the
        // loop would otherwise find it empty.
        const QStringList given = party.numbers;
        party.numbers.clear();
        for (const QString &number : given)
            party.addNumber(device.applyIncomingCallRule(number));
        call.setCallInfo(party);
    }
    // Without a server there is no phone book to ask, but the call is still marked as settled
    // below.
    if (device.server()) {
        PhoneBookCallInfo query(
            PhoneBookCallInfo::numberTypeForNetwork(call.network, call.txCoding));
        // Only the first number is looked up, and in its rewritten form, as the rule has already
        // been applied. With no numbers the query is made with an empty string.
        const QString first = party.numbers.isEmpty() ? QString() : party.numbers.first();
        if (device.server()->phoneBook.findCaller(first, query)) {
            // The name is replaced only on a match, trimmed and with inner runs of spaces reduced
            // to one: "  Studio   B " becomes "Studio B".
            party.name = query.name.simplified();
            call.setCallInfo(party);
        }
    }
    // Set even when nothing was found, so a miss is not looked up again. It also keeps the rule
    // from being applied a second time to numbers it has already rewritten.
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
    return RpcMessage::createSignal(AudioLevelsEvent::read(codecEvent).body(deviceId));
}

RpcMessage TarvoClientEvents::buildDeviceStatusEvent(const TarvoDevice &device)
{
    DeviceStatusEvent event;
    // Every state other than connected, a link still being set up included, is reported as not
    // connected.
    event.connected = device.connectionState() == RpcConnection::ConnectedState;
    event.deviceState = device.deviceState;
    event.model = device.modelText();
    event.version = device.versionText();
    event.address = device.address();
    return RpcMessage::createSignal(event.body(device.id));
}

RpcMessage TarvoClientEvents::buildCommStatusEvent(const TarvoDevice &device,
                                                   TarvoBaseConnection &connection)
{
    CommStatusEvent event;
    event.commStatus = connection.commStatus;
    event.id = connection.id;
    event.network = connection.network;
    event.commLink = connection.commLink;
    // Data connections end here with the common fields alone. The cast below is unchecked and
    // relies on every other link being an audio connection.
    if (connection.commLink == CommLink::Data)
        return RpcMessage::createSignal(event.body(device.id));
    auto &call = static_cast<TarvoAudioConnection &>(connection);
    event.direction = call.direction;
    event.callStatus = call.callStatus;
    // Until there is a remote address the numbers and name stay unset and the party unsettled, so
    // a later record can still resolve it.
    if (!call.remoteAddress1.isEmpty()) {
        const TarvoCallInfo party = resolvedParty(device, call);
        event.numbers = party.numbers;
        event.callerName = party.name;
    }
    // Each direction's codec text is set only once its algorithm is valid, so one may be present
    // without the other.
    if (call.txCoding.algorithm != CodingAlgorithm::Invalid)
        event.codecTx = call.txCoding.toText();
    if (call.rxCoding.algorithm != CodingAlgorithm::Invalid)
        event.codecRx = call.rxCoding.toText();
    event.cause = call.cause;
    return RpcMessage::createSignal(event.body(device.id));
}

RpcMessage TarvoClientEvents::buildTextFieldEvent(const TarvoDevice &device, int codecIndex)
{
    TextFieldEvent event;
    // Any index other than 2 is reported as codec 1.
    event.codec = codecIndex == 2 ? 2 : 1;
    event.text = device.textField(codecIndex);
    return RpcMessage::createSignal(event.body(device.id));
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
    return RpcMessage::createSignal(AvailableNetworksEvent{device.availableNetworks}.body(device.id));
}

RpcMessage TarvoClientEvents::buildSipRegistrationEvent(const TarvoDevice &device,
                                                        const SipRegistration &registration)
{
    const SipRegistrationEvent event{registration.account, registration.registered,
                                     registration.error};
    return RpcMessage::createSignal(event.body(device.id));
}

RpcMessage TarvoClientEvents::buildDefaultCodecEvent(const TarvoDevice &device,
                                                     const CommandMessage &codecEvent)
{
    DefaultCodecEvent event;
    const bool single = device.codecMode == CodecMode::Single;
    // Any mode other than single is sent as double, and codec2 below is filled in on the same
    // test, so the two agree.
    event.codecMode = single ? CodecMode::Single : CodecMode::Double;
    event.codec1 = device.codec1.coding.toText();
    if (!single)
        event.codec2 = device.codec2.coding.toText();
    event.networkType = fieldText(codecEvent, KeyType);
    // The mode comes from the device, not from the codec's message, and is set only when that
    // message names the IP type.
    if (codecEvent.value(KeyType) == ValueIp)
        event.dstreamMode = bool(device.dstreamMode);
    return RpcMessage::createSignal(event.body(device.id));
}
