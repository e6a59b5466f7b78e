#include "singleapplicationinstance.h"

#include <QtGlobal>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

const char *const SingleApplicationInstance::refusalTitle =
    QT_TRANSLATE_NOOP("SingleApplicationInstance", "Cannot launch application");
const char *const SingleApplicationInstance::refusalText = QT_TRANSLATE_NOOP(
    "SingleApplicationInstance", "Another instance of the application is already running");

namespace {

// Opens the lock file without following a planted link, without truncating
// and without writing. An existing file is opened as it is: in /tmp the
// kernel refuses O_CREAT on another user's file (protected_regular), so the
// file is created only when it is missing.
int openLockFile(const char *path)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT)
            return fd;
        fd = ::open(path, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0 || errno != EEXIST)
            return fd;
        // Created by another process in between: open that one.
    }
    return -1;
}

} // namespace

SingleApplicationInstance::SingleApplicationInstance(const char *lockPath)
{
    handle = openLockFile(lockPath);
    if (handle < 0) {
        lastError = errno;
        return;
    }
    // flock, not fcntl locks: two opens conflict even inside one process,
    // and the lock belongs to the open file, not to the process's files.
    if (::flock(handle, LOCK_EX | LOCK_NB) != 0) {
        lastError = errno;
        return;
    }
    lastError = 0;
}

SingleApplicationInstance::~SingleApplicationInstance()
{
    if (handle >= 0) {
        ::close(handle);
        handle = -1;
    }
}

bool SingleApplicationInstance::alreadyRunning() const
{
    return lastError == EWOULDBLOCK;
}
