#ifndef TARVO_RPCOPENFILELIMIT_H
#define TARVO_RPCOPENFILELIMIT_H

#include <QtGlobal>

// Every link holds a socket: a process with a large fleet of links needs more
// than the usual soft limit of open files. Raises the soft limit to the hard
// one and returns the soft limit then in force; 0 when it cannot be read,
// the largest value when there is no limit.
quint64 rpcRaiseOpenFileLimit();

#endif // TARVO_RPCOPENFILELIMIT_H
