/*
 * Finds where bytes stop being valid UTF-8 by walking them one sequence at a time, and recognises
 * the XML reader's error for such bytes. The offset given is that of a sequence's first byte, even
 * when a later byte is the wrong one.
 */
#include "invalidutf8.h"

#include <QCoreApplication>
#include <QXmlStreamReader>

bool InvalidUtf8::stoppedReader(const QXmlStreamReader &xml)
{
    // Translated in Qt's own context, so the comparison also holds when the application runs in
    // another language.
    return xml.errorString()
           == QCoreApplication::translate("QXmlStream", "Encountered incorrectly encoded content.");
}

qsizetype InvalidUtf8::firstOffset(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const unsigned char lead = data[i];
        int follow = 0;
        // The range of the second byte; narrower than a continuation byte's
        // where it tells an overlong form, a surrogate or too high a value.
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            follow = 0;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            follow = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            follow = 2;
            // E0 80 is refused as overlong, ED A0 as the start of a surrogate.
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            follow = 3;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return i;
        }
        // With 7 bytes, a three-byte lead at offset 5 needs offset 7, so 5 is returned.
        if (i + follow >= size)
            return i;
        for (int k = 1; k <= follow; ++k) {
            const unsigned char byte = data[i + k];
            if (byte < (k == 1 ? low : 0x80) || byte > (k == 1 ? high : 0xBF))
                return i;
        }
        i += follow + 1;
    }
    return -1;
}
