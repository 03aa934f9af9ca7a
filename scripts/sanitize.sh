#!/usr/bin/env bash
# The checks that need instrumented builds; slower than ./scripts/test.sh and not part of it.
#
#   ./scripts/sanitize.sh [asan|tsan|fuzz|all] [fuzz executions]
#
#   asan  AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer (clang): the unit tests
#         and the host suite, editor tests included (under a virtual display).
#   tsan  ThreadSanitizer (clang): the unit tests and the host suite.
#   fuzz  The libFuzzer targets (state restore, preset library, the renderer's --state path)
#         with AddressSanitizer and UBSan, each for the given number of executions (default
#         1000000), starting from the committed corpus and the regression inputs. Inputs that
#         fail land in build/fuzz/fuzz-artifacts.
#   all   (the default) all three.
#
# Every sanitizer report fails the run. Builds go to build/asan, build/fuzz and build/tsan (the
# fuzz build instruments everything for coverage, which a dynamically loaded plug-in cannot
# resolve without libFuzzer, so it has a tree of its own).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$repo_root/scripts/install-deps.sh" --tests

what="${1:-all}"
fuzz_runs="${2:-1000000}"
suppressions="$repo_root/tests/sanitizers"

configure_and_build() { # build dir, sanitizers, extra cmake arguments, targets...
    local dir="$1" sanitizers="$2" extra="$3"
    shift 3
    CC=clang CXX=clang++ cmake -S "$repo_root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DSORVANEL_BUILD_TESTS=ON -DSORVANEL_BUILD_TOOLS=OFF "-DSORVANEL_SANITIZE=$sanitizers" $extra
    cmake --build "$dir" --parallel "$jobs" --target "$@"
}

host_tests() { # build dir
    local exe="$1/tests/host/SorvanelHostTests_artefacts/RelWithDebInfo/SorvanelHostTests"
    xvfb-run -a -s "-screen 0 1920x1200x24" "$exe"
}

run_asan() {
    local dir="$repo_root/build/asan"
    configure_and_build "$dir" "address,undefined" "" SorvanelTests SorvanelHostTests

    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1"
    export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$suppressions/ubsan.supp"
    echo "== AddressSanitizer + UndefinedBehaviorSanitizer: unit tests"
    "$dir/tests/SorvanelTests"
    echo "== AddressSanitizer + UndefinedBehaviorSanitizer: host suite"
    host_tests "$dir"
}

run_fuzz() {
    local dir="$repo_root/build/fuzz"
    configure_and_build "$dir" "address,undefined,fuzzer-no-link" "-DSORVANEL_LIBFUZZER=ON" \
        SorvanelFuzzState SorvanelFuzzPreset SorvanelFuzzRenderState

    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
    export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$suppressions/ubsan.supp"
    for name in State Preset RenderState; do
        local folder="${name,,}"
        [ "$name" = RenderState ] && folder=state # the renderer's --state path reads the same files
        local work="$dir/fuzz-corpus/${name,,}" artifacts="$dir/fuzz-artifacts/${name,,}/"
        mkdir -p "$work" "$artifacts"
        echo "== libFuzzer: $name, $fuzz_runs executions"
        "$dir/tests/fuzz/SorvanelFuzz$name" -runs="$fuzz_runs" -seed=1 -timeout=10 -max_len=16384 \
            -dict="$repo_root/tests/fuzz/sorvanel.dict" -artifact_prefix="$artifacts" -print_final_stats=1 \
            "$work" "$repo_root/tests/fuzz/corpus/$folder" "$repo_root/tests/fuzz/regressions/$folder"
    done
}

run_tsan() {
    local dir="$repo_root/build/tsan"
    configure_and_build "$dir" "thread" "" SorvanelTests SorvanelHostTests

    export TSAN_OPTIONS="halt_on_error=0:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp"
    echo "== ThreadSanitizer: unit tests"
    "$dir/tests/SorvanelTests"
    echo "== ThreadSanitizer: host suite"
    host_tests "$dir"
}

case "$what" in
    asan) run_asan ;;
    tsan) run_tsan ;;
    fuzz) run_fuzz ;;
    all) run_asan; run_fuzz; run_tsan ;;
    *) echo "usage: $0 [asan|tsan|fuzz|all] [fuzz executions]" >&2; exit 2 ;;
esac
