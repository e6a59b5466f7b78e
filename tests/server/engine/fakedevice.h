#ifndef TARVO_TEST_FAKEDEVICE_H
#define TARVO_TEST_FAKEDEVICE_H

#include "fakecommand.h"
#include "tarvodevice.h"

#include <QList>
#include <QPointer>

// A configured device whose commands are fakes: the router's side of the
// device is real, the codec behind it is not needed.
class FakeDevice : public TarvoDevice
{
public:
    FakeDevice(int id, TarvoServer *server);

    FakeCommand::Mode mode = FakeCommand::AnswerAtOnce;
    int failCode = -3;
    QList<RequestCommand> kinds;
    QList<QPointer<FakeCommand>> commands;

protected:
    RpcDelegateCall *createCommand(RequestCommand kind, const RpcMessage &request) override;
    // "EVENT;eventType:commStatus;id:<id>;network:<network>;"
    RpcMessage commStatusEvent(const TarvoBaseConnection &connection) override;
};

#endif // TARVO_TEST_FAKEDEVICE_H
