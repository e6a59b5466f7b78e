#ifndef TARVO_GENERALLISTREQUEST_H
#define TARVO_GENERALLISTREQUEST_H

#include "commandmessage.h"

#include <string>
#include <vector>

// A PARAM LIST of the server itself (target "general"): its devices or its
// coding presets.
struct GeneralListRequest
{
    // In the order asked.
    std::vector<std::string> items;

    static GeneralListRequest read(const CommandMessage &request);
    CommandMessage body() const;
};

#endif // TARVO_GENERALLISTREQUEST_H
