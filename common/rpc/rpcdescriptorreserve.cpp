/*
 * Opens /dev/null as a placeholder descriptor on Unix and closes it on request; on other systems
 * nothing is opened, so hold() returns false.
 */
#include "rpcdescriptorreserve.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

RpcDescriptorReserve::~RpcDescriptorReserve()
{
    release();
}

bool RpcDescriptorReserve::hold()
{
#ifdef Q_OS_UNIX
    if (descriptor < 0)
        descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
#endif
    return descriptor >= 0;
}

void RpcDescriptorReserve::release()
{
#ifdef Q_OS_UNIX
    if (descriptor >= 0)
        ::close(descriptor);
#endif
    descriptor = -1;
}
