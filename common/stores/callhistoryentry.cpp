/*
 * Builds a history entry from a call and turns it into one line of text and back. assign() takes
 * over a connection's values, also on behalf of the connection constructor. toRecord() and
 * fromRecord() rely on field position alone, so a change of order in one must be made in the
 * other. Time stamps pass through one UTC text form in both directions, to the second.
 */
#include "callhistoryentry.h"

#include "commandmessage.h"
#include "tarvoaudioconnection.h"

#include <QDate>
#include <QStringList>
#include <QTime>

namespace {

// Audio and Audio2 map to their own lines; any other link value, an unknown one included, counts
// as Coord.
int lineOfCommLink(int commLink)
{
    switch (commLink) {
    case CommLink::Audio:
        return LineType::Audio1;
    case CommLink::Audio2:
        return LineType::Audio2;
    default:
        return LineType::Coord;
    }
}

// An invalid coding gives an empty field rather than none, so the fields after it keep their
// positions.
QString codingText(const CodingParameters &coding)
{
    return coding.algorithm == CodingAlgorithm::Invalid ? QString() : coding.toText();
}

} // namespace

CallHistoryEntry::CallHistoryEntry()
    : timestamp(QDateTime::currentDateTimeUtc())
{
}

CallHistoryEntry::CallHistoryEntry(const TarvoCallInfo &callInfo)
    : TarvoCallInfo(callInfo)
    , timestamp(QDateTime::currentDateTimeUtc())
{
}

CallHistoryEntry::CallHistoryEntry(const TarvoAudioConnection &connection)
{
    assign(connection);
}

CallHistoryEntry::~CallHistoryEntry() = default;

void CallHistoryEntry::assign(const TarvoAudioConnection &connection)
{
    // The qualified call copies the base part alone; the members of this class follow one by one.
    TarvoCallInfo::operator=(connection.callInfo);
    timestamp = connection.startTime;
    duration = connection.duration();
    direction = connection.direction;
    type = lineOfCommLink(connection.commLink);
    network = connection.network;
    cause = connection.cause;
    rxCodec = connection.rxCoding;
    txCodec = connection.txCoding;
}

void CallHistoryEntry::clear()
{
    TarvoCallInfo::clear();
    duration = 0;
    direction = CallDirection::Invalid;
    type = LineType::Audio1;
    device.clear();
    network.clear();
    cause.clear();
    rxCodec = CodingParameters();
    txCodec = CodingParameters();
}

QString CallHistoryEntry::toRecord() const
{
    const QChar separator(fieldSeparator);
    QString record;
    record.reserve(128);
    record += timestampToText(timestamp);
    record += separator;
    record += directionToText(direction);
    record += separator;
    record += QString::number(duration);
    record += separator;
    record += device;
    record += separator;
    record += network;
    record += separator;
    record += name;
    record += separator;
    record += numbers.join(QLatin1Char(','));
    record += separator;
    record += codingText(txCodec);
    record += separator;
    record += codingText(rxCodec);
    record += separator;
    record += cause;
    record += separator;
    record += lineTypeToText(type);
    return record;
}

CallHistoryEntry CallHistoryEntry::fromRecord(const QString &text)
{
    CallHistoryEntry entry;
    // Empty fields are kept, so positions hold. The split gives at least one field even for an
    // empty text, which is why at(0) needs no check while the later ones do.
    const QStringList fields = text.split(QChar(fieldSeparator));
    const qsizetype count = fields.size();
    // Replaces the current time set by the constructor even when the text is unreadable; the stamp
    // is then invalid.
    entry.timestamp = timestampFromText(fields.at(0));
    if (count > 1)
        entry.direction = directionFromText(fields.at(1));
    if (count > 2)
        entry.duration = fields.at(2).toInt(); // 0 for no number
    if (count > 3)
        entry.device = fields.at(3);
    if (count > 4)
        entry.network = fields.at(4);
    if (count > 5)
        entry.name = fields.at(5).simplified();
    if (count > 6)
        entry.setNumbers(fields.at(6).split(QLatin1Char(','), Qt::SkipEmptyParts));
    if (count > 7)
        entry.txCodec = CodingParameters::fromText(fields.at(7));
    if (count > 8)
        entry.rxCodec = CodingParameters::fromText(fields.at(8));
    if (count > 9)
        entry.cause = fields.at(9);
    if (count > 10)
        entry.type = lineTypeFromText(fields.at(10));
    return entry;
}

QString CallHistoryEntry::timestampToText(const QDateTime &time)
{
    // The Z is plain text in the format, so the conversion to UTC has to come first: 14:30:00 at
    // two hours ahead of UTC becomes 12:30:00Z.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'hh:mm:ss'Z'"));
}

QDateTime CallHistoryEntry::timestampFromText(const QString &text)
{
    // QDateTime::fromString would read the parts as local time first, which
    // has no 02:30 on the night clocks go forward: the value is invalid.
    if (text.size() != 20 || text.at(10) != QLatin1Char('T') || text.at(19) != QLatin1Char('Z'))
        return QDateTime();
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11, 8), QStringLiteral("hh:mm:ss"));
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}
