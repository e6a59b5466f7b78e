#ifndef TARVO_PHONEBOOKCALLINFO_H
#define TARVO_PHONEBOOKCALLINFO_H

#include "numbertype.h"
#include "tarvocallinfo.h"

class CodingParameters;

// One number set of a phone-book contact: a name, the numbers and their
// NumberType. Also the query of a caller look-up, whose type selects the
// number sets to search and whose name receives the contact found.
class PhoneBookCallInfo : public TarvoCallInfo
{
public:
    explicit PhoneBookCallInfo(int numberType = NumberType::Invalid);
    PhoneBookCallInfo(const PhoneBookCallInfo &other) = default;
    // The party's name and numbers, without a type.
    PhoneBookCallInfo(const TarvoCallInfo &other);
    PhoneBookCallInfo &operator=(const PhoneBookCallInfo &other) = default;
    ~PhoneBookCallInfo() override;

    void clear() override;

    // The number as the query's type compares it: an audio-over-IP address
    // loses its port (the part from the first ":").
    static QString normalizeNumber(const PhoneBookCallInfo &query, const QString &number);
    // The type of number that a call over the network dials; 0 when the
    // network says nothing about it ("aoip", leased lines, unknown texts).
    static int numberTypeForNetwork(const QString &network, const CodingParameters &coding);

    int numberType = NumberType::Invalid;
};

#endif // TARVO_PHONEBOOKCALLINFO_H
