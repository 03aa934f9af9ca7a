#!/usr/bin/env bash
# Builds the state fuzzer with clang, AddressSanitizer and UndefinedBehaviorSanitizer and runs it.
#   scripts/fuzz.sh [runs]        default 1000000 executions
# Extra libFuzzer flags can follow the run count. Crashing inputs land in build/fuzz/artifacts.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

runs="${1:-1000000}"
shift || true

build_dir="$repo_root/build/fuzz"
CC=clang CXX=clang++ cmake -S "$repo_root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release \
    -DSORVANEL_BUILD_FUZZERS=ON -DSORVANEL_BUILD_TOOLS=OFF -DSORVANEL_BUILD_TESTS=OFF \
    "-DSORVANEL_SANITIZE=address,undefined" "-DCMAKE_CXX_FLAGS=-fno-sanitize-recover=all" \
    "-DCMAKE_C_FLAGS=-fno-sanitize-recover=all"
cmake --build "$build_dir" --parallel "$jobs" --target SorvanelStateFuzzer

fuzzer="$build_dir/fuzz/SorvanelStateFuzzer"
corpus="$build_dir/corpus/state"
artifacts="$build_dir/artifacts/"
mkdir -p "$corpus" "$artifacts"
if [ -z "$(ls -A "$corpus")" ]; then
    (cd "$build_dir" && "$fuzzer" --write-seeds=corpus/state)
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
"$fuzzer" -runs="$runs" -max_len=8192 -timeout=10 -dict="$repo_root/fuzz/state.dict" \
    -artifact_prefix="$artifacts" -print_final_stats=1 "$@" "$corpus"
