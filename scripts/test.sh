#!/usr/bin/env bash
# Installs what the tests need, builds twice and runs every test:
#   1. a GCC build (-Wall -Wextra), all tests;
#   2. a Clang build with AddressSanitizer and UndefinedBehaviorSanitizer,
#      all tests again plus a short bounded run of every fuzz target.
# Each step is announced with a "==>" line; ctest's summary of the second
# run is the last thing printed. Tests that need the shared sample folder
# beside the checkout skip, naming it, when it is absent
# (ZARBEL_REQUIRE_SHARED=1 makes that a failure); each ctest run ends with
# the skipped tests and their reasons.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
step "Checking the build and test tools: ${BUILD_PACKAGES[*]} ${TEST_PACKAGES[*]}"
need_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}" || exit 1
jobs=$(nproc)
shared_dir="$root/../shared"

status=0
step "Configuring the GCC build in $root/build-test (cmake)"
cmake -S "$root" -B "$root/build-test" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZARBEL_SHARED_DIR="$shared_dir" >/dev/null || exit 1
step "Building (GCC)"
cmake --build "$root/build-test" -j "$jobs" || exit 1
step "Testing (GCC build)"
(cd "$root/build-test" && ctest -j "$jobs" --output-on-failure --timeout 900) || status=1

step "Configuring the sanitizer build in $root/build-asan (cmake, clang)"
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZARBEL_SANITIZE=ON -DZARBEL_FUZZ=ON -DZARBEL_SHARED_DIR="$shared_dir" >/dev/null || exit 1
step "Building (clang, AddressSanitizer + UndefinedBehaviorSanitizer, fuzz targets)"
cmake --build "$root/build-asan" -j "$jobs" || exit 1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
step "Testing (sanitizer build)"
(cd "$root/build-asan" && ctest -j "$jobs" --output-on-failure --timeout 900) || status=1
if [ $status -eq 0 ]; then step "All tests passed"; else step "Some tests failed (see above)"; fi
exit $status
