#ifndef TARVO_LINETYPE_H
#define TARVO_LINETYPE_H

#include <QString>

// The codec line that carried a call in the call history.
namespace LineType {
enum : int { Audio1 = 0, Audio2 = 1, Coord = 2 };
}

// "audio.2" for Audio2, "coord" for Coord, "audio.1" for any other value.
QString lineTypeToText(int lineType);
// Exact, case-sensitive; any other text, the empty one included, gives Audio1.
int lineTypeFromText(const QString &text);

#endif // TARVO_LINETYPE_H
