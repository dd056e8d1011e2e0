#!/usr/bin/env bash
# extract_bench.sh [LARGE_DIR]
#
# Times LHA.EXE x against tar -xzf on the same many small files (by default
# make_corpus.sh's large/ tree: 100,000 files in 1,000 folders), with
# farm-bench, the two runs paired. Each run extracts into a new folder, so
# that removing the last tree is not timed; the folders are removed at the
# end. Quote the median of the A/B wall line.
#
# Needs: bash, tar, gzip, farm-bench. LHA_EXE names the program (default:
# the newest build/bin/LHA.EXE that is not a sanitizer or fuzzing build).
set -euo pipefail
export LC_ALL=C

HERE=$(cd "$(dirname "$0")" && pwd)
RUNS=${RUNS:-7}
LHA=${LHA_EXE:-$(ls -t "$HERE"/../build*/bin/LHA.EXE 2>/dev/null | grep -v -e asan -e fuzz | head -1)}
[ -x "$LHA" ] || { echo "LHA.EXE not found; build it or set LHA_EXE" >&2; exit 1; }
LHA=$(cd "$(dirname "$LHA")" && pwd)/$(basename "$LHA")
command -v farm-bench >/dev/null || { echo "missing tool: farm-bench" >&2; exit 1; }

LARGE=${1:-}
if [ -z "$LARGE" ]; then
  BASE=${ANCHORS_DIR:-$HOME/.cache/zarbel-bench}
  if [ ! -d "$BASE/large" ]; then
    for m in "$HERE/../tools/make_corpus.sh" "$HERE/../../shared/tools/make_corpus.sh"; do
      [ -f "$m" ] && { bash "$m" "$BASE" >&2; break; }
    done
  fi
  LARGE=$BASE/large
fi
[ -d "$LARGE" ] || { echo "no tree to extract: $LARGE" >&2; exit 1; }

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zb-extract-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/runs"
(cd "$LARGE" && "$LHA" a -rx "$WORK/L.LZH" $(ls) >/dev/null)
(cd "$LARGE" && tar -czf "$WORK/L.tgz" .)
cat >"$WORK/lha.sh" <<EOS
#!/bin/sh
d=\$(mktemp -d "$WORK/runs/lXXXXXX") && cd "\$d" && exec "$LHA" x -n "$WORK/L.LZH"
EOS
cat >"$WORK/tar.sh" <<EOS
#!/bin/sh
d=\$(mktemp -d "$WORK/runs/tXXXXXX") && cd "\$d" && exec tar -xzf "$WORK/L.tgz"
EOS
chmod +x "$WORK/lha.sh" "$WORK/tar.sh"
echo "A: LHA.EXE x    B: tar -xzf    ($(find "$LARGE" -type f | wc -l) files)"
farm-bench -n "$RUNS" --timeout 900 --vs "$WORK/tar.sh" -- "$WORK/lha.sh"
