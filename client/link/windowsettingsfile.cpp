/*
 * Writes the window settings as XML and reads them back into the same object, taking over only
 * values that are usable. A read returns flags beside the values: a member whose flag is false
 * keeps what it held before, so the caller has to look at the flags to tell read values from old
 * ones. Position and state depend on a valid main window size, and the name column on a valid
 * dialog size.
 */
#include "windowsettingsfile.h"

#include "storefile.h"

#include <QFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

const QString wigth = QStringLiteral("wigth");

// A missing or non-numeric attribute reads 0.
int number(const QXmlStreamAttributes &attributes, const QString &name, bool *ok = nullptr)
{
    // A number too large for int reads 0 as well; ok tells these cases from a real 0.
    return attributes.value(name).toString().toInt(ok, 10);
}

} // namespace

QByteArray WindowSettingsFile::document() const
{
    return StoreFile::document([this](QXmlStreamWriter &xml) {
        xml.writeStartElement(QStringLiteral("windows"));
        // An empty element closes itself, but takes the attributes written before the next element
        // starts; the one writeEndElement() below therefore closes "windows".
        xml.writeEmptyElement(QStringLiteral("mainWindow"));
        xml.writeAttribute(QStringLiteral("state"), QString::number(mainWindow.state));
        xml.writeAttribute(QStringLiteral("x"), QString::number(mainWindow.x));
        xml.writeAttribute(QStringLiteral("y"), QString::number(mainWindow.y));
        xml.writeAttribute(wigth, QString::number(mainWindow.width));
        xml.writeAttribute(QStringLiteral("height"), QString::number(mainWindow.height));
        xml.writeEmptyElement(QStringLiteral("phoneBookDialog"));
        xml.writeAttribute(wigth, QString::number(phoneBookDialog.width));
        xml.writeAttribute(QStringLiteral("height"), QString::number(phoneBookDialog.height));
        xml.writeAttribute(QStringLiteral("nameColWidth"), QString::number(phoneBookDialog.nameColWidth));
        xml.writeEndElement();
    });
}

bool WindowSettingsFile::write(const QString &path) const
{
    // No error text is asked for, so a failure shows only as false.
    return StoreFile::replace(path, document(), nullptr);
}

WindowSettingsFile::Found WindowSettingsFile::read(const QString &path)
{
    Found found;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return found;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("settings")
        || xml.attributes().value(QLatin1String("version")) != QLatin1String("1")) {
        return found;
    }
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("windows")) {
            // Steps over the whole foreign element, so that a "windows" nested inside it is not
            // taken for the real one.
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            const QXmlStreamAttributes attributes = xml.attributes();
            if (xml.name() == QLatin1String("mainWindow")) {
                // State 0 is a valid value, so only this flag tells it from a missing or
                // unreadable one.
                bool stateIsNumber = false;
                const int state = number(attributes, QStringLiteral("state"), &stateIsNumber);
                const int x = number(attributes, QStringLiteral("x"));
                const int y = number(attributes, QStringLiteral("y"));
                const int width = number(attributes, wigth);
                const int height = number(attributes, QStringLiteral("height"));
                // Without a valid size neither position nor state counts.
                if (width >= 1 && height >= 1) {
                    found.size = true;
                    mainWindow.width = width;
                    mainWindow.height = height;
                    // With x -5, y 10 and a size of 800 by 600, the size is taken but neither
                    // coordinate is.
                    found.position = x >= 0 && y >= 0;
                    if (found.position) {
                        mainWindow.x = x;
                        mainWindow.y = y;
                    }
                    found.state = stateIsNumber;
                    if (stateIsNumber)
                        mainWindow.state = state;
                }
            } else if (xml.name() == QLatin1String("phoneBookDialog")) {
                const int width = number(attributes, wigth);
                const int height = number(attributes, QStringLiteral("height"));
                const int nameColWidth = number(attributes, QStringLiteral("nameColWidth"));
                if (width >= 1 && height >= 1) {
                    found.dialogSize = true;
                    phoneBookDialog.width = width;
                    phoneBookDialog.height = height;
                    // The default of -1 is written like any other width, and is passed over here
                    // when read back.
                    if (nameColWidth >= 1) {
                        found.nameColWidth = true;
                        phoneBookDialog.nameColWidth = nameColWidth;
                    }
                }
            }
            // Moves to the end of the current element. Without this the next
            // readNextStartElement() would meet that end, return false and stop the loop before
            // the following sibling.
            xml.skipCurrentElement();
        }
    }
    // Broken XML also just ends the loops, so what was found before the break still counts.
    return found;
}
