#!/usr/bin/env bash
# lister_bench.sh [TREE]
# Times KOLP.EXE against find(1) on a tree of many small files, with and
# without a date window, and prints the ratio of their median wall times.
# Without TREE it builds (once) a tree of 100,000 small files in 1,000
# nested directories with modification times spread over 2019..2025.
# KOLP.EXE is taken from $KOLP, else from build/bin beside this script.
# Needs bash 5, find, python3 (only to build the tree), coreutils.
set -euo pipefail
export LC_ALL=C

here=$(cd "$(dirname "$0")" && pwd)
KOLP=${KOLP:-$here/../build/bin/KOLP.EXE}
RUNS=${RUNS:-7}
DATE_ISO=2024-01-01        # find's form
DATE_DOS=24-01-01          # the lister's form of the same day

[ -x "$KOLP" ] || { echo "KOLP.EXE not found at $KOLP (set KOLP=...)" >&2; exit 1; }

tree=${1:-}
if [ -z "$tree" ]; then
  tree=${TMPDIR:-/tmp}/kolp-bench-tree
  if [ ! -f "$tree/.complete" ]; then
    echo "building $tree ..." >&2
    rm -rf -- "$tree"
    python3 - "$tree" <<'PY'
import os, sys, random, calendar
root = sys.argv[1]
rng = random.Random(100000)
lo = calendar.timegm((2019, 1, 1, 0, 0, 0))
span = calendar.timegm((2026, 1, 1, 0, 0, 0)) - lo
exts = [".txt", ".c", ".h", ".md", ".json", ".log", ".cfg", ".py"]
n = 0
for a in range(10):
    for b in range(10):
        for c in range(10):
            d = os.path.join(root, "p%d" % a, "q%d" % b, "r%d" % c)
            os.makedirs(d)
            for k in range(100):
                p = os.path.join(d, "f%06d%s" % (n, exts[n % len(exts)]))
                with open(p, "wb") as f:
                    f.write(b"x" * rng.randint(0, 400))
                t = lo + rng.randrange(span)
                os.utime(p, (t, t))
                n += 1
open(os.path.join(root, ".complete"), "w").close()
PY
  fi
fi
tree=$(cd "$tree" && pwd)

# The tree is drive B for the lister; both tools write to /dev/null.
export DOSDRIVES="C=/;B=$tree"
kolp_dated()   { "$KOLP" "/BAT/NOHEAD/NOTRAIL/RECURSE/SINCE=$DATE_DOS" 'B:\' > /dev/null; }
kolp_all()     { "$KOLP" /BAT/NOHEAD/NOTRAIL/RECURSE 'B:\' > /dev/null; }
find_dated()   { find "$tree" -type f -newermt "$DATE_ISO" > /dev/null; }
find_all()     { find "$tree" -type f > /dev/null; }

# Seconds taken by one run of a function.
wall() {
  local t0=$EPOCHREALTIME
  "$1" || { local rc=$?; [ "$rc" -eq 2 ] || { echo "$1 failed ($rc)" >&2; exit 1; }; }
  local t1=$EPOCHREALTIME
  echo "$t1 - $t0" | LC_ALL=C awk '{ split($0, a, " - "); printf "%.6f\n", a[1] - a[2] }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.6f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Same files? (the lister also lists the directories, as <DIR> lines)
k=$("$KOLP" "/BAT/NOHEAD/NOTRAIL/RECURSE/SINCE=$DATE_DOS" 'B:\' | grep -vc '<DIR>' || true)
f=$(find "$tree" -type f -newermt "$DATE_ISO" | wc -l)
echo "files since $DATE_ISO: lister $k, find $f" >&2
k=$("$KOLP" /BAT/NOHEAD/NOTRAIL/RECURSE 'B:\' | grep -vc '<DIR>' || true)
f=$(find "$tree" -type f | wc -l)
echo "all files: lister $k, find $f" >&2

for fn in kolp_dated find_dated kolp_all find_all; do wall $fn > /dev/null; done   # warm the caches
declare -A times
for ((i = 0; i < RUNS; i++)); do
  for fn in kolp_dated find_dated kolp_all find_all; do times[$fn]+="$(wall $fn) "; done
done
for fn in kolp_dated find_dated kolp_all find_all; do
  m=$(tr ' ' '\n' <<< "${times[$fn]}" | grep . | median)
  printf '%-11s median %.4f s over %d runs\n' "$fn" "$m" "$RUNS"
  eval "med_$fn=$m"
done
r1=$(awk -v a="$med_kolp_dated" -v b="$med_find_dated" 'BEGIN { printf "%.2f", a / b }')
r2=$(awk -v a="$med_kolp_all" -v b="$med_find_all" 'BEGIN { printf "%.2f", a / b }')
echo "lister/find median wall ratio: $r1 with date, $r2 without"
