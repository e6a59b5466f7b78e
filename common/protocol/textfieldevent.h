#ifndef TARVO_TEXTFIELDEVENT_H
#define TARVO_TEXTFIELDEVENT_H

#include "commandmessage.h"

#include <QString>
#include <QtGlobal>

// The "textField" event: the free text of one codec of a device, the one
// value that travels as UTF-8.
struct TextFieldEvent
{
    // 1 or 2; 0 when the event names neither codec.
    int codec = 0;
    QString text;

    static TextFieldEvent read(const CommandMessage &event);
    // Codec 2 is named as such, any other codec as codec 1.
    CommandMessage body(quint32 deviceId) const;
};

#endif // TARVO_TEXTFIELDEVENT_H
