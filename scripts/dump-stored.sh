#!/usr/bin/env bash
# Plays every stored script of every shipped level headless and writes each run's state dump
# to OUT/<mode>-<file>.json. Run it on two builds and `diff -r` the folders: a change that
# keeps play as it was leaves every dump the same.
#   scripts/dump-stored.sh BUILD_DIR OUT [JOBS]
set -euo pipefail
build=${1:?build dir}
out=${2:?output folder}
jobs=${3:-3}
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
find "$here/assets/levels" -name '*.txt' ! -name difficulty.txt | sort |
  while read -r s; do
    mode=$(basename "$(dirname "$s")")
    f=$(basename "$s")
    echo "$mode $f $s"
  done |
  build=$build out=$out here=$here xargs -P "$jobs" -L 1 bash -c '
    mode=$1 f=$2 s=$3
    n=$((10#${f%%.*}))
    d=$(mktemp -d)
    "$build/slate-fable" --headless --assets "$here/assets" --data-dir "$d" --level "$mode:$n" \
      --input-script "$s" --frames 2400 --seed 1 --dump-state "$out/$mode-${f%.txt}.json" >/dev/null 2>&1 || true
    rm -rf "$d"' _
