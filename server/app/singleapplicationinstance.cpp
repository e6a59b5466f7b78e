#include "singleapplicationinstance.h"

#include <QtGlobal>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

const char *const SingleApplicationInstance::refusalTitle =
    QT_TRANSLATE_NOOP("SingleApplicationInstance", "Cannot launch application");
const char *const SingleApplicationInstance::refusalText = QT_TRANSLATE_NOOP(
    "SingleApplicationInstance", "Another instance of the application is already running");

namespace {

// Opens the lock file without following a planted link, without truncating
// and without writing. An existing file is opened as it is: in /tmp the
// kernel refuses O_CREAT on another user's file (protected_regular), so the
// file is created only when it is missing. Opening never blocks (a FIFO
// planted at the path would otherwise hold the program before main), and
// only a regular file serves as the lock.
int openLockFile(const char *path)
{
    constexpr int flags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    for (int attempt = 0; attempt < 3; ++attempt) {
        int fd = ::open(path, flags);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(path, flags | O_CREAT | O_EXCL, 0644);
            if (fd < 0 && errno == EEXIST)
                continue; // created by another process in between: open that one
            // Readable by every user whatever the umask: a server started
            // by another user (the service's) must be able to lock it too.
            if (fd >= 0)
                ::fchmod(fd, 0644);
        }
        if (fd < 0)
            return -1;
        struct stat status;
        if (::fstat(fd, &status) != 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        if (!S_ISREG(status.st_mode)) {
            ::close(fd);
            errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
            return -1;
        }
        return fd;
    }
    return -1;
}

} // namespace

const char *SingleApplicationInstance::lockPath()
{
    const char *path = std::getenv(lockFileVariable);
    if (path && *path)
        return path;
    struct stat status;
    return ::stat("/run/lock", &status) == 0 && S_ISDIR(status.st_mode) ? defaultLockPath
                                                                           : fallbackLockPath;
}

SingleApplicationInstance::SingleApplicationInstance(const char *path)
{
    handle = openLockFile(path);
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
