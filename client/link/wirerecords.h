#ifndef TARVO_CLIENT_WIRERECORDS_H
#define TARVO_CLIENT_WIRERECORDS_H

#include "commandmessage.h"

#include <QString>
#include <QStringList>

#include <string_view>

// The client's one reading of the lists the server sends (records of a list
// value) and of the values that are short by nature. A codec offers a
// handful of networks, a page a few dozen rows: what lies beyond a sane
// count is dropped, with one log line, before it is converted, so that the
// work per list follows what is kept and not what a peer chose to send.
class WireRecords
{
public:
    WireRecords() = delete;

    // Bounds of the lists, in records.
    static constexpr int maxNetworks = 32;
    static constexpr int maxPresets = 256;
    static constexpr int maxCodecRecords = 8;
    static constexpr int maxNumbers = 64;
    static constexpr int maxPageRows = 20000;
    static constexpr int maxDevices = 10000;
    // A network, a number, a name, a key: no real one comes near this.
    static constexpr int maxShortBytes = 1024;
    // A phone-book or history row, or a codec's free text with its codec.
    static constexpr int maxLongRecordBytes = 64 * 1024;

    // The non-empty records of value, at most maxRecords of them, in order;
    // a record longer than maxRecordBytes is dropped as well. what names the
    // list in the log line written when anything was dropped.
    static QStringList records(std::string_view value, int maxRecords, std::string_view what,
                               int maxRecordBytes = maxShortBytes);
    // The same for the field key of a message.
    static QStringList records(const CommandMessage &message, std::string_view key,
                               int maxRecords, int maxRecordBytes = maxShortBytes);
    // The value of key as text when it is short by nature; empty, with a log
    // line, when it is longer than maxShortBytes.
    static QString shortText(const CommandMessage &message, std::string_view key);
};

#endif // TARVO_CLIENT_WIRERECORDS_H
