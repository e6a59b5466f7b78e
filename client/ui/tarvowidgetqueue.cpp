// The device panel's request queue: every request it sends is remembered
// with its kind until its own call finishes.
#include "tarvowidget.h"

#include "rpcasynccallwatcher.h"
#include "slicedwork.h"
#include "tarvoclient.h"

#include <QPointer>

bool TarvoWidget::postRequest(const QString &text, int kind)
{
    const RpcAsyncCall call = client->sendRequest(text, rpcDefaultTimeout);
    if (call.errorCode() != 0)
        return false;
    auto *watcher = new RpcAsyncCallWatcher(call, this);
    connect(watcher, qOverload<RpcAsyncCallWatcher *>(&RpcAsyncCallWatcher::finished), this,
            &TarvoWidget::messageCompleted);
    pendingRequests.insert(watcher, PendingRequest{kind, text});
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
    handleReply(request.kind, request.text, RpcMessage::fromAsyncCall(*watcher));
    refresh();
}

void TarvoWidget::handleReply(int kind, const QString &text, const RpcMessage &reply)
{
    switch (kind) {
    case WidgetRequestKind::GetDeviceInfo:
        return handleGetDeviceInfoReply(text, reply);
    case WidgetRequestKind::ListCodec:
        return handleListCodecReply(text, reply);
    case WidgetRequestKind::ListTextField:
        return handleListTextFieldReply(text, reply);
    case WidgetRequestKind::GetNetworkConfig:
        return handleGetNetworkConfigReply(text, reply);
    case WidgetRequestKind::GetCodec:
        return handleGetCodecReply(text, reply);
    case WidgetRequestKind::ListDefaultNetwork:
        return handleListDefaultNetworkReply(text, reply);
    case WidgetRequestKind::DoRequestCalls:
        return handleDoRequestCallsReply(text, reply);
    case WidgetRequestKind::ListCodingPresets:
        return handleListCodingPresetsReply(text, reply);
    case WidgetRequestKind::GetSipRegistration:
        return handleGetSipRegistrationReply(text, reply);
    default:
        // The operator's commands.
        handleCommandReply(kind, text, reply);
        return;
    }
}
