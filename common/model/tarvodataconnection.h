#ifndef TARVO_TARVODATACONNECTION_H
#define TARVO_TARVODATACONNECTION_H

#include "tarvobaseconnection.h"

// A data connection of one of the codec's mobile networks.
class TarvoDataConnection : public TarvoBaseConnection
{
public:
    TarvoDataConnection();

    void reset() override;
    bool update(const CommandMessage &message, bool fromCodec) override;
};

#endif // TARVO_TARVODATACONNECTION_H
