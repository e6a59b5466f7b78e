#ifndef TARVO_SINGLEAPPLICATIONINSTANCE_H
#define TARVO_SINGLEAPPLICATIONINSTANCE_H

#include <QtGlobal>

// One server per machine. The guard is an exclusive flock on a lock file at
// a fixed path in /run/lock (another path only for tests, see lockPath()),
// taken when the guard is constructed and held until the process ends: the
// kernel drops the lock with the process, a crash included, so the file is
// never deleted (deleting it would let two processes lock two different
// files). /run/lock is the machine's, whoever starts the server: a person,
// or systemd with a private /tmp. Plain POSIX, no Qt: the program's guard is
// a static object that exists before main.
class SingleApplicationInstance
{
public:
    // The machine-wide lock file of the server; the GUID never changes, or
    // two versions of the server would not see each other. The installed
    // package has the file made at boot, so that the service, which may not
    // write in /run/lock, finds it there.
    static constexpr const char *defaultLockPath =
        "/run/lock/TarvoManSvr-D2B4EDA9-C1CC-4AFC-BE02-C560D2712B8C.lock";
    // Where a system has no /run/lock.
    static constexpr const char *fallbackLockPath =
        "/tmp/TarvoManSvr-D2B4EDA9-C1CC-4AFC-BE02-C560D2712B8C.lock";
    // Names another lock file instead, when set and not empty: a testing aid,
    // so that tests and a demonstration on the same machine each hold their own.
    static constexpr const char *lockFileVariable = "TARVOMANSVR_LOCK_FILE";

    // The lock file the program uses: the variable's file when set, else
    // the default (the fallback without /run/lock).
    static const char *lockPath();

    // The texts of the refusal, in the translation context of this class.
    static const char *const refusalTitle;
    static const char *const refusalText;

    explicit SingleApplicationInstance(const char *path = defaultLockPath);
    ~SingleApplicationInstance();

    SingleApplicationInstance(const SingleApplicationInstance &) = delete;
    SingleApplicationInstance &operator=(const SingleApplicationInstance &) = delete;

    // Another process holds the lock. Any other failure (no /tmp, no
    // permission, something other than a regular file at the path) leaves
    // the program to run without a guard.
    bool alreadyRunning() const;
    // The lock is taken.
    bool isHeld() const { return handle >= 0 && lastError == 0; }

    // errno right after the lock was tried: 0 when it was taken,
    // EWOULDBLOCK when another instance holds it.
    int lastError = 0;
    // The lock file's descriptor, kept open for the life of the guard; -1 when none.
    int handle = -1;
};

#endif // TARVO_SINGLEAPPLICATIONINSTANCE_H
