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
# Then, against pigz on all cores, each pair run in turn (A B A B ...) and
# the ratio taken as the median of the pairwise ratios, so that a machine
# whose speed drifts still compares fairly:
#   -lh5- on the corpus, on the small-files tree (make_corpus.sh's large/,
#   or LARGE_DIR) and on one file of at least 1 GiB (BIG_MIB, default 1100,
#   built from the corpus) against tar | pigz -6; -lh7- on the corpus against
#   tar | pigz -9; extraction of the small-files tree against tar -xzf; and
#   peak RSS of `a` over TINY_FILES (default 1000000) files of a few bytes.
# When codec_bench sits beside LHA.EXE, the big file is also timed through
# the chunked encoder alone.
#
# Without CORPUS_DIR the reference tree of make_corpus.sh is used (built when
# missing); without that script, a tree is copied from this machine's
# /usr/include, /usr/share/doc and shared libraries.
#
# Then, each as the median of per-pair ratios: the whole zarbel backup of
# the corpus against tar | pigz -6, extraction of the corpus against
# tar -xzf, `t` of the corpus against 7zz t, and the thread scaling of
# -lh5- from 1 to all cores (speed-up over the core count).
#
# Needs: bash, coreutils, findutils, python3, tar, gzip, pigz, /usr/bin/time
# (package "time"), lhasa, jlha (jlha-utils), 7zz (7zip), bsdtar
# (libarchive-tools). LHA_EXE names the
# program (default: build/bin/LHA.EXE beside this script, else the newest
# other build that is not a sanitizer or fuzzing build); zarbel and KOLP.EXE
# are taken from the same folder.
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
# Each missing tool is named with the Debian package that brings it; the
# script installs nothing.
MISSING=""
for tp in python3:python3 tar:tar gzip:gzip pigz:pigz lhasa:lhasa jlha:jlha-utils 7zz:7zip bsdtar:libarchive-tools; do
  command -v "${tp%%:*}" >/dev/null || MISSING="$MISSING ${tp%%:*}(package ${tp#*:})"
done
[ -x /usr/bin/time ] || MISSING="$MISSING /usr/bin/time(package time)"
if [ -n "$MISSING" ]; then
  echo "missing tools:$MISSING" >&2
  echo "install them (apt-get install ...), then run: bash bench/archiver_bench.sh [CORPUS_DIR]" >&2
  exit 1
fi
BIN=$(dirname "$LHA")
ZARBEL=$BIN/zarbel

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
LARGE=${LARGE_DIR:-$(dirname "$CORPUS")/large}

WORK=$(mktemp -d "${TMPDIR:-/tmp}/lha-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
# DOS view: drive C is the host root, so host paths read as C:\...
dos() { printf 'C:%s' "$(printf '%s' "$1" | tr / '\\')"; }

# The file list: regular files, as the lister would write them (code page
# 932 where a name converts, else the host bytes). Names that no DOS path can
# carry (a backslash or a line break in them) are left out and counted.
make_list() {
python3 - "$1" "$2" <<'PYEOF'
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
}
make_list "$CORPUS" "$WORK"
NFILES=$(tr -cd '\0' < "$WORK/list0" | wc -c)
BYTES=$(cd "$CORPUS" && xargs -0 stat -c %s < "$WORK/list0" | awk '{s+=$1} END {print s}')
echo "corpus: $CORPUS, $NFILES files, $BYTES bytes; LHA.EXE: $LHA; runs: $RUNS" >&2
mapfile -d '' FILES < "$WORK/list0"

# timed NAME CMD...: runs CMD in RUN_DIR (the corpus unless set), appends
# "wall rss_kb" to NAME.times.
timed() {
  local name=$1; shift
  local rc=0
  ( cd "${RUN_DIR:-$CORPUS}" && /usr/bin/time -o "$WORK/t" -f "%e %M" "$@" ) >"$WORK/$name.out" 2>"$WORK/$name.err" || rc=$?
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
# pair_median A B: the median over the runs of A's wall time over B's, the
# two timed in the same run of the loop above.
pair_median() {
  paste -d' ' "$WORK/$1.times" "$WORK/$2.times" |
    awk '{ print ($3 > 0 ? $1 / $3 : 0) }' | sort -n |
    awk '{a[NR]=$1} END { printf "%.3f", a[int((NR+1)/2)] }'
}
echo "lh5 1-thread/gzip-6 wall ratio: $(pair_median lha5_1 gzip6)"
echo "lh5 all-threads/gzip-6 wall ratio: $(pair_median lha5_all gzip6)"
SPEEDUP=$(pair_median lha5_1 lha5_all)
echo "lh5 size/jlha-lh5 size: $(ratio "$S5" "$SJ")"
echo "lh7 size/gzip-9 size: $(ratio "$S7" "$SG9")"
echo "extract/lhasa wall ratio: $(ratio "$TX" "$TL")"
echo "peak RSS MiB: $RSS"

# --- against pigz on all cores ----------------------------------------------

# paired NAME RUNS_N 'PREP' 'CMD_A' 'CMD_B': runs PREP, CMD_A, PREP, CMD_B,
# RUNS_N times in turn (sh -c, in RUN_DIR) and prints the median of the
# pairwise wall ratios A/B.
paired() {
  local name=$1 n=$2 prep=$3 a=$4 b=$5
  : > "$WORK/$name.a.times"; : > "$WORK/$name.b.times"
  for run in $(seq 1 "$n"); do
    sh -c "$prep"
    timed "$name.a" sh -c "$a"
    sh -c "$prep"
    timed "$name.b" sh -c "$b"
  done
  paste -d' ' "$WORK/$name.a.times" "$WORK/$name.b.times" |
    awk '{ print ($3 > 0 ? $1 / $3 : 0) }' | sort -n |
    awk '{a[NR]=$1} END { printf "%.3f", a[int((NR+1)/2)] }'
}

echo "pigz comparisons" >&2
LIST=$(dos "$WORK/list.res")
R_MIX5=$(paired mix5 "$RUNS" "rm -f '$ARC5'" "'$LHA' a -xn '$(dos "$ARC5")' '@$LIST'" \
  "tar --null --no-recursion -T '$WORK/list0' -cf - | pigz -6 > '$WORK/out/p6.tar.gz'")
rm -f "$ARC7"
R_MIX7=$(paired mix7 "$RUNS" "rm -f '$ARC7'" "'$LHA' a -xno7 '$(dos "$ARC7")' '@$LIST'" \
  "tar --null --no-recursion -T '$WORK/list0' -cf - | pigz -9 > '$WORK/out/p9.tar.gz'")

R_SMALL=-; R_XSMALL=-
if [ -d "$LARGE" ]; then
  LARGE=$(cd "$LARGE" && pwd)
  mkdir -p "$WORK/small"
  make_list "$LARGE" "$WORK/small"
  SARC=$WORK/out/S5.LZH
  R_SMALL=$(RUN_DIR=$LARGE paired small5 "$RUNS" ":" \
    "rm -f '$SARC'; '$LHA' a -xn '$(dos "$SARC")' '@$(dos "$WORK/small/list.res")'" \
    "tar --null --no-recursion -T '$WORK/small/list0' -cf - | pigz -6 > '$WORK/out/s6.tar.gz'")
  R_XSMALL=$(RUN_DIR=$WORK paired xsmall5 "$RUNS" "rm -rf '$WORK/xs'; mkdir -p '$WORK/xs'" \
    "'$LHA' x -n '$(dos "$SARC")' '$(dos "$WORK/xs")\\'" \
    "cd '$WORK/xs' && tar -xzf '$WORK/out/s6.tar.gz'")
else
  echo "warning: no small-files tree at $LARGE (set LARGE_DIR)" >&2
fi

# One big file: the corpus as a tar, repeated to at least BIG_MIB MiB.
BIG_MIB=${BIG_MIB:-1100}
mkdir -p "$WORK/big"
( cd "$CORPUS" && tar --null --no-recursion -T "$WORK/list0" -cf "$WORK/big/one.tar" )
while [ "$(stat -c %s "$WORK/big/one.tar")" -lt $((BIG_MIB * 1048576)) ]; do
  cat "$WORK/big/one.tar" "$WORK/big/one.tar" > "$WORK/big/two.tar"
  mv "$WORK/big/two.tar" "$WORK/big/one.tar"
done
head -c $((BIG_MIB * 1048576)) "$WORK/big/one.tar" > "$WORK/big/BIG.BIN"
rm -f "$WORK/big/one.tar"
BARC=$WORK/out/B5.LZH
R_BIG=$(RUN_DIR=$WORK/big paired big5 "$RUNS" "rm -f '$BARC'" \
  "'$LHA' a -n '$(dos "$BARC")' BIG.BIN" "pigz -6 -c BIG.BIN > '$WORK/out/big.gz'")
CODEC_BENCH=$(dirname "$LHA")/codec_bench
R_BIGC=-
if [ -x "$CODEC_BENCH" ]; then
  R_BIGC=$(RUN_DIR=$WORK/big paired bigc5 "$RUNS" ":" \
    "'$CODEC_BENCH' -lh5- $(nproc) BIG.BIN '$WORK/out/big.lh5'" \
    "pigz -6 -c BIG.BIN > '$WORK/out/big.gz'")
fi
rm -f "$WORK/big/BIG.BIN" "$BARC" "$WORK/out/big.gz" "$WORK/out/big.lh5"

# Reading the corpus archive: extraction against tar -xzf of the same files
# (the pigz -6 archive made above), and `t` against 7zz t. The pairs above
# left no -lh5- archive behind: one is made again.
rm -f "$ARC5"
( cd "$CORPUS" && "$LHA" a -xn "$(dos "$ARC5")" "@$LIST" ) >/dev/null 2>"$WORK/remake.err" ||
  echo "warning: LHA a failed: $(head -3 "$WORK/remake.err")" >&2
R_XMIX=$(RUN_DIR=$WORK paired xmix5 "$RUNS" "rm -rf '$WORK/xm'; mkdir -p '$WORK/xm'" \
  "'$LHA' x -n '$(dos "$ARC5")' '$(dos "$WORK/xm")\\'" \
  "cd '$WORK/xm' && tar -xzf '$WORK/out/p6.tar.gz'")
rm -rf "$WORK/xm"
R_TMIX=$(RUN_DIR=$WORK paired tmix5 "$RUNS" ":" "'$LHA' t '$ARC5' >/dev/null" \
  "7zz t '$ARC5' >/dev/null")

# The corpus archive read whole by the other readers. bsdtar takes the
# names as code page 932 only when told, and can show the names stored as
# UTF-16 only in a UTF-8 locale: without both it stops at the first such
# name ("bsdtar: (null)", or "cannot be converted").
readers_ok() {
  lhasa t "$ARC5" >/dev/null 2>"$WORK/r.err" && echo "lhasa t: ok" || echo "lhasa t: FAILED $(head -2 "$WORK/r.err")"
  7zz t "$ARC5" >/dev/null 2>"$WORK/r.err" && echo "7zz t: ok" || echo "7zz t: FAILED $(head -2 "$WORK/r.err")"
  if LC_ALL=C.UTF-8 bsdtar --options hdrcharset=CP932 -xOf "$ARC5" >/dev/null 2>"$WORK/r.err"; then
    echo "bsdtar -x (hdrcharset=CP932, C.UTF-8): ok, $(LC_ALL=C.UTF-8 bsdtar --options hdrcharset=CP932 -tf "$ARC5" | wc -l) entries"
  else
    echo "bsdtar -x (hdrcharset=CP932, C.UTF-8): FAILED $(head -2 "$WORK/r.err")"
  fi
}
readers_ok >&2

# The whole backup: zarbel lists the corpus (KOLP.EXE) and archives it
# (LHA.EXE), against tar | pigz -6 of the whole tree. Items no DOS path can
# hold are left out and named, so zarbel exits 1 here; 2 and above is a
# failure.
R_ZB=-; ZB_RSS=-
if [ -x "$ZARBEL" ]; then
  mkdir -p "$WORK/zw" "$WORK/zo"
  ZENV="DOSDRIVES=C=/ 'TMP=$(dos "$WORK/zw")' 'PATH=$BIN:/usr/bin:/bin' LC_ALL=C.UTF-8"
  R_ZB=$(RUN_DIR=$WORK paired zb "$RUNS" "rm -f '$WORK/zo/FULL.LZH'" \
    "env $ZENV '$ZARBEL' /SINCE=80-01-01 '$(dos "$CORPUS")\\...\\' '$(dos "$WORK/zo/FULL.LZH")'; [ \$? -le 1 ]" \
    "tar -C '$CORPUS' -cf - . | pigz -6 > '$WORK/out/zp6.tar.gz'")
  ZB_RSS=$(( ($(awk '$2>m {m=$2} END {print m}' "$WORK/zb.a.times") + 1023) / 1024 ))
  rm -rf "$WORK/zo" "$WORK/zw" "$WORK/out/zp6.tar.gz"
else
  echo "warning: no zarbel beside $LHA" >&2
fi
# The largest single process of the whole-corpus runs with all threads.
ALL_RSS=$(( ($(cat "$WORK/lha5_all.times" "$WORK/mix5.a.times" | awk '$2>m {m=$2} END {print m}') + 1023) / 1024 ))
[ "$ZB_RSS" != - ] && [ "$ZB_RSS" -gt "$ALL_RSS" ] && ALL_RSS=$ZB_RSS

# Peak memory over many tiny files.
TINY_FILES=${TINY_FILES:-1000000}
mkdir -p "$WORK/tiny"
python3 - "$WORK/tiny" "$TINY_FILES" <<'PYEOF'
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
with open(os.path.join(root, "list.res"), "wb") as res:
    for i in range(n):
        d = "D%04d" % (i // 1000)
        if i % 1000 == 0:
            os.makedirs(os.path.join(root, "t", d), exist_ok=True)
        name = "F%06d.TXT" % i
        with open(os.path.join(root, "t", d, name), "wb") as f:
            f.write(b"%d\n" % i)
        res.write(("%s\\%s\r\n" % (d, name)).encode())
PYEOF
rm -f "$WORK/tiny.times"
RUN_DIR=$WORK/tiny/t timed tiny "$LHA" a -xn "$(dos "$WORK/out/T.LZH")" "@$(dos "$WORK/tiny/list.res")"
TINY_RSS=$(( ($(awk '{print $2}' "$WORK/tiny.times") + 1023) / 1024 ))
rm -rf "$WORK/tiny" "$WORK/out/T.LZH"

echo "lh5 all-threads/pigz-6 wall ratio: $R_MIX5"
echo "lh5 small-files all-threads/pigz-6 wall ratio: $R_SMALL"
echo "lh5 one-big-file all-threads/pigz-6 wall ratio: $R_BIG"
[ "$R_BIGC" = - ] || echo "lh5 one-big-file chunked-codec all-threads/pigz-6 wall ratio: $R_BIGC"
echo "lh7 all-threads/pigz-9 wall ratio: $R_MIX7"
echo "extract small-files/tar-xzf wall ratio: $R_XSMALL"
echo "extract corpus/tar-xzf wall ratio: $R_XMIX"
echo "test corpus/7zz-t wall ratio: $R_TMIX"
echo "zarbel backup/tar-pigz-6 wall ratio: $R_ZB"
echo "thread scaling/cores: $(awk -v s="$SPEEDUP" -v c="$(nproc)" 'BEGIN { printf "%.3f", s / c }')"
echo "lh5 speed-up from 1 thread to $(nproc): $SPEEDUP" >&2
echo "peak RSS MiB whole corpus: $ALL_RSS"
TINY_LABEL=$TINY_FILES; [ "$TINY_FILES" = 1000000 ] && TINY_LABEL=1M
echo "peak RSS MiB at $TINY_LABEL tiny files: $TINY_RSS"
