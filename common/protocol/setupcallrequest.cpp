/*
 * Turns a dial request into a device action and back. The optional members keep an absent field
 * apart from an empty one, so body() writes back just those that were there.
 */
#include "setupcallrequest.h"

#include "commandkeywords.h"
#include "wiretext.h"

using namespace CommandKeywords;

SetupCallRequest SetupCallRequest::read(const CommandMessage &request)
{
    SetupCallRequest call;
    call.codec = DeviceRequest::codec(request);
    const std::string_view link = request.value(KeyClientCommLink);
    // A missing field compares as empty text and gives OtherLink, not the member's default of
    // Audio.
    call.commLink = link == ValueAudio ? CommLink::Audio : link == ValueData ? CommLink::Data : OtherLink;
    if (const std::string *network = request.field(KeyNetwork))
        call.network = fromWire(*network);
    if (const std::string *coding = request.field(KeyTxCodec))
        call.txCodec = fromWire(*coding);
    const QString numbers = fieldText(request, KeyNumbers);
    // Splitting an empty text would give one empty number instead of none; "12,,34" gives three
    // parts, the middle one empty.
    if (!numbers.isEmpty())
        call.numbers = numbers.split(QLatin1Char(','), Qt::KeepEmptyParts);
    return call;
}

CommandMessage SetupCallRequest::body(quint32 deviceId) const
{
    CommandMessage body = DeviceRequest::action(ActionSetupCall, deviceId);
    DeviceRequest::insertCodec(body, codec);
    // OtherLink has no wire text of its own, so the field is left out.
    if (commLink == CommLink::Audio || commLink == CommLink::Data)
        body.setField(KeyClientCommLink, commLink == CommLink::Data ? ValueData : ValueAudio,
                      CommandMessage::InsertField);
    if (network)
        insertText(body, KeyNetwork, *network);
    if (txCodec)
        insertText(body, KeyTxCodec, *txCodec);
    insertText(body, KeyNumbers, numbers.join(QLatin1Char(',')));
    return body;
}
