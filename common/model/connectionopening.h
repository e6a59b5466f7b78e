#ifndef TARVO_CONNECTIONOPENING_H
#define TARVO_CONNECTIONOPENING_H

#include "connectionenums.h"

#include <QString>

#include <memory>

class TarvoBaseConnection;

// A connection an event tells of that its device does not hold yet, and
// the one way such a report becomes a connection. The two programs hear of
// connections differently, and each names its rule where it opens one:
// - a codec reports a call from its first dial or ring on, with how long it
//   has run, and a data link once it is up: the server takes every report;
// - the server's "commStatus" events reach a client also while a connection
//   goes down: a client takes only a call being set up or up, in a direction
//   it knows, and a data link that is up.
struct ConnectionOpening
{
    enum Rule { EveryReport, LiveReportsOnly };

    // Only CommLink::Audio, Audio2 and Data open a connection.
    int commLink = CommLink::Audio;
    int id = -1;
    QString network;
    // Of a call.
    int direction = CallDirection::Invalid;
    int commStatus = CommStatus::Invalid;
    // How long a call has already run.
    int secondsAgo = 0;

    // The connection the report opens, owned by no device yet; null when
    // the rule does not take the report.
    std::unique_ptr<TarvoBaseConnection> open(Rule rule) const;
};

#endif // TARVO_CONNECTIONOPENING_H
