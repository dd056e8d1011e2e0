#!/usr/bin/env bash
# Installs what the tests need, builds twice and runs every test:
#   1. a GCC build (-Wall -Wextra), all tests;
#   2. a Clang build with AddressSanitizer and UndefinedBehaviorSanitizer,
#      all tests again plus a short bounded run of every fuzz target.
# ctest's summary of the second run is the last thing printed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
need_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" || exit 1
jobs=$(nproc)
shared_dir="$root/../shared"

status=0
cmake -S "$root" -B "$root/build-test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZARBEL_SHARED_DIR="$shared_dir" >/dev/null || exit 1
cmake --build "$root/build-test" -j "$jobs" || exit 1
(cd "$root/build-test" && ctest -j "$jobs" --output-on-failure --timeout 900) || status=1

CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZARBEL_SANITIZE=ON -DZARBEL_FUZZ=ON -DZARBEL_SHARED_DIR="$shared_dir" >/dev/null || exit 1
cmake --build "$root/build-asan" -j "$jobs" || exit 1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$root/build-asan" && ctest -j "$jobs" --output-on-failure --timeout 900) || status=1
exit $status
