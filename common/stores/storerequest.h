#ifndef TARVO_STOREREQUEST_H
#define TARVO_STOREREQUEST_H

#include <QString>

#include <cstddef>

#include <functional>
#include <string>
#include <string_view>

class CommandMessage;

// Answers and text conversions shared by the "directory" and "history"
// handlers. Message values are 8-bit texts read and written as Latin-1.
class StoreRequest
{
public:
    // The request's fields as the start of an answer that copies them: all
    // but "password", whose value must never travel back.
    static CommandMessage echo(const CommandMessage &request);
    // What a refusal copies of a request: echo() of a short request; of a
    // long one every key, but no value or GET/LIST item longer than
    // maxRefusalValueBytes, and nothing past maxRefusalEchoBytes. The
    // operator matches a refusal by its id and needs no payload back, and a
    // refusal that copied a request of megabytes would cost as much as the
    // request itself.
    static constexpr std::size_t maxRefusalValueBytes = 1024;
    static constexpr std::size_t maxRefusalEchoBytes = 64 * 1024;
    static CommandMessage refusalEcho(const CommandMessage &request);
    // refusalEcho() with "cause" and "return" "ERROR" added where the
    // request lacks them.
    static CommandMessage errorAnswer(const CommandMessage &request, std::string_view cause);
    // errorAnswer() with "109-not supported".
    static CommandMessage unsupportedAnswer(const CommandMessage &request);
    // The answer to a PARAM request: the unsupported answer unless it is a
    // list; otherwise answerItem fills the reply for each listed item and
    // returns false for one it does not know, which is answered "unknown
    // parameter". The reply ends with "return_fmt" and "return" OK.
    static CommandMessage paramAnswer(
        const CommandMessage &request,
        const std::function<bool(const std::string &item, CommandMessage &reply)> &answerItem);
    // A DO message holding only "return" and, when given, "cause".
    static CommandMessage doAnswer(std::string_view returnValue, std::string_view cause = {});
};

#endif // TARVO_STOREREQUEST_H
