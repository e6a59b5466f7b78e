/*
 * Parses the text and routes it by kind: anything but INFO reaches the event handler.
 */
#include "probedevice.h"

#include "commandmessage.h"

void ProbeDevice::signal(const QByteArray &text)
{
    const CommandMessage message{std::string_view(text.constData(), std::size_t(text.size()))};
    if (message.kind == CommandMessage::InfoKind)
        handleInfoSignal(message);
    else
        handleEventSignal(message);
}
