#include "informationoptions.h"
#include "logmessagehandler.h"
#include "servermain.h"
#include "singleapplicationinstance.h"

#include <QApplication>

#include <malloc.h>

namespace {

// Taken before main and held until the process ends. It lives here, not in
// the library, so that test programs never take the machine's lock.
const SingleApplicationInstance instance(SingleApplicationInstance::lockPath());

const char usage[] =
    "Usage: %1 [LANGUAGE]\n"
    "       %1 --help | --version\n"
    "\n"
    "The TarvoMan management server. It reads TarvoManSvr.xml beside the\n"
    "program, links to every codec listed there and serves operator clients\n"
    "(on port 7000 unless configured); its stores and logs lie beside it too.\n"
    "\n"
    "  LANGUAGE   de or fr; otherwise the system's language\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Qt's own options (-platform offscreen, say) are taken as well.\n"
    "See TarvoManSvr(8) and TarvoManSvr.xml(5).\n";

} // namespace

int main(int argc, char *argv[])
{
    // Before the application object, which needs a display.
    if (InformationOptions::answered(argc, argv, usage, TARVO_PROGRAM_VERSION))
        return 0;
    // Blocks of a quarter MiB and more get pages of their own, whatever was
    // freed before: a large frame then grows by remapping instead of being
    // copied at each step (left to itself, the allocator raises this bound
    // to the largest block freed, and every later frame below it is copied),
    // and a freed frame goes back to the system at once.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    qInstallMessageHandler(logMessageHandler);
    QApplication application(argc, argv);
    return serverMain(application, instance.alreadyRunning(),
                      instance.isHeld() ? 0 : instance.lastError);
}
