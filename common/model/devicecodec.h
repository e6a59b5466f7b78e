#ifndef TARVO_DEVICECODEC_H
#define TARVO_DEVICECODEC_H

#include "codingparameters.h"
#include "codingpreset.h"

#include <QList>
#include <QString>

class TarvoAbstractDevice;
class TarvoBaseConnection;

// One of the two codecs (audio channels) of a device.
class DeviceCodec
{
public:
    DeviceCodec(TarvoAbstractDevice *device, int index);

    // Drops the coding and the presets; the configured name stays.
    void reset();
    void addCodingPreset(const CodingPreset &preset);

    // The device's lowest-id connection on this codec's link ("audio" for
    // codec 1, "audio2" for codec 2), or null.
    TarvoBaseConnection *audioConnection() const;
    // That connection exists and has an id and a network.
    bool hasConnection() const;

    TarvoAbstractDevice *device; // not owned
    int index;
    QString name = QStringLiteral("NO NAME");
    QList<CodingPreset> codingPresets;
    CodingParameters coding;
};

#endif // TARVO_DEVICECODEC_H
