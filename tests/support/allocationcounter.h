#ifndef TARVO_TEST_ALLOCATIONCOUNTER_H
#define TARVO_TEST_ALLOCATIONCOUNTER_H

#include <cstddef>

// Watches what the global operator new is asked for between start() and
// stop(): the blocks, the bytes in all and the largest single block (Qt's
// own containers allocate with malloc and are not seen). Linking it replaces
// the test program's operator new and delete; one counter per program.
class AllocationCounter
{
public:
    // Forgets the figures of an earlier count and starts counting.
    static void start();
    static void stop();
    static std::size_t totalBytes();
    static std::size_t largestBlock();
    static std::size_t allocations();

    // Counts while it lives.
    AllocationCounter() { start(); }
    ~AllocationCounter() { stop(); }
    AllocationCounter(const AllocationCounter &) = delete;
    AllocationCounter &operator=(const AllocationCounter &) = delete;
};

#endif // TARVO_TEST_ALLOCATIONCOUNTER_H
