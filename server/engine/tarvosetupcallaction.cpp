/*
 * Dials for an operator: the request is checked and turned into a connect command, and the codec's
 * reply decides what the device records. execute() refuses unusable requests before anything is
 * sent, which lets handleResponse() rely on a codec number of 1 or 2 and a link that is audio or
 * data. network() and txCoding() fill in what the request left out, so the connection or history
 * entry describes the call even when the command carried no such field.
 */
#include "tarvosetupcallaction.h"

#include "codingparameters.h"
#include "commandkeywords.h"
#include "rpcasynccalldata.h"
#include "storerequest.h"
#include "tarvoaudioconnection.h"
#include "tarvodataconnection.h"
#include "tarvodevice.h"
#include "wiretext.h"

#include <algorithm>

using namespace CommandKeywords;

namespace {

// A codec's connection id: a non-empty run of decimal digits. Anything else
// would give a connection under id 0 that no codec event ever removes.
bool isConnectionId(std::string_view text)
{
    return !text.empty()
           && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

TarvoSetupCallAction::TarvoSetupCallAction(const RpcMessage &clientRequest, TarvoDevice *owner)
    : TarvoCodecAction(clientRequest, owner)
    , call(SetupCallRequest::read(clientRequest.body))
{
}

void TarvoSetupCallAction::execute(RpcConnection *connection)
{
    QStringList numbers = call.numbers;
    // Empty entries are dropped first, so "" followed by "123" puts "123" in the first address
    // field, and a list of nothing but empty entries is refused.
    numbers.removeAll(QString());
    const bool data = call.commLink == CommLink::Data;
    if (numbers.isEmpty() || (call.codec != 1 && call.codec != 2)
        || (call.commLink != CommLink::Audio && !data)) {
        refuseUnsupported();
        return;
    }

    codecRequest.setField(KeyAction, ActionCon);
    codecRequest.setField(KeyCommLink, call.codec == 2 ? ValueAudio2 : data ? ValueData : ValueAudio);
    // The field is sent only when the operator named a network. The device's default is used
    // further down, but is not written into the command.
    const QString requestNetwork = call.network.value_or(QString());
    if (!requestNetwork.isEmpty())
        codecRequest.setField(KeyNetwork, toWire(requestNetwork));
    const QString tx = call.txCodec.value_or(QString());
    if (!tx.isEmpty())
        codecRequest.setField(KeyCodec, toWire(tx));
    // Tests the effective network, so a call without a network on a device whose default starts
    // with "isdn." also gets the outgoing call rule.
    const bool isdn = network().startsWith(QLatin1String("isdn."));
    static constexpr std::string_view addressKeys[] = {KeyRemoteAddr, KeyRemoteAddr2,
                                                       KeyRemoteAddr3, KeyRemoteAddr4};
    // Stops at the four address keys; a fifth number is not sent.
    for (qsizetype i = 0; i < numbers.size() && i < qsizetype(std::size(addressKeys)); ++i) {
        const QString &number = numbers.at(i);
        codecRequest.setField(addressKeys[i],
                              toWire(isdn ? device->applyOutgoingCallRule(number) : number));
    }
    sendRequest(connection);
}

void TarvoSetupCallAction::handleResponse(const RpcMessage &reply)
{
    if (!acceptResponse(reply))
        return;
    d->response = StoreRequest::echo(request);
    // Both branches end in setCompleted(): a codec's refusal is a finished action whose answer
    // carries ReturnError and the cause.
    if (reply.body.value(KeyReturn) == ReturnOk) {
        const std::string_view id = reply.body.value(KeyId);
        // With an id that is not all digits no connection is added, yet the operator still gets
        // the id and ReturnOk.
        if (isConnectionId(id))
            addConnection(stringToInt(id));
        d->response.setField(KeyId, id, CommandMessage::InsertField);
        d->response.setField(KeyReturn, ReturnOk, CommandMessage::InsertField);
    } else {
        const std::string_view cause = reply.body.value(KeyCause);
        if (call.commLink != CommLink::Data) {
            // The history takes the numbers as the operator gave them, before any outgoing call
            // rule. It counts codecs from 0, so codec 1 is passed as 0.
            device->recordDialledCall(call.codec - 1, network(), call.numbers.join(QLatin1Char(',')),
                                      txCoding(), fromWire(cause));
        }
        d->response.setField(KeyCause, cause, CommandMessage::InsertField);
        d->response.setField(KeyReturn, ReturnError, CommandMessage::InsertField);
    }
    setCompleted();
}

QString TarvoSetupCallAction::network() const
{
    const QString given = call.network.value_or(QString());
    return given.isEmpty() ? device->defaultNetwork : given;
}

CodingParameters TarvoSetupCallAction::txCoding() const
{
    const QString tx = call.txCodec.value_or(QString());
    if (!tx.isEmpty())
        return CodingParameters::fromText(tx);
    // device->codec() is given the request's number, 1 or 2, unlike the calls that take codec - 1.
    return device->codec(call.codec).coding;
}

void TarvoSetupCallAction::addConnection(int id)
{
    // An id the device already holds belongs to another connection: the
    // device then refuses the new one.
    if (call.commLink == CommLink::Data) {
        device->adoptConnection(TarvoDataConnection::connected(id, network()));
        return;
    }
    // The call is started on the object before ownership moves to the device, so the device
    // receives it with its id, numbers, network and coding already set.
    auto audio = std::make_unique<TarvoAudioConnection>(call.codec - 1);
    audio->startOutgoingCall(id, call.numbers.join(QLatin1Char(',')), network(), txCoding());
    device->adoptConnection(std::move(audio));
}
