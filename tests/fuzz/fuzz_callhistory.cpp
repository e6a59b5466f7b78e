// Reads arbitrary bytes as a call-history file, writes the history back and
// reads it again: the second read must give the same records, apart from
// characters outside Latin-1, which the file holds as "?".
#include "callhistory.h"
#include "fuzzstorefiles.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FuzzStoreFiles files("fuzz_callhistory", data, size);
    const QString &input = files.input;
    const QString &output = files.output;

    CallHistory history;
    history.setMaxEntries(20);
    history.fileName = input;
    if (!history.read())
        return 0;
    if (history.entries.size() > 20)
        std::abort();
    history.fileName = output;
    if (!history.write())
        std::abort();

    CallHistory again;
    again.setMaxEntries(20);
    again.fileName = output;
    bool partial = true;
    if (!again.read(&partial) || partial || again.entries.size() != history.entries.size())
        std::abort();
    for (qsizetype i = 0; i < history.entries.size(); ++i) {
        const CallHistoryEntry &entry = history.entries.at(i);
        // Entries hold no separators; toLatin1 turns the rest into "?".
        if (entry.toRecord().toLatin1() != again.entries.at(i).toRecord().toLatin1())
            std::abort();
    }
    return 0;
}
