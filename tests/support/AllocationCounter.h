#pragma once

#include <atomic>
#include <cstddef>

// Counts heap allocations made by the current thread while a ScopedAllocationCount is alive.
// The test executable replaces the global operator new to feed it.
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();

    std::size_t count() const;

    /** False where a sanitizer runtime owns operator new (ThreadSanitizer): nothing is counted
        there, so the tests that rely on the count skip. */
    static bool available();

    ScopedAllocationCount (const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;
};
