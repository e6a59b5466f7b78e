#include "informationoptions.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The name the program was started under, without its directory: an
// installed program may be started through a link of another name.
std::string programName(int argc, char *argv[])
{
    if (argc < 1 || !argv[0] || !*argv[0])
        return "program";
    const char *slash = std::strrchr(argv[0], '/');
    return slash ? slash + 1 : argv[0];
}

} // namespace

bool InformationOptions::answered(int argc, char *argv[], const char *usage, const char *version)
{
    for (int i = 1; i < argc; ++i) {
        const bool help = std::strcmp(argv[i], "--help") == 0;
        if (!help && std::strcmp(argv[i], "--version") != 0)
            continue;
        const std::string name = programName(argc, argv);
        std::string text;
        if (help) {
            text = usage;
            for (std::size_t at = text.find("%1"); at != std::string::npos;
                 at = text.find("%1", at + name.size()))
                text.replace(at, 2, name);
        } else {
            text = name + ' ' + version + '\n';
        }
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
        return true;
    }
    return false;
}
