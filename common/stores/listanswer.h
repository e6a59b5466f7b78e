#ifndef TARVO_LISTANSWER_H
#define TARVO_LISTANSWER_H

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class CommandMessage;
class RpcAsyncCall;
class RpcConnection;
class RpcMessage;

// Gathers the records of one list value of a "directory" or "history"
// answer, joined by the record separator. A value that has grown over
// pieceSize is sent ahead as a "PROGRESS" response before the next record,
// so the client's link, which joins the pieces, sees one list. The reply
// is shared with the rest of the answer and is emptied with each piece.
//
// A long list is walked a slice at a time (answerInSlices), so that one
// operator's list does not hold up every other link while it is built.
class ListAnswer
{
public:
    static constexpr std::size_t pieceSize = 1024;
    // What one slice of a list walks at most: records of this many bytes,
    // or this many items, whichever comes first.
    static constexpr std::size_t sliceBytes = 16 * 1024;
    static constexpr std::size_t sliceItems = 2048;
    // Walks on from where the last slice stopped, item by item until
    // sliceFull(); true once every item was walked.
    using Walk = std::function<bool(ListAnswer &list)>;

    // The answer to request on the link, with the list under key walked a
    // slice per pass of the event loop and sent ahead in pieces; answer
    // holds the rest (its other items and its "return"). The call completes
    // with the answer and the list's last piece once the walk is over. The
    // walk must own what it walks: the store may change in the meantime.
    static RpcAsyncCall answerInSlices(RpcConnection *link, const RpcMessage &request,
                                       const CommandMessage &answer, std::string_view key,
                                       Walk walk);
    // The answer to a PARAM request of a store (StoreRequest::paramAnswer):
    // the list under key is walked by what makeWalk gives, in slices on the
    // link, or whole into the answer without one; answerItem answers the
    // other items.
    static RpcAsyncCall paramAnswer(
        RpcConnection *link, const RpcMessage &request, std::string_view key,
        const std::function<Walk()> &makeWalk,
        const std::function<bool(const std::string &item, CommandMessage &reply)> &answerItem);

    ListAnswer(RpcConnection *connection, const RpcMessage &request, CommandMessage &reply,
               std::string_view key);

    // Called for every item walked, before its record, whether or not it
    // gives one.
    void nextItem();
    void append(std::string_view record);
    // Sets the key to what was not sent ahead (possibly nothing).
    void finish();
    // The slice walked since startSlice() is as long as one may be.
    bool sliceFull() const
    {
        return sliceByteCount >= sliceBytes || sliceItemCount >= sliceItems;
    }
    void startSlice();

private:
    RpcConnection *connection;
    const RpcMessage &request;
    CommandMessage &reply;
    std::string_view key;
    std::string value;
    std::size_t sliceByteCount = 0;
    std::size_t sliceItemCount = 0;
};

#endif // TARVO_LISTANSWER_H
