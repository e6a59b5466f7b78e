#ifndef TARVO_RPCLOGTEXT_H
#define TARVO_RPCLOGTEXT_H

#include "commandmessage.h"

#include <QString>

#include <cstddef>
#include <string_view>

// The bytes of a body a log line shows; a longer body is shown as its start
// followed by "… (<N> bytes)", N being the whole body's length.
inline constexpr std::size_t rpcLogTextBytes = 1024;

// The text of a message body as log lines show it: the value of a "password"
// field is written as "***". The mask takes the value's place while the parsed
// message is serialised, so that no escaping inside the value can hide the
// secret; the text is cut after the mask, so no cut can show part of
// a secret. Only the shown start is ever built, however long the body.
// Bytes are taken as Latin-1, one character each.
QString rpcLogText(const CommandMessage &body);

// The same for a body whose serialised text is at hand: the text is used as
// it is when the body holds no password. A password's value is replaced by
// mask (the operator client's own request lines show an empty value).
QString rpcLogText(const CommandMessage &body, std::string_view text,
                   std::string_view mask = "***");

#endif // TARVO_RPCLOGTEXT_H
