#ifndef TARVO_PHONEBOOK_H
#define TARVO_PHONEBOOK_H

#include "phonebookentry.h"
#include "storefile.h"

#include <QMap>
#include <QString>

#include <string>

class CommandMessage;
struct DirectoryListRequest;
class RpcAsyncCall;
class RpcConnection;
class RpcMessage;

// The shared contacts by name, their ISO-8859-1 XML file, and the handlers
// of the "directory" requests. Nothing here writes the file by itself
// except the handlers: callers write after a change.
class PhoneBook
{
public:
    PhoneBook();
    // Copies the contacts only; the copy has no file name.
    PhoneBook(const PhoneBook &other);
    // Replaces the contacts only; the file name stays.
    PhoneBook &operator=(const PhoneBook &other);
    ~PhoneBook();

    // Exact look-up; the name is not simplified.
    bool find(const QString &name, PhoneBookEntry &out) const;
    // Stores a copy under the entry's name; false when that name is taken.
    bool add(const PhoneBookEntry &entry);
    bool remove(const QString &name);
    void clear();
    // The first contact, in name order, that matches the number normalised
    // for the query; its name goes into the query.
    bool findCaller(const QString &number, PhoneBookCallInfo &query) const;

    // Replaces the file with the contacts; false when it cannot be written,
    // the file then being as it was.
    bool write();
    // Replaces the contacts with those of the file. A missing file gives an
    // empty book and true. partial, when given, tells whether an XML error
    // stopped the read early (the result is true then).
    bool read(bool *partial = nullptr);

    // The "directory" requests. A contact list asked on a link is answered
    // in slices (a call that completes with its last piece); everything
    // else, and a list without a link, answers at once.
    RpcAsyncCall handleParamRequest(RpcConnection *connection, const RpcMessage &request);
    RpcAsyncCall handleDoRequest(const RpcMessage &request);
    // Fills the contact from the "name" and "numbers" of a DO request; false
    // without a name or without one usable number record.
    static bool entryFromRequest(const CommandMessage &request, PhoneBookEntry &entry);

    QString fileName;
    QMap<QString, PhoneBookEntry> entries;

private:
    QByteArray document() const;
    std::string numberSets(const DirectoryListRequest &query) const;
    CommandMessage addContact(const CommandMessage &request);
    CommandMessage updateContact(const CommandMessage &request);
    CommandMessage deleteContact(const CommandMessage &request);
    // Writes the file; on failure puts the contacts back as they were.
    bool commit(const QMap<QString, PhoneBookEntry> &before);

    StoreFile file;
};

#endif // TARVO_PHONEBOOK_H
