#include "textfieldfile.h"

#include "storefile.h"

#include <QDir>
#include <QFileInfo>

QString TextFieldFile::pathFor(const QString &configPath)
{
    const QFileInfo info(configPath);
    return QStringLiteral("%1/%2.TextFields.%3")
        .arg(info.absoluteDir().absolutePath(), info.baseName(), info.completeSuffix());
}

QByteArray TextFieldFile::document(const DeviceTexts &texts)
{
    return TextFieldsDocument::document(texts, TextFieldsDocument::ForbiddenCharacters::Replaced,
                                        TextFieldsDocument::FinalLineBreak::Without);
}

bool TextFieldFile::write(const QString &path, const DeviceTexts &texts, QString *error)
{
    return StoreFile::replace(path, document(texts), error);
}

QMap<unsigned, TextFieldFile::Read> TextFieldFile::read(const QString &path)
{
    return TextFieldsDocument::read(path);
}
