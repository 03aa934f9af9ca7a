/*
 * Interposes glibc's allocation functions and pthread_mutex_lock/trylock so that, while a
 * ScopedRealtimeProbe is alive, allocations and mutex locks on the current thread are counted,
 * optionally with their call stacks. Each interposed function first calls noteAllocation or
 * noteLock, which update thread-local counters, and then forwards to the C library. Allocations go
 * to glibc's __libc_ entry points, and locks go to the next definition found through dlsym.
 * Sanitizer builds and non-glibc builds interpose nothing, and there isAvailable() returns false.
 * The unwinder is loaded during static initialisation so that its first-use allocation is never
 * counted.
 */
#include "RealtimeProbe.h"

#if defined(__has_feature)
    #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
        #define SORVANEL_PROBE_SANITIZED 1
    #endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    #define SORVANEL_PROBE_SANITIZED 1
#endif

#if ! defined(SORVANEL_PROBE_SANITIZED) && defined(__GLIBC__)
    #define SORVANEL_PROBE_ACTIVE 1
#endif

#if SORVANEL_PROBE_ACTIVE
    #include <dlfcn.h>
    #include <execinfo.h>
    #include <pthread.h>

    #include <cerrno>
    #include <cstdint>
    #include <cstring>
#endif

namespace realtimeprobe
{
namespace
{
// Allocations past this many stacks are still counted but their stacks are not kept.
constexpr std::size_t maxStacks = 64;

struct ThreadCounters
{
    bool counting = false;
    bool recordStacks = false;
    bool inside = false; // the probe's own work (stack capture) is not counted
    std::size_t allocations = 0;
    std::size_t locks = 0;
    std::size_t stackCount = 0;
    Stack stacks[maxStacks] {};
};

thread_local ThreadCounters counters;

#if SORVANEL_PROBE_ACTIVE
void noteAllocation() noexcept
{
    auto& c = counters;
    if (! c.counting || c.inside)
        return;

    ++c.allocations;
    if (c.recordStacks && c.stackCount < maxStacks)
    {
        // backtrace can allocate or lock. With inside set, that work is neither counted nor
        // recorded as another stack.
        c.inside = true;
        auto& stack = c.stacks[c.stackCount++];
        // Frames that backtrace does not write stay null, which marks where a shallow stack ends.
        stack.fill (nullptr);
        ::backtrace (stack.data(), (int) stack.size());
        c.inside = false;
    }
}

void noteLock() noexcept
{
    if (counters.counting && ! counters.inside)
        ++counters.locks;
}

// The unwinder loads on its first use, which allocates: do that before anyone counts.
const bool unwinderLoaded = []
{
    void* frames[4];
    // If no frame can be captured, isAvailable() reports the probe as unavailable.
    return ::backtrace (frames, 4) > 0;
}();
#endif
} // namespace

bool isAvailable() noexcept
{
#if SORVANEL_PROBE_ACTIVE
    return unwinderLoaded;
#else
    return false;
#endif
}

ScopedRealtimeProbe::ScopedRealtimeProbe (bool recordStacks)
{
    // All counters are reset before counting is switched on, so nothing left over from an earlier
    // scope is read.
    counters.allocations = 0;
    counters.locks = 0;
    counters.stackCount = 0;
    counters.recordStacks = recordStacks;
    counters.counting = true;
}

ScopedRealtimeProbe::~ScopedRealtimeProbe() { counters.counting = false; }

std::size_t ScopedRealtimeProbe::allocations() const noexcept { return counters.allocations; }
std::size_t ScopedRealtimeProbe::locks() const noexcept { return counters.locks; }

std::vector<Stack> ScopedRealtimeProbe::allocationStacks() const
{
    // Building the vector allocates through the interposed malloc. Counting is paused during the
    // copy and then restored, so reading the stacks does not add to the count.
    const bool was = counters.counting;
    counters.counting = false;
    std::vector<Stack> result (counters.stacks, counters.stacks + counters.stackCount);
    counters.counting = was;
    return result;
}
} // namespace realtimeprobe

#if SORVANEL_PROBE_ACTIVE
// The C library's own entry points, under the names glibc exports for exactly this purpose.
extern "C" {
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);

void* malloc (size_t size)
{
    realtimeprobe::noteAllocation();
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    realtimeprobe::noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, size_t size)
{
    realtimeprobe::noteAllocation();
    return __libc_realloc (p, size);
}

void* memalign (size_t alignment, size_t size)
{
    realtimeprobe::noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size)
{
    realtimeprobe::noteAllocation();
    // aligned_alloc is served by memalign.
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** result, size_t alignment, size_t size)
{
    // An alignment that is not a power of two and a multiple of the pointer size is refused before
    // anything is counted. With 8-byte pointers, 24 is a multiple of 8, but 24 & 23 = 16, so it
    // gets EINVAL.
    if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    realtimeprobe::noteAllocation();
    if (void* p = __libc_memalign (alignment, size))
    {
        *result = p;
        return 0;
    }
    // On failure *result is left untouched.
    return ENOMEM;
}

// The mutex functions have no public alias; the next definition after ours is the C library's.
using MutexFunction = int (*) (pthread_mutex_t*);

static MutexFunction nextMutexFunction (const char* name)
{
    return reinterpret_cast<MutexFunction> (dlsym (RTLD_NEXT, name));
}

int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    // The function-local static resolves the library's function once, on the first call.
    static const MutexFunction next = nextMutexFunction ("pthread_mutex_lock");
    realtimeprobe::noteLock();
    return next (mutex);
}

int pthread_mutex_trylock (pthread_mutex_t* mutex)
{
    static const MutexFunction next = nextMutexFunction ("pthread_mutex_trylock");
    realtimeprobe::noteLock();
    return next (mutex);
}
}
#endif
