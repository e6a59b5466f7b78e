/*
 * Translates codec modes to protocol keywords and back; an Unknown mode is written as single, so
 * it reads back as Single.
 */
#include "codecmode.h"

#include "commandkeywords.h"

namespace CodecMode {

int fromText(std::string_view text)
{
    if (text == CommandKeywords::ValueSingle)
        return Single;
    if (text == CommandKeywords::ValueDouble)
        return Double;
    return Unknown;
}

std::string_view toText(int mode)
{
    return mode == Double ? CommandKeywords::ValueDouble : CommandKeywords::ValueSingle;
}

} // namespace CodecMode
