/*
 * Converts one connection between an event's fields and a CommStatusEvent record, in both
 * directions. read() starts from a default record and overwrites what the event supplies; body()
 * starts from the head built by DeviceEvent and adds the fields that suit the kind of link. Audio
 * on codec 2 has no link text of its own, so both methods treat the link and codec fields as a
 * pair.
 */
#include "commstatusevent.h"

#include "commandkeywords.h"
#include "deviceevent.h"
#include "wiretext.h"

#include <string>

using namespace CommandKeywords;

CommStatusEvent CommStatusEvent::read(const CommandMessage &event)
{
    CommStatusEvent record;
    record.commStatus = commStatusFromText(fieldText(event, KeyClientCommStatus));
    record.id = stringToInt(event.value(KeyId));
    record.network = fieldText(event, KeyNetwork);
    const std::string_view link = event.value(KeyClientCommLink);
    // A text that matches none of the three links leaves commLink at UnknownLink. For audio, the
    // codec field decides: codec 2 gives Audio2, and any other value gives Audio.
    if (link == ValueData)
        record.commLink = CommLink::Data;
    else if (link == ValueCoord)
        record.commLink = CommLink::CoordLine;
    else if (link == ValueAudio)
        record.commLink = codecIndex(event.value(KeyCodec)) == 2 ? CommLink::Audio2
                                                                        : CommLink::Audio;
    record.direction = directionFromText(fieldText(event, KeyClientCommSource));
    record.callStatus = callStatusFromText(fieldText(event, KeyClientCallStatus));
    const QString numbers = fieldText(event, KeyClientNumbers);
    // Keeps an empty text as not set instead of a set but empty list. Empty parts are dropped too,
    // so "12,,34" gives two numbers.
    if (!numbers.isEmpty())
        record.numbers = numbers.split(QLatin1Char(','), Qt::SkipEmptyParts);
    record.callerName = fieldText(event, KeyClientCallerName);
    record.codecTx = fieldText(event, KeyClientCodecTx);
    record.codecRx = fieldText(event, KeyClientCodecRx);
    record.cause = fieldText(event, KeyEventCause);
    return record;
}

CommandMessage CommStatusEvent::body(quint32 deviceId) const
{
    CommandMessage body = DeviceEvent::body(deviceId, EventClientCommStatus);
    DeviceEvent::insert(body, KeyClientCommStatus, commStatusToText(commStatus));
    DeviceEvent::insert(body, KeyId, std::to_string(id));
    DeviceEvent::insert(body, KeyNetwork, network);
    // A data link ends here: direction, call status and party are not written even if the record
    // holds them.
    if (commLink == CommLink::Data) {
        DeviceEvent::insert(body, KeyClientCommLink, ValueData);
        return body;
    }
    if (commLink == CommLink::CoordLine) {
        DeviceEvent::insert(body, KeyClientCommLink, ValueCoord);
    } else {
        // Audio2 goes out as codec 2 with the plain audio link, the pair that read() joins again.
        DeviceEvent::insert(body, KeyCodec, codecValue(commLink == CommLink::Audio2 ? 2 : 1));
        DeviceEvent::insert(body, KeyClientCommLink, ValueAudio);
    }
    DeviceEvent::insert(body, KeyClientCommSource, directionToText(direction));
    DeviceEvent::insert(body, KeyClientCallStatus, callStatusToText(callStatus));
    if (numbers)
        DeviceEvent::insert(body, KeyClientNumbers, numbers->join(QLatin1Char(',')));
    if (!callerName.isEmpty())
        DeviceEvent::insert(body, KeyClientCallerName, callerName);
    if (!codecTx.isEmpty())
        DeviceEvent::insert(body, KeyClientCodecTx, codecTx);
    if (!codecRx.isEmpty())
        DeviceEvent::insert(body, KeyClientCodecRx, codecRx);
    if (!cause.isEmpty())
        DeviceEvent::insert(body, KeyEventCause, cause);
    return body;
}
