/*
 * Builds the set of values a simulated codec reports, starting from the defaults in the class and
 * changing what a named profile needs. The mobile registration is set by a second name,
 * independent of the profile, so a caller picks the profile first and then applies the
 * registration to it.
 */
#include "codecprofile.h"

#include "commandkeywords.h"

QStringList CodecProfile::names()
{
    // A name added here needs its own branch in named(), or the program offers it and then rejects
    // it.
    return {QStringLiteral("single"), QStringLiteral("double"), QStringLiteral("mobile"),
            QStringLiteral("minimal")};
}

CodecProfile CodecProfile::named(const QString &name, bool *ok)
{
    // Each branch overrides only what differs from the defaults, so a changed default reaches the
    // other profiles too: "double" keeps dstreamMode "disabled" because it never sets it.
    CodecProfile profile;
    bool known = true;
    if (name == QLatin1String("single")) {
        // The defaults: options asked, both SIP accounts, single codec mode.
    } else if (name == QLatin1String("double")) {
        // An older unit: its build date keeps the options from being asked,
        // and its firmware has one SIP account.
        profile.model = "tarvo5s";
        profile.version = "3.2.0";
        profile.buildDate = "2015-06-01";
        profile.options.clear();
        profile.networks = {"isdn.1", "isdn.2", "aoip"};
        profile.defaultNetwork = "isdn.1";
        profile.codecMode = "cmode_double";
        profile.coding1 = "G722";
        profile.coding2 = "PCMA";
        profile.eimVersion = "1.4.2";
    } else if (name == QLatin1String("mobile")) {
        profile.model = "dranselip";
        profile.version = "5.0.3";
        profile.buildDate = "2022-09-12";
        profile.options = {"ip_dcodec", "ip_dstream_2", "ip_dsipsvr"};
        profile.networks = {"mobile.1", "mobile.2", "eth.1"};
        profile.defaultNetwork = "mobile.1";
        profile.secondaryNetwork = "eth.1";
        profile.dstreamMode = "enabled";
        profile.coding = "AAC-lbr/48000/mono/64000";
        profile.eimVersion = "2.0.10";
        profile.sipState2 = "unregistered";
        profile.sipStateCause2 = "123-not registered";
        // Only mobile.1 has an open data connection here; an id request for mobile.2 is answered
        // with "no connection".
        profile.mobileDataIds = {{"mobile.1", "12"}};
    } else if (name == QLatin1String("minimal")) {
        // The shortest chain: no options, one network, one SIP account.
        profile.model = "tarvo5";
        profile.version = "2.9.1";
        profile.buildDate = "2014-02-03";
        profile.options.clear();
        profile.networks = {"eth.1"};
        profile.eimVersion = "1.0.0";
    } else {
        known = false;
    }
    if (ok)
        *ok = known;
    return profile;
}

QStringList CodecProfile::registrationNames()
{
    return {QStringLiteral("registered"), QStringLiteral("unregistered"), QStringLiteral("pin")};
}

bool CodecProfile::setRegistration(const QString &name)
{
    if (name == QLatin1String("registered")) {
        mobileRegistration = "home";
        mobileOperator = "Tarvo Mobile";
    } else if (name == QLatin1String("unregistered")) {
        // The cause takes the place of the state, and the operator is cleared so that no name from
        // an earlier registration stays behind.
        mobileRegistration = CommandKeywords::Cause123NotRegistered;
        mobileOperator.clear();
    } else if (name == QLatin1String("pin")) {
        mobileRegistration = CommandKeywords::Cause122PinRequired;
        mobileOperator.clear();
    } else {
        return false;
    }
    return true;
}
