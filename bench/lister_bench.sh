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

# The archive as the state: a daily run over the tree with 100 files changed
# (their modes), deciding from an archive of every file, against the
# lister's own run over the tree without the archive (the same empty date
# window). The archive is made once with LHA.EXE, beside the tree.
LHA=${LHA:-$(dirname "$KOLP")/LHA.EXE}
if [ -x "$LHA" ]; then
  state_dir=$tree.state
  state_dos="C:${state_dir//\//\\}\\STATE.LZH"
  if [ ! -f "$state_dir/.complete" ]; then
    echo "building $state_dir/STATE.LZH ..." >&2
    rm -rf -- "$state_dir"
    mkdir -p "$state_dir"
    "$KOLP" /BAT/NOHEAD/NOTRAIL/RECURSE 'B:\' | grep -v '<DIR>' > "$state_dir/list" || true
    "$LHA" a -x "$state_dos" "@C:${state_dir//\//\\}\\list" > /dev/null
    # 100 files changed after the archive was written: what the run must find.
    find "$tree" -type f -name 'f*' | sort | awk 'NR % 1000 == 1' | head -100 | xargs chmod 600
    touch "$state_dir/.complete"
  fi
  kolp_state() { "$KOLP" /BAT/NOHEAD/NOTRAIL/RECURSE/SINCE=TOMORROW "/ARCHIVE=$state_dos" 'B:\' > /dev/null; }
  kolp_plain() { "$KOLP" /BAT/NOHEAD/NOTRAIL/RECURSE/SINCE=TOMORROW 'B:\' > /dev/null; }
  n=$("$KOLP" /BAT/NOHEAD/NOTRAIL/RECURSE/SINCE=TOMORROW "/ARCHIVE=$state_dos" 'B:\' | grep -vc '<DIR>' || true)
  members=$(grep -c . "$state_dir/list")
  echo "state run takes $n files of $members members" >&2
  for fn in kolp_state kolp_plain; do wall $fn > /dev/null; done
  declare -A stimes
  for ((i = 0; i < RUNS; i++)); do
    for fn in kolp_state kolp_plain; do stimes[$fn]+="$(wall $fn) "; done
  done
  for fn in kolp_state kolp_plain; do
    m=$(tr ' ' '\n' <<< "${stimes[$fn]}" | grep . | median)
    printf '%-11s median %.4f s over %d runs\n' "$fn" "$m" "$RUNS"
    eval "med_$fn=$m"
  done
  r3=$(awk -v a="$med_kolp_state" -v b="$med_kolp_plain" 'BEGIN { printf "%.2f", a / b }')
  echo "state lister/plain lister wall ratio: $r3"
  # Peak memory of each run (kB), the difference per member.
  peak() { local f; f=$(mktemp); /usr/bin/time -f %M "$@" > /dev/null 2> "$f" || true; tail -1 "$f"; rm -f "$f"; }
  p_state=$(peak "$KOLP" /BAT/NOHEAD/NOTRAIL/RECURSE/SINCE=TOMORROW "/ARCHIVE=$state_dos" 'B:\')
  p_plain=$(peak "$KOLP" /BAT/NOHEAD/NOTRAIL/RECURSE/SINCE=TOMORROW 'B:\')
  echo "state bytes per member: $(( (p_state - p_plain) * 1024 / members ))"
else
  echo "LHA.EXE not found at $LHA: the state case is left out" >&2
fi
