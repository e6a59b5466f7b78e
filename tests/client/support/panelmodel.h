#ifndef TARVO_TEST_PANELMODEL_H
#define TARVO_TEST_PANELMODEL_H

#include "codingpreset.h"

#include <QString>
#include <QStringList>

class TarvoAbstractDevice;
class TarvoAudioConnection;

// Puts a device panel's model in a state directly, as the server's replies
// and events would.
namespace PanelModel {

CodingPreset preset(const QString &name, int algorithm, int audioMode = 0, int sampleRate = -1,
                    int bitRate = -1);
// A call on codec line 0 (codec 1) or 1 (codec 2), owned by the device;
// null when the device refused it.
TarvoAudioConnection *addCall(TarvoAbstractDevice *device, int line, const QString &network,
                              int commStatus, int callStatus, int direction,
                              const QStringList &numbers, const QString &name);

} // namespace PanelModel

#endif // TARVO_TEST_PANELMODEL_H
