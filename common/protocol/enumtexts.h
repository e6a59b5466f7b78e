#ifndef TARVO_ENUMTEXTS_H
#define TARVO_ENUMTEXTS_H

#include <QLatin1String>
#include <QString>

#include <array>
#include <cstddef>

// Text tables of the plain-int enumerations whose values run from 0: the
// value is the position of its text, and entry 0 is the default both ways.
// Comparisons are case-sensitive.
namespace EnumTexts {

// Text of value, or of entry 0 for a value outside the table.
template<std::size_t N>
QString textOf(const std::array<const char *, N> &table, int value)
{
    if (value < 0 || value >= int(N))
        value = 0;
    return QLatin1String(table[std::size_t(value)]);
}

// Value of text, or 0 for a text not in the table.
template<std::size_t N>
int valueOf(const std::array<const char *, N> &table, const QString &text)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (text == QLatin1String(table[i]))
            return int(i);
    }
    return 0;
}

} // namespace EnumTexts

#endif // TARVO_ENUMTEXTS_H
