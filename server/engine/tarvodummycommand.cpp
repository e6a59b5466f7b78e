/*
 * Builds its own answer in execute() and finishes there, so the queue moves on without the
 * connection being used.
 */
#include "tarvodummycommand.h"

#include "commandkeywords.h"
#include "tarvodevice.h"

TarvoDummyCommand::TarvoDummyCommand(int requestCode, TarvoDevice *owner)
    : RpcDelegateCall(requestCode, owner)
    , device(owner)
{
}

void TarvoDummyCommand::execute(RpcConnection *)
{
    CommandMessage answer(CommandMessage::ParamKind);
    answer.setField(CommandKeywords::KeyReturn, CommandKeywords::ReturnOk,
                    CommandMessage::InsertField);
    finishWith(std::move(answer));
}

bool TarvoDummyCommand::createRequest(CommandMessage &, int &)
{
    return false;
}

void TarvoDummyCommand::handleResponse(const RpcMessage &)
{
    // No request goes out, so a reply arriving here belongs to no exchange and fails the command.
    setFailed(-1);
}
