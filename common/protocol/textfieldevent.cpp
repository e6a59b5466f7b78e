#include "textfieldevent.h"

#include "commandkeywords.h"
#include "deviceevent.h"
#include "wiretext.h"

using namespace CommandKeywords;

TextFieldEvent TextFieldEvent::read(const CommandMessage &event)
{
    TextFieldEvent field;
    const std::string_view codec = event.value(KeyCodec);
    field.codec = codec == ValueCodec1 ? 1 : codec == ValueCodec2 ? 2 : 0;
    if (field.codec != 0)
        field.text = textFieldFromWire(event.value(KeyTextField));
    return field;
}

CommandMessage TextFieldEvent::body(quint32 deviceId) const
{
    CommandMessage body = DeviceEvent::body(deviceId, EventClientTextField);
    DeviceEvent::insert(body, KeyCodec, codec == 2 ? ValueCodec2 : ValueCodec1);
    DeviceEvent::insert(body, KeyTextField, textFieldToWire(text));
    return body;
}
