#ifndef TARVO_DEFAULTCODECEVENT_H
#define TARVO_DEFAULTCODECEVENT_H

#include "commandmessage.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// The "defaultCodec" event: a device's codec mode with the coding of each
// codec it runs, and the network type the codec reported with the change.
struct DefaultCodecEvent
{
    // A CodecMode: single (codec 1 only) or double (both); Unknown when the
    // event names neither.
    int codecMode;
    QString codec1;
    // Sent in double mode only.
    QString codec2;
    // Empty when the codec reported none; the dstream mode travels with it.
    QString networkType;
    std::optional<bool> dstreamMode;

    DefaultCodecEvent();
    static DefaultCodecEvent read(const CommandMessage &event);
    CommandMessage body(quint32 deviceId) const;
};

#endif // TARVO_DEFAULTCODECEVENT_H
