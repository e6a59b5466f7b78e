/*
 * Holds the state of one call: its status pair, ring count, addresses, codings and party. A call
 * begins with startCall or startOutgoingCall, which set the id and network that later messages
 * must name. Those messages enter through update, which checks the address and then takes either
 * the codec or the server path. Codec events are translated one by one into a status pair, while a
 * server record brings the pair ready-made. The four address slots feed the numbers in the call
 * info, and clearing the slots clears the call info too.
 */
#include "tarvoaudioconnection.h"

#include "commandkeywords.h"
#include "commandmessage.h"
#include "commstatusevent.h"
#include "tarvoabstractdevice.h"
#include "wiretext.h"

#include <QStringList>

using namespace CommandKeywords;

namespace {

int commLinkOfLine(int line)
{
    switch (line) {
    case 0:
        return CommLink::Audio;
    case 1:
        return CommLink::Audio2;
    default:
        return CommLink::CoordLine;
    }
}

} // namespace

// The link is fixed here for the lifetime of the object. The start time gets a valid value at
// once, so duration can be asked before any call.
TarvoAudioConnection::TarvoAudioConnection(int line)
    : TarvoBaseConnection(commLinkOfLine(line))
    , startTime(QDateTime::currentDateTimeUtc())
{
}

void TarvoAudioConnection::attach(TarvoAbstractDevice *owner)
{
    TarvoBaseConnection::attach(owner);
    // This is a copy taken on attaching: a later change of the owner's codec mode does not reach
    // it by itself. Without an owner it is false.
    doubleCodec = owner && owner->codecMode == CodecMode::Double;
}

void TarvoAudioConnection::reset()
{
    TarvoBaseConnection::reset();
    direction = CallDirection::Invalid;
    ringCount = 0;
    rxCoding = CodingParameters();
    txCoding = CodingParameters();
    cause.clear();
    clearRemoteAddresses();
    // The base reset leaves the status alone. It has to go back to Invalid here, because setup
    // refuses a connection with any other status.
    commStatus = CommStatus::Invalid;
    callStatus = CallStatus::Idle;
}

bool TarvoAudioConnection::setStatus(int newCommStatus, int newCallStatus)
{
    // A repeated pair is dropped unless it is ringing: two equal ringing calls both return true
    // and bring ringCount from 0 to 2, while a second Established returns false.
    if (newCommStatus == commStatus && newCallStatus == callStatus
        && newCallStatus != CallStatus::Ringing)
        return false;
    storeStatus(newCommStatus, newCallStatus);
    if (newCallStatus == CallStatus::Ringing)
        ++ringCount;
    return true;
}

// Only the status changes. The id and network stay, so the codec's closing events for this call
// still match.
bool TarvoAudioConnection::setEnding()
{
    storeStatus(CommStatus::Disconnecting, CallStatus::Ending);
    return true;
}

int TarvoAudioConnection::duration() const
{
    // Both times are UTC, so a daylight-saving change during a call does not shift the result. No
    // end time is stored, so the value keeps growing after the call has ended.
    return int(startTime.secsTo(QDateTime::currentDateTimeUtc()));
}

bool TarvoAudioConnection::startCall(int newDirection, int newId, const QString &newNetwork,
                                     int secondsAgo)
{
    id = newId;
    network = newNetwork;
    direction = newDirection;
    ringCount = 0;
    // Moves the start back: with secondsAgo at 90, duration gives 90 right away.
    startTime = QDateTime::currentDateTimeUtc().addSecs(-qint64(secondsAgo));
    clearRemoteAddresses();
    if (commLink == CommLink::CoordLine) {
        rxCoding.algorithm = CodingAlgorithm::MobileVoice;
        txCoding.algorithm = CodingAlgorithm::MobileVoice;
    }
    storeStatus(CommStatus::Connecting, CallStatus::Idle);
    return true;
}

// Differs from startCall in that the numbers and the wanted coding are known beforehand. The
// coding is only the one to send; what is received is learnt from later messages. The coordination
// line ignores the argument and uses its fixed algorithm both ways.
bool TarvoAudioConnection::startOutgoingCall(int newId, const QString &numbers,
                                             const QString &newNetwork,
                                             const CodingParameters &coding)
{
    id = newId;
    network = newNetwork;
    direction = CallDirection::Outgoing;
    ringCount = 0;
    startTime = QDateTime::currentDateTimeUtc();
    setRemoteAddresses(numbers);
    if (commLink == CommLink::CoordLine) {
        rxCoding.algorithm = CodingAlgorithm::MobileVoice;
        txCoding.algorithm = CodingAlgorithm::MobileVoice;
    } else {
        txCoding = coding;
    }
    storeStatus(CommStatus::Connecting, CallStatus::Initiated);
    return true;
}

void TarvoAudioConnection::setRemoteAddresses(const QString &numbers)
{
    // Must come first, since addNumber appends. Empty parts are skipped and take no slot:
    // "100,,200" fills slots 1 and 2. A fifth part goes only into the call info.
    clearRemoteAddresses();
    const QStringList parts = numbers.split(QLatin1Char(','), Qt::SkipEmptyParts);
    QString *const addressSlots[] = {&remoteAddress1, &remoteAddress2, &remoteAddress3, &remoteAddress4};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        callInfo.addNumber(parts.at(i));
        if (i < 4)
            *addressSlots[i] = parts.at(i);
    }
}

void TarvoAudioConnection::setCallInfo(const TarvoCallInfo &info)
{
    // Copy the name first: info may be this connection's own call info,
    // which setRemoteAddresses clears.
    const QString name = info.name.simplified();
    // The joined text is a new string, so it survives the clearing inside the call. The name is
    // set afterwards because that clearing wipes it as well.
    setRemoteAddresses(info.numbers.join(QLatin1Char(',')));
    callInfo.name = name;
}

// Also empties the call info, name included, so a name has to be set after the addresses.
void TarvoAudioConnection::clearRemoteAddresses()
{
    remoteAddress1.clear();
    remoteAddress2.clear();
    remoteAddress3.clear();
    remoteAddress4.clear();
    callInfo.clear();
}

// An event without an address leaves slots and numbers as they are. Otherwise the slot is chosen
// by B channel if one is given, else by stream, where any id but "2" means slot 1.
void TarvoAudioConnection::updateRemoteAddresses(const CommandMessage &event)
{
    const QString address = fieldText(event, KeyRemoteAddr);
    if (address.isEmpty())
        return;

    const std::string_view bChannel = event.value(KeyBChannelNo);
    if (bChannel.empty()) {
        // A stream's address always replaces the previous one.
        if (event.value(KeyStreamId) == "2")
            remoteAddress2 = address;
        else
            remoteAddress1 = address;
    } else {
        // The B channels of one call report in turn; the first address of a
        // slot stays.
        QString *target = nullptr;
        // In double-codec mode every B channel shares slot 1, so the first address reported wins.
        if (doubleCodec) {
            target = &remoteAddress1;
        } else {
            // The second block moves the slot on by two: B channel 2 goes to slot 2, or to slot 4
            // when KeySb is "1". An unknown channel leaves target null and the address is not
            // stored.
            const bool secondBlock = event.value(KeySb) == "1";
            if (bChannel == "1")
                target = secondBlock ? &remoteAddress3 : &remoteAddress1;
            else if (bChannel == "2")
                target = secondBlock ? &remoteAddress4 : &remoteAddress2;
        }
        if (target && target->isEmpty())
            *target = address;
    }
    rebuildNumbers();
}

// Numbers follow slot order, whatever order the events came in. The previous list is replaced
// completely, including numbers taken from a server record; the name is kept.
void TarvoAudioConnection::rebuildNumbers()
{
    callInfo.numbers.clear();
    for (const QString *address : {&remoteAddress1, &remoteAddress2, &remoteAddress3,
                                   &remoteAddress4}) {
        if (!address->isEmpty())
            callInfo.addNumber(*address);
    }
}

void TarvoAudioConnection::storeStatus(int newCommStatus, int newCallStatus)
{
    commStatus = newCommStatus;
    callStatus = newCallStatus;
}

void TarvoAudioConnection::readCodings(const QString &rx, const QString &tx)
{
    if (!rx.isEmpty())
        rxCoding = CodingParameters::fromText(rx);
    if (!tx.isEmpty())
        txCoding = CodingParameters::fromText(tx);
}

bool TarvoAudioConnection::update(const CommandMessage &message, bool fromCodec)
{
    if (!isAddressedBy(message, fromCodec))
        return false;
    return fromCodec ? updateFromCodec(message) : updateFromServer(message);
}

// Returns false only for an event type it does not know. A DSP status with an unknown state still
// counts as applied, as its address has been taken.
bool TarvoAudioConnection::updateFromCodec(const CommandMessage &event)
{
    const std::string_view eventType = event.value(KeyEventType);
    if (eventType == EventCallReceived) {
        storeStatus(CommStatus::Connecting, CallStatus::Ringing);
        ++ringCount;
    } else if (eventType == EventCallRing) {
        updateRemoteAddresses(event);
        storeStatus(CommStatus::Connecting, CallStatus::Ringing);
        ++ringCount;
    } else if (eventType == EventCallInfo) {
        updateRemoteAddresses(event);
    } else if (eventType == EventCallAutoRedial) {
        storeStatus(CommStatus::Connecting, CallStatus::CallRedial);
    } else if (eventType == EventCallProceeding) {
        storeStatus(CommStatus::Connecting, CallStatus::Proceeding);
    } else if (eventType == EventCallActive) {
        updateRemoteAddresses(event);
        // The coordination line has no codings of its own to report.
        if (commLink != CommLink::CoordLine)
            readCodings(fieldText(event, KeyCodecRx), fieldText(event, KeyCodecTx));
        storeStatus(CommStatus::Connected, CallStatus::Established);
        // The coordination line goes straight on to Synchronized; this second store replaces
        // Established.
        if (commLink == CommLink::CoordLine)
            storeStatus(CommStatus::Connected, CallStatus::Synchronized);
    } else if (eventType == EventDspStatus) {
        updateRemoteAddresses(event);
        const std::string_view state = event.value(KeyState);
        if (state == DspNegotiating) {
            storeStatus(CommStatus::Connected, CallStatus::Negotiating);
        } else if (state == DspWaitingForSync) {
            storeStatus(CommStatus::Connected, CallStatus::WaitingSync);
        } else if (state == DspSync) {
            // The codings are read again at sync and replace those taken when the call became
            // active, if the event carries them.
            readCodings(fieldText(event, KeyCodecRx), fieldText(event, KeyCodecTx));
            storeStatus(CommStatus::Connected, CallStatus::Synchronized);
        } else if (state == DspSyncLost) {
            storeStatus(CommStatus::Connected, CallStatus::SyncLost);
        }
    } else if (eventType == EventCallDisconnected) {
        storeStatus(CommStatus::Disconnecting, CallStatus::Ending);
    } else if (eventType == EventCallReleased) {
        // The id and network are not cleared when a call is over; that is left to reset.
        cause = fieldText(event, KeyCause);
        storeStatus(CommStatus::Disconnected, CallStatus::Released);
    } else if (eventType == EventCallError) {
        cause = fieldText(event, KeyCause);
        storeStatus(CommStatus::Disconnected, CallStatus::Error);
    } else if (eventType == EventCallLost) {
        cause = fieldText(event, KeyCause);
        storeStatus(CommStatus::Disconnected, CallStatus::Lost);
    } else {
        return false;
    }
    return true;
}

bool TarvoAudioConnection::updateFromServer(const CommandMessage &record)
{
    const CommStatusEvent event = CommStatusEvent::read(record);
    direction = event.direction;
    // A missing name or number list keeps what is held, whereas a list that is present but empty
    // clears the numbers. The address slots are not touched.
    if (!event.callerName.isEmpty())
        callInfo.name = event.callerName.simplified();
    if (event.numbers)
        callInfo.setNumbers(*event.numbers);
    readCodings(event.codecRx, event.codecTx);
    // Goes through setStatus, so each ringing record adds a ring. Its result is dropped because
    // update reports whether the message applied, not whether anything changed.
    setStatus(event.commStatus, event.callStatus);
    return true;
}
