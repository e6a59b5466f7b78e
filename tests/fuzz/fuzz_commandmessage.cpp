// Parses arbitrary bytes as a command, serialises the result and parses it
// again. Where keys and items hold no ";" and no "\" (only values are
// escaped on the wire), the second message must equal the first.
#include "commandmessage.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool writesBack(const std::string &text)
{
    return text.find(';') == std::string::npos && text.find('\\') == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    CommandMessage message;
    if (message.parse(text) != 0)
        return 0;

    std::string serialized;
    if (message.serialize(serialized) != 0)
        std::abort(); // a parsed message always has a valid kind

    bool comparable = true;
    for (const auto &field : message.fields)
        comparable = comparable && writesBack(field.first) && field.first.find(':') == std::string::npos;
    for (const std::string &item : message.getItems)
        comparable = comparable && writesBack(item);
    for (const std::string &item : message.listItems)
        comparable = comparable && writesBack(item);

    CommandMessage again;
    if (again.parse(serialized) != 0)
        std::abort();
    if (comparable && !(again == message))
        std::abort();

    // The list helpers read every value without going past its end.
    for (const auto &field : message.fields) {
        std::vector<std::string> items;
        splitCommaList(field.second, items);
        std::string joined;
        joinCommaList(items, joined);
        std::vector<std::string> back;
        splitCommaList(joined, back);
        // A lone empty item joins to the empty text, which splits to no item.
        const bool loneEmpty = items.size() == 1 && items.front().empty();
        if (back != items && !loneEmpty)
            std::abort();
        stringToInt(field.second);
    }
    return 0;
}
