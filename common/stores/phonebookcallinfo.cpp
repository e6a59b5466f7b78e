/*
 * Gives number sets a type and derives two things from it: how a stored number is compared with a
 * query, and which type of number a call over a given network dials.
 */
#include "phonebookcallinfo.h"

#include "codingparameters.h"
#include "networkid.h"

PhoneBookCallInfo::PhoneBookCallInfo(int type)
    : numberType(type)
{
}

PhoneBookCallInfo::PhoneBookCallInfo(const TarvoCallInfo &other)
    : TarvoCallInfo(other)
{
}

PhoneBookCallInfo::~PhoneBookCallInfo() = default;

void PhoneBookCallInfo::clear()
{
    TarvoCallInfo::clear();
    numberType = NumberType::Invalid;
}

QString PhoneBookCallInfo::normalizeNumber(const PhoneBookCallInfo &query, const QString &number)
{
    if (query.numberType != NumberType::Aoip)
        return number;
    const qsizetype colon = number.indexOf(QLatin1Char(':'));
    return colon < 0 ? number : number.left(colon);
}

int PhoneBookCallInfo::numberTypeForNetwork(const QString &network, const CodingParameters &coding)
{
    switch (networkTypeFromText(network)) {
    case NetworkType::Isdn:
        return NumberType::Isdn;
    case NetworkType::Ethernet:
    case NetworkType::Wifi:
        return NumberType::Aoip;
    case NetworkType::Pots:
        return NumberType::Telephony;
    case NetworkType::Mobile:
        // A mobile network alone does not settle the type, so the coding algorithm does.
        return coding.algorithm == CodingAlgorithm::MobileVoice ? NumberType::Telephony
                                                                : NumberType::Aoip;
    default:
        return NumberType::Invalid;
    }
}
