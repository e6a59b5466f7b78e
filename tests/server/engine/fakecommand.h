#ifndef TARVO_TEST_FAKECOMMAND_H
#define TARVO_TEST_FAKECOMMAND_H

#include "rpcdelegatecall.h"

// A device command whose outcome the test decides: it answers at once, fails
// at once, or waits until the test finishes it. Its answer is the request
// with "return" "OK", so that a test sees which request it carries.
class FakeCommand : public RpcDelegateCall
{
    Q_OBJECT

public:
    enum Mode { AnswerAtOnce, FailAtOnce, Wait };

    FakeCommand(const RpcMessage &request, QObject *parent, Mode mode, int failCode);

    void answer();
    void failWith(int code);

protected:
    void execute(RpcConnection *connection) override;
    bool createRequest(CommandMessage &body, int &timeoutSeconds) override;
    void handleResponse(const RpcMessage &response) override;

private:
    Mode mode;
    int failCode;
};

#endif // TARVO_TEST_FAKECOMMAND_H
