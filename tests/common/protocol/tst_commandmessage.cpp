/*
 * Pins down the text form of command messages: how a text becomes a kind, fields and items, how it
 * is written back, and how fields are set and merged. The list and number helpers that go with it
 * are covered too. Messages are mostly compared through describe(), which flattens one into a
 * single byte array, so a row states its whole expected result in one string. Several tables serve
 * two tests: the parse rows are read at once and in slices, and the setField() rows are repeated
 * for merging. Each test builds its own messages, so the slots share no state.
 */
#include "commandmessage.h"

#include <QtTest>

#include <climits>
#include <string>

namespace {

// The view borrows the bytes, so the array must outlive it. Passing the size keeps embedded NUL
// bytes, which a plain character pointer would cut off.
std::string_view view(const QByteArray &bytes)
{
    return std::string_view(bytes.constData(), size_t(bytes.size()));
}

// The counterpart of view(), but this one copies, so the result may outlive the string.
QByteArray bytes(const std::string &text)
{
    return QByteArray(text.data(), qsizetype(text.size()));
}

// A compact picture of a message: kind, fields in stored order, then items.
QByteArray describe(const CommandMessage &message)
{
    // The kind is printed as its number: 1 is PARAM, 2 DO, 3 INFO, 4 EVENT, and 0 a message that
    // never got a kind. An event with id 3 reads as 4|id=3.
    QByteArray out = QByteArray::number(int(message.kind));
    for (const auto &[key, value] : message.fields)
        out += "|" + bytes(key) + "=" + bytes(value);
    // GET and LIST items come from two separate lists, so the picture keeps the order within each
    // list but not how the two were mixed in the text.
    for (const std::string &item : message.getItems)
        out += "|G:" + bytes(item);
    for (const std::string &item : message.listItems)
        out += "|L:" + bytes(item);
    return out;
}

QByteArray joined(const std::vector<std::string> &items)
{
    // The brackets make empty items visible: a, then nothing, gives [a][], while an empty list
    // gives no text at all.
    QByteArray out;
    for (const std::string &item : items)
        out += "[" + bytes(item) + "]";
    return out;
}

} // namespace

class TestCommandMessage : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void parseInSlices_data();
    void parseInSlices();
    void itemLimit_data();
    void itemLimit();
    void parseFailureKeepsKindAndEmpties();
    void constructFromBadTextIsNoKind();
    void serialize_data();
    void serialize();
    void serializeRefusesNoKind();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void getItemWithSemicolonSplits();
    void setField_data();
    void setField();
    void mergeFieldsAndRemove();
    void mergeFieldsLikeSetField_data();
    void mergeFieldsLikeSetField();
    void mergeMovedFieldsKeepsTheirBytes();
    void operation_data();
    void operation();
    void emptyItemsIgnored();
    void splitList_data();
    void splitList();
    void joinList();
    void stringToInt_data();
    void stringToInt();
    void intToString();
};

void TestCommandMessage::parse_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("expected");

    // The same request is expected from three spellings: a missing final semicolon and surplus
    // semicolons change nothing.
    const QByteArray request = "1|target=network|G:sip_state|G:eim_version";
    QTest::newRow("request") << QByteArray("PARAM;target:network;GET:sip_state;GET:eim_version;") << 0 << request;
    QTest::newRow("no final semicolon") << QByteArray("PARAM;target:network;GET:sip_state;GET:eim_version") << 0 << request;
    QTest::newRow("extra semicolons") << QByteArray(";;PARAM;;target:network;;;GET:sip_state;;GET:eim_version;;") << 0 << request;
    QTest::newRow("kinds: DO") << QByteArray("DO;action:request;event_type:comm_events;") << 0
                               << QByteArray("2|action=request|event_type=comm_events");
    QTest::newRow("kinds: INFO alone") << QByteArray("INFO;") << 0 << QByteArray("3");
    QTest::newRow("kinds: EVENT") << QByteArray("EVENT;id:3") << 0 << QByteArray("4|id=3");
    // The kind counts only when a semicolon ends it, so PARAM alone fails although INFO; is a
    // complete message. On failure a fresh message stays at kind 0 with no content.
    QTest::newRow("fail: no semicolon") << QByteArray("PARAM") << -1 << QByteArray("0");
    QTest::newRow("fail: empty") << QByteArray("") << -1 << QByteArray("0");
    QTest::newRow("fail: only semicolons") << QByteArray(";;") << -1 << QByteArray("0");
    QTest::newRow("fail: lower case") << QByteArray("param;a:1;") << -1 << QByteArray("0");
    QTest::newRow("fail: blank in kind") << QByteArray("PARAM ;a:1;") << -1 << QByteArray("0");
    QTest::newRow("first key wins") << QByteArray("PARAM;a:1;a:2;") << 0 << QByteArray("1|a=1");
    // Only the first colon after the key separates, and the rest belongs to the value. So k::w is
    // key k with value :w.
    QTest::newRow("double colon keeps colon") << QByteArray("PARAM;k::w;") << 0 << QByteArray("1|k=:w");
    QTest::newRow("leading colon skipped") << QByteArray("PARAM;:m:v;") << 0 << QByteArray("1|m=v");
    // Without a separating colon the whole field is the value, including the leading colon that
    // was skipped for the key: :abc gives key abc and value :abc.
    QTest::newRow("leading colon, no value") << QByteArray("PARAM;:abc;") << 0 << QByteArray("1|abc=:abc");
    QTest::newRow("bare word") << QByteArray("PARAM;word;") << 0 << QByteArray("1|word=word");
    // The rule for bare words applies here too: GET is its own value, so it becomes a GET item
    // with the text GET. With a colon and nothing behind it, as in the next row, no item is
    // stored.
    QTest::newRow("bare GET") << QByteArray("PARAM;GET;") << 0 << QByteArray("1|G:GET");
    QTest::newRow("empty GET and LIST") << QByteArray("PARAM;GET:;LIST:;") << 0 << QByteArray("1");
    QTest::newRow("colons only skipped") << QByteArray("PARAM;:::;a:1;") << 0 << QByteArray("1|a=1");
    QTest::newRow("empty value kept") << QByteArray("PARAM;a:;") << 0 << QByteArray("1|a=");
    QTest::newRow("escaped semicolon and backslash") << QByteArray("PARAM;k:a\\;b\\\\c;") << 0 << QByteArray("1|k=a;b\\c");
    QTest::newRow("trailing backslash dropped") << QByteArray("DO;k:abc\\") << 0 << QByteArray("2|k=abc");
    // Backslashes are skipped along with semicolons between fields. The text between the two
    // fields is a semicolon and a backslash, both escaped, yet the next key is b and not one that
    // starts with those characters.
    QTest::newRow("backslash run between fields") << QByteArray("PARAM;a:1;\\;\\\\b:2;") << 0 << QByteArray("1|a=1|b=2");
    // Escapes are resolved before the field is split, so an escaped colon does not protect a key:
    // the field becomes a:b:c, and the first colon ends the key a.
    QTest::newRow("escaped colon splits after unescape") << QByteArray("PARAM;a\\:b:c;") << 0 << QByteArray("1|a=b:c");
    QTest::newRow("LIST items in order") << QByteArray("PARAM;LIST:x;GET:g;LIST:y;LIST:x;") << 0 << QByteArray("1|G:g|L:x|L:y|L:x");
    // The literals are broken up because a hexadecimal escape takes in every hex digit that
    // follows; the b after \x1d would otherwise become part of the escape.
    QTest::newRow("separators inside values") << QByteArray("INFO;v:a\x1d" "b\x1e" "c;") << 0 << QByteArray("3|v=a\x1d" "b\x1e" "c");
    // The lengths are explicit so that the NUL is data and not the end of the literal: 11 bytes of
    // text, and 7 bytes in the expected picture.
    QTest::newRow("NUL byte in value") << QByteArray("INFO;v:a\0b;", 11) << 0 << QByteArray("3|v=a\0b", 7);
}

void TestCommandMessage::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(int, result);
    QFETCH(QByteArray, expected);
    CommandMessage message;
    QCOMPARE(message.parse(view(text)), result);
    QCOMPARE(describe(message), expected);
}

void TestCommandMessage::parseInSlices_data()
{
    // The same rows are used, so a row added for parse() is checked in slices as well.
    parse_data();
}

void TestCommandMessage::parseInSlices()
{
    // Whatever the slice, the steps read what parse() reads at once: a field
    // with escapes is never cut, nor one that runs past the slice.
    QFETCH(QByteArray, text);
    QFETCH(int, result);
    QFETCH(QByteArray, expected);
    // A slice of 1 is shorter than a field and forces a stop as often as possible, while 4096
    // exceeds every row and should match a single pass.
    for (const std::size_t slice : {std::size_t(1), std::size_t(2), std::size_t(5), std::size_t(4096)}) {
        // The message starts with a kind and a field of its own, so that content left over from
        // before would show up in the picture.
        CommandMessage message(CommandMessage::DoKind);
        message.setField("old", "field");
        std::size_t position = 0;
        // parseKind() comes first: it sets the kind and moves position to where parseFields()
        // carries on. Its result is the one parse() would give.
        QCOMPARE(message.parseKind(view(text), position), result);
        int steps = 0;
        if (result == 0) {
            // parseFields() returns true once the text is used up, and position carries the
            // progress from call to call. The bound on steps ends the test if a call stops
            // advancing, instead of looping forever.
            while (!message.parseFields(view(text), position, slice))
                QVERIFY(++steps < text.size() + 2);
        }
        // A failed kind leaves the old kind DO, printed as 2, but the field set above is gone.
        QCOMPARE(describe(message), result == 0 ? expected : QByteArray("2"));
    }
}

void TestCommandMessage::itemLimit_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QByteArray>("expected");

    // Five items count here: a, b, c, d and e. The empty GET: is not stored, and the fields t and
    // u are not items.
    const QByteArray items = "PARAM;GET:a;LIST:b;t:1;GET:;GET:c;LIST:d;u:2;GET:e;";
    QTest::newRow("no limit") << items << -1 << QByteArray("1|t=1|u=2|G:a|G:c|G:e|L:b|L:d");
    QTest::newRow("at the limit") << items << 5 << QByteArray("1|t=1|u=2|G:a|G:c|G:e|L:b|L:d");
    // With a limit of 4 the fifth item is the one kept beyond it, so the result equals the
    // unlimited one.
    QTest::newRow("one under the items") << items << 4 << QByteArray("1|t=1|u=2|G:a|G:c|G:e|L:b|L:d");
    // One past the limit is kept, so the message still shows it is over;
    // fields after the dropped items are still read.
    QTest::newRow("over the limit") << items << 2 << QByteArray("1|t=1|u=2|G:a|G:c|L:b");
    QTest::newRow("limit 0") << items << 0 << QByteArray("1|t=1|u=2|G:a");
    // The two empty items take no room, so with a limit of 1 x fills it, y is the extra one and z
    // is dropped.
    QTest::newRow("empty items not counted") << QByteArray("PARAM;GET:;LIST:;GET:x;GET:y;GET:z;") << 1
                                             << QByteArray("1|G:x|G:y");
}

void TestCommandMessage::itemLimit()
{
    QFETCH(QByteArray, text);
    QFETCH(int, limit);
    QFETCH(QByteArray, expected);
    // A table column needs a plain value for no limit, so -1 stands for the constant here.
    const std::size_t maxItems = limit < 0 ? CommandMessage::noItemLimit : std::size_t(limit);

    CommandMessage whole;
    QCOMPARE(whole.parse(view(text), maxItems), 0);
    QCOMPARE(describe(whole), expected);

    // In slices the bound holds across the steps.
    for (const std::size_t slice : {std::size_t(1), std::size_t(7), std::size_t(4096)}) {
        CommandMessage message;
        std::size_t position = 0;
        QCOMPARE(message.parseKind(view(text), position), 0);
        int steps = 0;
        // The limit is passed on every call; the items already in the message must count towards
        // it, or small slices would let more through than parse() does.
        while (!message.parseFields(view(text), position, slice, maxItems))
            QVERIFY(++steps < text.size() + 2);
        QCOMPARE(describe(message), expected);
    }
}

void TestCommandMessage::parseFailureKeepsKindAndEmpties()
{
    CommandMessage message("EVENT;a:1;GET:x;LIST:y;");
    QCOMPARE(message.kind, CommandMessage::EventKind);
    // A failed parse empties fields and both item lists but leaves the kind alone, so the return
    // value, not the kind, tells a caller that it failed.
    QCOMPARE(message.parse("bogus;b:2;"), -1);
    QCOMPARE(message.kind, CommandMessage::EventKind);
    QVERIFY(message.fields.empty() && message.getItems.empty() && message.listItems.empty());

    // Parsing into a used message never mixes old and new content.
    QCOMPARE(message.parse("DO;c:3;"), 0);
    QCOMPARE(describe(message), QByteArray("2|c=3"));
}

void TestCommandMessage::constructFromBadTextIsNoKind()
{
    // A constructor has no return value, so a text that does not parse shows in the kind being
    // NoKind.
    const CommandMessage message(std::string_view("NOPE;a:1;"));
    QCOMPARE(message.kind, CommandMessage::NoKind);
    QVERIFY(message.fields.empty());
}

void TestCommandMessage::serialize_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("same text") << QByteArray("PARAM;target:network;GET:sip_state;GET:eim_version;")
                               << QByteArray("PARAM;target:network;GET:sip_state;GET:eim_version;");
    // Fields are written in key order, not in the order they were read, so equal messages give
    // equal text.
    QTest::newRow("key order") << QByteArray("PARAM;target:network;network:eth.1;mode:data;GET:id;")
                               << QByteArray("PARAM;mode:data;network:eth.1;target:network;GET:id;");
    QTest::newRow("prefix key first") << QByteArray("DO;returnFmt:EXT;return:OK;")
                                      << QByteArray("DO;return:OK;returnFmt:EXT;");
    // Bytes compare as unsigned: 0xe9 comes after z. As a signed char it would be negative and
    // sort before A.
    QTest::newRow("unsigned byte order") << QByteArray("DO;\xe9:1;z:2;A:3;")
                                         << QByteArray("DO;A:3;z:2;\xe9:1;");
    QTest::newRow("empty value") << QByteArray("INFO;a:;") << QByteArray("INFO;a:;");
    QTest::newRow("empty PARAM") << QByteArray("PARAM;") << QByteArray("PARAM;");
    QTest::newRow("GET before LIST") << QByteArray("PARAM;LIST:b;GET:a;") << QByteArray("PARAM;GET:a;LIST:b;");
    QTest::newRow("value escaped") << QByteArray("PARAM;k:a\\;b\\\\c;") << QByteArray("PARAM;k:a\\;b\\\\c;");
}

void TestCommandMessage::serialize()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    const CommandMessage message(view(text));
    // The old text must be gone afterwards: serialize() replaces the output and does not append to
    // it.
    std::string output = "old";
    QCOMPARE(message.serialize(output), 0);
    QCOMPARE(bytes(output), expected);
    QCOMPARE(bytes(message.toString()), expected);
}

void TestCommandMessage::serializeRefusesNoKind()
{
    std::string output = "untouched";
    QCOMPARE(CommandMessage().serialize(output), -1);
    CommandMessage odd;
    // No kind has the number 7, so this one is refused like a message without a kind. In both
    // cases the output keeps its text.
    odd.kind = CommandMessage::Kind(7);
    QCOMPARE(odd.serialize(output), -1);
    QCOMPARE(output, std::string("untouched"));
}

void TestCommandMessage::valuesRoundTrip_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::newRow("semicolon and backslash") << QByteArray("a;b\\c");
    QTest::newRow("only backslashes") << QByteArray("\\\\\\");
    // Written without an escape, this backslash would hide the semicolon after the value, and the
    // field z that follows would be swallowed.
    QTest::newRow("ends in backslash") << QByteArray("abc\\");
    QTest::newRow("colons") << QByteArray("::x:y");
    QTest::newRow("records") << QByteArray("Studio A\x1e" "101\x1d" "Studio B\x1e" "102");
    // This value is 5101 bytes long, and 101 of them need an escape, so the written value has 5202
    // bytes.
    QTest::newRow("long value") << QByteArray(5000, 'x') + ";" + QByteArray(100, '\\');
}

void TestCommandMessage::valuesRoundTrip()
{
    QFETCH(QByteArray, value);
    CommandMessage message(CommandMessage::DoKind);
    message.setField("k", view(value));
    // A second field behind the value shows whether the value ended where it should.
    message.setField("z", "after");
    const CommandMessage back(message.toString());
    QCOMPARE(back.kind, CommandMessage::DoKind);
    QVERIFY(back == message);
    QCOMPARE(bytes(*back.field("k")), value);
}

void TestCommandMessage::getItemWithSemicolonSplits()
{
    // Items are written unescaped, so a ";" inside one becomes a field boundary.
    CommandMessage message(CommandMessage::ParamKind);
    // Unlike a field value, an item must not contain a semicolon if it is to survive the trip:
    // here b:c comes back as a field.
    message.addGet("a;b:c");
    QCOMPARE(bytes(message.toString()), QByteArray("PARAM;GET:a;b:c;"));
    const CommandMessage back(message.toString());
    QCOMPARE(describe(back), QByteArray("1|b=c|G:a"));
}

void TestCommandMessage::setField_data()
{
    QTest::addColumn<QByteArray>("stored"); // "-" for no field
    // The mode is an int so that a number outside the enum can be passed, as the last row does.
    QTest::addColumn<int>("mode");
    QTest::addColumn<char>("separator");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("append") << QByteArray("x") << int(CommandMessage::AppendField) << ',' << QByteArray("x,y");
    QTest::newRow("append records") << QByteArray("x") << int(CommandMessage::AppendField) << recordSeparator << QByteArray("x\x1dy");
    // The separator is written only between two non-empty parts: an empty stored value gives y,
    // not ,y.
    QTest::newRow("append to empty") << QByteArray("") << int(CommandMessage::AppendField) << ',' << QByteArray("y");
    QTest::newRow("append to absent") << QByteArray("-") << int(CommandMessage::AppendField) << ',' << QByteArray("y");
    QTest::newRow("insert keeps") << QByteArray("x") << int(CommandMessage::InsertField) << ',' << QByteArray("x");
    QTest::newRow("insert absent") << QByteArray("-") << int(CommandMessage::InsertField) << ',' << QByteArray("y");
    QTest::newRow("replace") << QByteArray("x") << int(CommandMessage::ReplaceField) << ',' << QByteArray("y");
    QTest::newRow("unknown mode replaces") << QByteArray("x") << 7 << ',' << QByteArray("y");
}

void TestCommandMessage::setField()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, mode);
    QFETCH(char, separator);
    QFETCH(QByteArray, expected);
    CommandMessage message(CommandMessage::ParamKind);
    // The dash leaves the field out, which keeps an absent field apart from one that is present
    // but empty.
    if (stored != "-")
        message.setField("k", view(stored));
    message.setField("k", "y", mode, separator);
    QCOMPARE(bytes(*message.field("k")), expected);
    QCOMPARE(message.fields.size(), size_t(1));
}

void TestCommandMessage::mergeFieldsAndRemove()
{
    CommandMessage message("PARAM;a:1;b:2;");
    // InsertField leaves a at 1 and only adds c, which was absent.
    message.mergeFields({{"a", "9"}, {"c", "3"}}, CommandMessage::InsertField, ',');
    QCOMPARE(describe(message), QByteArray("1|a=1|b=2|c=3"));
    message.mergeFields({{"a", "9"}}, CommandMessage::AppendField, ',');
    QCOMPARE(bytes(*message.field("a")), QByteArray("1,9"));
    message.removeField("b");
    // Removing a field that does not exist is allowed and changes nothing.
    message.removeField("missing");
    QCOMPARE(describe(message), QByteArray("1|a=1,9|c=3"));
    QVERIFY(!message.hasField("b"));
    // value() gives an empty view for a missing field, so it cannot tell missing from empty;
    // hasField() can.
    QCOMPARE(message.value("b"), std::string_view());

    CommandMessage copy = message;
    copy.setField("a", "changed");
    QCOMPARE(bytes(*message.field("a")), QByteArray("1,9")); // copies are deep
    const CommandMessage &same = copy;
    copy = same; // self-assignment changes nothing
    QCOMPARE(bytes(*copy.field("a")), QByteArray("changed"));
    // clear() drops the content but keeps the kind, hence the 1 for PARAM.
    message.clear();
    QCOMPARE(describe(message), QByteArray("1"));
}

void TestCommandMessage::mergeFieldsLikeSetField_data()
{
    // Merging one field must behave like setting it, so both tests expect the same results.
    setField_data();
}

// Both forms of merging give what setting each field would.
void TestCommandMessage::mergeFieldsLikeSetField()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, mode);
    QFETCH(char, separator);
    QFETCH(QByteArray, expected);
    for (const bool moved : {false, true}) {
        CommandMessage message(CommandMessage::ParamKind);
        if (stored != "-")
            message.setField("k", view(stored));
        message.setField("other", "kept");
        // The map is made anew in each round because the moving form takes its content away. One
        // key meets the stored field and the other is new.
        CommandMessage::FieldMap incoming{{"k", "y"}, {"new", "n"}};
        if (moved)
            message.mergeFields(std::move(incoming), mode, separator);
        else
            message.mergeFields(static_cast<const CommandMessage::FieldMap &>(incoming), mode,
                                separator);
        QCOMPARE(bytes(*message.field("k")), expected);
        QCOMPARE(message.value("new"), std::string_view("n"));
        QCOMPARE(message.value("other"), std::string_view("kept"));
        // The count is 3 even when k was not stored, since every mode then creates it.
        QCOMPARE(message.fields.size(), size_t(3));
    }
}

// A reply's big value is taken over, not copied a second time.
void TestCommandMessage::mergeMovedFieldsKeepsTheirBytes()
{
    for (const int mode : {int(CommandMessage::InsertField), int(CommandMessage::AppendField),
                           int(CommandMessage::ReplaceField)}) {
        CommandMessage parsed(CommandMessage::ParamKind);
        // The string must be large: a short one usually lives inside the string object, and moving
        // it would change its address.
        parsed.setField("big", std::string(1 << 20, 'x'));
        const char *bytesBefore = parsed.field("big")->data();
        CommandMessage response(CommandMessage::ParamKind);
        // Only replacing needs a value already in place. With the other two modes the key is
        // absent, so the incoming string is the one that ends up stored.
        if (mode == CommandMessage::ReplaceField)
            response.setField("big", "old");
        response.mergeFields(std::move(parsed.fields), mode, ',');
        QCOMPARE(response.field("big")->size(), size_t(1 << 20));
        // The pointers are compared as void because QCOMPARE treats two character pointers as
        // texts, and a copy with equal bytes would then pass.
        QCOMPARE(static_cast<const void *>(response.field("big")->data()),
                 static_cast<const void *>(bytesBefore));
        // The source map must be left empty, not holding keys with moved-out values.
        QVERIFY(parsed.fields.empty());
    }
}

void TestCommandMessage::operation_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("operation");
    // Only PARAM messages have an operation. LIST is looked at before GET, and a PARAM with
    // neither is a set, even without fields.
    QTest::newRow("list wins over get") << QByteArray("PARAM;GET:a;LIST:b;") << int(CommandMessage::ListOperation);
    QTest::newRow("get") << QByteArray("PARAM;GET:a;x:1;") << int(CommandMessage::GetOperation);
    QTest::newRow("set") << QByteArray("PARAM;x:1;") << int(CommandMessage::SetOperation);
    QTest::newRow("empty PARAM is set") << QByteArray("PARAM;") << int(CommandMessage::SetOperation);
    QTest::newRow("DO with GET") << QByteArray("DO;GET:a;") << int(CommandMessage::NoOperation);
    QTest::newRow("EVENT") << QByteArray("EVENT;LIST:a;") << int(CommandMessage::NoOperation);
}

void TestCommandMessage::operation()
{
    QFETCH(QByteArray, text);
    QFETCH(int, operation);
    QCOMPARE(int(CommandMessage(view(text)).operation()), operation);
}

void TestCommandMessage::emptyItemsIgnored()
{
    CommandMessage message(CommandMessage::ParamKind);
    message.addGet("");
    message.addList("");
    QVERIFY(message.getItems.empty() && message.listItems.empty());
    message.addList("a");
    // The filter for empty texts is in addGet() and addList(); adding a whole list skips it.
    message.addListItems({"", "b"}); // kept as given, empty ones included
    QCOMPARE(message.listItems, (std::vector<std::string>{"a", "", "b"}));
}

void TestCommandMessage::splitList_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("commaItems");
    QTest::addColumn<QByteArray>("slashItems");
    // An escape is removed even when its character is not the separator in use: splitting at
    // slashes still turns a\,b into a,b.
    QTest::newRow("escaped separator") << QByteArray("a\\,b,c") << QByteArray("[a,b][c]") << QByteArray("[a,b,c]");
    // Empty text gives no item at all, but a separator always has an item on both sides, so a,
    // gives two, the second empty.
    QTest::newRow("empty text") << QByteArray("") << QByteArray("") << QByteArray("");
    QTest::newRow("trailing separator") << QByteArray("a,") << QByteArray("[a][]") << QByteArray("[a,]");
    QTest::newRow("leading separator") << QByteArray(",a") << QByteArray("[][a]") << QByteArray("[,a]");
    QTest::newRow("double separator") << QByteArray("a,,b") << QByteArray("[a][][b]") << QByteArray("[a,,b]");
    QTest::newRow("trailing backslash") << QByteArray("a,b\\") << QByteArray("[a][b]") << QByteArray("[a,b]");
    QTest::newRow("slashes") << QByteArray("MPA2/stereo/48000") << QByteArray("[MPA2/stereo/48000]")
                             << QByteArray("[MPA2][stereo][48000]");
    QTest::newRow("escaped backslash") << QByteArray("a\\\\,b") << QByteArray("[a\\][b]") << QByteArray("[a\\,b]");
}

void TestCommandMessage::splitList()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, commaItems);
    QFETCH(QByteArray, slashItems);
    std::vector<std::string> items;
    splitCommaList(view(text), items);
    QCOMPARE(joined(items), commaItems);
    items.clear();
    splitSlashList(view(text), items);
    QCOMPARE(joined(items), slashItems);

    std::string token;
    // A start position of npos is the end marker a previous call returned, so reading on from it
    // yields an empty token and npos again.
    QCOMPARE(readListToken("abc", token, std::string_view::npos, ","), std::string_view::npos);
    QVERIFY(token.empty());
}

void TestCommandMessage::joinList()
{
    const std::vector<std::string> items{"a,b", "c/d", "e\\"};
    // The joined list is appended, so the caller's prefix x= stays in front.
    std::string comma = "x=";
    joinCommaList(items, comma);
    // Only the separator in use and the backslash get an escape: c/d is left as it is here, while
    // the slash list below leaves a,b as it is.
    QCOMPARE(bytes(comma), QByteArray("x=a\\,b,c/d,e\\\\"));
    std::string slash;
    joinSlashList(items, slash);
    QCOMPARE(bytes(slash), QByteArray("a,b/c\\/d/e\\\\"));
    std::string none;
    joinCommaList({}, none);
    QVERIFY(none.empty());

    std::vector<std::string> back;
    // The two characters of x= are cut off first, otherwise they would become part of the first
    // item.
    splitCommaList(comma.substr(2), back);
    QCOMPARE(back, items);
}

void TestCommandMessage::stringToInt_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("plus") << QByteArray("+7") << 7;
    QTest::newRow("minus") << QByteArray("-12") << -12;
    QTest::newRow("leading zeros") << QByteArray("007") << 7;
    // Digits after a point are dropped and not rounded, so 3.9 gives 3. What follows the first
    // number may be odd, as in 1.2.3, as long as it holds only digits, points or signs.
    QTest::newRow("decimal point") << QByteArray("3.9") << 3;
    QTest::newRow("two points") << QByteArray("1.2.3") << 1;
    QTest::newRow("inner minus") << QByteArray("12-5") << 12;
    QTest::newRow("lone sign") << QByteArray("-") << 0;
    QTest::newRow("leading point") << QByteArray(".5") << 0;
    QTest::newRow("two signs") << QByteArray("--1") << 0;
    QTest::newRow("leading blank") << QByteArray(" 1") << 0;
    // A foreign character anywhere spoils the whole text: 1e3 gives 0, not the 1 in front of the
    // e. The same goes for x and a NUL byte.
    QTest::newRow("exponent") << QByteArray("1e3") << 0;
    QTest::newRow("hex") << QByteArray("0x1F") << 0;
    QTest::newRow("empty") << QByteArray("") << 0;
    QTest::newRow("NUL") << QByteArray("1\0", 2) << 0;
    QTest::newRow("int max") << QByteArray("2147483647") << INT_MAX;
    QTest::newRow("int min") << QByteArray("-2147483648") << INT_MIN;
    // Numbers beyond the range stop at the nearest limit instead of wrapping or giving 0.
    QTest::newRow("saturates high") << QByteArray("99999999999") << INT_MAX;
    QTest::newRow("saturates low") << QByteArray("-99999999999999999999999") << INT_MIN;
}

void TestCommandMessage::stringToInt()
{
    QFETCH(QByteArray, text);
    QFETCH(int, value);
    // The leading colons are needed because the slot of the same name would hide the global
    // function.
    QCOMPARE(::stringToInt(view(text)), value);
}

void TestCommandMessage::intToString()
{
    QCOMPARE(::intToString(0), std::string("0"));
    QCOMPARE(::intToString(-42), std::string("-42"));
    // INT_MIN has no positive counterpart in an int, so a conversion that first negates the number
    // would overflow.
    QCOMPARE(::intToString(INT_MIN), std::string("-2147483648"));
    QCOMPARE(::intToString(1234), std::string("1234"));
}

QTEST_APPLESS_MAIN(TestCommandMessage)
#include "tst_commandmessage.moc"
