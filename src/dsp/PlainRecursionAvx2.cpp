// The AVX build of the common-case recursion (three-operand instructions, blends): this file
// alone is compiled with -mavx2; it runs only after the CPU check in PlainRecursion.cpp. No FMA,
// so every lane rounds exactly as the baseline build does.
#include "PlainRecursionKernel.h"

namespace plainrecursion::detail
{
void runAvx2 (Pair& r, int count) noexcept { runBoth (r, count); }
} // namespace plainrecursion::detail
