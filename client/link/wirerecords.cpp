/*
 * Splits a separated value in one pass over its bytes and converts a record to QString only once
 * it is sure to be kept. The overload for a message fetches the field and hands it on, its key
 * serving as the list's name in the log. shortText applies the same byte limit to a value that is
 * no list.
 */
#include "wirerecords.h"

#include "log.h"
#include "wiretext.h"

#include <cstring>

namespace {

void logDropped(std::string_view what, const QString &detail)
{
    Log::info(QStringLiteral("Client::readList(%1) %2")
                  .arg(QLatin1String(what.data(), qsizetype(what.size())), detail));
}

} // namespace

QStringList WireRecords::records(std::string_view value, int maxRecords, std::string_view what,
                                 int maxRecordBytes)
{
    QStringList result;
    bool tooLong = false;
    std::size_t position = 0;
    while (position < value.size()) {
        // Runs of separators (empty records) cost a compare each.
        if (value[position] == recordSeparator) {
            ++position;
            continue;
        }
        const void *found =
            std::memchr(value.data() + position, recordSeparator, value.size() - position);
        const std::size_t end =
            found ? std::size_t(static_cast<const char *>(found) - value.data()) : value.size();
        const std::size_t length = end - position;
        if (length > std::size_t(maxRecordBytes)) {
            tooLong = true;
        } else {
            // Tested only when one more fitting record turns up, so exactly maxRecords records log
            // nothing. Overlong ones do not count. The return passes over the tooLong line, so a
            // call logs one line at most.
            if (result.size() == maxRecords) {
                // Whatever follows is not looked at.
                logDropped(what, QStringLiteral("records beyond the first %1 dropped").arg(maxRecords));
                return result;
            }
            result.append(fromWire(value.substr(position, length)));
        }
        // Without a further separator end is value.size(), and this steps past it and ends the
        // loop.
        position = end + 1;
    }
    if (tooLong)
        logDropped(what, QStringLiteral("records longer than %1 bytes dropped").arg(maxRecordBytes));
    return result;
}

QStringList WireRecords::records(const CommandMessage &message, std::string_view key,
                                 int maxRecords, int maxRecordBytes)
{
    return records(message.value(key), maxRecords, key, maxRecordBytes);
}

QString WireRecords::shortText(const CommandMessage &message, std::string_view key)
{
    const std::string_view value = message.value(key);
    if (value.size() <= std::size_t(maxShortBytes))
        return fromWire(value);
    logDropped(key, QStringLiteral("a value of %1 bytes ignored").arg(qulonglong(value.size())));
    return QString();
}
