#ifndef TARVO_TARVOSETACTION_H
#define TARVO_TARVOSETACTION_H

#include "devicesetrequest.h"
#include "rpcdelegatecall.h"

class TarvoDevice;

// An operator's SET on a device: the operator's keys become the codec's own
// keys, sent in at most two requests (network settings first, then audio
// settings), and what the codec accepted is applied to the model. A codec's
// free text field is set on the server alone.
class TarvoSetAction : public RpcDelegateCall
{
    Q_OBJECT

public:
    TarvoSetAction(const RpcMessage &clientRequest, TarvoDevice *device);

    TarvoDevice *device;
    // The settings asked for; the router lets through only a request that
    // names codec 1 or 2, or no codec.
    const DeviceSetRequest settings;
    // Codec keys still to be sent, in byte order of their keys; the first
    // value given for a key stays.
    CommandMessage::FieldMap networkFields;
    CommandMessage::FieldMap audioFields;

protected:
    void execute(RpcConnection *connection) override;
    bool createRequest(CommandMessage &body, int &timeoutSeconds) override;
    void handleResponse(const RpcMessage &reply) override;

private:
    void translateDeviceSettings();
    // Codec 1's coding goes where the device's mode and network say.
    void translateCoding1(const QString &coding);
    void translateCodecSettings();
    // An answer under the operator's key, "return" staying "OK".
    void refuse(std::string_view key, std::string_view cause);
    void applyNetworkKey(const std::string &key, const std::string &value);
    void applyAudioKey(const std::string &key, const std::string &value);
    void complete();
};

#endif // TARVO_TARVOSETACTION_H
