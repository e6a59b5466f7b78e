/*
 * Answers the information options first, then sets up logging and the application object and hands
 * control to clientMain, whose result becomes the exit code. An answered option ends the program
 * with 0.
 */
#include "clientmain.h"
#include "informationoptions.h"

#include <QApplication>

namespace {

const char usage[] =
    "Usage: %1 [-config:FILE] [LANGUAGE]\n"
    "       %1 --help | --version\n"
    "\n"
    "The TarvoMan operator client: one control panel per codec of the server\n"
    "its configuration names.\n"
    "\n"
    "  -config:FILE  read FILE as the configuration\n"
    "  LANGUAGE      de or fr; otherwise the system's language\n"
    "  --help        show this text and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "Without -config: an installed client reads\n"
    "~/.config/tarvoman-client/TarvoManClt.xml when there is one, else\n"
    "/etc/tarvoman-client/TarvoManClt.xml; a copy elsewhere reads\n"
    "TarvoManClt.xml beside itself. See tarvoman-client(1).\n";

} // namespace

int main(int argc, char *argv[])
{
    // Before the application object, which needs a display.
    if (InformationOptions::answered(argc, argv, usage, TARVO_PROGRAM_VERSION))
        return 0;
    // Installed before the application object is built, so that messages Qt emits while starting
    // up reach logMessageHandler too.
    qInstallMessageHandler(logMessageHandler);
    QApplication application(argc, argv);
    return clientMain(application);
}
