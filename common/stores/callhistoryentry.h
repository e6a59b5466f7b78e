#ifndef TARVO_CALLHISTORYENTRY_H
#define TARVO_CALLHISTORYENTRY_H

#include "codingparameters.h"
#include "connectionenums.h"
#include "linetype.h"
#include "tarvocallinfo.h"

#include <QDateTime>
#include <QString>

class TarvoAudioConnection;

// One call of the call history: the remote party (name and numbers) and
// when, how long, which way, on which line, codec and network it ran, how
// it ended and with which codings.
class CallHistoryEntry : public TarvoCallInfo
{
public:
    // The time stamp is the current time.
    CallHistoryEntry();
    explicit CallHistoryEntry(const TarvoCallInfo &callInfo);
    // The entry of a call that ends now; the device stays empty.
    explicit CallHistoryEntry(const TarvoAudioConnection &connection);
    CallHistoryEntry(const CallHistoryEntry &other) = default;
    CallHistoryEntry &operator=(const CallHistoryEntry &other) = default;
    ~CallHistoryEntry() override;

    // Takes the call of the connection; the device is left as it was.
    void assign(const TarvoAudioConnection &connection);
    // Everything back to the defaults except the time stamp.
    void clear() override;

    // The entry as one line: eleven fields joined by the field separator,
    // the transmit coding before the receive coding.
    QString toRecord() const;
    // Reads as many fields as the text has; the others keep their defaults.
    static CallHistoryEntry fromRecord(const QString &text);

    // "yyyy-MM-ddThh:mm:ssZ" in UTC, the form of records and files.
    static QString timestampToText(const QDateTime &timestamp);
    // An invalid time for a text not in that form. Built from its UTC parts
    // so that a local-time gap cannot shift it.
    static QDateTime timestampFromText(const QString &text);

    QDateTime timestamp;
    int duration = 0;
    int direction = CallDirection::Invalid;
    int type = LineType::Audio1;
    QString device;
    QString network;
    QString cause;
    CodingParameters rxCodec;
    CodingParameters txCodec;
};

#endif // TARVO_CALLHISTORYENTRY_H
