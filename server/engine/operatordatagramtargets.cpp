/*
 * Keeps the level relay's targets in step with the operators: update sets or removes one according
 * to its link state and port, remove takes it out.
 */
#include "operatordatagramtargets.h"

#include "audiolevelrelay.h"
#include "tarvoclient.h"

#include <QHostAddress>

OperatorDatagramTargets::OperatorDatagramTargets(AudioLevelRelay &levelRelay)
    : relay(levelRelay)
{
}

void OperatorDatagramTargets::update(const TarvoClient &client)
{
    if (client.connection.state != RpcConnection::ConnectedState || client.datagramPort == 0)
        relay.removeOperator(key(client));
    else
        relay.setOperator(key(client), QHostAddress(client.connection.address),
                          client.datagramPort);
}

void OperatorDatagramTargets::remove(const TarvoClient &client)
{
    relay.removeOperator(key(client));
}

quint64 OperatorDatagramTargets::key(const TarvoClient &client)
{
    // The key is the client's address in memory, valid only while the client lives.
    return quint64(quintptr(&client));
}
