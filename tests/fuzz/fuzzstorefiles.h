#ifndef TARVO_FUZZSTOREFILES_H
#define TARVO_FUZZSTOREFILES_H

#include <QString>

#include <cstddef>
#include <cstdint>

// What a store fuzzer needs around one input: an application object and a
// scratch directory (made on first use, kept for the run, log lines dropped),
// the input bytes written to a file, and a fresh path for the rewritten file.
class FuzzStoreFiles
{
public:
    FuzzStoreFiles(const char *programName, const uint8_t *data, size_t size);

    QString input;
    QString output;
};

#endif // TARVO_FUZZSTOREFILES_H
