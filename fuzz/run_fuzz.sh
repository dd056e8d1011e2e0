#!/usr/bin/env bash
# run_fuzz.sh PROGRAM WORK_CORPUS SEEDS REGRESSIONS SECONDS
# Replays every regression input, then fuzzes for SECONDS from a fresh copy
# of the seeds (libFuzzer writes into its corpus, never into the source tree).
set -eu
prog=$1 work=$2 seeds=$3 regress=$4 secs=$5
if [ -d "$regress" ] && [ -n "$(ls -A "$regress" 2>/dev/null)" ]; then
  "$prog" -runs=1 "$regress"/*
fi
rm -rf "$work"
mkdir -p "$work"
[ -d "$seeds" ] && cp -r "$seeds"/. "$work"/ 2>/dev/null || true
cd "$(dirname "$work")"
exec "$prog" -max_total_time="$secs" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 "$work"
