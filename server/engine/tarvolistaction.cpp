/*
 * Answers an operator's LIST from the device object when its turn in the queue comes, without an
 * exchange with the codec. execute() asks value() for each item, adds the format and outcome
 * fields after them, and finishes at once. Lists are flat texts in which separators divide records
 * and fields. An unknown item carries a cause as its value and leaves the other items and the "OK"
 * untouched.
 */
#include "tarvolistaction.h"

#include "commandkeywords.h"
#include "tarvodevice.h"
#include "wiretext.h"

using namespace CommandKeywords;

namespace {

// "codec.1<FS>first<RS>codec.2<FS>second"
std::string codecPair(const std::string &first, const std::string &second)
{
    std::string text(ValueCodec1);
    text += fieldSeparator;
    text += first;
    text += recordSeparator;
    text += ValueCodec2;
    text += fieldSeparator;
    text += second;
    return text;
}

} // namespace

TarvoListAction::TarvoListAction(const RpcMessage &clientRequest, TarvoDevice *owner)
    : RpcDelegateCall(clientRequest, owner)
    , device(owner)
    , query(DeviceListRequest::read(clientRequest.body))
{
}

void TarvoListAction::execute(RpcConnection *)
{
    CommandMessage answer(CommandMessage::ParamKind);
    for (const std::string &item : query.items)
        answer.setField(item, value(item), CommandMessage::InsertField);
    answer.setField(KeyReturnFmt, ReturnExt, CommandMessage::InsertField);
    answer.setField(KeyReturn, ReturnOk, CommandMessage::InsertField);
    finishWith(std::move(answer));
}

std::string TarvoListAction::value(std::string_view item) const
{
    const TarvoDevice &dev = *device;
    // Both codecs are listed whatever codec the request names.
    if (item == KeyCodec)
        return codecPair(toWire(dev.codec1.name),
                         toWire(dev.codec2.name));
    if (item == KeyTextField)
        return codecPair(textFieldToWire(dev.textField(1)),
                         textFieldToWire(dev.textField(2)));
    // Two names for the same list: asking for the default network returns all networks to choose
    // from, not the one in use.
    if (item == KeyClientDefaultNetwork || item == KeyClientAvailableNetworks)
        return toWire(dev.availableNetworks.join(QChar(recordSeparator)));
    // Presets depend on the mode given in the request, so without a known mode there is no list to
    // choose and the item alone is refused.
    if (item == KeyCodingPresets) {
        // Single-mode presets are kept with codec 1, double-mode ones with codec 2.
        if (query.codecMode == CodecMode::Unknown)
            return std::string(Cause110NotAvailable);
        const DeviceCodec &codec = query.codecMode == CodecMode::Single ? dev.codec1 : dev.codec2;
        QStringList records;
        for (const CodingPreset &preset : codec.codingPresets)
            records.append(preset.toText());
        // A codec without presets gives an empty text, not a cause.
        return toWire(records.join(QChar(recordSeparator)));
    }
    return std::string(Cause102UnknownParameter);
}

// Answered inside execute(); no codec exchange ever reaches these.
bool TarvoListAction::createRequest(CommandMessage &, int &)
{
    return false;
}

void TarvoListAction::handleResponse(const RpcMessage &)
{
    setFailed(RpcConnection::UnknownError);
}
