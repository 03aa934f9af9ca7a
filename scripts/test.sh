#!/usr/bin/env bash
# Builds everything with the tests and runs the whole suite through ctest.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

"$repo_root/scripts/install-deps.sh" --tests

build_dir="$repo_root/build/tests"
cmake -S "$repo_root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DSORVANEL_BUILD_TESTS=ON
cmake --build "$build_dir" --parallel "$jobs"

cd "$build_dir"
ctest --output-on-failure --timeout 900
