#ifndef TARVO_COMMANDMESSAGE_H
#define TARVO_COMMANDMESSAGE_H

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Separators used inside values of the text command language.
inline constexpr char recordSeparator = '\x1D'; // records of a list value
inline constexpr char fieldSeparator = '\x1E';  // fields of one record
inline constexpr char lineSeparator = '\x1F';   // a line break inside a text field
inline constexpr char keySeparator = ':';       // between key and value

// One command of the text command language: a kind, key/value fields kept in
// byte-wise key order, and the GET and LIST items in order of arrival.
// All texts are byte strings; nothing here converts character sets.
class CommandMessage
{
public:
    enum Kind : int { NoKind = 0, ParamKind = 1, DoKind = 2, InfoKind = 3, EventKind = 4 };
    enum Operation : int { NoOperation = 0, GetOperation = 1, SetOperation = 2, ListOperation = 3 };
    enum FieldMode : int { InsertField = 0, ReplaceField = 1, AppendField = 2 };

    using ItemList = std::vector<std::string>;
    // No bound on the GET and LIST items a parse keeps.
    static constexpr std::size_t noItemLimit = static_cast<std::size_t>(-1);
    // No field is too long to read in one step.
    static constexpr std::size_t noLongField = static_cast<std::size_t>(-1);

    // Byte-wise order on unsigned bytes, a key that is a prefix of a longer
    // key first. Inline, since keys are short and mostly differ early; it
    // also allows look-ups by string_view without building a key.
    struct KeyOrder
    {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const noexcept
        {
            const std::size_t n = a.size() < b.size() ? a.size() : b.size();
            for (std::size_t i = 0; i < n; ++i) {
                const auto x = static_cast<unsigned char>(a[i]);
                const auto y = static_cast<unsigned char>(b[i]);
                if (x != y)
                    return x < y;
            }
            return a.size() < b.size();
        }
    };
    using FieldMap = std::map<std::string, std::string, KeyOrder>;

    explicit CommandMessage(Kind kind = NoKind);
    // Parses the text; a text that does not parse leaves an empty NoKind message.
    explicit CommandMessage(std::string_view text);

    void clear();
    void addGet(std::string_view item);
    void addList(std::string_view item);
    void addListItems(const ItemList &items);

    // The stored value, or, for a missing key, the shared empty text when
    // orEmpty is set and nullptr otherwise.
    const std::string *field(std::string_view key, bool orEmpty = false) const;
    // The stored value, or an empty text for a missing key.
    std::string_view value(std::string_view key) const;
    bool hasField(std::string_view key) const;
    void setField(std::string_view key, std::string_view value, int mode = ReplaceField,
                  char separator = ',');
    void mergeFields(const FieldMap &map, int mode = ReplaceField, char separator = ',');
    // As above, but the values are moved, not copied: a reply of many
    // megabytes is taken over without a second copy. The map is left empty.
    void mergeFields(FieldMap &&map, int mode = ReplaceField, char separator = ',');
    void removeField(std::string_view key);

    Operation operation() const;

    // 0 and the text replacing the output's content; -1 (output untouched)
    // for a kind outside ParamKind..EventKind.
    int serialize(std::string &output) const;
    // The first maxBytes bytes of serialize()'s text, built without the rest
    // however long the message; the value of the field maskKey (when not
    // empty) is written as mask. Returns the length the whole text would
    // have (0, output empty, for a kind outside ParamKind..EventKind).
    std::size_t serializeStart(std::string &output, std::size_t maxBytes,
                               std::string_view maskKey = {}, std::string_view mask = {}) const;
    // The length of the serialised text before escapes: what the message
    // costs to hold, in bytes, give or take its nodes.
    std::size_t textSize() const;
    // Convenience form of serialize: the text, or an empty text on failure.
    std::string toString() const;
    // 0, or -1 when the text has no valid kind token (the message is then
    // empty and keeps its previous kind). Of the GET and LIST items, together,
    // at most maxItems + 1 are kept: the message still shows that it asks for
    // more than maxItems, without holding every item of a huge text.
    int parse(std::string_view text, std::size_t maxItems = noItemLimit);
    // parse() in steps, for a text so long that parsing it at once would
    // hold up everything else: parseKind() empties the message and reads the
    // kind (as parse(), 0 or -1), and sets position after it; each
    // parseFields() then reads the fields from position on, stopping after
    // the field that passes maxBytes more, and moves position on. True once
    // the whole text was read. The text must stay the same between steps.
    // maxItems bounds the items kept as for parse().
    // With longFieldBytes, a step ends before a field that startsLongField()
    // finds long, for the caller to read in steps of its own (addReadField).
    int parseKind(std::string_view text, std::size_t &position);
    bool parseFields(std::string_view text, std::size_t &position, std::size_t maxBytes,
                     std::size_t maxItems = noItemLimit,
                     std::size_t longFieldBytes = noLongField);
    // Whether the field starting at position runs on past longFieldBytes
    // with neither an end nor an escape in them; only that much is looked at.
    static bool startsLongField(std::string_view text, std::size_t position,
                                std::size_t longFieldBytes);
    // Adds a field read elsewhere as parse() would add it, the value moved:
    // GET and LIST become items (at most maxItems + 1), and of any other
    // key the first occurrence wins.
    void addReadField(std::string_view key, std::string &&value,
                      std::size_t maxItems = noItemLimit);

    friend bool operator==(const CommandMessage &a, const CommandMessage &b);
    friend bool operator!=(const CommandMessage &a, const CommandMessage &b) { return !(a == b); }

    Kind kind;
    ItemList listItems;
    ItemList getItems;
    FieldMap fields;

private:
    // Appends the serialised text to text, stopping soon after maxBytes.
    void writeText(std::string &text, std::size_t maxBytes, std::string_view maskKey,
                   std::string_view mask) const;
    // Reads fields from position until the end or past maxBytes more; the
    // position after the last field read.
    std::size_t readFields(std::string_view text, std::size_t position, std::size_t maxBytes,
                           std::size_t maxItems, std::size_t longFieldBytes, FieldMap &spare);
    // The key names an item (GET or LIST) beyond maxItems + 1 of them.
    bool isItemOverLimit(std::string_view key, std::size_t maxItems) const;
    void addParsedField(std::string_view text, std::size_t maxItems, FieldMap &spare);
    void insertParsedField(std::string_view key, std::string_view value, FieldMap &spare);
};

// How many "\" escapeText() would add to text.
std::size_t escapeCount(std::string_view text, std::string_view specials);
// Appends text to output with "\" before every "\" and every special character.
void escapeText(std::string_view text, std::string &output, std::string_view specials);

// Appends the next token of a "," or "/" list to token, unescaped. Returns the
// position after its separator, or std::string_view::npos at the end of the
// text; a start position of npos returns npos.
std::size_t readListToken(std::string_view text, std::string &token, std::size_t position,
                          std::string_view separators);

void splitCommaList(std::string_view text, std::vector<std::string> &list);
void splitSlashList(std::string_view text, std::vector<std::string> &list);
void joinCommaList(const std::vector<std::string> &list, std::string &output);
void joinSlashList(const std::vector<std::string> &list, std::string &output);

std::string intToString(int value);
// Leading decimal number of a text made only of "+-.0123456789"; 0 for any
// other text. Values outside the 32-bit range saturate.
int stringToInt(std::string_view text);

#endif // TARVO_COMMANDMESSAGE_H
