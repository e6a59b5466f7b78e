/*
 * Keeps one contact's name and its number sets, held in a map keyed by number type. Names and
 * numbers pass through the text cleaning on their way in through setName and setCallInfo, and both
 * keep each set's name equal to the contact's. Look-ups copy data out, so a caller changes a
 * stored set by removing it and setting it again.
 */
#include "phonebookentry.h"

#include "storefile.h"

bool PhoneBookEntry::isValid() const
{
    if (name.isEmpty() || callInfos.isEmpty())
        return false;
    for (auto it = callInfos.cbegin(); it != callInfos.cend(); ++it) {
        if (it.key() == NumberType::Invalid || it.value().numbers.isEmpty())
            return false;
    }
    return true;
}

bool PhoneBookEntry::callInfo(int numberType, PhoneBookCallInfo &out) const
{
    if (numberType == NumberType::Invalid)
        return false;
    const auto it = callInfos.constFind(numberType);
    if (it == callInfos.cend())
        return false;
    out = it.value();
    return true;
}

bool PhoneBookEntry::setCallInfo(const PhoneBookCallInfo &info)
{
    if (info.numberType == NumberType::Invalid || callInfos.contains(info.numberType))
        return false;
    PhoneBookCallInfo stored = info;
    // The name that came with the info is dropped; a later setName renames this set too, so the
    // two may be called in either order.
    stored.name = cleanName(name);
    // Numbers enter the book here; a separator inside one would forge
    // records in list answers and make the file unreadable.
    for (QString &number : stored.numbers)
        number = StoreFile::cleanText(number);
    callInfos.insert(stored.numberType, stored);
    return true;
}

bool PhoneBookEntry::removeCallInfo(int numberType)
{
    if (numberType == NumberType::Invalid)
        return false;
    return callInfos.remove(numberType) > 0;
}

void PhoneBookEntry::setName(const QString &newName)
{
    name = cleanName(newName);
    for (PhoneBookCallInfo &info : callInfos)
        info.name = name;
}

bool PhoneBookEntry::match(const QString &number, PhoneBookCallInfo &query) const
{
    // The map runs in ascending type order, so a query of type Invalid, which skips no set, takes
    // the lowest type that matches.
    for (const PhoneBookCallInfo &info : callInfos) {
        if (query.numberType != NumberType::Invalid && query.numberType != info.numberType)
            continue;
        const QString first = info.numbers.isEmpty() ? QString() : info.numbers.first();
        if (PhoneBookCallInfo::normalizeNumber(query, first) != number)
            continue;
        query.name = info.name.simplified();
        query.setNumbers(info.numbers);
        return true;
    }
    return false;
}

void PhoneBookEntry::clear()
{
    name.clear();
    callInfos.clear();
}

QString PhoneBookEntry::cleanName(const QString &name)
{
    // Simplify first, so that vertical tab and form feed, which are white
    // space, become blanks rather than question marks.
    return StoreFile::cleanText(name.simplified());
}
