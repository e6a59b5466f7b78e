/*
 * Fills presets and calls field by field from plain arguments, finishing a call before the device
 * is asked to take it.
 */
#include "panelmodel.h"

#include "tarvoabstractdevice.h"
#include "tarvoaudioconnection.h"

namespace PanelModel {

CodingPreset preset(const QString &name, int algorithm, int audioMode, int sampleRate, int bitRate)
{
    CodingPreset result;
    result.name = name;
    result.algorithm = algorithm;
    result.audioMode = audioMode;
    result.sampleRate = sampleRate;
    result.bitRate = bitRate;
    return result;
}

TarvoAudioConnection *addCall(TarvoAbstractDevice *device, int line, const QString &network,
                              int commStatus, int callStatus, int direction,
                              const QStringList &numbers, const QString &name)
{
    auto *call = new TarvoAudioConnection(line);
    call->setup(20 + line, network, commStatus);
    call->callStatus = callStatus;
    call->direction = direction;
    call->callInfo.name = name;
    call->callInfo.setNumbers(numbers);
    // Until the device accepts the call it belongs to this function, so a refusal deletes it here.
    if (!device->addConnection(call)) {
        delete call;
        return nullptr;
    }
    return call;
}

} // namespace PanelModel
