#!/usr/bin/env bash
# Builds ZARBEL (installing the build tools if missing) and runs one backup:
#   bash scripts/backup.sh [ZARBEL ARGUMENTS...]
# The three programs are found on PATH by the DOS search rules, so the build's
# bin folder goes in front of PATH for this run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/deps.sh"
need_packages "${BUILD_PACKAGES[@]}"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZARBEL_TESTS=OFF >/dev/null
cmake --build "$root/build" --target zarbel KOLP.EXE LHA.EXE >/dev/null
PATH="$root/build/bin:$PATH" exec "$root/build/bin/zarbel" "$@"
