#ifndef TARVO_CLIENT_HISTORYDIAL_H
#define TARVO_CLIENT_HISTORYDIAL_H

#include <QString>

class CallHistoryEntry;

// Whether a call of the history may be dialled again on a codec as the
// device stands: it needs a number, a network the codec offers (codec 2
// dials on the default network only), and no call of the other codec on
// another network.
class HistoryDial
{
public:
    // The device as the check sees it.
    struct Codec
    {
        int codecIndex = 1;
        QString defaultNetwork;
        // The entry's network is in the codec's network list.
        bool networkOffered = false;
        // The device's other codec holds a connection.
        bool otherCodecBusy = false;
    };

    HistoryDial() = delete;

    // The operator's reason why not, in the current language; empty when
    // the call may be dialled.
    static QString refusal(const CallHistoryEntry &entry, const Codec &codec);
};

#endif // TARVO_CLIENT_HISTORYDIAL_H
