#ifndef TARVO_COMMSTATUSEVENT_H
#define TARVO_COMMSTATUSEVENT_H

#include "commandmessage.h"
#include "connectionenums.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// The "commStatus" event: one connection of a device as the server knows it.
// A data link carries its status, id and network only; a call adds what the
// server knows of its direction, state, party, codings and end.
struct CommStatusEvent
{
    // The link an event names none of: the client keeps no such connection.
    static constexpr int UnknownLink = -1;

    int commStatus = CommStatus::Invalid;
    int id = -1;
    QString network;
    // A CommLink; codec 2's calls are Audio2.
    int commLink = UnknownLink;
    int direction = CallDirection::Invalid;
    int callStatus = CallStatus::Idle;
    // Set once the server has resolved the party; an empty value reads as
    // not set.
    std::optional<QStringList> numbers;
    QString callerName;
    // Coding texts; empty when not known.
    QString codecTx;
    QString codecRx;
    QString cause;

    static CommStatusEvent read(const CommandMessage &event);
    CommandMessage body(quint32 deviceId) const;
};

#endif // TARVO_COMMSTATUSEVENT_H
