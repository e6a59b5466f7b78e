/*
 * Builds the answer to a list request in one go or spread over passes of the event loop.
 * paramAnswer() first answers the request's items and notes whether the list was asked for; with a
 * link, answerInSlices() then walks it, sending full pieces on the way and completing the call
 * with the remainder. A walk calls nextItem() and then append() for a record, and stops at
 * sliceFull() until startSlice() resets the counts.
 */
#include "listanswer.h"

#include "commandkeywords.h"
#include "commandmessage.h"
#include "rpcasynccall.h"
#include "rpcasynccalldata.h"
#include "rpcasynccallwatcherhelper.h"
#include "rpcconnection.h"
#include "rpcmessage.h"
#include "storerequest.h"

#include <memory>

using namespace CommandKeywords;

ListAnswer::ListAnswer(RpcConnection *link, const RpcMessage &listRequest,
                       CommandMessage &sharedReply, std::string_view listKey)
    : connection(link)
    , request(listRequest)
    , reply(sharedReply)
    , key(listKey)
{
}

void ListAnswer::nextItem()
{
    // Counted even when no record follows, so a filter that matches little still ends its slice.
    ++sliceItemCount;
    // Without a link there is nowhere to send a piece: the whole list then
    // goes with the final answer rather than being lost.
    if (value.size() <= pieceSize || !connection)
        return;
    // The value is cut between records: 1000 bytes stay, a record of 200 makes 1201 with the
    // separator, and the next item sends them.
    reply.setField(key, value, CommandMessage::InsertField);
    reply.setField(KeyReturnFmt, ReturnExt, CommandMessage::InsertField);
    reply.setField(KeyReturn, ReturnProgress, CommandMessage::InsertField);
    connection->send(RpcMessage::createResponse(request, reply));
    value.clear();
    reply.clear();
    reply.kind = CommandMessage::ParamKind;
}

void ListAnswer::append(std::string_view record)
{
    if (!value.empty())
        value += recordSeparator;
    value.append(record);
    sliceByteCount += record.size() + 1;
}

void ListAnswer::startSlice()
{
    sliceByteCount = 0;
    sliceItemCount = 0;
}

void ListAnswer::finish()
{
    reply.setField(key, value, CommandMessage::InsertField);
}

namespace {

// What a list answered in slices keeps between passes; the list points
// into it, so it stays where it was made.
struct SlicedList
{
    // The list is bound to this object's own request and pieces, since the caller's request may be
    // gone by the next pass; both are declared before the list that refers to them.
    SlicedList(RpcConnection *link, const RpcMessage &listRequest, const CommandMessage &rest,
               std::string_view key, ListAnswer::Walk listWalk)
        : request(listRequest)
        , answer(rest)
        , list(link, request, pieces, key)
        , walk(std::move(listWalk))
    {
    }

    const RpcMessage request;
    // Moved into the call's response once the walk is over.
    CommandMessage answer;
    CommandMessage pieces{CommandMessage::ParamKind};
    ListAnswer list;
    ListAnswer::Walk walk;
};

} // namespace

RpcAsyncCall ListAnswer::answerInSlices(RpcConnection *link, const RpcMessage &request,
                                        const CommandMessage &answer, std::string_view key,
                                        Walk walk)
{
    RpcAsyncCall call(new RpcAsyncCallData(request.id, nullptr));
    auto job = std::make_shared<SlicedList>(link, request, answer, key, std::move(walk));
    link->answerInSlices([job, call, key]() {
        job->list.startSlice();
        if (!job->walk(job->list))
            return false;
        job->list.finish();
        RpcAsyncCallData *d = call.data();
        d->response = std::move(job->answer);
        d->response.setField(key, job->pieces.value(key));
        d->errorCode = 0;
        d->status = RpcAsyncCall::Completed;
        // Told last, so that the watcher finds the response and the status in place.
        if (d->helper)
            d->helper->notifyFinished();
        return true;
    });
    return call;
}

RpcAsyncCall ListAnswer::paramAnswer(
    RpcConnection *link, const RpcMessage &request, std::string_view key,
    const std::function<Walk()> &makeWalk,
    const std::function<bool(const std::string &item, CommandMessage &reply)> &answerItem)
{
    // The list is walked once, however often it is asked for.
    Walk walk;
    const CommandMessage answer = StoreRequest::paramAnswer(
        request.body, [&](const std::string &item, CommandMessage &reply) {
            if (item != key)
                return answerItem(item, reply);
            // A key named twice in the request keeps its first walk.
            if (walk)
                return true;
            walk = makeWalk();
            if (!link) {
                ListAnswer list(nullptr, request, reply, key);
                // The counts must be reset: a walk stops at once while the slice is full, and this
                // loop would not end.
                while (!walk(list))
                    list.startSlice();
                list.finish();
            }
            return true;
        });
    if (!walk || !link)
        return RpcAsyncCall::createCompleted(answer);
    return answerInSlices(link, request, answer, key, std::move(walk));
}
