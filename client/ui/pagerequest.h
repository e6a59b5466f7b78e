#ifndef TARVO_CLIENT_PAGEREQUEST_H
#define TARVO_CLIENT_PAGEREQUEST_H

#include "commandmessage.h"
#include "rpcasynccallwatcher.h"
#include "rpcmessage.h"
#include "tarvoclient.h"

#include <QObject>
#include <QStringList>

// The one way the phone-book pages ask the server: a request with the
// default time-out, watched by a child of the page whose finish reaches
// the page's slot from the event loop. A page that goes takes its
// watchers with it, so a late reply is never handled.
class PageRequest
{
public:
    PageRequest() = delete;

    // The watcher of the request; null when the link is missing or the
    // request could not go out.
    template <class Page>
    static RpcAsyncCallWatcher *send(TarvoClient *client, const CommandMessage &body, Page *page,
                     void (Page::*slot)(RpcAsyncCallWatcher *))
    {
        if (!client)
            return nullptr;
        const RpcAsyncCall call = client->sendRequest(body, rpcDefaultTimeout);
        if (call.errorCode() != 0)
            return nullptr;
        auto *watcher = new RpcAsyncCallWatcher(call, page);
        QObject::connect(watcher, qOverload<RpcAsyncCallWatcher *>(&RpcAsyncCallWatcher::finished),
                         page, slot, Qt::QueuedConnection);
        return watcher;
    }

    // Only a response whose "return" is exactly "OK" is good.
    static bool isGood(const RpcMessage &reply);
    // The rows of a page's list in a reply, within the bounds of a page.
    static QStringList rows(const RpcMessage &reply, std::string_view key);
    // One record split into its fields, empty ones dropped.
    static QStringList fields(const QString &record);
};

#endif // TARVO_CLIENT_PAGEREQUEST_H
