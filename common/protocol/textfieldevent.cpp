/*
 * Carries a codec's free text, going through the UTF-8 conversions instead of the Latin-1 ones
 * that other fields use.
 */
#include "textfieldevent.h"

#include "commandkeywords.h"
#include "deviceevent.h"
#include "wiretext.h"

using namespace CommandKeywords;

TextFieldEvent TextFieldEvent::read(const CommandMessage &event)
{
    TextFieldEvent field;
    field.codec = codecIndex(event.value(KeyCodec));
    // Without a known codec the text has no owner, so it is not even decoded and stays empty.
    if (field.codec != 0)
        field.text = textFieldFromWire(event.value(KeyTextField));
    return field;
}

CommandMessage TextFieldEvent::body(quint32 deviceId) const
{
    CommandMessage body = DeviceEvent::body(deviceId, EventClientTextField);
    DeviceEvent::insert(body, KeyCodec, codecValue(codec));
    DeviceEvent::insert(body, KeyTextField, textFieldToWire(text));
    return body;
}
