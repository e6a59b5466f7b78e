#ifndef TARVO_CONNECTIONENUMS_H
#define TARVO_CONNECTIONENUMS_H

#include <QString>

// The enumerations that describe a connection. They cross the wire only as
// their texts; a value outside a table is written as the table's default and
// a text not in a table reads as the default. Comparisons are case-sensitive.

// State of a call; texts of the status-record key "callStatus".
namespace CallStatus {
enum : int {
    Idle = 0,
    Initiated = 1,
    Accepted = 2,
    CallRedial = 3,
    Proceeding = 4,
    Ringing = 5,
    Established = 6,
    Negotiating = 7,
    WaitingSync = 8,
    Synchronized = 9,
    SyncLost = 10,
    Ending = 11,
    Released = 12,
    Error = 13,
    Lost = 14
};
}

// State of a connection; texts of the key "commStatus".
namespace CommStatus {
enum : int { Invalid = 0, Connecting = 1, Connected = 2, Disconnecting = 3, Disconnected = 4 };
}

// Who placed a call; texts of "commSource" and of the call history.
namespace CallDirection {
enum : int { Invalid = -1, Outgoing = 0, Incoming = 1 };
}

// Kind of a connection in the codec's vocabulary ("comm_link").
namespace CommLink {
enum : int { Audio = 0, Audio2 = 1, CoordLine = 2, Data = 3 };
}

QString callStatusToText(int status);
int callStatusFromText(const QString &text);
QString commStatusToText(int status);
int commStatusFromText(const QString &text);
QString directionToText(int direction);
int directionFromText(const QString &text);
QString commLinkToText(int commLink);
int commLinkFromText(const QString &text);
// Only the links a call can run on besides codec 1: "audio2" and "coord_line".
int audioCommLinkFromText(const QString &text);

#endif // TARVO_CONNECTIONENUMS_H
