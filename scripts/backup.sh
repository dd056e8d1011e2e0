#!/usr/bin/env bash
# Builds ZARBEL (installing the build tools if missing) and runs one backup:
#   bash scripts/backup.sh                       a demonstration on a tree of its own
#   bash scripts/backup.sh [ZARBEL ARGUMENTS...] a backup of your own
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
export PATH="$root/build/bin:$PATH"
if [ $# -gt 0 ]; then
  step "Running: zarbel $*"
  exec "$root/build/bin/zarbel" "$@"
fi

# No arguments: a small tree in a fresh temporary folder, mapped as drive D,
# is backed up, listed, restored and compared, so that nothing of yours is
# read or written.
demo=$(mktemp -d "${TMPDIR:-/tmp}/zarbel-demo.XXXXXX")
step "Making a demo tree in $demo/project (drive D: is $demo)"
mkdir -p "$demo/project/src" "$demo/project/docs"
printf 'int main(void) { return 0; }\n' > "$demo/project/src/main.c"
printf 'notes\n' > "$demo/project/docs/notes.txt"
export DOSDRIVES="C=/;D=$demo"
cd "$demo"
step "Running: zarbel /SINCE=80-01-01 'D:\\project\\' 'D:\\DEMO.LZH'"
zarbel /SINCE=80-01-01 'D:\project\' 'D:\DEMO.LZH'
step "Running: LHA.EXE l 'D:\\DEMO.LZH'"
LHA.EXE l 'D:\DEMO.LZH'
step "Restoring into $demo/restore and comparing"
mkdir restore
(cd restore && LHA.EXE x 'D:\DEMO.LZH' >/dev/null)
diff -r "$demo/project" "$demo/restore/project"
step "Done: the restore is exact. The demo stays in $demo (remove it when you like)."
step "A backup of your own folder: bash scripts/backup.sh /SINCE=80-01-01 'C:\\path\\to\\folder\\' 'C:\\path\\to\\BACKUP.LZH'"
