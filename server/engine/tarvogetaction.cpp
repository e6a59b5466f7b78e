#include "tarvogetaction.h"

#include "commandkeywords.h"
#include "rpcasynccalldata.h"
#include "storerequest.h"
#include "tarvodevice.h"

using namespace CommandKeywords;

TarvoGetAction::TarvoGetAction(const RpcMessage &clientRequest, TarvoDevice *owner)
    : RpcDelegateCall(clientRequest, owner)
    , device(owner)
    , codecIndex(codecIndexOf(clientRequest.body))
{
}

int TarvoGetAction::codecIndexOf(const CommandMessage &request)
{
    const std::string_view codec = request.value(KeyCodec);
    if (codec.size() <= 6)
        return 0;
    return stringToInt(codec.substr(6));
}

std::string TarvoGetAction::textFieldValue(const QString &text)
{
    QByteArray value = text.toUtf8();
    value.replace('\n', lineSeparator);
    return value.toStdString();
}

void TarvoGetAction::execute(RpcConnection *)
{
    CommandMessage answer(CommandMessage::ParamKind);
    for (const std::string &item : request.getItems) {
        const std::string value = codecIndex == 0 ? deviceValue(item) : codecValue(item);
        answer.setField(item, value, CommandMessage::InsertField);
    }
    answer.setField(KeyReturn, ReturnOk, CommandMessage::InsertField);
    d->response = answer;
    d->errorCode = 0;
    d->status = Completed;
    notifyFinished();
}

std::string TarvoGetAction::deviceValue(std::string_view item) const
{
    const TarvoDevice &dev = *device;
    if (item == KeyConnectionState) {
        return std::string(dev.connection.state == RpcConnection::ConnectedState
                               ? ValueConnected
                               : ValueDisconnected);
    }
    if (item == KeyDeviceState)
        return intToString(dev.deviceState);
    if (item == KeyDeviceModel)
        return StoreRequest::latin1(dev.modelText);
    if (item == KeyDeviceVersion)
        return StoreRequest::latin1(dev.versionText);
    if (item == KeyDeviceBuildDate)
        return dev.buildDate.isNull()
                   ? std::string()
                   : StoreRequest::latin1(dev.buildDate.toString(QStringLiteral("yyyy-MM-dd")));
    if (item == KeyDeviceOptions)
        return StoreRequest::latin1(QString::number(uint(dev.deviceOptions), 16));
    if (item == KeyDeviceAddress)
        return StoreRequest::latin1(dev.address);
    if (item == KeyDevicePort)
        return intToString(dev.port);
    if (item == KeyClientDefaultNetwork)
        return StoreRequest::latin1(dev.defaultNetwork);
    if (item == KeyClientSecondaryNetwork)
        return StoreRequest::latin1(dev.secondaryNetwork);
    if (item == KeyClientCodecMode)
        return std::string(dev.codecMode == CodecMode::Double ? ValueDouble : ValueSingle);
    if (item == KeyClientDstreamMode)
        return std::string(dev.dstreamMode == 1 ? ValueEnabled : ValueDisabled);
    if (item == KeyCodec1)
        return StoreRequest::latin1(dev.codec1.coding.toText());
    if (item == KeyCodec2)
        return StoreRequest::latin1(dev.codec2.coding.toText());
    if (item == KeyClientSipRegistration || item == KeySipRegistrationError) {
        const SipRegistration &account = request.value(KeySipAccount) == ValueSipAccount2
                                             ? dev.sipRegistration2
                                             : dev.sipRegistration1;
        if (item == KeySipRegistrationError)
            return StoreRequest::latin1(account.error);
        return std::string(account.registered ? ValueRegistered : ValueUnregistered);
    }
    return std::string(Cause102UnknownParameter);
}

std::string TarvoGetAction::codecValue(std::string_view item) const
{
    const bool second = codecIndex == 2;
    if (item == KeyName)
        return StoreRequest::latin1(second ? device->codec2.name : device->codec1.name);
    if (item == KeyTextField)
        return textFieldValue(second ? device->textField2 : device->textField1);
    return std::string(Cause102UnknownParameter);
}

// Answered inside execute(); no codec exchange ever reaches these.
bool TarvoGetAction::createRequest(CommandMessage &, int &)
{
    return false;
}

void TarvoGetAction::handleResponse(const RpcMessage &)
{
    d->status = Failed;
    d->errorCode = RpcConnection::UnknownError;
}
