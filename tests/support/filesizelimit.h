#ifndef TARVO_TEST_FILESIZELIMIT_H
#define TARVO_TEST_FILESIZELIMIT_H

#include <QtGlobal>

#include <csignal>
#include <sys/resource.h>

// A full disk without root: while it is in force, this process cannot
// write a file beyond the given size; the write fails with EFBIG (the
// SIGXFSZ that would end the process is ignored). The limit is process-wide,
// log files included, so it lasts no longer than needed: lift() or the
// destructor restores the limit and the signal as they were.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(quint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // False when the limit could not be set.
    bool isActive() const { return active; }
    void lift();

private:
    struct rlimit previous {};
    struct sigaction previousAction {};
    bool signalIgnored = false;
    bool active = false;
};

#endif // TARVO_TEST_FILESIZELIMIT_H
