#!/usr/bin/env bash
# add_cost_bench.sh [FILES]
#
# What "LHA.EXE a" costs per file: system calls (strace -c -f) for a list of
# 10,000 small files, and peak RSS (/usr/bin/time -v) for a new archive and
# for an update of FILES tiny files (default 1,000,000), listed in a
# response file as the driver does. The tree is built once under
# ${BENCH_DIR:-/tmp/zarbel-add-bench} and kept for later runs.
#
# Needs: bash, python3, strace, /usr/bin/time (package "time"). LHA_EXE
# names the program (default: the newest build beside this script that is
# not a sanitizer or fuzzing build).
set -euo pipefail
export LC_ALL=C

HERE=$(cd "$(dirname "$0")" && pwd)
FILES=${1:-1000000}
DIR=${BENCH_DIR:-/tmp/zarbel-add-bench}
LHA=${LHA_EXE:-$(ls -t "$HERE"/../build*/bin/LHA.EXE 2>/dev/null | grep -v -e asan -e fuzz | head -1)}
[ -x "$LHA" ] || { echo "no LHA.EXE found; set LHA_EXE" >&2; exit 2; }

make_tree() {  # make_tree NAME COUNT: COUNT files of a few bytes, 1000 a folder
  local name=$1 count=$2
  [ -f "$DIR/$name.res" ] && return
  mkdir -p "$DIR"
  python3 - "$DIR" "$name" "$count" <<'PY'
import os, sys
root, name, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
with open(os.path.join(root, name + ".res.tmp"), "w") as res:
    for i in range(count):
        d = os.path.join(root, name, "d%05d" % (i // 1000))
        if i % 1000 == 0:
            os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, "f%04d.txt" % (i % 1000)), "w") as f:
            f.write("file %d\n" % i)
        res.write("C:\\%s\\d%05d\\f%04d.txt\n" % (name, i // 1000, i % 1000))
os.rename(os.path.join(root, name + ".res.tmp"), os.path.join(root, name + ".res"))
PY
}

export DOSDRIVES="C=$DIR"
make_tree small 10000
make_tree many "$FILES"

echo "== system calls, 10,000 small files (calls per syscall)"
rm -f "$DIR/small.lzh"
strace -c -f -o "$DIR/strace.txt" "$LHA" a -x 'C:\small.lzh' '@C:\small.res' >/dev/null
awk 'NR > 2 && $NF != "total" && $4 ~ /^[0-9]+$/ { print $4, $NF }' "$DIR/strace.txt" | sort -rn | head -12

rss() {  # rss LABEL ARGS...: peak RSS and wall time of one run
  local label=$1; shift
  /usr/bin/time -v "$LHA" "$@" >/dev/null 2>"$DIR/time.txt" || true
  printf '%-28s %8s KiB  %s\n' "$label" \
    "$(awk -F: '/Maximum resident/ { gsub(/ /, "", $2); print $2 }' "$DIR/time.txt")" \
    "$(awk -F': ' '/Elapsed/ { print $2 }' "$DIR/time.txt")"
}
echo "== peak RSS, $FILES tiny files"
rm -f "$DIR/many.lzh"
rss "new archive" a -x 'C:\many.lzh' '@C:\many.res'
rss "update of every member" a -x 'C:\many.lzh' '@C:\many.res'
