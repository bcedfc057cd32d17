#!/usr/bin/env bash
# Runs every test twice: a g++ build, and a clang++ build with AddressSanitizer
# and UndefinedBehaviorSanitizer (any report fails). Both build warning-free.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --deps-only

jobs="$(nproc)"
export ASAN_OPTIONS="abort_on_error=1:detect_leaks=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_suite() {
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja -DBRIMCAST_WERROR=ON "$@"
  cmake --build "$dir" --parallel "$jobs"
  ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --timeout 600
}

run_suite build-test-gcc -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=g++
run_suite build-test-sanitize -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER=clang++ -DBRIMCAST_SANITIZE=ON
