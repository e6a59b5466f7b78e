#ifndef TARVO_TARVOAUDIOCONNECTION_H
#define TARVO_TARVOAUDIOCONNECTION_H

#include "codingparameters.h"
#include "tarvobaseconnection.h"
#include "tarvocallinfo.h"

#include <QDateTime>

// A call on codec channel 1 or 2 or on the coordination line.
class TarvoAudioConnection : public TarvoBaseConnection
{
public:
    // Line 0 is codec channel 1, line 1 codec channel 2, any other the
    // coordination line.
    explicit TarvoAudioConnection(int line);

    // Also takes over the device's codec mode: in double-codec mode only the
    // first remote address is used.
    void attach(TarvoAbstractDevice *device) override;
    // Clears the call; the start time and the codec mode stay.
    void reset() override;
    bool update(const CommandMessage &message, bool fromCodec) override;

    // Stores the pair and counts a ring; false when the pair is unchanged and
    // not ringing (every ringing indication counts).
    bool setStatus(int commStatus, int callStatus);
    // The hang-up request was answered.
    bool setEnding();
    // Whole seconds since the start of the call.
    int duration() const;

    // A call first seen through an event, started secondsAgo seconds ago.
    bool startCall(int direction, int id, const QString &network, int secondsAgo);
    // A call the operator placed to the comma-separated numbers.
    bool startOutgoingCall(int id, const QString &numbers, const QString &network,
                           const CodingParameters &txCoding);

    // The first four comma-separated parts become the remote addresses as
    // given; all parts become the call info's numbers, normalised.
    void setRemoteAddresses(const QString &numbers);
    void setCallInfo(const TarvoCallInfo &info);
    void clearRemoteAddresses();
    // Takes "remote_addr" of a codec event into the slot its B channel or
    // stream names.
    void updateRemoteAddresses(const CommandMessage &event);

    int direction = CallDirection::Invalid;
    int callStatus = CallStatus::Idle;
    bool doubleCodec = false;
    int ringCount = 0;
    QDateTime startTime;
    QString cause;
    QString remoteAddress1;
    QString remoteAddress2;
    QString remoteAddress3;
    QString remoteAddress4;
    TarvoCallInfo callInfo;
    CodingParameters rxCoding;
    CodingParameters txCoding;

private:
    bool updateFromCodec(const CommandMessage &event);
    bool updateFromServer(const CommandMessage &record);
    // Stores the pair without counting rings (the codec path counts itself).
    void storeStatus(int newCommStatus, int newCallStatus);
    // Takes each coding given as a text; an empty text keeps the one held.
    void readCodings(const QString &rx, const QString &tx);
    void rebuildNumbers();
};

#endif // TARVO_TARVOAUDIOCONNECTION_H
