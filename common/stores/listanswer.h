#ifndef TARVO_LISTANSWER_H
#define TARVO_LISTANSWER_H

#include <cstddef>
#include <string>
#include <string_view>

class CommandMessage;
class RpcConnection;
class RpcMessage;

// Gathers the records of one list value of a "directory" or "history"
// answer, joined by the record separator. A value that has grown over
// pieceSize is sent ahead as a "PROGRESS" response before the next record,
// so the client's link, which joins the pieces, sees one list. The reply
// is shared with the rest of the answer and is emptied with each piece.
class ListAnswer
{
public:
    static constexpr std::size_t pieceSize = 1024;

    ListAnswer(RpcConnection *connection, const RpcMessage &request, CommandMessage &reply,
               std::string_view key);

    // Called for every item walked, before its record, whether or not it
    // gives one.
    void nextItem();
    void append(std::string_view record);
    // Sets the key to what was not sent ahead (possibly nothing).
    void finish();

private:
    RpcConnection *connection;
    const RpcMessage &request;
    CommandMessage &reply;
    std::string_view key;
    std::string value;
};

#endif // TARVO_LISTANSWER_H
