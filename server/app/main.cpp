#include "logmessagehandler.h"
#include "servermain.h"
#include "singleapplicationinstance.h"

#include <QApplication>

#include <malloc.h>

namespace {

// Taken before main and held until the process ends. It lives here, not in
// the library, so that test programs never take the machine's lock.
const SingleApplicationInstance instance(SingleApplicationInstance::lockPath());

} // namespace

int main(int argc, char *argv[])
{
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
