#!/usr/bin/env bash
# Runs every test twice: a g++ build, and a clang++ build with AddressSanitizer
# and UndefinedBehaviorSanitizer (any report fails). Both build warning-free.
# The g++ suite also checks the Windows programs of a mingw-w64 cross build.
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

# The Windows programs, cross-built; the g++ suite checks them, under wine
# for what runs.
cmake -S . -B build-test-mingw -G Ninja -DBRIMCAST_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
cmake --build build-test-mingw --parallel "$jobs"

run_suite build-test-gcc -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=g++ -DBRIMCAST_WINDOWS_BUILD="$PWD/build-test-mingw"
run_suite build-test-sanitize -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER=clang++ -DBRIMCAST_SANITIZE=ON

# Determinism: both builds write the same corpus and translate it to the same
# bytes, the g++ build twice; diff names the first file that differs.
root="$PWD"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
for build in build-test-gcc build-test-sanitize; do
  "$build/tests/support/Corpus/brimcast_corpus" "$out/corpus-$build"
done
diff -r "$out/corpus-build-test-gcc" "$out/corpus-build-test-sanitize"
for run in build-test-gcc:1 build-test-gcc:2 build-test-sanitize:1; do
  (cd "$out/corpus-build-test-gcc" && "$root/${run%:*}/tool/brimcast" jobs.json "$out/out-${run/:/-}" >/dev/null)
done
diff -r "$out/out-build-test-gcc-1" "$out/out-build-test-gcc-2"
diff -r "$out/out-build-test-gcc-1" "$out/out-build-test-sanitize-1"
echo "corpus translations are identical"
