/*
 * Replaces the global operator new and delete so that heap requests made between start() and
 * stop(), from whichever thread, are tallied in shared atomics.
 */
#include "allocationcounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> counting{false};
std::atomic<std::size_t> total{0};
std::atomic<std::size_t> largest{0};
std::atomic<std::size_t> blocks{0};
} // namespace

void *operator new(std::size_t size)
{
    if (counting.load(std::memory_order_relaxed)) {
        total.fetch_add(size, std::memory_order_relaxed);
        blocks.fetch_add(1, std::memory_order_relaxed);
        std::size_t seen = largest.load(std::memory_order_relaxed);
        // A failed exchange reloads seen, so the loop ends once another thread has stored
        // something at least as large.
        while (size > seen && !largest.compare_exchange_weak(seen, size)) {
        }
    }
    // malloc(0) may return null, which would wrongly throw here.
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept
{
    std::free(p);
}

void operator delete(void *p, std::size_t) noexcept
{
    std::free(p);
}

void AllocationCounter::start()
{
    // Zeroed before counting is switched on, so each run starts fresh.
    total = 0;
    largest = 0;
    blocks = 0;
    counting = true;
}

void AllocationCounter::stop()
{
    // Totals stay readable until the next start().
    counting = false;
}

std::size_t AllocationCounter::totalBytes()
{
    return total.load();
}

std::size_t AllocationCounter::largestBlock()
{
    return largest.load();
}

std::size_t AllocationCounter::allocations()
{
    return blocks.load();
}
