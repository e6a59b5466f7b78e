#ifndef TARVO_CODECMODE_H
#define TARVO_CODECMODE_H

#include <string_view>

// Single or double codec mode, as the codec reports it; between the server
// and its clients it travels as "single" or "double".
namespace CodecMode {

enum : int { Unknown = -1, Single = 0, Double = 1 };

// Single for "single", Double for "double", Unknown for any other text.
int fromText(std::string_view text);
// "double" for Double, "single" for any other mode.
std::string_view toText(int mode);

} // namespace CodecMode

#endif // TARVO_CODECMODE_H
