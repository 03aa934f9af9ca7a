/*
 * Replaces the global operator new and delete so that heap allocations on the current thread are
 * counted while a ScopedAllocationCount is alive. The constructor zeroes the tally and turns
 * counting on, the destructor turns it off, and count() reads the tally. Under ThreadSanitizer the
 * replacements are compiled out and available() returns false. Memory comes from malloc or
 * aligned_alloc and every delete releases it with free.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

// ThreadSanitizer's runtime defines the global allocation operators itself.
#if defined(__SANITIZE_THREAD__)
 #define SORVANEL_COUNT_ALLOCATIONS 0
#elif defined(__has_feature)
 #if __has_feature(thread_sanitizer)
  #define SORVANEL_COUNT_ALLOCATIONS 0
 #endif
#endif
#ifndef SORVANEL_COUNT_ALLOCATIONS
 #define SORVANEL_COUNT_ALLOCATIONS 1
#endif

namespace
{
// Both are thread_local, so a scope counts only allocations made on the thread that created it.
thread_local bool counting = false;
thread_local std::size_t allocations = 0;

#if SORVANEL_COUNT_ALLOCATIONS
void* allocate (std::size_t size)
{
    if (counting)
        ++allocations;
    // malloc(0) may return null, which would read as failure here, so a zero-byte request asks for
    // one byte.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (counting)
        ++allocations;
    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc wants the size to be a multiple of the alignment, so it is rounded up: size 10
    // at alignment 16 gives (10 + 15) / 16 * 16 = 16.
    if (void* p = std::aligned_alloc (align, (size + align - 1) / align * align))
        return p;
    throw std::bad_alloc();
}
#endif
} // namespace

ScopedAllocationCount::ScopedAllocationCount()
{
    // The tally is reset before counting starts, so each scope counts from zero.
    allocations = 0;
    counting = true;
}

ScopedAllocationCount::~ScopedAllocationCount() { counting = false; }

std::size_t ScopedAllocationCount::count() const { return allocations; }

bool ScopedAllocationCount::available() { return SORVANEL_COUNT_ALLOCATIONS != 0; }

#if SORVANEL_COUNT_ALLOCATIONS

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms turn the bad_alloc from allocate into a null return.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
// One allocator returns malloc memory and the other aligned_alloc memory, and free releases
// either.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
#endif
