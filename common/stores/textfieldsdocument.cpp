#include "textfieldsdocument.h"

#include "storefile.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

QByteArray TextFieldsDocument::document(const DeviceTexts &texts, ForbiddenCharacters forbidden,
                                        FinalLineBreak finalLineBreak, bool *leftOut)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("settings"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1"));
    xml.writeStartElement(QStringLiteral("devices"));
    for (auto device = texts.cbegin(); device != texts.cend(); ++device) {
        const Texts &entry = device.value();
        if (entry.codec1.isEmpty() && entry.codec2.isEmpty())
            continue;
        xml.writeStartElement(QStringLiteral("device"));
        xml.writeAttribute(QStringLiteral("id"), QString::number(device.key()));
        const QString *codecs[] = {&entry.codec1, &entry.codec2};
        for (int index = 1; index <= 2; ++index) {
            const QString &text = *codecs[index - 1];
            if (text.isEmpty())
                continue;
            xml.writeStartElement(QStringLiteral("codec"));
            xml.writeAttribute(QStringLiteral("index"), QString::number(index));
            xml.writeCharacters(forbidden == ForbiddenCharacters::Replaced
                                    ? StoreFile::cleanText(text)
                                    : text);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    // writeEndDocument() adds a line break after the root.
    if (finalLineBreak == FinalLineBreak::With)
        xml.writeEndDocument();
    else
        xml.writeEndElement();
    if (leftOut)
        *leftOut = xml.hasError();
    return bytes;
}

QMap<unsigned, TextFieldsDocument::Read> TextFieldsDocument::read(const QString &path)
{
    QMap<unsigned, Read> result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("settings")
        || xml.attributes().value(QLatin1String("version")) != QLatin1String("1")) {
        return result;
    }
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("devices")) {
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            bool isNumber = false;
            const int id = xml.attributes().value(QLatin1String("id")).toInt(&isNumber, 10);
            if (xml.name() != QLatin1String("device") || !isNumber || id < 1) {
                xml.skipCurrentElement();
                continue;
            }
            while (xml.readNextStartElement()) {
                bool indexIsNumber = false;
                const int index = xml.attributes().value(QLatin1String("index")).toInt(&indexIsNumber, 10);
                if (xml.name() != QLatin1String("codec") || !indexIsNumber || (index != 1 && index != 2)) {
                    xml.skipCurrentElement();
                    continue;
                }
                const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                Read &entry = result[unsigned(id)];
                if (index == 1) {
                    entry.texts.codec1 = text;
                    entry.has1 = true;
                } else {
                    entry.texts.codec2 = text;
                    entry.has2 = true;
                }
            }
        }
    }
    return result;
}
