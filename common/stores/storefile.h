#ifndef TARVO_STOREFILE_H
#define TARVO_STOREFILE_H

#include <QByteArray>
#include <QString>

#include <functional>

class QFile;
class QXmlStreamReader;
class QXmlStreamWriter;

// The file side that the phone book and the call history share: ISO-8859-1
// XML documents with the root "settings" version "1", replaced atomically,
// and a one-time backup of a file that was not read whole, so that the
// first rewrite after a damaged read cannot destroy what was not read.
class StoreFile
{
public:
    // owner names the store in log texts ("PhoneBook", "CallHistory").
    explicit StoreFile(const char *owner);

    enum ReadStart : int { ReadFailed = -1, NoFile = 0, ReadReady = 1 };

    // Opens fileName and positions the reader inside the root element.
    // NoFile for an empty name or a missing file; ReadFailed when the file
    // cannot be opened, has no "settings" root or a version other than "1".
    ReadStart beginRead(const QString &fileName, QFile &file, QXmlStreamReader &xml);
    // Ends a read that got past beginRead. An XML error is logged with its
    // position and makes the read partial; the result is true when the file
    // was read whole.
    bool endRead(const QString &fileName, const QXmlStreamReader &xml);

    // The whole read of a store: beginRead, then readElements inside the
    // root element, then endRead. True when there was no file or it was
    // read (partial tells whether only in part), false when it could not be
    // read at all.
    bool read(const QString &fileName, bool *partial,
              const std::function<void(QXmlStreamReader &)> &readElements);

    // Replaces the file by the document, through a temporary file that is
    // written, synced and closed, every step checked, and only then renamed
    // over it (for a link, the file it names is replaced, even a file that
    // does not exist yet, and the link stays): on any failure (a full disk among them) the old file stays
    // byte for byte and the result is false. Before the first rewrite of a
    // file that was read partly or not at all, the original is copied to
    // "<fileName>.bak"; when that copy fails the file is left alone and the
    // result is false.
    bool write(const QString &fileName, const QByteArray &document);

    // write() in its parts, for a writer that does the disk work on another
    // thread. prepareWrite refuses an empty name and makes the backup (in
    // the owner's thread; it logs). replace is the disk work alone: it logs
    // nothing and may run on any thread; error gets the reason of a failure
    // (the failed step and the system's error text).
    bool prepareWrite(const QString &fileName);
    static bool replace(const QString &fileName, const QByteArray &document, QString *error);
    void logWriteError(const QString &fileName, const QString &error) const;

    // "<fileName>.bak" (of the file a link names, for a link), and a copy of the file under that name, replaced as
    // replace() does; false (error telling why) when it cannot be made.
    static QString backupName(const QString &fileName);
    static bool keepBackup(const QString &fileName, QString *error);

    // A store's whole document: the root "settings" version "1" around what
    // writeElements writes, indented by two blanks, as ISO-8859-1 bytes with
    // that declaration and without a line break after the root's end tag.
    static QByteArray document(const std::function<void(QXmlStreamWriter &)> &writeElements);

    // The text with every character that XML 1.0 forbids (C0 controls other
    // than tab, line feed and carriage return, which include the protocol's
    // separators) replaced by "?".
    static QString cleanText(const QString &text);
    // cleanText, and a character outside Latin-1 also becomes "?": the text
    // as an ISO-8859-1 file or a message value holds it.
    static QString latin1Text(const QString &text);

private:
    void logError(const char *operation, const QString &fileName, const QString &text) const;

    const char *owner;
    // The file whose original must be kept before it is first overwritten.
    QString backupPending;
};

#endif // TARVO_STOREFILE_H
