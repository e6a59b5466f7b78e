#ifndef TARVO_WIRETEXT_H
#define TARVO_WIRETEXT_H

#include "commandmessage.h"

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>

// Message texts travel as Latin-1 bytes; the model, the stores and the views
// hold QString. The one conversion each way.

inline QString fromWire(std::string_view bytes)
{
    return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

// A character outside Latin-1 becomes "?", as QString::toLatin1() makes it
// (one for each UTF-16 unit). Appended, so that a long list is built without
// a string of its own for every text in it.
inline void appendWire(std::string &out, const QString &text)
{
    const std::size_t start = out.size();
    out.resize(start + std::size_t(text.size()));
    char *to = out.data() + start;
    for (const QChar c : text)
        *to++ = c.unicode() > 0xff ? '?' : char(c.unicode());
}

inline std::string toWire(const QString &text)
{
    std::string bytes;
    appendWire(bytes, text);
    return bytes;
}

// The value of key as text; empty when the message has no such field.
inline QString fieldText(const CommandMessage &message, std::string_view key)
{
    return fromWire(message.value(key));
}

// Adds a field of text, unless the message has the key already.
inline void insertText(CommandMessage &message, std::string_view key, const QString &text)
{
    message.setField(key, toWire(text), CommandMessage::InsertField);
}

// A text field is the one value that travels as UTF-8, with a line separator
// for each line break.
inline QString textFieldFromWire(std::string_view bytes)
{
    QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    text.replace(QChar(lineSeparator), QChar(u'\n'));
    return text;
}

inline std::string textFieldToWire(QString text)
{
    text.replace(QChar(u'\n'), QChar(lineSeparator));
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), std::size_t(utf8.size()));
}

#endif // TARVO_WIRETEXT_H
