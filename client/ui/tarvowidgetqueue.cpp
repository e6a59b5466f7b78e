// The device panel's request queue: every request it sends is remembered,
// as it went out and with its kind, until its own call finishes.
#include "tarvowidget.h"

#include "rpcasynccallwatcher.h"
#include "slicedwork.h"
#include "tarvoclient.h"

#include <QPointer>

bool TarvoWidget::postRequest(const PanelRequest &request, int kind)
{
    const CommandMessage body =
        std::visit([this](const auto &sent) { return sent.body(deviceId()); }, request);
    const RpcAsyncCall call = client->sendRequest(body, rpcDefaultTimeout);
    if (call.errorCode() != 0)
        return false;
    auto *watcher = new RpcAsyncCallWatcher(call, this);
    connect(watcher, qOverload<RpcAsyncCallWatcher *>(&RpcAsyncCallWatcher::finished), this,
            &TarvoWidget::messageCompleted);
    pendingRequests.insert(watcher, PendingRequest{kind, request});
    return true;
}

void TarvoWidget::messageCompleted(RpcAsyncCallWatcher *watcher)
{
    if (!work) {
        takeReply(watcher);
        return;
    }
    // The watcher is the panel's child: it lives until its reply is taken.
    const QPointer<RpcAsyncCallWatcher> call(watcher);
    work->post(this, [this, call] {
        if (call)
            takeReply(call);
    });
}

void TarvoWidget::takeReply(RpcAsyncCallWatcher *watcher)
{
    watcher->deleteLater();
    // A call that a reset has forgotten belongs to a device state that no
    // longer exists.
    const auto entry = pendingRequests.constFind(watcher);
    if (entry == pendingRequests.cend())
        return;
    const PendingRequest request = entry.value();
    pendingRequests.erase(entry);
    handleReply(request.kind, request.request, RpcMessage::fromAsyncCall(*watcher));
    refresh();
}

void TarvoWidget::handleReply(int kind, const PanelRequest &request, const RpcMessage &reply)
{
    switch (kind) {
    case WidgetRequestKind::GetDeviceInfo:
        return handleAs(request, reply, &TarvoWidget::handleGetDeviceInfoReply);
    case WidgetRequestKind::ListCodec:
        return handleAs(request, reply, &TarvoWidget::handleListCodecReply);
    case WidgetRequestKind::ListTextField:
        return handleAs(request, reply, &TarvoWidget::handleListTextFieldReply);
    case WidgetRequestKind::GetNetworkConfig:
        return handleAs(request, reply, &TarvoWidget::handleGetNetworkConfigReply);
    case WidgetRequestKind::GetCodec:
        return handleAs(request, reply, &TarvoWidget::handleGetCodecReply);
    case WidgetRequestKind::ListDefaultNetwork:
        return handleAs(request, reply, &TarvoWidget::handleListDefaultNetworkReply);
    case WidgetRequestKind::DoRequestCalls:
        return handleAs(request, reply, &TarvoWidget::handleDoRequestCallsReply);
    case WidgetRequestKind::ListCodingPresets:
        return handleAs(request, reply, &TarvoWidget::handleListCodingPresetsReply);
    case WidgetRequestKind::GetSipRegistration:
        return handleAs(request, reply, &TarvoWidget::handleGetSipRegistrationReply);
    default:
        // The operator's commands.
        handleCommandReply(kind, request, reply);
        return;
    }
}
