#ifndef TARVO_INVALIDUTF8_H
#define TARVO_INVALIDUTF8_H

#include <QByteArray>

class QXmlStreamReader;

// Bytes that Qt's UTF-8 decoder, and so its XML reader, refuses. The reader
// reports such a byte where its decoding started, which may be lines before
// the byte: a report of a hand-edited file names the byte itself.
class InvalidUtf8
{
public:
    InvalidUtf8() = delete;

    // Whether the reader stopped at a byte that is not UTF-8.
    static bool stoppedReader(const QXmlStreamReader &xml);
    // The offset of the first byte that does not belong to valid UTF-8, or
    // -1: a stray continuation byte, an overlong form, a surrogate, a code
    // point beyond U+10FFFF, a sequence cut short.
    static qsizetype firstOffset(const QByteArray &bytes);
};

#endif // TARVO_INVALIDUTF8_H
