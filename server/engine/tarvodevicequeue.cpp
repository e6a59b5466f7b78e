// TarvoDevice: the command queue that runs every codec command one at a time.

#include "tarvodevice.h"

#include "commandkeywords.h"
#include "log.h"
#include "rpcdelegatecall.h"
#include "rpclogtext.h"
#include "rpcreplyloan.h"
#include "tarvohangupcallaction.h"
#include "tarvoserver.h"
#include "tarvosimplecommand.h"

#include <utility>

void TarvoDevice::enqueue(RpcDelegateCall *command)
{
    if (!command)
        return;
    Log::debug(logPrefix() + QStringLiteral("enqueue(message id=%1)").arg(command->id()));
    command->setParent(this);
    m_commands.append(command);
    runQueue();
}

RpcAsyncCall TarvoDevice::enqueueOperatorCommand(RpcDelegateCall *command)
{
    // Far above what any operator position asks of one codec: a queue this
    // long only comes from a client gone wrong, and each entry may hold its
    // operator's answer for seconds.
    // Bytes too: a thousand requests of megabytes each would hold gigabytes
    // for as long as the codec takes. One request always gets in.
    const qint64 bytes = qint64(command->request.textSize());
    if (m_commands.size() - ownCommands.size() + heldHangups.size() >= maxQueuedOperatorRequests
        || (queuedOperatorBytes > 0 && queuedOperatorBytes + bytes > maxQueuedOperatorBytes)) {
        const CommandMessage request = command->request;
        delete command;
        return TarvoServer::errorReply(request, CommandKeywords::Cause115ResourceBusy);
    }
    operatorRequestBytes.insert(command, bytes);
    queuedOperatorBytes += bytes;
    // The handle is taken first: a command that finishes inside enqueue()
    // has already been handed over for deletion when it returns.
    const RpcAsyncCall call = *command;
    if (learningCalls && dynamic_cast<TarvoHangupCallAction *>(command)) {
        command->setParent(this);
        heldHangups.append(command);
        return call;
    }
    enqueue(command);
    return call;
}

void TarvoDevice::releaseHeldHangups()
{
    learningCalls = false;
    // Behind the identification's own commands: the calls' events, which
    // follow the codec's answer, reach the model before a hang-up goes out.
    const QList<RpcDelegateCall *> held = std::exchange(heldHangups, {});
    for (RpcDelegateCall *command : held)
        enqueue(command);
}

void TarvoDevice::runQueue()
{
    // One loop starts the commands one after the other. A command that
    // finishes inside its own start would otherwise start the next from
    // inside its completion, one stack level per queued command.
    if (runningQueue)
        return;
    runningQueue = true;
    // A closing link is about to drop: the commands behind wait for that
    // and are cancelled with the rest, rather than failing one by one as
    // not connected.
    while (!headStarted && !m_commands.isEmpty()
           && m_connection.state != RpcConnection::ClosingState) {
        // The codec's signals held back while the last command ran reach
        // the model before the next command goes out; otherwise a queue
        // that never empties would hold them back for ever.
        if (m_connection.state == RpcConnection::ConnectedState) {
            m_connection.notifyDeferredSignals();
            if (headStarted || m_commands.isEmpty())
                continue;
        }
        headStarted = true;
        startCommand(m_commands.first());
    }
    runningQueue = false;
}

void TarvoDevice::startCommand(RpcDelegateCall *command)
{
    Log::debug(logPrefix() + QStringLiteral("execute(message id=%1)").arg(command->id()));
    QObject::connect(command, &RpcDelegateCall::finished, this, &TarvoDevice::commandCompleted,
                     Qt::DirectConnection);
    command->start(&m_connection);
}

void TarvoDevice::commandCompleted(RpcDelegateCall *command)
{
    // Only the head runs; anything else finishing here was never started
    // by the queue and is simply let go.
    const bool isHead = !m_commands.isEmpty() && m_commands.first() == command;
    {
        // The outcome stays in the command's record, lent while it is read.
        const RpcReplyLoan loan(*command);
        const RpcMessage &reply = loan.message();
        if (reply.type == RpcMessage::ResponseMessage) {
            Log::info(logPrefix()
                      + QStringLiteral("commandCompleted(message=%1)").arg(rpcLogText(reply.body)));
        } else {
            Log::info(logPrefix()
                      + QStringLiteral("commandCompleted(error=%1)").arg(reply.errorCode));
        }
        // Own commands only: an operator's request may carry any id, -97 included.
        if (ownCommands.remove(command)) {
            if (const ReplyHandler handler = replyHandler(command->id()))
                (this->*handler)(command, reply);
        }
    }
    QObject::disconnect(command, nullptr, this, nullptr);
    command->deleteLater();
    // A handler queued its successor behind this command: that is started now.
    forgetCommand(command);
    if (isHead) {
        headStarted = false;
        runQueue();
    }
}

void TarvoDevice::abortPendingCommands(int errorCode)
{
    Log::debug(logPrefix() + QStringLiteral("abortPendingCommands()"));
    while (!m_commands.isEmpty()) {
        headStarted = false;
        dropCommand(m_commands.first(), errorCode);
    }
    refuseHeldHangups(errorCode);
}

void TarvoDevice::refuseHeldHangups(int errorCode)
{
    learningCalls = false;
    while (!heldHangups.isEmpty())
        dropCommand(heldHangups.first(), errorCode);
}

void TarvoDevice::dropCommand(RpcDelegateCall *command, int errorCode)
{
    forgetCommand(command);
    ownCommands.remove(command);
    QObject::disconnect(command, nullptr, nullptr, nullptr);
    command->cancel(errorCode);
    // Later, not now: the command may be on the stack, finishing the
    // very exchange whose failure led here.
    command->deleteLater();
}

void TarvoDevice::forgetCommand(RpcDelegateCall *command)
{
    m_commands.removeOne(command);
    heldHangups.removeOne(command);
    queuedOperatorBytes -= operatorRequestBytes.take(command);
}

RpcAsyncCall TarvoDevice::sendCommand(std::string_view codecText, int requestCode)
{
    CommandMessage request;
    if (request.parse(codecText) != 0)
        return RpcAsyncCall::createFailed(RpcConnection::SerializationError);
    return queueOwnRequest(request, requestCode);
}

RpcAsyncCall TarvoDevice::queueOwnRequest(const CommandMessage &request, int requestCode)
{
    auto *command = new TarvoSimpleCommand(requestCode, this);
    command->request = request;
    command->timeoutSeconds = rpcDefaultTimeout;
    // The handle is taken first: a command that finishes inside enqueue()
    // has already been handed over for deletion when it returns.
    const RpcAsyncCall call = *command;
    queueOwn(command);
    return call;
}

void TarvoDevice::queueOwn(RpcDelegateCall *command)
{
    if (command->id() < -1)
        ownCommands.insert(command);
    enqueue(command);
}

TarvoDevice::ReplyHandler TarvoDevice::replyHandler(int requestCode)
{
    switch (requestCode) {
    case GetDeviceCode:
        return &TarvoDevice::handleGetDeviceReply;
    case ListDeviceOptsCode:
        return &TarvoDevice::handleListDeviceOptsReply;
    case ListDefaultNetworkCode:
        return &TarvoDevice::handleListDefaultNetworkReply;
    case GetDefaultNetworkCode:
        return &TarvoDevice::handleGetDefaultNetworkReply;
    case GetCodecModeCode:
        return &TarvoDevice::handleGetCodecModeReply;
    case GetCodecCode:
        return &TarvoDevice::handleGetCodecReply;
    case GetDoubleCodecCode:
        return &TarvoDevice::handleGetDoubleCodecReply;
    case GetSipStateCode:
        return &TarvoDevice::handleGetSipStateReply;
    case GetSipState2Code:
        return &TarvoDevice::handleGetSipState2Reply;
    case InitializationEndCode:
        return &TarvoDevice::initializeCompleted;
    case DoSubscribeCode:
        return &TarvoDevice::handleDoSubscribeReply;
    case PollNetworksCode:
        return &TarvoDevice::handlePollNetworksReply;
    case ListCodingPresetsCode:
        return &TarvoDevice::handleListCodingPresetsReply;
    case DoRequestCommEventsCode:
        return &TarvoDevice::handleDoRequestCommEventsReply;
    case GetMobileIdCode:
        return &TarvoDevice::handleGetMobileIdReply;
    default:
        return nullptr;
    }
}
