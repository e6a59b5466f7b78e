/*
 * Keeps the ended calls, newest first, in memory and in an XML store file, and answers list and
 * reset requests about them. Entries are cleaned both when added and when read, so list answers
 * and the document are built from cleaned texts. add and clear change memory alone: the caller
 * follows them with write, which stores the list at once, or with writeLater, which leaves it to a
 * StoreWriter that works on a snapshot.
 */
#include "callhistory.h"

#include "commandkeywords.h"
#include "commandmessage.h"
#include "historylistrequest.h"
#include "listanswer.h"
#include "rpcasynccall.h"
#include "rpcmessage.h"
#include "storerequest.h"
#include "storewriter.h"
#include "wiretext.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <memory>

using namespace CommandKeywords;

namespace {

// Calls ending in a burst are written together, at most ten times a second.
constexpr int writeSpacingMs = 100;

// The calls of one list, walked a slice at a time over a shared copy of the
// history: a call recorded meanwhile does not move the walk.
class HistoryWalk
{
public:
    // An empty device or type sets no filter. Whether to filter by type depends on the text, not
    // on the value it converts to, so an unknown type still filters instead of listing every call.
    HistoryWalk(const QList<CallHistoryEntry> &calls, const QString &deviceText,
                const QString &typeText)
        : entries(calls)
        , device(deviceText)
        , byType(!typeText.isEmpty())
        , type(lineTypeFromText(typeText))
    {
    }

    // Returns true once the last entry has been passed. If the slice fills after 200 of 500
    // entries, next stands at 200 and the following call goes on from there.
    bool walk(ListAnswer &list)
    {
        for (; next < entries.size() && !list.sliceFull(); ++next) {
            const CallHistoryEntry &entry = entries.at(next);
            // Runs ahead of the filters, so the list is told of entries that do not match as well.
            list.nextItem();
            if (!device.isEmpty() && entry.device != device)
                continue;
            if (byType && entry.type != type)
                continue;
            list.append(toWire(entry.toRecord()));
        }
        return next == entries.size();
    }

private:
    const QList<CallHistoryEntry> entries;
    const QString device;
    const bool byType;
    const int type;
    qsizetype next = 0;
};

} // namespace

CallHistory::CallHistory()
    : file("CallHistory")
{
}

// The copy starts with no delayed write of its own: a writer's callback captures the history it
// was made for, so it cannot be shared.
CallHistory::CallHistory(const CallHistory &other)
    : maxEntries(other.maxEntries)
    , entries(other.entries)
    , file("CallHistory")
{
}

// Replaces the contents only and writes nothing. A writer made earlier stays usable, as it reaches
// the entries through this object.
CallHistory &CallHistory::operator=(const CallHistory &other)
{
    if (this != &other) {
        maxEntries = other.maxEntries;
        entries = other.entries;
    }
    return *this;
}

CallHistory::~CallHistory() = default;

// Takes effect in later calls of add and read; entries already held are not trimmed here.
void CallHistory::setMaxEntries(int count)
{
    maxEntries = count;
}

namespace {

// Texts come from codecs, operators and files; a separator inside one would
// split the record in list answers, and the file could not hold it.
void cleanEntry(CallHistoryEntry &entry)
{
    entry.name = StoreFile::cleanText(entry.name);
    for (QString &number : entry.numbers)
        number = StoreFile::cleanText(number);
    entry.device = StoreFile::cleanText(entry.device);
    entry.network = StoreFile::cleanText(entry.network);
    entry.cause = StoreFile::cleanText(entry.cause);
}

} // namespace

void CallHistory::add(const CallHistoryEntry &entry)
{
    CallHistoryEntry stored = entry;
    cleanEntry(stored);
    // Prepending keeps the newest call first, so the one removed below is the oldest: with a bound
    // of 100 and 100 calls held, the list grows to 101 and drops its last.
    entries.prepend(stored);
    if (entries.size() > maxEntries)
        entries.removeLast();
}

void CallHistory::clear()
{
    entries.clear();
}

// Works on the list it is given and on no member, which lets the delayed writer build the document
// from a snapshot while the history changes.
QByteArray CallHistory::document(const QList<CallHistoryEntry> &entries)
{
    return StoreFile::document([&entries](QXmlStreamWriter &xml) {
        for (const CallHistoryEntry &entry : entries) {
            xml.writeEmptyElement(QStringLiteral("callEntry"));
            xml.writeAttribute(QStringLiteral("timestamp"),
                               CallHistoryEntry::timestampToText(entry.timestamp));
            xml.writeAttribute(QStringLiteral("duration"), QString::number(entry.duration));
            xml.writeAttribute(QStringLiteral("device"), StoreFile::latin1Text(entry.device));
            xml.writeAttribute(QStringLiteral("network"), StoreFile::latin1Text(entry.network));
            xml.writeAttribute(QStringLiteral("direction"), directionToText(entry.direction));
            xml.writeAttribute(QStringLiteral("type"), lineTypeToText(entry.type));
            // Name, numbers and cause are left out when empty; read gets an empty text for a
            // missing attribute, so nothing is lost.
            if (!entry.name.isEmpty())
                xml.writeAttribute(QStringLiteral("caller"), StoreFile::latin1Text(entry.name));
            if (!entry.numbers.isEmpty())
                xml.writeAttribute(QStringLiteral("numbers"),
                                   StoreFile::latin1Text(entry.numbers.join(QLatin1Char(','))));
            if (!entry.cause.isEmpty())
                xml.writeAttribute(QStringLiteral("cause"), StoreFile::latin1Text(entry.cause));
            if (entry.rxCodec.algorithm != CodingAlgorithm::Invalid)
                xml.writeAttribute(QStringLiteral("rxCodec"), entry.rxCodec.toText());
            if (entry.txCodec.algorithm != CodingAlgorithm::Invalid)
                xml.writeAttribute(QStringLiteral("txCodec"), entry.txCodec.toText());
        }
    });
}

bool CallHistory::write()
{
    // A due write would only store the same list again after this one. cancel also tells whether
    // one was waiting, which decides what happens on failure.
    const bool wasDue = laterWriter && laterWriter->cancel();
    const bool written = file.write(fileName, document(entries));
    // What was due stays due when this write did not take its place.
    if (!written && wasDue)
        writeLater();
    return written;
}

StoreWriter *CallHistory::writer()
{
    if (!laterWriter) {
        // The outer function copies the list and the inner one turns that copy into XML without
        // touching this object, so calls added in between cannot disturb a document being built.
        laterWriter = std::make_unique<StoreWriter>(file, [this] {
            return [snapshot = entries] { return document(snapshot); };
        });
        laterWriter->setMinimumSpacing(writeSpacingMs);
    }
    return laterWriter.get();
}

void CallHistory::writeLater()
{
    writer()->schedule(fileName);
}

// Without a writer nothing was ever scheduled, which counts as written. A call added with no
// writeLater after it does not show here.
bool CallHistory::isWritten() const
{
    return !laterWriter || laterWriter->isIdle();
}

// The list is emptied first, so the old entries are gone even when the file cannot be read.
// Entries keep the order of the file, and those beyond maxEntries are passed over, which are the
// oldest in a file written by document.
bool CallHistory::read(bool *partial)
{
    entries.clear();
    return file.read(fileName, partial, [this](QXmlStreamReader &xml) {
        while (xml.readNextStartElement()) {
            if (xml.name() == QLatin1String("callEntry") && entries.size() < maxEntries) {
                const QXmlStreamAttributes attributes = xml.attributes();
                const auto text = [&attributes](const char *name) {
                    return attributes.value(QLatin1String(name)).toString();
                };
                const QDateTime timestamp = CallHistoryEntry::timestampFromText(text("timestamp"));
                // An entry without a valid time is dropped whole.
                if (timestamp.isValid()) {
                    CallHistoryEntry entry;
                    entry.timestamp = timestamp;
                    // 0 for a text that is no number.
                    entry.duration = text("duration").toInt();
                    entry.device = text("device");
                    entry.network = text("network");
                    entry.cause = text("cause");
                    // A missing attribute gives Invalid directly, whatever directionFromText makes
                    // of an empty text.
                    entry.direction = attributes.hasAttribute(QLatin1String("direction"))
                                          ? directionFromText(text("direction"))
                                          : int(CallDirection::Invalid);
                    entry.type = lineTypeFromText(text("type"));
                    entry.rxCodec = CodingParameters::fromText(text("rxCodec"));
                    entry.txCodec = CodingParameters::fromText(text("txCodec"));
                    entry.name = text("caller").simplified();
                    // Undoes the join made in document; "12,,34" splits into 12 and 34, without an
                    // empty number between them.
                    entry.setNumbers(text("numbers").split(QLatin1Char(','), Qt::SkipEmptyParts));
                    cleanEntry(entry);
                    entries.append(entry);
                }
            }
            // Needed for skipped elements as well as for those taken: otherwise the next
            // readNextStartElement would meet the end tag of this entry, return false and end the
            // loop early.
            xml.skipCurrentElement();
        }
    });
}

RpcAsyncCall CallHistory::handleParamRequest(RpcConnection *connection, const RpcMessage &request)
{
    return ListAnswer::paramAnswer(
        connection, request, KeyCallEntry,
        [&] {
            const HistoryListRequest query = HistoryListRequest::read(request.body);
            auto calls = std::make_shared<HistoryWalk>(entries, query.device, query.type);
            // The returned function holds only the shared walk and none of the references captured
            // around it, so it stays valid after this method has returned.
            return [calls](ListAnswer &list) { return calls->walk(list); };
        },
        [](const std::string &, CommandMessage &) { return false; });
}

RpcAsyncCall CallHistory::handleDoRequest(const RpcMessage &request)
{
    const CommandMessage &body = request.body;
    if (body.value(KeyAction) != ActionReset)
        return RpcAsyncCall::createCompleted(StoreRequest::unsupportedAnswer(body));

    // The history in memory stays what the file holds: a reset that cannot
    // be written is refused rather than reported as done.
    const QList<CallHistoryEntry> before = entries;
    // The list saved above shares its data with entries until this line, so keeping it for a
    // failed write copies no calls.
    clear();
    if (!write()) {
        entries = before;
        return RpcAsyncCall::createCompleted(
            StoreRequest::doAnswer(ReturnError, Cause202FileSystemError));
    }
    return RpcAsyncCall::createCompleted(StoreRequest::doAnswer(ReturnOk));
}
