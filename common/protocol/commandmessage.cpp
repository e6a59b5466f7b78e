/*
 * Reads, edits and writes the text form of a command: a kind token, then "key:value" fields, each
 * ended by ";", with "\" before a ";" or "\" inside a field's value. Reading starts in
 * parseKind(), which empties the message and finds the kind; readFields() then cuts the rest at
 * unescaped ";" and passes each piece to addParsedField(), which files it as an item or a field.
 * Writing goes through writeText(), for whole texts and for bounded previews, while textSize()
 * gives the length before escapes. The list helpers at the end use the same "\" escapes for ","
 * and "/" lists inside values.
 */
#include "commandmessage.h"

#include "commandkeywords.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// The empty text handed out for missing fields; never modified.
const std::string sharedEmptyText{CommandKeywords::Empty};

// Finds the next occurrence of either of two bytes. Each byte's position is
// remembered until the scan passes it, so a long text is searched about once
// for each byte whatever the number of fields.
class TwoByteFinder
{
public:
    // The order of the bytes affects the cost: a is searched for up to end, b only up to the next
    // a.
    TwoByteFinder(const char *end, char a, char b)
        : m_end(end), m_a(a), m_b(b)
    {
    }

    // from must not move backwards between calls, since a remembered position at or after it is
    // reused unseen. Returns end when neither byte is left. With a ";" and b "\", the text "x;y\z"
    // gives 1 from 0, and 3 from 2.
    const char *next(const char *from)
    {
        // a has to be refreshed first: its position is then at or after from, which makes it a
        // valid limit for the search for b.
        refresh(from, m_a, m_nextA, m_haveA, m_end);
        // The second byte is looked for only before the first: a text read
        // in slices would otherwise be searched to its end for every slice.
        refresh(from, m_b, m_nextB, m_haveB, m_nextA);
        return m_nextA < m_nextB ? m_nextA : m_nextB;
    }

private:
    void refresh(const char *from, char c, const char *&pos, bool &have, const char *limit)
    {
        if (have && pos >= from)
            return;
        const void *hit = std::memchr(from, c, static_cast<std::size_t>(limit - from));
        // A miss is remembered as the limit. For b that is the position of a, so b is searched for
        // again once the scan has passed a.
        pos = hit ? static_cast<const char *>(hit) : limit;
        have = true;
    }

    const char *m_end;
    char m_a;
    char m_b;
    const char *m_nextA = nullptr;
    const char *m_nextB = nullptr;
    // Until its first search a position is null; the flag keeps refresh() from comparing it with
    // from.
    bool m_haveA = false;
    bool m_haveB = false;
};

CommandMessage::Kind kindFromToken(std::string_view token)
{
    if (token == CommandKeywords::KindParam)
        return CommandMessage::ParamKind;
    if (token == CommandKeywords::KindEvent)
        return CommandMessage::EventKind;
    if (token == CommandKeywords::KindInfo)
        return CommandMessage::InfoKind;
    if (token == CommandKeywords::KindDo)
        return CommandMessage::DoKind;
    return CommandMessage::NoKind;
}

// The empty text for any other kind is what serialize() and serializeStart() test to refuse a
// message.
std::string_view kindText(int kind)
{
    switch (kind) {
    case CommandMessage::ParamKind:
        return CommandKeywords::KindParam;
    case CommandMessage::DoKind:
        return CommandKeywords::KindDo;
    case CommandMessage::InfoKind:
        return CommandKeywords::KindInfo;
    case CommandMessage::EventKind:
        return CommandKeywords::KindEvent;
    default:
        return std::string_view();
    }
}

// Adds to the list without clearing it. An empty text adds nothing, while "a," adds "a" and an
// empty item, because the position after the last separator is still a valid start.
void splitList(std::string_view text, std::vector<std::string> &list, std::string_view separators)
{
    if (text.empty())
        return;
    std::size_t position = 0;
    do {
        list.emplace_back();
        position = readListToken(text, list.back(), position, separators);
    } while (position != std::string_view::npos);
}

// Appends to output. Escaping the separator inside items lets splitList() restore them: "a,b" and
// "c" become "a\,b,c". A list of one empty item gives the same empty text as an empty list.
void joinList(const std::vector<std::string> &list, std::string &output, char separator)
{
    const std::string_view special(&separator, 1);
    bool first = true;
    for (const std::string &item : list) {
        if (!first)
            output += separator;
        first = false;
        escapeText(item, output, special);
    }
}

} // namespace

CommandMessage::CommandMessage(Kind kind)
    : kind(kind)
{
}

CommandMessage::CommandMessage(std::string_view text)
    : kind(NoKind)
{
    // A failed parse leaves kind alone, so the NoKind set above stands.
    parse(text);
}

// The kind is kept; only the content goes.
void CommandMessage::clear()
{
    fields.clear();
    getItems.clear();
    listItems.clear();
}

// Empty items are dropped, so a "GET:" field without a value does not turn a set into a get in
// operation().
void CommandMessage::addGet(std::string_view item)
{
    if (!item.empty())
        getItems.emplace_back(item);
}

void CommandMessage::addList(std::string_view item)
{
    if (!item.empty())
        listItems.emplace_back(item);
}

// Items are taken as they are, empty ones included. They must not be this message's own listItems,
// as insert() does not accept a range from the vector it changes.
void CommandMessage::addListItems(const ItemList &items)
{
    listItems.insert(listItems.end(), items.begin(), items.end());
}

// A pointer to a stored value lasts as long as its map node; adding other fields does not move it.
const std::string *CommandMessage::field(std::string_view key, bool orEmpty) const
{
    const auto it = fields.find(key);
    if (it != fields.end())
        return &it->second;
    return orEmpty ? &sharedEmptyText : nullptr;
}

// A missing key and an empty value look the same here; hasField() tells them apart.
std::string_view CommandMessage::value(std::string_view key) const
{
    const auto it = fields.find(key);
    return it != fields.end() ? std::string_view(it->second) : std::string_view();
}

bool CommandMessage::hasField(std::string_view key) const
{
    return fields.find(key) != fields.end();
}

void CommandMessage::setField(std::string_view key, std::string_view value, int mode, char separator)
{
    auto it = fields.lower_bound(key);
    const bool present = it != fields.end() && it->first == key;
    if (!present) {
        // lower_bound() found the place where the new key belongs, so passing it as the hint saves
        // a second search.
        fields.emplace_hint(it, std::string(key), std::string(value));
        return;
    }
    switch (mode) {
    case InsertField:
        break;
    case AppendField:
        // No separator is put after an empty value: appending "b" to "a" gives "a,b", but
        // appending it to an empty value gives "b".
        if (it->second.empty()) {
            it->second.assign(value);
        } else {
            it->second += separator;
            it->second += value;
        }
        break;
    // Any mode other than InsertField and AppendField replaces the value.
    default:
        it->second.assign(value);
        break;
    }
}

void CommandMessage::mergeFields(const FieldMap &map, int mode, char separator)
{
    for (const auto &[key, value] : map)
        setField(key, value, mode, separator);
}

// Takes the nodes out one by one, so the map shrinks to empty whichever mode applies. It must not
// be this message's own field map: each node taken out would go straight back in and the loop
// would not end.
void CommandMessage::mergeFields(FieldMap &&map, int mode, char separator)
{
    while (!map.empty()) {
        auto node = map.extract(map.begin());
        const auto it = fields.find(node.key());
        if (it == fields.end()) {
            // For a new key the whole node is relinked, with no copy of key or value.
            fields.insert(std::move(node));
        } else if (mode == InsertField) {
            // The existing value stays; the extracted node is freed at the end of this pass.
            continue;
        } else if (mode == AppendField && !it->second.empty()) {
            // The one case that copies text, since two values have to end up in one string.
            it->second += separator;
            it->second += node.mapped();
        } else {
            it->second = std::move(node.mapped());
        }
    }
}

void CommandMessage::removeField(std::string_view key)
{
    const auto it = fields.find(key);
    if (it != fields.end())
        fields.erase(it);
}

// Items decide before fields: LIST items win over GET items, and a ParamKind message with neither
// is a set, even without fields.
CommandMessage::Operation CommandMessage::operation() const
{
    if (kind != ParamKind)
        return NoOperation;
    if (!listItems.empty())
        return ListOperation;
    if (!getItems.empty())
        return GetOperation;
    return SetOperation;
}

int CommandMessage::serialize(std::string &output) const
{
    if (kindText(kind).empty())
        return -1;
    const std::size_t size = textSize();
    std::string text;
    // The extra sixteenth leaves room for escapes, which textSize() does not count: 1600 bytes
    // reserve 1700. More escapes than that only cost a reallocation.
    text.reserve(size + size / 16);
    // With npos as the bound nothing is cut, and the empty mask key turns masking off.
    writeText(text, std::string::npos, {}, {});
    output.swap(text);
    return 0;
}

std::size_t CommandMessage::serializeStart(std::string &output, std::size_t maxBytes,
                                           std::string_view maskKey, std::string_view mask) const
{
    output.clear();
    if (kindText(kind).empty())
        return 0;
    writeText(output, maxBytes, maskKey, mask);
    // Escapes can carry the text past the bound. The cut may fall anywhere, even between a "\" and
    // its character, so the result is not meant to be parsed.
    if (output.size() > maxBytes)
        output.resize(maxBytes);

    // The whole length: the raw sizes plus one byte per escape, counted
    // without building anything.
    std::size_t size = textSize();
    // Only field values are counted, because writeText() escapes nothing else.
    for (const auto &[key, value] : fields) {
        if (!maskKey.empty() && key == maskKey) {
            // The value is part of size, so subtracting it first cannot wrap. A 10-byte value
            // under a 3-byte mask makes the total 7 smaller, before escapes.
            size = size - value.size() + mask.size();
            size += escapeCount(mask, ";");
        } else {
            size += escapeCount(value, ";");
        }
    }
    return size;
}

void CommandMessage::writeText(std::string &text, std::size_t maxBytes, std::string_view maskKey,
                               std::string_view mask) const
{
    // Each piece is appended only while the text is short of maxBytes, and a
    // long value only in the part that can still show: the text written
    // reaches past maxBytes by at most a few bytes, whatever the message holds.
    const auto full = [&] { return text.size() >= maxBytes; };
    // Valid only up to maxBytes; beyond it the subtraction wraps. That can happen only after a
    // value's escapes, and then just the one-byte ";" is added before full() is tested again.
    const auto room = [&] { return maxBytes - text.size(); };
    const auto add = [&](std::string_view piece) { text += piece.substr(0, room()); };
    add(kindText(kind));
    add(";");
    for (const auto &[key, value] : fields) {
        if (full())
            return;
        add(key);
        add(std::string_view(&keySeparator, 1));
        const std::string_view shown =
            !maskKey.empty() && key == maskKey ? mask : std::string_view(value);
        // Escaping only lengthens a text, so its first room() bytes suffice.
        escapeText(shown.substr(0, room()), text, ";");
        add(";");
    }
    const auto addItems = [&](const ItemList &items, std::string_view keyword) {
        for (const std::string &item : items) {
            if (full())
                return;
            add(keyword);
            add(std::string_view(&keySeparator, 1));
            add(item);
            add(";");
        }
    };
    addItems(getItems, CommandKeywords::ItemGet);
    addItems(listItems, CommandKeywords::ItemList);
}

std::size_t CommandMessage::textSize() const
{
    std::size_t size = kindText(kind).size() + 1;
    // The 2 covers ":" and ";": key "a" with value "b" takes 4 bytes as "a:b;".
    for (const auto &[key, value] : fields)
        size += key.size() + value.size() + 2;
    // 5 is a three-byte keyword with ":" and ";", and the 6 below a four-byte one; both must
    // follow the keywords that writeText() puts out.
    for (const std::string &item : getItems)
        size += item.size() + 5;
    for (const std::string &item : listItems)
        size += item.size() + 6;
    return size;
}

std::string CommandMessage::toString() const
{
    std::string text;
    serialize(text);
    return text;
}

// text must not point into this message, whose strings are cleared or overwritten while it is
// read.
int CommandMessage::parse(std::string_view text, std::size_t maxItems)
{
    // The old fields' nodes and strings are reused for the new ones, so that
    // parsing into a message that is used again allocates little.
    FieldMap spare;
    // This has to come before parseKind(), which clears fields and would free the nodes meant for
    // reuse.
    spare.swap(fields);
    std::size_t position = 0;
    if (parseKind(text, position) != 0)
        return -1;
    readFields(text, position, text.size(), maxItems, noLongField, spare);
    return 0;
}

// The message is emptied before any check, so it is empty after a failure too, while kind and
// position change only on success. A kind token needs a ";" after it, even when no fields follow.
int CommandMessage::parseKind(std::string_view text, std::size_t &position)
{
    fields.clear();
    getItems.clear();
    listItems.clear();

    const char *p = text.data();
    const char *const end = p + text.size();
    while (p < end && *p == ';')
        ++p;
    if (p == end)
        return -1;
    const void *kindEnd = std::memchr(p, ';', static_cast<std::size_t>(end - p));
    if (!kindEnd)
        return -1;
    const char *semicolon = static_cast<const char *>(kindEnd);
    const Kind parsedKind = kindFromToken(std::string_view(p, static_cast<std::size_t>(semicolon - p)));
    if (parsedKind == NoKind)
        return -1;
    kind = parsedKind;
    // Counted from the start of text, skipped ";" included: two of them, a 3-byte kind and its ";"
    // give 6.
    position = static_cast<std::size_t>(semicolon + 1 - text.data());
    return 0;
}

bool CommandMessage::parseFields(std::string_view text, std::size_t &position, std::size_t maxBytes,
                                 std::size_t maxItems, std::size_t longFieldBytes)
{
    // Nothing is recycled between steps; the empty map makes insertParsedField() create new nodes.
    FieldMap spare;
    position = readFields(text, position, maxBytes, maxItems, longFieldBytes, spare);
    return position >= text.size();
}

// Returns the offset where the next step starts. A maxBytes of 0 reads no field, so a caller that
// repeats steps needs a larger one to get on.
std::size_t CommandMessage::readFields(std::string_view text, std::size_t position,
                                       std::size_t maxBytes, std::size_t maxItems,
                                       std::size_t longFieldBytes, FieldMap &spare)
{
    const char *p = text.data() + std::min(position, text.size());
    const char *const end = text.data() + text.size();
    // A field is never cut: the step ends after the field that passes the limit.
    const char *const limit = maxBytes >= static_cast<std::size_t>(end - p) ? end : p + maxBytes;
    TwoByteFinder finder(end, ';', '\\');
    std::string unescaped;
    for (;;) {
        // A run of ";" and "\" between fields is skipped as a whole.
        while (p < end && (*p == ';' || *p == '\\'))
            ++p;
        if (p == end || p >= limit)
            break;
        // The separators are already skipped, so the position returned is the first byte of the
        // long field. Further steps stop here again until the caller moves the position past it.
        if (longFieldBytes != noLongField
            && startsLongField(text, static_cast<std::size_t>(p - text.data()), longFieldBytes))
            break;

        const char *stop = finder.next(p);
        // The last field needs no closing ";": reaching the end finishes it as well.
        if (stop == end || *stop == ';') {
            addParsedField(std::string_view(p, static_cast<std::size_t>(stop - p)), maxItems,
                           spare);
            p = stop;
            continue;
        }

        // The field holds escapes: unescape it before splitting key and value.
        unescaped.assign(p, stop);
        p = stop;
        // The byte after a "\" is copied whatever it is, so an escaped ";" does not end the field:
        // "k:a\;b;" yields "k:a;b".
        while (p < end) {
            if (*p == ';')
                break;
            if (*p == '\\') {
                ++p;
                if (p == end)
                    break; // a trailing backslash adds nothing
                unescaped += *p++;
                continue;
            }
            stop = finder.next(p);
            unescaped.append(p, stop);
            p = stop;
        }
        // Key and value are split after unescaping, so an escaped ":" separates them like a plain
        // one. The pieces are copied when stored, which lets unescaped be reused for the next
        // field.
        addParsedField(unescaped, maxItems, spare);
    }
    return static_cast<std::size_t>(p - text.data());
}

bool CommandMessage::startsLongField(std::string_view text, std::size_t position,
                                     std::size_t longFieldBytes)
{
    // Testing position first keeps the subtraction from wrapping. Past this line more than
    // longFieldBytes bytes are left, so the longFieldBytes + 1 bytes searched below exist and the
    // sum cannot overflow.
    if (position >= text.size() || text.size() - position <= longFieldBytes)
        return false;
    // The end mark first: a short field is told by it at once.
    const char *p = text.data() + position;
    return !std::memchr(p, ';', longFieldBytes + 1) && !std::memchr(p, '\\', longFieldBytes + 1);
}

bool CommandMessage::isItemOverLimit(std::string_view key, std::size_t maxItems) const
{
    // One past the bound already shows the message is over it.
    const bool isItem = key == CommandKeywords::ItemGet || key == CommandKeywords::ItemList;
    // GET and LIST items share the bound. With maxItems 2 the third item is still kept, as 2 > 2
    // is false, and the fourth is dropped.
    return isItem && getItems.size() + listItems.size() > maxItems;
}

void CommandMessage::addReadField(std::string_view key, std::string &&value, std::size_t maxItems)
{
    if (isItemOverLimit(key, maxItems))
        return;
    if (key == CommandKeywords::ItemGet || key == CommandKeywords::ItemList) {
        if (!value.empty())
            (key == CommandKeywords::ItemGet ? getItems : listItems).push_back(std::move(value));
        return;
    }
    // try_emplace() does not move from value when the key is already present, so the caller's
    // string then keeps its text.
    fields.try_emplace(std::string(key), std::move(value));
}

// Splits at the first ":" after the key, so "a:b:c" gives key "a" and value "b:c". Colons before
// the key are skipped: "::a:b" has key "a" and value "b".
void CommandMessage::addParsedField(std::string_view text, std::size_t maxItems, FieldMap &spare)
{
    std::size_t keyStart = 0;
    while (keyStart < text.size() && text[keyStart] == keySeparator)
        ++keyStart;
    if (keyStart == text.size())
        return; // a field of colons only has no key
    const std::size_t colon = text.find(keySeparator, keyStart);
    const std::string_view key = text.substr(keyStart, colon == std::string_view::npos
                                                           ? std::string_view::npos
                                                           : colon - keyStart);
    // Without a ":" the whole text is the value too: "abc" gives key and value "abc", and ":abc"
    // gives key "abc" with value ":abc".
    const std::string_view value = colon == std::string_view::npos ? text : text.substr(colon + 1);
    if (isItemOverLimit(key, maxItems))
        return;
    if (key == CommandKeywords::ItemGet)
        addGet(value);
    else if (key == CommandKeywords::ItemList)
        addList(value);
    else
        insertParsedField(key, value, spare);
}

void CommandMessage::insertParsedField(std::string_view key, std::string_view value, FieldMap &spare)
{
    // The first occurrence of a key wins.
    if (spare.empty()) {
        setField(key, value, InsertField);
        return;
    }
    // A key can be changed only while its node is outside a map. assign() then reuses the memory
    // the old strings already hold.
    FieldMap::node_type node = spare.extract(spare.begin());
    node.key().assign(key);
    node.mapped().assign(value);
    auto result = fields.insert(std::move(node));
    if (!result.inserted) // keep the node for later
        spare.insert(std::move(result.node));
}

// Items must match in order as well; the order in which fields were added does not matter, since
// the map sorts them.
bool operator==(const CommandMessage &a, const CommandMessage &b)
{
    return a.kind == b.kind && a.fields == b.fields && a.getItems == b.getItems
           && a.listItems == b.listItems;
}

std::size_t escapeCount(std::string_view text, std::string_view specials)
{
    // memchr, since a log line may ask this of a body of many MiB.
    const auto count = [text](char c) {
        std::size_t n = 0;
        const char *p = text.data();
        const char *const end = p + text.size();
        while (p < end) {
            const void *hit = std::memchr(p, c, std::size_t(end - p));
            if (!hit)
                break;
            ++n;
            p = static_cast<const char *>(hit) + 1;
        }
        return n;
    };
    std::size_t total = count('\\');
    // Backslashes are counted above, so one listed in specials is skipped. specials must not
    // repeat a character, which would be counted twice though escapeText() escapes it once.
    for (const char c : specials)
        total += c == '\\' ? 0 : count(c);
    return total;
}

// Appends to output, so text must not point into it: growing the string could move the bytes still
// to be read.
void escapeText(std::string_view text, std::string &output, std::string_view specials)
{
    const char *p = text.data();
    const char *const end = p + text.size();
    // With at most one special character, two bytes are enough to search for and the runs between
    // them are copied whole; with more, each byte is tested in turn.
    if (specials.size() <= 1) {
        TwoByteFinder finder(end, '\\', specials.empty() ? '\\' : specials.front());
        while (p < end) {
            const char *hit = finder.next(p);
            output.append(p, hit);
            if (hit == end)
                break;
            output += '\\';
            output += *hit;
            p = hit + 1;
        }
        return;
    }
    for (; p < end; ++p) {
        if (*p == '\\' || specials.find(*p) != std::string_view::npos)
            output += '\\';
        output += *p;
    }
}

// Does not clear token first. For "a\,b,c" from 0 it collects "a", the escaped "," and "b", and
// returns 5, the position of "c".
std::size_t readListToken(std::string_view text, std::string &token, std::size_t position,
                          std::string_view separators)
{
    // A position equal to the size is allowed: it reads the empty token after a trailing
    // separator.
    if (position == std::string_view::npos || position > text.size())
        return std::string_view::npos;
    for (;;) {
        std::size_t hit = position;
        while (hit < text.size() && text[hit] != '\\'
               && separators.find(text[hit]) == std::string_view::npos)
            ++hit;
        if (hit == text.size()) {
            token.append(text.substr(position));
            return std::string_view::npos;
        }
        token.append(text.substr(position, hit - position));
        if (text[hit] != '\\')
            return hit + 1;
        if (hit + 1 == text.size())
            return std::string_view::npos; // a trailing backslash is dropped
        token += text[hit + 1];
        position = hit + 2;
    }
}

void splitCommaList(std::string_view text, std::vector<std::string> &list)
{
    splitList(text, list, ",");
}

// A "," is plain text here: "a,b/c" gives "a,b" and "c".
void splitSlashList(std::string_view text, std::vector<std::string> &list)
{
    splitList(text, list, "/");
}

void joinCommaList(const std::vector<std::string> &list, std::string &output)
{
    joinList(list, output, ',');
}

void joinSlashList(const std::vector<std::string> &list, std::string &output)
{
    joinList(list, output, '/');
}

std::string intToString(int value)
{
    return std::to_string(value);
}

// Reading stops at the first byte that is not a digit after an optional sign: "12.9" gives 12 and
// "1-2" gives 1, while "12a" fails the check and gives 0.
int stringToInt(std::string_view text)
{
    if (text.empty())
        return 0;
    // A compare per byte: a peer's number may be megabytes long.
    for (char c : text) {
        const bool numeric = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
        if (!numeric)
            return 0;
    }
    std::size_t i = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        ++i;
    }
    long long magnitude = 0;
    // The negative limit is one larger, 2147483648, so that INT_MIN can be reached; it is negated
    // as long long because an int could not hold it.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Clamping after each digit keeps the next multiplication by 10 well inside long long,
        // however many digits follow. "99999999999" gives 2147483647.
        if (magnitude > limit)
            magnitude = limit; // saturate instead of wrapping onto another value
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}
