#include "textfieldstore.h"

#include "log.h"
#include "storefile.h"
#include "storewriter.h"
#include "tarvodevice.h"
#include "textfieldsdocument.h"

#include <QCoreApplication>

TextFieldStore::TextFieldStore(const Devices &serverDevices, const QString &configured)
    : devices(serverDevices)
    , configuredFile(configured)
{
    retry.setSingleShot(true);
    retry.setInterval(StoreWriter::retryMs);
    QObject::connect(&retry, &QTimer::timeout, &retry, [this] { writeDue(); });
}

QString TextFieldStore::fileName() const
{
    if (!configuredFile.isEmpty())
        return configuredFile;
    return QCoreApplication::applicationDirPath() + QLatin1String("/TarvoManSvr.TextFields.xml");
}

void TextFieldStore::read(const QString &fileName)
{
    const QMap<unsigned, TextFieldsDocument::Read> entries = TextFieldsDocument::read(fileName);
    for (auto entry = entries.cbegin(); entry != entries.cend(); ++entry) {
        TarvoDevice *device = devices.value(quint32(entry.key()));
        if (!device)
            continue;
        if (entry.value().has1)
            device->restoreTextField(1, entry.value().texts.codec1);
        if (entry.value().has2)
            device->restoreTextField(2, entry.value().texts.codec2);
    }
}

bool TextFieldStore::write(const QString &fileName) const
{
    TextFieldsDocument::DeviceTexts texts;
    for (auto it = devices.cbegin(); it != devices.cend(); ++it)
        texts.insert(it.key(), {it.value()->textField(1), it.value()->textField(2)});
    // Characters that XML cannot hold are left out by the writer; the rest
    // of every text is still worth keeping.
    bool leftOut = false;
    const QByteArray document =
        TextFieldsDocument::document(texts, TextFieldsDocument::ForbiddenCharacters::LeftOut,
                                     TextFieldsDocument::FinalLineBreak::With, &leftOut);
    if (leftOut) {
        Log::info(QStringLiteral("Server::writeTextFields(%1) characters left out that XML "
                                 "cannot hold")
                      .arg(fileName));
    }

    // Replaced whole or not at all: a failed write leaves the last good file.
    QString error;
    if (!StoreFile::replace(fileName, document, &error)) {
        Log::error(QStringLiteral("Server::%1(%2) failed to write file with error %3")
                       .arg(QStringLiteral("writeTextFields"), fileName, error));
        return false;
    }
    return true;
}

void TextFieldStore::changed()
{
    // A try is waiting already: it writes this change too, and a full disk
    // is not asked again before its time.
    if (retry.isActive())
        return;
    writeDue();
}

void TextFieldStore::flush()
{
    if (!retry.isActive())
        return;
    retry.stop();
    write(fileName());
}

void TextFieldStore::writeDue()
{
    if (!write(fileName()))
        retry.start();
}
