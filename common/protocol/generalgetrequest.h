#ifndef TARVO_GENERALGETREQUEST_H
#define TARVO_GENERALGETREQUEST_H

#include "commandmessage.h"

#include <string>
#include <vector>

// A PARAM GET of the server itself (target "general"), such as the
// operator's heartbeat.
struct GeneralGetRequest
{
    // In the order asked.
    std::vector<std::string> items;

    static GeneralGetRequest read(const CommandMessage &request);
    CommandMessage body() const;
};

#endif // TARVO_GENERALGETREQUEST_H
