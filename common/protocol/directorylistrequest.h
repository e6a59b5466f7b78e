#ifndef TARVO_DIRECTORYLISTREQUEST_H
#define TARVO_DIRECTORYLISTREQUEST_H

#include "commandmessage.h"

#include <QString>

#include <string>
#include <vector>

// A PARAM LIST of the server's phone book (target "directory"): its
// contacts ("bookEntry"), or the number sets of one contact ("numbers"),
// either of them only of one number type when the request names one.
struct DirectoryListRequest
{
    // In the order asked.
    std::vector<std::string> items;
    // A number type's text; empty: every type.
    QString type;
    // The contact whose number sets are asked for.
    QString name;

    static DirectoryListRequest read(const CommandMessage &request);
    CommandMessage body() const;
};

#endif // TARVO_DIRECTORYLISTREQUEST_H
