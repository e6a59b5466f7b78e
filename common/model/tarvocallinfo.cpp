/*
 * Holds a caller's name and numbers, with each number passing through addNumber to be normalised.
 */
#include "tarvocallinfo.h"

TarvoCallInfo::~TarvoCallInfo() = default;

void TarvoCallInfo::clear()
{
    name.clear();
    numbers.clear();
}

void TarvoCallInfo::addNumber(const QString &number)
{
    if (number.isEmpty())
        return;
    // Turns tabs and line breaks into spaces, so removing spaces then removes all blanks.
    QString normalised = number.simplified();
    normalised.remove(QLatin1Char(' '));
    if (!normalised.isEmpty())
        numbers.append(normalised);
}

void TarvoCallInfo::setNumbers(const QStringList &list)
{
    numbers.clear();
    for (const QString &number : list)
        addNumber(number);
}
