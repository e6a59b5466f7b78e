#ifndef TARVO_CLIENT_COMMANDVALUE_H
#define TARVO_CLIENT_COMMANDVALUE_H

#include <QString>

// Values the operator types or chooses, made fit to stand in a request text
// as one field value, so that the server reads back exactly that value.
namespace CommandValue {

// A backslash before every backslash and every ";".
QString escaped(const QString &value);
// A text field's value: UTF-8 bytes (carried as Latin-1 characters, as the
// link sends text) with U+001F for every line break, escaped.
QString textField(const QString &text);
// The inverse of textField's encoding for a value read from a message.
QString fromTextField(const QString &value);

} // namespace CommandValue

#endif // TARVO_CLIENT_COMMANDVALUE_H
