/*
 * Answers an operator's GET by reading the device object when the command's turn in the queue
 * comes, not when the request arrives. It therefore sees what the commands queued before it have
 * changed. execute() sends each item either to deviceValue() or to codecValue(), depending on the
 * codec read once in the constructor, and finishes with the collected answer. An item that the
 * chosen function does not know gets a cause as its value, while the request as a whole still
 * returns "OK".
 */
#include "tarvogetaction.h"

#include "commandkeywords.h"
#include "tarvodevice.h"
#include "wiretext.h"

using namespace CommandKeywords;

TarvoGetAction::TarvoGetAction(const RpcMessage &clientRequest, TarvoDevice *owner)
    : RpcDelegateCall(clientRequest, owner)
    , device(owner)
    , query(DeviceGetRequest::read(clientRequest.body))
{
}

void TarvoGetAction::execute(RpcConnection *)
{
    CommandMessage answer(CommandMessage::ParamKind);
    for (const std::string &item : query.items) {
        // The codec decides for the whole request: KeyName without a codec goes to deviceValue(),
        // which does not know it and answers with the unknown-parameter cause.
        const std::string value =
            query.codec == DeviceRequest::NoCodec ? deviceValue(item) : codecValue(item);
        answer.setField(item, value, CommandMessage::InsertField);
    }
    answer.setField(KeyReturn, ReturnOk, CommandMessage::InsertField);
    finishWith(std::move(answer));
}

std::string TarvoGetAction::deviceValue(std::string_view item) const
{
    const TarvoDevice &dev = *device;
    if (item == KeyConnectionState) {
        return std::string(dev.connectionState() == RpcConnection::ConnectedState
                               ? ValueConnected
                               : ValueDisconnected);
    }
    if (item == KeyDeviceState)
        return intToString(dev.deviceState);
    if (item == KeyDeviceModel)
        return toWire(dev.modelText());
    if (item == KeyDeviceVersion)
        return toWire(dev.versionText());
    // A build date not known yet gives an empty value, which differs from the cause for an unknown
    // item.
    if (item == KeyDeviceBuildDate)
        return dev.buildDate().isNull()
                   ? std::string()
                   : toWire(dev.buildDate().toString(QStringLiteral("yyyy-MM-dd")));
    // Written in hexadecimal without a prefix, so options of 26 read "1a"; the cast to unsigned
    // keeps a minus sign out.
    if (item == KeyDeviceOptions)
        return toWire(QString::number(uint(dev.deviceOptions()), 16));
    if (item == KeyDeviceAddress)
        return toWire(dev.address());
    if (item == KeyDevicePort)
        return intToString(dev.port());
    if (item == KeyClientDefaultNetwork)
        return toWire(dev.defaultNetwork);
    if (item == KeyClientSecondaryNetwork)
        return toWire(dev.secondaryNetwork);
    if (item == KeyClientCodecMode)
        return std::string(CodecMode::toText(dev.codecMode));
    // Only the value 1 counts as enabled; any other number reads as disabled.
    if (item == KeyClientDstreamMode)
        return std::string(dev.dstreamMode == 1 ? ValueEnabled : ValueDisabled);
    if (item == KeyCodec1)
        return toWire(dev.codec1.coding.toText());
    if (item == KeyCodec2)
        return toWire(dev.codec2.coding.toText());
    // Both items concern the SIP account named in the request, so they share one lookup.
    if (item == KeyClientSipRegistration || item == KeySipRegistrationError) {
        const SipRegistration &account = dev.sipRegistration(query.sipAccount);
        if (item == KeySipRegistrationError)
            return toWire(account.error);
        return std::string(account.registered ? ValueRegistered : ValueUnregistered);
    }
    return std::string(Cause102UnknownParameter);
}

std::string TarvoGetAction::codecValue(std::string_view item) const
{
    if (item == KeyName)
        return toWire(device->codec(query.codec).name);
    if (item == KeyTextField)
        return textFieldToWire(device->textField(query.codec));
    return std::string(Cause102UnknownParameter);
}

// Answered inside execute(); no codec exchange ever reaches these.
bool TarvoGetAction::createRequest(CommandMessage &, int &)
{
    return false;
}

void TarvoGetAction::handleResponse(const RpcMessage &)
{
    setFailed(RpcConnection::UnknownError);
}
