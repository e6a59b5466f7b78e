#ifndef TARVO_CODECACTIONS_H
#define TARVO_CODECACTIONS_H

#include "commandmessage.h"

#include <QObject>

#include <map>
#include <string>

class SimulatedCodec;

// What a simulated codec does when it is told to change something: settings
// of its network and audio, its connect command "con" (a new call id, then
// the call's events), its disconnect command "dcon" (the release event) and
// "reboot" (the "rebooting" event, then the link drops; the codec keeps
// listening and is back when the server reconnects).
class CodecActions : public QObject
{
    Q_OBJECT

public:
    // One call the codec holds, by the id it gave it.
    struct Call
    {
        std::string commLink; // "audio", "audio2" or "data"
        std::string network;
        std::string coding;
        std::string remoteAddress;
    };

    explicit CodecActions(SimulatedCodec *codec);

    // The answer to a settings request ("target" "network" or "audio" with
    // neither GET nor LIST) or to "con", "dcon" or "reboot". Keys with an
    // objection, and values the codec cannot take, are answered under their
    // key and left as they were; the others are applied to the profile.
    CommandMessage answer(const CommandMessage &request);
    // What follows the answer once it is on the link: call events, the
    // release, the reboot, the mobile registration after a subscription to
    // network information or a new default network.
    void answered(const CommandMessage &request, const CommandMessage &reply);

    // A settings key the codec objects to with the cause, until cleared.
    void setObjection(const std::string &key, const std::string &cause);
    void clearObjections() { objections.clear(); }

    // Whether calls and hang-ups are followed by the call's events; on unless
    // switched off, for tests of what the server makes of the answer alone.
    void setPlayingCallEvents(bool on) { playingEvents = on; }

    const std::map<int, Call> &calls() const { return activeCalls; }
    // Forgets the calls, as a restart does.
    void clearCalls() { activeCalls.clear(); }
    // The id the next accepted call gets. A negative id makes the codec
    // accept calls without saying their id, as a faulty codec might.
    void setNextCallId(int id) { nextCallId = id; }

private:
    CommandMessage applySettings(const CommandMessage &request);
    std::string objection(const std::string &key, const std::string &value) const;
    CommandMessage connect(const CommandMessage &request);
    CommandMessage disconnect(const CommandMessage &request);
    void sendCallEvent(int id, const Call &call, std::string_view eventType);

    SimulatedCodec *codec;
    std::map<std::string, std::string> objections;
    std::map<int, Call> activeCalls;
    int nextCallId = 1;
    bool playingEvents = true;
};

#endif // TARVO_CODECACTIONS_H
