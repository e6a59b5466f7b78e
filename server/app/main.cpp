#include "logmessagehandler.h"
#include "servermain.h"
#include "singleapplicationinstance.h"

#include <QApplication>

namespace {

// Taken before main and held until the process ends. It lives here, not in
// the library, so that test programs never take the machine's lock.
const SingleApplicationInstance instance(SingleApplicationInstance::lockPath());

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(logMessageHandler);
    QApplication application(argc, argv);
    return serverMain(application, instance.alreadyRunning(),
                      instance.isHeld() ? 0 : instance.lastError);
}
