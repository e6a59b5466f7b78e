#ifndef TARVO_INFORMATIONOPTIONS_H
#define TARVO_INFORMATIONOPTIONS_H

// "--help" and "--version" of a program, answered on standard output before
// the program builds its application object, which would need a display:
// both work in a terminal without one. Every other argument keeps the
// meaning it has for the program.
class InformationOptions
{
public:
    // Prints usage (its "%1" replaced by the name the program was started
    // under) or the version line "<name> <version>" when an argument is
    // "--help" or "--version", the first of them counting; true when it
    // printed: the program then ends with status 0.
    static bool answered(int argc, char *argv[], const char *usage, const char *version);
};

#endif // TARVO_INFORMATIONOPTIONS_H
