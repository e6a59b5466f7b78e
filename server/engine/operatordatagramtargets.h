#ifndef TARVO_OPERATORDATAGRAMTARGETS_H
#define TARVO_OPERATORDATAGRAMTARGETS_H

#include <QtGlobal>

class AudioLevelRelay;
class TarvoClient;

// The operators' places among the audio-level relay's targets, one per
// connected operator that named a datagram port, keyed by its client.
class OperatorDatagramTargets
{
public:
    explicit OperatorDatagramTargets(AudioLevelRelay &relay);

    // Hands the relay the operator's datagram address, or takes it away
    // when the operator has no port or is not connected. Only to the
    // address the operator is connected from: a datagram port is all an
    // operator can name.
    void update(const TarvoClient &client);
    void remove(const TarvoClient &client);

private:
    static quint64 key(const TarvoClient &client);

    AudioLevelRelay &relay;
};

#endif // TARVO_OPERATORDATAGRAMTARGETS_H
