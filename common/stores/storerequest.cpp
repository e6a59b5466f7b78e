/*
 * Builds the answers that request handlers send back. Refusals start from a size-limited copy of
 * the request and gain a cause and a return value, while list requests start from an empty reply
 * that a callback fills item by item. Both kinds of copy leave the password out.
 */
#include "storerequest.h"

#include "commandkeywords.h"
#include "commandmessage.h"

using namespace CommandKeywords;

CommandMessage StoreRequest::echo(const CommandMessage &request)
{
    CommandMessage answer = request;
    answer.removeField(KeyPassword);
    return answer;
}

CommandMessage StoreRequest::refusalEcho(const CommandMessage &request)
{
    CommandMessage answer(request.kind);
    // Each key or item and value as written, with its separators.
    std::size_t bytes = 0;
    // Counts towards one total shared by fields, GET items and LIST items, with 2 bytes added for
    // separators: a key of 4 and a value of 6 cost 12. A total of exactly 65536 still fits.
    const auto fits = [&bytes](std::size_t size) {
        bytes += size + 2;
        return bytes <= maxRefusalEchoBytes;
    };
    for (const auto &[key, value] : request.fields) {
        if (key == KeyPassword)
            continue;
        // A value over 1024 bytes is emptied but its key stays, so the answer still shows that the
        // field was sent.
        const std::string_view kept =
            value.size() <= maxRefusalValueBytes ? std::string_view(value) : std::string_view();
        // Ends the whole copy, items included; what was gathered so far is the answer.
        if (!fits(key.size() + kept.size()))
            return answer;
        answer.fields.emplace_hint(answer.fields.end(), key, kept);
    }
    const auto copyItems = [&fits](const CommandMessage::ItemList &from,
                                   CommandMessage::ItemList &to) {
        for (const std::string &item : from) {
            // An oversized item has no key to keep, so it is left out and the copy goes on with
            // the next one.
            if (item.size() > maxRefusalValueBytes)
                continue;
            if (!fits(item.size()))
                return false;
            to.push_back(item);
        }
        return true;
    };
    // LIST items are tried only when the GET items did not use up the total.
    if (copyItems(request.getItems, answer.getItems))
        copyItems(request.listItems, answer.listItems);
    return answer;
}

CommandMessage StoreRequest::errorAnswer(const CommandMessage &request, std::string_view cause)
{
    CommandMessage answer = refusalEcho(request);
    answer.setField(KeyCause, cause, CommandMessage::InsertField);
    answer.setField(KeyReturn, ReturnError, CommandMessage::InsertField);
    return answer;
}

CommandMessage StoreRequest::unsupportedAnswer(const CommandMessage &request)
{
    return errorAnswer(request, Cause109NotSupported);
}

CommandMessage StoreRequest::paramAnswer(
    const CommandMessage &request,
    const std::function<bool(const std::string &item, CommandMessage &reply)> &answerItem)
{
    if (request.operation() != CommandMessage::ListOperation)
        return unsupportedAnswer(request);
    CommandMessage reply(CommandMessage::ParamKind);
    for (const std::string &item : request.listItems) {
        // An unknown item does not fail the request: its cause is stored under the item's own
        // name, the other items are still answered, and the reply as a whole ends with OK.
        if (!answerItem(item, reply))
            reply.setField(item, Cause102UnknownParameter, CommandMessage::InsertField);
    }
    reply.setField(KeyReturnFmt, ReturnExt, CommandMessage::InsertField);
    reply.setField(KeyReturn, ReturnOk, CommandMessage::InsertField);
    return reply;
}

CommandMessage StoreRequest::doAnswer(std::string_view returnValue, std::string_view cause)
{
    CommandMessage answer(CommandMessage::DoKind);
    answer.setField(KeyReturn, returnValue, CommandMessage::InsertField);
    if (!cause.empty())
        answer.setField(KeyCause, cause, CommandMessage::InsertField);
    return answer;
}

