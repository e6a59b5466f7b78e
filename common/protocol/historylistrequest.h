#ifndef TARVO_HISTORYLISTREQUEST_H
#define TARVO_HISTORYLISTREQUEST_H

#include "commandmessage.h"

#include <QString>

#include <string>
#include <vector>

// A PARAM LIST of the server's call history (target "history"): its
// entries ("callEntry"), only those of one device or of one line type when
// the request names them.
struct HistoryListRequest
{
    // In the order asked.
    std::vector<std::string> items;
    // A device's address; empty: every device.
    QString device;
    // A line type's text; empty: every type.
    QString type;

    static HistoryListRequest read(const CommandMessage &request);
    CommandMessage body() const;
};

#endif // TARVO_HISTORYLISTREQUEST_H
