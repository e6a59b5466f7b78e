#ifndef TARVO_GENERALSETREQUEST_H
#define TARVO_GENERALSETREQUEST_H

#include "commandmessage.h"

#include <optional>
#include <string>
#include <vector>

// A PARAM SET on the server itself (target "general"): the UDP port the
// operator takes audio levels on, 0 for none.
struct GeneralSetRequest
{
    // As the request wrote it, negative numbers included.
    std::optional<int> datagramPort;
    // What read() found besides: the keys that name no setting, in key
    // order. body() leaves them out.
    std::vector<std::string> otherKeys;

    static GeneralSetRequest read(const CommandMessage &request);
    CommandMessage body() const;
};

#endif // TARVO_GENERALSETREQUEST_H
