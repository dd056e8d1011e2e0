#!/usr/bin/env bash
# Builds ZARBEL (installing the build tools if missing) and runs one backup:
#   bash scripts/backup.sh [ZARBEL ARGUMENTS...]
# The three programs are found on PATH by the DOS search rules, so the build's
# bin folder goes in front of PATH for this run. Every step says what it does
# on stderr (the build's progress too); zarbel's own output follows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
step "Checking the build tools: ${BUILD_PACKAGES[*]}"
need_packages "${BUILD_PACKAGES[@]}"
step "Configuring the build in $root/build (cmake)"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARBEL_TESTS=OFF >/dev/null
step "Building zarbel, KOLP.EXE and LHA.EXE"
cmake --build "$root/build" --target zarbel KOLP.EXE LHA.EXE >&2
step "Running: zarbel $*"
PATH="$root/build/bin:$PATH" exec "$root/build/bin/zarbel" "$@"
