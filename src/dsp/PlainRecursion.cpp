#include "PlainRecursionKernel.h"

namespace plainrecursion
{
namespace detail
{
void runSse (Pair& r, int count) noexcept { runBoth (r, count); }
} // namespace detail

namespace
{
using Run = void (*) (Pair&, int) noexcept;

bool hasAvx2() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2");
#else
    return false;
#endif
}

// Chosen during static initialisation, never on the audio thread.
const bool useAvx2 = hasAvx2();
const Run chosen = useAvx2 ? detail::runAvx2 : detail::runSse;
} // namespace

void run (Pair& r, int count) noexcept { chosen (r, count); }
const char* implementationName() noexcept { return useAvx2 ? "avx2" : "sse"; }
} // namespace plainrecursion
