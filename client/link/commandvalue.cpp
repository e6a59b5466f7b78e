/*
 * Encodes text first and escapes it last; the way back only decodes, so it expects a value whose
 * escaping backslashes are already gone.
 */
#include "commandvalue.h"

#include "commandmessage.h"

namespace CommandValue {

QString escaped(const QString &value)
{
    QString result;
    result.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('\\') || c == QLatin1Char(';'))
            result += QLatin1Char('\\');
        result += c;
    }
    return result;
}

QString textField(const QString &text)
{
    QString lines = text;
    // The pair goes first: after the single "\n", a "\r" would be left before each separator.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QChar(QLatin1Char('\n')), QChar(lineSeparator));
    return escaped(QString::fromLatin1(lines.toUtf8()));
}

QString fromTextField(const QString &value)
{
    QString text = QString::fromUtf8(value.toLatin1());
    text.replace(QChar(lineSeparator), QChar(QLatin1Char('\n')));
    return text;
}

} // namespace CommandValue
