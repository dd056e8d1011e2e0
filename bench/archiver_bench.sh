#!/usr/bin/env bash
# archiver_bench.sh [CORPUS_DIR]
#
# Times LHA.EXE against the tools a user would otherwise reach for, on one
# tree of files, side by side in one run:
#   LHA.EXE a -x (-lh5-) with one thread and with all threads,
#   jlha-utils' archiver with the same method (-lh5-), tar | gzip -6,
#   extraction by LHA.EXE against lhasa,
# and compares sizes (-lh5- against jlha, -lh7- against tar | gzip -9).
# Wall times are medians over RUNS runs (default 3); peak RSS is the largest
# of all LHA.EXE runs.
#
# Without CORPUS_DIR the reference tree of make_corpus.sh is used (built when
# missing); without that script, a tree is copied from this machine's
# /usr/include, /usr/share/doc and shared libraries.
#
# Needs: bash, coreutils, findutils, python3, tar, gzip, /usr/bin/time
# (package "time"), lhasa, jlha (jlha-utils). LHA_EXE names the program
# (default: build/bin/LHA.EXE beside this script, else the newest other
# build that is not a sanitizer or fuzzing build).
set -euo pipefail
export LC_ALL=C

HERE=$(cd "$(dirname "$0")" && pwd)
RUNS=${RUNS:-3}

find_lha() {
  if [ -n "${LHA_EXE:-}" ]; then echo "$LHA_EXE"; return; fi
  if [ -x "$HERE/../build/bin/LHA.EXE" ]; then echo "$HERE/../build/bin/LHA.EXE"; return; fi
  ls -t "$HERE"/../build*/bin/LHA.EXE 2>/dev/null | grep -v -e asan -e fuzz | head -1
}
LHA=$(find_lha)
[ -x "$LHA" ] || { echo "LHA.EXE not found; build it or set LHA_EXE" >&2; exit 1; }
LHA=$(cd "$(dirname "$LHA")" && pwd)/$(basename "$LHA")
for tool in python3 tar gzip lhasa jlha; do
  command -v "$tool" >/dev/null || { echo "missing tool: $tool" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (apt-get install time)" >&2; exit 1; }

corpus_from_machine() {
  local dest=$1
  mkdir -p "$dest"
  cp -r /usr/include "$dest/include"
  cp -r /usr/share/doc "$dest/doc"
  mkdir -p "$dest/lib"
  find /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -name '*.so*' -size +100k -size -4M |
    sort | head -80 | xargs -r cp -t "$dest/lib"
}

CORPUS=${1:-}
if [ -z "$CORPUS" ]; then
  BASE=${ANCHORS_DIR:-$HOME/.cache/zarbel-bench}
  MAKER=""
  for m in "$HERE/../tools/make_corpus.sh" "$HERE/../../shared/tools/make_corpus.sh"; do
    [ -f "$m" ] && { MAKER=$m; break; }
  done
  if [ ! -d "$BASE/corpus" ]; then
    if [ -n "$MAKER" ]; then bash "$MAKER" "$BASE" >&2; else corpus_from_machine "$BASE/corpus"; fi
  fi
  CORPUS=$BASE/corpus
fi
CORPUS=$(cd "$CORPUS" && pwd)

WORK=$(mktemp -d "${TMPDIR:-/tmp}/lha-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
# DOS view: drive C is the host root, so host paths read as C:\...
dos() { printf 'C:%s' "$(printf '%s' "$1" | tr / '\\')"; }

# The file list: regular files, as the lister would write them (code page
# 932 where a name converts, else the host bytes). Names that no DOS path can
# carry (a backslash or a line break in them) are left out and counted.
python3 - "$CORPUS" "$WORK" <<'PYEOF'
import os, sys
root, work = sys.argv[1], sys.argv[2]
skipped = 0
with open(os.path.join(work, "list.res"), "wb") as res, open(os.path.join(work, "list0"), "wb") as nul:
    for d, dirs, files in os.walk(root):
        dirs.sort(); files.sort()
        for f in files:
            p = os.path.join(d, f)
            if os.path.islink(p) or not os.path.isfile(p):
                continue
            rel = os.fsencode(os.path.relpath(p, root))
            if b"\\" in rel or b"\n" in rel or b"\r" in rel:
                skipped += 1
                continue
            try:
                dosname = rel.decode("utf-8").encode("cp932")
            except (UnicodeDecodeError, UnicodeEncodeError):
                dosname = rel
            res.write(dosname.replace(b"/", b"\\") + b"\r\n")
            nul.write(rel + b"\0")
print(f"files left out (no DOS form): {skipped}", file=sys.stderr)
PYEOF
NFILES=$(tr -cd '\0' < "$WORK/list0" | wc -c)
BYTES=$(cd "$CORPUS" && xargs -0 stat -c %s < "$WORK/list0" | awk '{s+=$1} END {print s}')
echo "corpus: $CORPUS, $NFILES files, $BYTES bytes; LHA.EXE: $LHA; runs: $RUNS" >&2
mapfile -d '' FILES < "$WORK/list0"

# timed NAME CMD...: runs CMD in the corpus, appends "wall rss_kb" to NAME.times.
timed() {
  local name=$1; shift
  local rc=0
  ( cd "$CORPUS" && /usr/bin/time -o "$WORK/t" -f "%e %M" "$@" ) >"$WORK/$name.out" 2>"$WORK/$name.err" || rc=$?
  if [ "$rc" -ne 0 ]; then
    echo "warning: $name exited with $rc: $(head -3 "$WORK/$name.err")" >&2
  fi
  tail -1 "$WORK/t" >> "$WORK/$name.times"
}
median() { awk '{print $1}' "$WORK/$1.times" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
max_rss_kb() { cat "$WORK"/lha*.times | awk '$2>m {m=$2} END {print m}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }'; }

ARC5=$WORK/out/A5.LZH
mkdir -p "$WORK/out"
for run in $(seq 1 "$RUNS"); do
  echo "run $run/$RUNS" >&2
  rm -f "$ARC5"
  timed lha5_1 env LHA_THREADS=1 "$LHA" a -xn "$(dos "$ARC5")" "@$(dos "$WORK/list.res")"
  rm -f "$ARC5"
  timed lha5_all "$LHA" a -xn "$(dos "$ARC5")" "@$(dos "$WORK/list.res")"
  rm -f "$WORK/out/j5.lzh"
  timed jlha5 jlha -ao5q "$WORK/out/j5.lzh" "${FILES[@]}"
  timed gzip6 sh -c "tar --null --no-recursion -T '$WORK/list0' -cf - | gzip -6 > '$WORK/out/g6.tar.gz'"
  rm -rf "$WORK/x-lha" "$WORK/x-lhasa"; mkdir -p "$WORK/x-lha" "$WORK/x-lhasa"
  timed lhax "$LHA" x -n "$(dos "$ARC5")" "$(dos "$WORK/x-lha")\\"
  timed lhasax sh -c "cd '$WORK/x-lhasa' && lhasa xfq '$ARC5'"
done

ARC7=$WORK/out/A7.LZH
rm -f "$ARC7"
timed lha7 "$LHA" a -xno7 "$(dos "$ARC7")" "@$(dos "$WORK/list.res")"
( cd "$CORPUS" && tar --null --no-recursion -T "$WORK/list0" -cf - | gzip -9 > "$WORK/out/g9.tar.gz" )
"$LHA" t "$ARC5" >/dev/null 2>"$WORK/verify.err" || echo "warning: LHA t failed: $(head -3 "$WORK/verify.err")" >&2
# What LHA.EXE extracted must be the corpus, byte for byte.
python3 - "$CORPUS" "$WORK/x-lha" "$WORK/list0" <<'PYEOF' >&2
import sys, os
corpus, out, lst = sys.argv[1], sys.argv[2], sys.argv[3]
names = [n for n in open(lst, "rb").read().split(b"\0") if n]
bad = [n for n in names
       if not os.path.isfile(os.path.join(os.fsencode(out), n))
       or open(os.path.join(os.fsencode(corpus), n), "rb").read() != open(os.path.join(os.fsencode(out), n), "rb").read()]
print(f"extracted by LHA.EXE and identical to the corpus: {len(names) - len(bad)}/{len(names)}")
for n in bad[:5]:
    print("  differs:", n.decode("utf-8", "replace"))
PYEOF

size() { stat -c %s "$1"; }
S5=$(size "$ARC5"); SJ=$(size "$WORK/out/j5.lzh"); S7=$(size "$ARC7")
SG6=$(size "$WORK/out/g6.tar.gz"); SG9=$(size "$WORK/out/g9.tar.gz")
T1=$(median lha5_1); TA=$(median lha5_all); TJ=$(median jlha5); TG=$(median gzip6)
TX=$(median lhax); TL=$(median lhasax)
RSS=$(( ($(max_rss_kb) + 1023) / 1024 ))

printf '%-34s %10s %14s\n' "what" "wall s" "bytes"
printf '%-34s %10s %14s\n' "LHA.EXE a -x -lh5-, 1 thread" "$T1" "$S5"
printf '%-34s %10s %14s\n' "LHA.EXE a -x -lh5-, $(nproc) threads" "$TA" "$S5"
printf '%-34s %10s %14s\n' "jlha a -lh5-" "$TJ" "$SJ"
printf '%-34s %10s %14s\n' "tar | gzip -6" "$TG" "$SG6"
printf '%-34s %10s %14s\n' "LHA.EXE a -x -lh7-, all threads" "$(median lha7)" "$S7"
printf '%-34s %10s %14s\n' "tar | gzip -9" "-" "$SG9"
printf '%-34s %10s\n' "LHA.EXE x" "$TX"
printf '%-34s %10s\n' "lhasa x" "$TL"
echo "lh5 1-thread/gzip-6 wall ratio: $(ratio "$T1" "$TG")"
echo "lh5 all-threads/gzip-6 wall ratio: $(ratio "$TA" "$TG")"
echo "lh5 size/jlha-lh5 size: $(ratio "$S5" "$SJ")"
echo "lh7 size/gzip-9 size: $(ratio "$S7" "$SG9")"
echo "extract/lhasa wall ratio: $(ratio "$TX" "$TL")"
echo "peak RSS MiB: $RSS"
