#ifndef TARVO_TEXTFIELDSTORE_H
#define TARVO_TEXTFIELDSTORE_H

#include <QMap>
#include <QString>
#include <QTimer>

class TarvoDevice;

// The devices' free texts on disk. A change replaces the whole file at
// once; a write that fails stays due and is tried again every
// StoreWriter::retryMs until it lands (each try logs why it failed), and a
// last try is made by flush() before the devices go.
class TextFieldStore
{
public:
    using Devices = QMap<quint32, TarvoDevice *>;

    // Both are the server's: the devices whose texts are kept, and the file
    // the configuration names (empty: the default beside the executable).
    TextFieldStore(const Devices &devices, const QString &configuredFile);

    // The file a changed text is written to.
    QString fileName() const;
    // Restores the texts of the devices the file names and that exist.
    void read(const QString &fileName);
    // Writes every device's texts; true when the file was replaced whole.
    bool write(const QString &fileName) const;
    // A text changed: the file is written now, unless a try waits already.
    void changed();
    bool isWriteDue() const { return retry.isActive(); }
    // Writes now what a failed write left due.
    void flush();

private:
    void writeDue();

    const Devices &devices;
    const QString &configuredFile;
    QTimer retry;
};

#endif // TARVO_TEXTFIELDSTORE_H
