#ifndef TARVO_TARVOLISTCODINGPRESETS_H
#define TARVO_TARVOLISTCODINGPRESETS_H

#include "codingpreset.h"
#include "rpcdelegatecall.h"

#include <QList>

#include <string>

class TarvoDevice;

// Tests coding presets against the codec, one codec request per preset, and
// completes with the presets the codec accepts for single (mode 0) or double
// (mode 1) codec mode under "codingPresets". On a mobile default network the
// codec is first asked whether that network offers voice calls.
class TarvoListCodingPresets : public RpcDelegateCall
{
    Q_OBJECT

public:
    TarvoListCodingPresets(int requestCode, TarvoDevice *device);

    TarvoDevice *device;
    bool gsmVoice = false;
    std::string mobileNetwork; // still to be asked for its modes
    int mode = -1;
    QList<CodingPreset> candidates; // not yet tested, in testing order
    QList<CodingPreset> accepted;

    // Whether the codec's answer accepts the candidate. Values are compared
    // as whole numbers: 4000 is not found in "64000". A cause text refuses.
    static bool isAccepted(const CodingPreset &candidate, const CommandMessage &reply);

protected:
    void execute(RpcConnection *connection) override;
    bool createRequest(CommandMessage &body, int &timeoutSeconds) override;
    void handleResponse(const RpcMessage &reply) override;

private:
    void complete();
};

#endif // TARVO_TARVOLISTCODINGPRESETS_H
