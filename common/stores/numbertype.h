#ifndef TARVO_NUMBERTYPE_H
#define TARVO_NUMBERTYPE_H

#include <QString>

// The kind of a phone-book number set, a plain int on the wire and in files.
namespace NumberType {
enum : int { Invalid = 0, Telephony = 1, Isdn = 2, Aoip = 3 };
}

// "telephony", "isdn" or "aoip"; "invalid" for any other value.
QString numberTypeToText(int numberType);
// Exact, case-sensitive; any other text gives Invalid.
int numberTypeFromText(const QString &text);

#endif // TARVO_NUMBERTYPE_H
