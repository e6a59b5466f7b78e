// TarvoDevice: operators' requests routed to the codec.

#include "tarvodevice.h"

#include "commandkeywords.h"
#include "devicerequest.h"
#include "rebootdevicerequest.h"
#include "rpcdelegatecall.h"
#include "storerequest.h"
#include "tarvodataconnection.h"
#include "tarvogetaction.h"
#include "tarvohangupcallaction.h"
#include "tarvolistaction.h"
#include "tarvorebootdeviceaction.h"
#include "tarvosetaction.h"
#include "tarvosetupcallaction.h"
#include "tarvoserver.h"
#include "wiretext.h"

#include <QByteArray>

using namespace CommandKeywords;

namespace {

// A refusal answered at once takes the same road as every other reply of
// the device: a completed call of its own.
RpcAsyncCall settle(const RpcMessage &request, const RpcAsyncCall &call)
{
    // A call that has already failed becomes an error reply with the text of its error, so the
    // test for completion below is reached only by calls without one.
    if (call.errorCode() != RpcConnection::NoError)
        return TarvoServer::errorReply(request.body, call.errorString());
    // A command may finish inside enqueue() when the queue stands idle; its answer is then wrapped
    // in a call of its own, no longer tied to the command.
    if (call.isCompleted())
        return RpcAsyncCall::createCompleted(RpcMessage::fromAsyncCall(call).body);
    // Still waiting or running: the handle goes back as it is and completes when the queue gets
    // that far.
    return call;
}

// A request without a "codec" field concerns no codec in particular.
bool namesCodec(const CommandMessage &request)
{
    // True for codec 1, for codec 2 and for a request without the field; only a value that names
    // something else fails.
    return DeviceRequest::codec(request) != DeviceRequest::OtherCodec;
}

// Takes as long for a wrong first byte as for a wrong last one, so that
// answer times tell nothing of the password.
bool equalInConstantTime(const QByteArray &a, const QByteArray &b)
{
    // The loop runs over the longer text, and the shorter one counts as zero bytes past its end. A
    // difference in length must therefore be noted beforehand: "ab" against "ab" plus a zero byte
    // gives no differing byte, and only the initial 1 makes the result false.
    const qsizetype length = qMax(a.size(), b.size());
    unsigned difference = a.size() == b.size() ? 0u : 1u;
    for (qsizetype i = 0; i < length; ++i) {
        const unsigned x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0u;
        const unsigned y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0u;
        // Differing bits are gathered and never cleared, so the loop needs no early exit.
        difference |= x ^ y;
    }
    return difference == 0;
}

} // namespace

// The new command belongs to the caller until enqueueOperatorCommand() takes it over, which either
// deletes it on refusal or makes it a child of the device. A kind without a case yields null.
RpcDelegateCall *TarvoDevice::createCommand(RequestCommand kind, const RpcMessage &request)
{
    switch (kind) {
    case GetCommand:
        return new TarvoGetAction(request, this);
    case SetCommand:
        return new TarvoSetAction(request, this);
    case ListCommand:
        return new TarvoListAction(request, this);
    case RebootDeviceCommand:
        return new TarvoRebootDeviceAction(request, this);
    case SetupCallCommand:
        return new TarvoSetupCallAction(request, this);
    case HangupCallCommand:
        return new TarvoHangupCallAction(request, this);
    }
    return nullptr;
}

RpcAsyncCall TarvoDevice::queueCommand(RequestCommand kind, const RpcMessage &request)
{
    RpcDelegateCall *command = createCommand(kind, request);
    // Null has to be caught here, because enqueueOperatorCommand() reads the command's request at
    // once to count its bytes.
    if (!command)
        return TarvoServer::errorReply(request.body, Cause114Unimplemented);
    return enqueueOperatorCommand(command);
}

RpcAsyncCall TarvoDevice::handleParamRequest(const RpcMessage &request)
{
    RpcAsyncCall call;
    switch (request.body.operation()) {
    case CommandMessage::GetOperation:
        call = handleGetRequest(request);
        break;
    case CommandMessage::SetOperation:
        call = handleSetRequest(request);
        break;
    case CommandMessage::ListOperation:
        call = handleListRequest(request);
        break;
    default:
        return TarvoServer::errorReply(request.body, Cause109NotSupported);
    }
    return settle(request, call);
}

RpcAsyncCall TarvoDevice::handleGetRequest(const RpcMessage &request)
{
    // TarvoGetAction takes everything but NoCodec for a codec number and looks the codec up with
    // it, so other values are turned away before a command exists.
    if (!namesCodec(request.body))
        return TarvoServer::errorReply(request.body, Cause113UnknownDestination);
    return queueCommand(GetCommand, request);
}

RpcAsyncCall TarvoDevice::handleSetRequest(const RpcMessage &request)
{
    if (!namesCodec(request.body))
        return TarvoServer::errorReply(request.body, Cause113UnknownDestination);
    return queueCommand(SetCommand, request);
}

RpcAsyncCall TarvoDevice::handleListRequest(const RpcMessage &request)
{
    // No check of the codec here: TarvoListAction does not look at that field and reports both
    // codecs together.
    return queueCommand(ListCommand, request);
}

RpcAsyncCall TarvoDevice::handleDoRequest(const RpcMessage &request)
{
    if (request.body.value(KeyAction).empty())
        return TarvoServer::errorReply(request.body, Cause109NotSupported);
    return settle(request, executeAction(request));
}

// "Request calls" is answered at once from the known connections, while the other actions go
// through the command queue, a reboot only after its password has been accepted.
RpcAsyncCall TarvoDevice::executeAction(const RpcMessage &request)
{
    const std::string_view action = request.body.value(KeyAction);
    if (action == ActionRequestCalls)
        return requestCalls(request);
    if (action == ActionRebootDevice)
        return rebootDevice(request);
    if (action == ActionSetupCall)
        return queueCommand(SetupCallCommand, request);
    if (action == ActionHangupCall)
        return queueCommand(HangupCallCommand, request);
    return TarvoServer::errorReply(request.body, Cause109NotSupported);
}

RpcAsyncCall TarvoDevice::requestCalls(const RpcMessage &request)
{
    // Without a server there is nobody to broadcast to, yet the request still succeeds.
    if (m_server) {
        // A copy of the ids: a broadcast must not run over a map it may change.
        const QList<int> ids = connections.keys();
        for (int id : ids) {
            // Looked up afresh for each id: a connection that went away during an earlier
            // broadcast gives null here and is skipped.
            const TarvoBaseConnection *live = connections.value(id);
            if (!live || !live->isLive())
                continue;
            // An invalid event means there is nothing to tell about this connection.
            const RpcMessage event = commStatusEvent(*live);
            if (event.type != RpcMessage::InvalidMessage)
                m_server->broadcast(event);
        }
    }
    CommandMessage reply = StoreRequest::echo(request.body);
    reply.setField(KeyReturn, ReturnOk);
    return RpcAsyncCall::createCompleted(reply);
}

RpcAsyncCall TarvoDevice::rebootDevice(const RpcMessage &request)
{
    // Checked before queueing, so a request with a wrong password takes no place in the queue and
    // never reaches the codec.
    if (!isPasswordAccepted(request.body))
        return TarvoServer::errorReply(request.body, Cause100WrongPassword);
    return queueCommand(RebootDeviceCommand, request);
}

bool TarvoDevice::isPasswordAccepted(const CommandMessage &request) const
{
    // No configured password means no restart at all: an empty password
    // would let anyone on the network restart every codec.
    if (!m_server || m_server->password.isEmpty())
        return false;
    const QString given = RebootDeviceRequest::read(request).password;
    // Both sides are compared as UTF-8 bytes, which also gives the configured password and the
    // given one the same form.
    return equalInConstantTime(given.toUtf8(), m_server->password.toUtf8());
}
