#ifndef TARVO_CALLHISTORY_H
#define TARVO_CALLHISTORY_H

#include "callhistoryentry.h"
#include "storefile.h"

#include <QList>
#include <QString>

#include <memory>

class CommandMessage;
class RpcAsyncCall;
class RpcConnection;
class RpcMessage;
class StoreWriter;

// The server's record of finished and dialled calls, newest first, bounded
// by a capacity, with its ISO-8859-1 XML file and the handlers of the
// "history" requests. Callers write the file after each addition, at once
// or, where an event loop runs, soon.
class CallHistory
{
public:
    CallHistory();
    // Copies capacity and entries; the copy has no file name.
    CallHistory(const CallHistory &other);
    // Replaces capacity and entries; the file name stays.
    CallHistory &operator=(const CallHistory &other);
    ~CallHistory();

    // Entries already held are not trimmed.
    void setMaxEntries(int count);
    // Inserts a copy at the front and drops the single oldest entry when the
    // list is then over the capacity.
    void add(const CallHistoryEntry &entry);
    void clear();

    // Writes the file now; a write on its way finishes first.
    bool write();
    // Writes the file at the end of the event-loop pass, on another thread,
    // and not sooner than 100 ms after the write before; additions meanwhile
    // share the write. What is still unwritten when the
    // history is destroyed is written then.
    void writeLater();
    // Nothing left for writeLater to do.
    bool isWritten() const;
    // The background writer, created on first use (its fileWritten signal).
    StoreWriter *writer();
    // Replaces the entries with the first maxEntries valid ones of the file.
    // partial, when given, tells whether an XML error stopped the read early.
    bool read(bool *partial = nullptr);

    // The "history" requests; both answer at once with a completed call.
    // The connection carries the PROGRESS pieces of a long list.
    RpcAsyncCall handleParamRequest(RpcConnection *connection, const RpcMessage &request);
    RpcAsyncCall handleDoRequest(const RpcMessage &request);

    int maxEntries = 100;
    QString fileName;
    QList<CallHistoryEntry> entries;

private:
    // Safe on any thread for a list no other thread changes.
    static QByteArray document(const QList<CallHistoryEntry> &entries);

    StoreFile file;
    // Declared after the file it writes, so that it finishes first.
    std::unique_ptr<StoreWriter> laterWriter;
};

#endif // TARVO_CALLHISTORY_H
