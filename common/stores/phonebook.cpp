/*
 * Keeps contacts in a map under their names, saves them as XML and answers directory requests. A
 * PARAM request reads: the contact list is walked slice by slice over a copy, while the number
 * sets of one contact are answered at once. A DO request changes: it checks the fields, copies the
 * map, alters it and calls commit(), which writes the file and puts the copy back if that fails.
 * The map key must equal the entry's name, so a rename is a removal and a new insertion.
 */
#include "phonebook.h"

#include "commandkeywords.h"
#include "commandmessage.h"
#include "directorylistrequest.h"
#include "listanswer.h"
#include "rpcasynccall.h"
#include "rpcmessage.h"
#include "storerequest.h"
#include "wiretext.h"

#include <QFile>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <memory>

using namespace CommandKeywords;

namespace {

// The contacts of one list, walked a slice at a time over a shared copy of
// the book: a contact added or deleted meanwhile does not move the walk.
class ContactWalk
{
public:
    // QMap shares its data until one side changes, so the copy is cheap. next points into entries
    // and must be declared after it.
    ContactWalk(const QMap<QString, PhoneBookEntry> &contacts, const QString &typeText)
        : entries(contacts)
        , next(entries.cbegin())
        , type(numberTypeFromText(typeText))
    {
    }

    // Goes on at next, which keeps its place between calls; a list that ends just as the slice
    // fills up still reports true.
    bool walk(ListAnswer &list)
    {
        for (; next != entries.cend() && !list.sliceFull(); ++next) {
            const PhoneBookEntry &entry = next.value();
            list.nextItem();
            // Without a valid type the end iterator stands for "no numbers", and contacts are
            // listed by name alone. With a type, a contact lacking that set is left out.
            const auto it = type == NumberType::Invalid ? entry.callInfos.cend()
                                                        : entry.callInfos.constFind(type);
            if (type != NumberType::Invalid && it == entry.callInfos.cend())
                continue;
            // One buffer for every record: a contact costs no allocation.
            record.clear();
            appendWire(record, entry.name);
            if (it != entry.callInfos.cend() && !it.value().numbers.isEmpty()) {
                record += fieldSeparator;
                const QStringList &numbers = it.value().numbers;
                for (qsizetype i = 0; i < numbers.size(); ++i) {
                    if (i > 0)
                        record += ',';
                    appendWire(record, numbers.at(i));
                }
            }
            list.append(record);
        }
        return next == entries.cend();
    }

private:
    const QMap<QString, PhoneBookEntry> entries;
    QMap<QString, PhoneBookEntry>::const_iterator next;
    int type;
    std::string record;
};

} // namespace

PhoneBook::PhoneBook()
    : file("PhoneBook")
{
}

// The copy gets a StoreFile of its own; just the contacts are taken over.
PhoneBook::PhoneBook(const PhoneBook &other)
    : entries(other.entries)
    , file("PhoneBook")
{
}

PhoneBook &PhoneBook::operator=(const PhoneBook &other)
{
    if (this != &other)
        entries = other.entries;
    return *this;
}

PhoneBook::~PhoneBook() = default;

bool PhoneBook::find(const QString &name, PhoneBookEntry &out) const
{
    const auto it = entries.constFind(name);
    if (it == entries.cend())
        return false;
    out = it.value();
    return true;
}

// An existing contact wins; QMap::insert would overwrite it, hence the check before.
bool PhoneBook::add(const PhoneBookEntry &entry)
{
    if (entries.contains(entry.name))
        return false;
    entries.insert(entry.name, entry);
    return true;
}

bool PhoneBook::remove(const QString &name)
{
    return entries.remove(name) > 0;
}

void PhoneBook::clear()
{
    entries.clear();
}

// Goes through the contacts in the map's name order and stops at the first match, so of two
// contacts with the same number the one sorted first gives the name.
bool PhoneBook::findCaller(const QString &number, PhoneBookCallInfo &query) const
{
    const QString normalized = PhoneBookCallInfo::normalizeNumber(query, number);
    for (const PhoneBookEntry &entry : entries) {
        if (entry.match(normalized, query)) {
            query.name = entry.name.simplified();
            return true;
        }
    }
    return false;
}

QByteArray PhoneBook::document() const
{
    return StoreFile::document([this](QXmlStreamWriter &xml) {
        for (const PhoneBookEntry &entry : entries) {
            xml.writeStartElement(QStringLiteral("bookEntry"));
            xml.writeAttribute(QStringLiteral("name"), StoreFile::latin1Text(entry.name));
            for (auto it = entry.callInfos.cbegin(); it != entry.callInfos.cend(); ++it) {
                // An empty element takes the attributes that follow and closes itself; the end
                // element below belongs to bookEntry.
                xml.writeEmptyElement(QStringLiteral("callInfo"));
                xml.writeAttribute(QStringLiteral("type"), numberTypeToText(it.key()));
                xml.writeAttribute(QStringLiteral("numbers"),
                                   StoreFile::latin1Text(it.value().numbers.join(QLatin1Char(','))));
            }
            xml.writeEndElement();
        }
    });
}

bool PhoneBook::write()
{
    return file.write(fileName, document());
}

bool PhoneBook::read(bool *partial)
{
    // The old contacts go first, so a failed read leaves no mix of old and new, just what was read
    // before the error.
    entries.clear();
    return file.read(fileName, partial, [this](QXmlStreamReader &xml) {
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("bookEntry")) {
                xml.skipCurrentElement();
                continue;
            }
            const QString name = xml.attributes().value(QLatin1String("name")).toString();
            if (name.isEmpty()) {
                xml.skipCurrentElement();
                continue;
            }
            PhoneBookEntry entry;
            entry.setName(name);
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("callInfo")) {
                    const QXmlStreamAttributes attributes = xml.attributes();
                    const QString type = attributes.value(QLatin1String("type")).toString();
                    const QString numbers = attributes.value(QLatin1String("numbers")).toString();
                    const int numberType = numberTypeFromText(type);
                    // A set with an unknown type or no numbers is dropped; a contact left without
                    // sets is not added below.
                    if (!numbers.isEmpty() && numberType != NumberType::Invalid) {
                        PhoneBookCallInfo info(numberType);
                        info.setNumbers(numbers.split(QLatin1Char(','), Qt::SkipEmptyParts));
                        entry.setCallInfo(info);
                    }
                }
                // Moves to the end of this callInfo; otherwise the next readNextStartElement()
                // would meet that end, return false and finish the contact early.
                xml.skipCurrentElement();
            }
            // A contact cut off by an error is not taken: its sets may be missing.
            if (xml.hasError())
                break;
            // Of two contacts with the same name the file's first stays, as add() refuses the
            // second.
            if (!entry.callInfos.isEmpty())
                add(entry);
        }
    });
}

RpcAsyncCall PhoneBook::handleParamRequest(RpcConnection *connection, const RpcMessage &request)
{
    const DirectoryListRequest query = DirectoryListRequest::read(request.body);
    return ListAnswer::paramAnswer(
        connection, request, KeyBookEntry,
        [&] {
            // The walk can outlive this method, so it holds just the shared ContactWalk and no
            // reference to query or the book.
            auto contacts = std::make_shared<ContactWalk>(entries, query.type);
            return [contacts](ListAnswer &list) { return contacts->walk(list); };
        },
        [&](const std::string &item, CommandMessage &reply) {
            if (item != KeyNumbers)
                return false;
            reply.setField(KeyNumbers, numberSets(query), CommandMessage::InsertField);
            return true;
        });
}

// Gives the sets in the form entryFromRequest() reads, such as "isdn", the field separator and
// "456,789", with the record separator between sets. An empty name or unknown contact gives an
// empty value; without a valid type all sets are listed.
std::string PhoneBook::numberSets(const DirectoryListRequest &query) const
{
    const QString &name = query.name;
    const auto contact = name.isEmpty() ? entries.cend() : entries.constFind(name);
    if (contact == entries.cend())
        return {};
    const int type = numberTypeFromText(query.type);
    std::string value;
    const auto &sets = contact.value().callInfos;
    for (auto it = sets.cbegin(); it != sets.cend(); ++it) {
        if (type != NumberType::Invalid && it.key() != type)
            continue;
        if (!value.empty())
            value += recordSeparator;
        value += toWire(numberTypeToText(it.key()));
        value += fieldSeparator;
        value += toWire(it.value().numbers.join(QLatin1Char(',')));
    }
    return value;
}

RpcAsyncCall PhoneBook::handleDoRequest(const RpcMessage &request)
{
    const CommandMessage &body = request.body;
    const std::string_view action = body.value(KeyAction);
    CommandMessage answer;
    if (action == ActionAdd)
        answer = addContact(body);
    else if (action == ActionUpdate)
        answer = updateContact(body);
    else if (action == ActionDelete)
        answer = deleteContact(body);
    else
        answer = StoreRequest::unsupportedAnswer(body);
    return RpcAsyncCall::createCompleted(answer);
}

// Called after the change, with the map as it was before. On a failed write the contacts go back,
// so memory does not keep a change that was answered with an error.
bool PhoneBook::commit(const QMap<QString, PhoneBookEntry> &before)
{
    if (write())
        return true;
    entries = before;
    return false;
}

CommandMessage PhoneBook::deleteContact(const CommandMessage &request)
{
    const QString name = fieldText(request, KeyName);
    if (name.isEmpty() || !entries.contains(name))
        return StoreRequest::doAnswer(ReturnError, Cause112FileNotFound);
    const QMap<QString, PhoneBookEntry> before = entries;
    remove(name);
    if (!commit(before))
        return StoreRequest::doAnswer(ReturnError, Cause202FileSystemError);
    return StoreRequest::doAnswer(ReturnOk);
}

CommandMessage PhoneBook::addContact(const CommandMessage &request)
{
    // Checked under the name the contact would be stored under: a name that
    // differs only in blanks would otherwise be "added" without effect.
    const QString name = PhoneBookEntry::cleanName(fieldText(request, KeyName));
    if (name.isEmpty() || entries.contains(name))
        return StoreRequest::doAnswer(ReturnError, Cause111FilenameAlreadyExists);
    PhoneBookEntry entry;
    // The book has not changed up to here, so a refusal needs no rollback.
    if (!entryFromRequest(request, entry))
        return StoreRequest::doAnswer(ReturnError, Cause104MandatoryParameterMissing);
    const QMap<QString, PhoneBookEntry> before = entries;
    add(entry);
    if (!commit(before))
        return StoreRequest::doAnswer(ReturnError, Cause202FileSystemError);
    return StoreRequest::doAnswer(ReturnOk);
}

CommandMessage PhoneBook::updateContact(const CommandMessage &request)
{
    const QString name = fieldText(request, KeyName);
    const QString rename = fieldText(request, KeyRename);
    // The new name is checked as it would be stored, so that a rename onto
    // another contact can never remove the contact being renamed.
    if (!rename.isEmpty()) {
        const QString newName = PhoneBookEntry::cleanName(rename);
        // The contact's own name is allowed, so a rename that differs just in blanks is no
        // conflict with itself.
        if (newName.isEmpty() || (newName != name && entries.contains(newName)))
            return StoreRequest::doAnswer(ReturnError, Cause111FilenameAlreadyExists);
    }
    if (name.isEmpty() || !entries.contains(name))
        return StoreRequest::doAnswer(ReturnError, Cause112FileNotFound);
    // Starts empty rather than from the stored contact: the request's number sets replace the old
    // ones, and a set it does not name is gone.
    PhoneBookEntry entry;
    if (!entryFromRequest(request, entry))
        return StoreRequest::doAnswer(ReturnError, Cause104MandatoryParameterMissing);

    const QMap<QString, PhoneBookEntry> before = entries;
    // The old contact has to go first, since add() would refuse an unchanged name.
    remove(entry.name);
    if (!rename.isEmpty())
        entry.setName(rename);
    if (!add(entry)) {
        entries = before;
        return StoreRequest::doAnswer(ReturnError, Cause111FilenameAlreadyExists);
    }
    if (!commit(before))
        return StoreRequest::doAnswer(ReturnError, Cause202FileSystemError);
    return StoreRequest::doAnswer(ReturnOk);
}

// True once one set was usable; records with too few parts or an unknown type are skipped without
// failing the request. entry may already hold the name when this returns false.
bool PhoneBook::entryFromRequest(const CommandMessage &request, PhoneBookEntry &entry)
{
    const QString name = fieldText(request, KeyName);
    if (name.isEmpty())
        return false;
    entry.setName(name);
    const QString numbers = fieldText(request, KeyNumbers);
    if (numbers.isEmpty())
        return false;

    bool used = false;
    const QStringList records = numbers.split(QChar(recordSeparator), Qt::SkipEmptyParts);
    for (const QString &record : records) {
        // Empty parts are dropped, so a type without numbers leaves one part and is skipped; parts
        // after the second are ignored.
        const QStringList parts = record.split(QChar(fieldSeparator), Qt::SkipEmptyParts);
        if (parts.size() < 2)
            continue;
        const int type = numberTypeFromText(parts.at(0));
        if (type == NumberType::Invalid)
            continue;
        PhoneBookCallInfo info(type);
        info.setNumbers(parts.at(1).split(QLatin1Char(','), Qt::SkipEmptyParts));
        entry.setCallInfo(info);
        used = true;
    }
    return used;
}
