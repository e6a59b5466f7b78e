/*
 * Turns the texts kept per device id into an XML document and reads such a file back, saving what
 * it can from a damaged one. Writing is one pass over the map into a byte array. Reading parses
 * the file's bytes once, and without an XML error that result is final. After an error the same
 * bytes are mended and parsed again from the start, and the second result only fills gaps in the
 * first.
 */
#include "textfieldsdocument.h"

#include "invalidutf8.h"
#include "storefile.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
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
    // Closes "devices". The root is still open and either branch below closes it, so the two forms
    // differ only in the final line break.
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

namespace {

// The devices' entries of a document, up to the first XML error.
QMap<unsigned, TextFieldsDocument::Read> readDocument(QXmlStreamReader &xml)
{
    QMap<unsigned, TextFieldsDocument::Read> result;
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("settings")
        || xml.attributes().value(QLatin1String("version")) != QLatin1String("1")) {
        // A well-formed file with another root or version gives an empty map but no XML error, so
        // read() returns it without trying a mended copy.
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
                // Consumes the rejected element whole; otherwise the next readNextStartElement()
                // would step into its children. A missing id ends here too, as toInt() fails on
                // it.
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
                // A text cut short by an error gets no entry, so its has flag stays false and the
                // mended copy can supply it.
                if (xml.hasError())
                    return result;
                // A device without a codec element never gets an entry; a repeated codec element
                // overwrites the earlier text.
                TextFieldsDocument::Read &entry = result[unsigned(id)];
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

// The damage a hand edit or another program typically leaves, mended: a
// line that is not UTF-8 is taken as Latin-1, and an "&" that starts no
// reference becomes "&amp;".
QByteArray mended(const QByteArray &bytes)
{
    QByteArray result;
    result.reserve(bytes.size());
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A fresh decoder per line confines the Latin-1 fallback to the damaged line: a lone byte
        // E9 there is read as one character and written back as C3 A9.
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString line = utf8(lines.at(i));
        if (utf8.hasError())
            line = QString::fromLatin1(lines.at(i));
        // Leaves "&amp;", "&#233;" and "&#xE9;" alone, so nothing is escaped twice, while "a & b"
        // becomes "a &amp; b".
        static const QRegularExpression bareAmpersand(
            QStringLiteral("&(?!(?:[A-Za-z_][A-Za-z0-9._-]*|#[0-9]+|#x[0-9A-Fa-f]+);)"));
        line.replace(bareAmpersand, QStringLiteral("&amp;"));
        if (i > 0)
            result += '\n';
        result += line.toUtf8();
    }
    return result;
}

} // namespace

QMap<unsigned, TextFieldsDocument::Read> TextFieldsDocument::read(const QString &path,
                                                                  Report *report)
{
    // Reset before the file is opened, so a missing file leaves whole true.
    if (report)
        *report = Report();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QXmlStreamReader xml(bytes);
    QMap<unsigned, Read> result = readDocument(xml);
    if (!xml.hasError())
        return result;
    if (report) {
        report->whole = false;
        report->line = xml.lineNumber();
        report->column = xml.columnNumber();
        report->error = xml.errorString();
        // The reader finds a byte that is not UTF-8 where its decoding
        // starts, not where the byte is: the report names the byte.
        const qsizetype invalid =
            InvalidUtf8::stoppedReader(xml) ? InvalidUtf8::firstOffset(bytes) : -1;
        if (invalid >= 0) {
            const qsizetype lineStart = invalid > 0 ? bytes.lastIndexOf('\n', invalid - 1) + 1 : 0;
            report->line = bytes.left(lineStart).count('\n') + 1;
            report->column = invalid - lineStart + 1;
        }
    }
    // What the mended copy holds counts where it got further.
    QXmlStreamReader again(mended(bytes));
    const QMap<unsigned, Read> salvaged = readDocument(again);
    for (auto entry = salvaged.cbegin(); entry != salvaged.cend(); ++entry) {
        // Texts read before the error are never replaced. The has flags decide, not the texts,
        // since an empty text that was read counts too.
        Read &kept = result[entry.key()];
        if (!kept.has1 && entry.value().has1) {
            kept.texts.codec1 = entry.value().texts.codec1;
            kept.has1 = true;
        }
        if (!kept.has2 && entry.value().has2) {
            kept.texts.codec2 = entry.value().texts.codec2;
            kept.has2 = true;
        }
    }
    return result;
}
