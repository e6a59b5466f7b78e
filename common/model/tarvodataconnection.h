#ifndef TARVO_TARVODATACONNECTION_H
#define TARVO_TARVODATACONNECTION_H

#include "tarvobaseconnection.h"

#include <memory>

// A data connection of one of the codec's mobile networks.
class TarvoDataConnection : public TarvoBaseConnection
{
public:
    TarvoDataConnection();
    // A connection the codec reports up, not yet owned by any device.
    static std::unique_ptr<TarvoDataConnection> connected(int id, const QString &network);

    void reset() override;
    bool update(const CommandMessage &message, bool fromCodec) override;
};

#endif // TARVO_TARVODATACONNECTION_H
