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
#include <vector>

using namespace CommandKeywords;

namespace {

// The non-empty parts between commas.
std::vector<std::string> splitNumbers(std::string_view text)
{
    std::vector<std::string> numbers;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            numbers.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return numbers;
}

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
{
}

void TarvoSetupCallAction::execute(RpcConnection *connection)
{
    const int codec = codecIndex();
    const std::string_view commLink = request.value(KeyClientCommLink);
    const std::string_view requestNetwork = request.value(KeyNetwork);
    const std::vector<std::string> numbers = splitNumbers(request.value(KeyNumbers));
    if (numbers.empty() || codec == 0
        || (commLink != ValueAudio && commLink != ValueData)) {
        refuseUnsupported();
        return;
    }

    codecRequest.setField(KeyAction, ActionCon);
    codecRequest.setField(KeyCommLink, codec == 2 ? ValueAudio2 : commLink);
    if (!requestNetwork.empty())
        codecRequest.setField(KeyNetwork, requestNetwork);
    const std::string_view tx = request.value(KeyTxCodec);
    if (!tx.empty())
        codecRequest.setField(KeyCodec, tx);
    const bool isdn = network().startsWith(QLatin1String("isdn."));
    static constexpr std::string_view addressKeys[] = {KeyRemoteAddr, KeyRemoteAddr2,
                                                       KeyRemoteAddr3, KeyRemoteAddr4};
    for (std::size_t i = 0; i < numbers.size() && i < std::size(addressKeys); ++i) {
        const std::string number =
            isdn ? device->applyOutgoingCallRule(fromWire(numbers[i])).toLatin1().toStdString()
                 : numbers[i];
        codecRequest.setField(addressKeys[i], number);
    }
    sendRequest(connection);
}

void TarvoSetupCallAction::handleResponse(const RpcMessage &reply)
{
    if (!acceptResponse(reply))
        return;
    d->response = StoreRequest::echo(request);
    if (reply.body.value(KeyReturn) == ReturnOk) {
        const std::string_view id = reply.body.value(KeyId);
        if (isConnectionId(id))
            addConnection(stringToInt(id));
        d->response.setField(KeyId, id, CommandMessage::InsertField);
        d->response.setField(KeyReturn, ReturnOk, CommandMessage::InsertField);
    } else {
        const std::string_view cause = reply.body.value(KeyCause);
        if (request.value(KeyClientCommLink) != ValueData) {
            device->recordDialledCall(codecIndex() - 1, network(),
                                      fromWire(request.value(KeyNumbers)), txCoding(),
                                      fromWire(cause));
        }
        d->response.setField(KeyCause, cause, CommandMessage::InsertField);
        d->response.setField(KeyReturn, ReturnError, CommandMessage::InsertField);
    }
    setCompleted();
}

int TarvoSetupCallAction::codecIndex() const
{
    return CommandKeywords::codecIndex(request.value(KeyCodec));
}

QString TarvoSetupCallAction::network() const
{
    const std::string_view given = request.value(KeyNetwork);
    return given.empty() ? device->defaultNetwork : fromWire(given);
}

CodingParameters TarvoSetupCallAction::txCoding() const
{
    const std::string_view tx = request.value(KeyTxCodec);
    if (!tx.empty())
        return CodingParameters::fromText(fromWire(tx));
    return device->codec(codecIndex()).coding;
}

void TarvoSetupCallAction::addConnection(int id)
{
    // An id the device already holds belongs to another connection: the
    // device then refuses the new one.
    if (request.value(KeyClientCommLink) == ValueData) {
        device->adoptConnection(TarvoDataConnection::connected(id, network()));
        return;
    }
    auto audio = std::make_unique<TarvoAudioConnection>(codecIndex() - 1);
    audio->startOutgoingCall(id, fromWire(request.value(KeyNumbers)), network(), txCoding());
    device->adoptConnection(std::move(audio));
}
