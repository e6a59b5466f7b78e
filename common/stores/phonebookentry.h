#ifndef TARVO_PHONEBOOKENTRY_H
#define TARVO_PHONEBOOKENTRY_H

#include "phonebookcallinfo.h"

#include <QMap>
#include <QString>

// One contact: a name and at most one number set per NumberType, in
// ascending type order. A plain value; its members are implicitly shared.
class PhoneBookEntry
{
public:
    // True for a named contact whose every number set has a type and numbers.
    bool isValid() const;
    // Copies the number set of the type into out; false for type 0 or none.
    bool callInfo(int numberType, PhoneBookCallInfo &out) const;
    // Stores a copy under its type, named after the contact. Refused for
    // type 0 and for a type the contact already has: replacing a set takes
    // removeCallInfo first.
    bool setCallInfo(const PhoneBookCallInfo &callInfo);
    bool removeCallInfo(int numberType);
    // Stores the name simplified, in the contact and in every number set.
    void setName(const QString &newName);
    // Whether the first number of one of the contact's sets equals the
    // number, normalised for the query; a match fills the query's name and
    // numbers and leaves its type.
    bool match(const QString &number, PhoneBookCallInfo &query) const;
    void clear();

    // The name a contact given this text is stored under: simplified, and
    // characters that a file or a list answer cannot carry replaced by "?".
    static QString cleanName(const QString &name);

    QString name;
    QMap<int, PhoneBookCallInfo> callInfos;
};

#endif // TARVO_PHONEBOOKENTRY_H
