#ifndef TARVO_AUDIOLEVELSEVENT_H
#define TARVO_AUDIOLEVELSEVENT_H

#include "commandmessage.h"

#include <QtGlobal>

#include <string_view>

// The "audioLevels" event: the four meters of a device as its codec last
// reported them. A level is the codec's own text, empty when not reported;
// the texts point into the message they were read from.
struct AudioLevelsEvent
{
    std::string_view rxLeft;
    std::string_view rxRight;
    std::string_view txLeft;
    std::string_view txRight;

    // Reads a server's event, or a codec's EVENT: both carry the levels
    // under the same keys.
    static AudioLevelsEvent read(const CommandMessage &event);
    CommandMessage body(quint32 deviceId) const;
};

#endif // TARVO_AUDIOLEVELSEVENT_H
