#ifndef TARVO_CODECPROFILE_H
#define TARVO_CODECPROFILE_H

#include <QStringList>

#include <map>
#include <string>
#include <vector>

// What one simulated codec is: the values it reports when asked. Every text
// is a wire text, sent exactly as it stands; an empty text is answered as an
// empty value, which is how a test makes a required value go missing.
// A default-constructed profile is the "single" profile.
class CodecProfile
{
public:
    // The names the command-line program accepts: single, double, mobile, minimal.
    static QStringList names();
    // The profile of that name; the default profile and ok false for any other name.
    static CodecProfile named(const QString &name, bool *ok = nullptr);
    // The mobile registrations the command-line program accepts: registered
    // (on the home network), unregistered, pin (the SIM waits for its PIN).
    static QStringList registrationNames();
    // Sets the mobile registration and operator of that name; false, and
    // nothing changed, for any other name.
    bool setRegistration(const QString &name);

    std::string model = "tarvo6";
    std::string version = "4.2.1";
    std::string buildDate = "2021-03-04";
    // Items of "device_opts", such as "ip_dcodec" or "ip_dstream_2".
    std::vector<std::string> options = {"ip_dcodec", "ip_dstream_1"};
    // Available networks in the order the codec lists them.
    std::vector<std::string> networks = {"eth.1", "isdn.1"};
    std::string defaultNetwork = "eth.1";
    std::string secondaryNetwork;
    std::string codecMode = "cmode_normal"; // or "cmode_double"
    std::string dstreamMode = "disabled";   // or "enabled"
    // Codings as wire texts: the one of single codec mode, the two of double codec mode.
    std::string coding = "G722";
    std::string coding1 = "G722";
    std::string coding2 = "G722";
    std::string sipState = "registered";
    std::string sipStateCause;
    std::string sipState2 = "registered";
    std::string sipStateCause2;
    std::string eimVersion = "2.1.0";
    // What "LIST:mode" answers for one of the codec's mobile networks.
    std::string mobileModes = "data,gsm_voice";
    // The registration of the mobile networks with their operator, as the
    // network-info report carries it: "home" or "roaming" with the
    // operator's name, or the cause that keeps the codec off the network
    // ("123-not registered", "122-pin required") and no operator.
    std::string mobileRegistration = "home";
    std::string mobileOperator = "Tarvo Mobile";
    // The id of the open data connection of a mobile network; a network
    // without an entry has none.
    std::map<std::string, std::string> mobileDataIds;
    // The codings the codec can run in single and in double codec mode, each
    // written with all its parts ("MPA2P/48000/stereo/128000"): the answers
    // to the coding checks are drawn from them.
    std::vector<std::string> singleCodings = {
        "G722/16000/mono/64000",     "PCMA/8000/mono/64000",       "PCMU/8000/mono/64000",
        "MPA2P/48000/mono/64000",    "MPA2P/48000/mono/128000",    "MPA2P/48000/stereo/128000",
        "MPA2P/48000/stereo/192000", "MPA2P/48000/stereo/256000",  "AAC-lbr/48000/mono/64000",
        "AAC-lbr/48000/stereo/128000", "OPUS/48000/stereo/96000", "GSM/8000/mono/13000"};
    std::vector<std::string> doubleCodings = {
        "G722/16000/mono/64000", "PCMA/8000/mono/64000", "AAC-lbr/48000/mono/64000"};
};

#endif // TARVO_CODECPROFILE_H
