#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the release build, the
# sanitizer build, the level checker and a short fuzzing run. With --long it also plays the
# whole campaign through the menus from a fresh data folder.
set -euo pipefail
LONG=0
[ "${1:-}" = "--long" ] && LONG=1
cd "$(dirname "$0")/.."
bash scripts/deps.sh
JOBS="${JOBS:-$(nproc)}"
# CI builds from scratch: unity sources and lld cut the processor time; developers' own build
# folders keep their settings (a unity build rebuilds slowly after an edit).
CI_BUILD=()
if [ "${CI:-}" = true ]; then CI_BUILD=(-DSF_UNITY=ON -DSF_LLD=ON); fi
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}"

echo "== release build"
cmake --preset release "${CI_BUILD[@]}" >/dev/null
cmake --build build/release -j"$JOBS"
echo "== release tests (the server tests on SQLite and on a throwaway PostgreSQL)"
bash scripts/with-postgres.sh ctest --test-dir build/release --output-on-failure -j"$JOBS"
if [ "$LONG" = 1 ]; then
  echo "== the whole campaign, played from home through every level"
  ./build/release/slate-fable-campaign
fi

# One clang build serves the sanitizer tests and the fuzz targets: address and undefined-behaviour
# checks, fuzzer coverage, and the whole tree under a second compiler with warnings as errors.
echo "== sanitizer build (clang: address, undefined, fuzz targets)"
cmake --preset sanitize "${CI_BUILD[@]}" >/dev/null
cmake --build build/sanitize -j"$JOBS"
echo "== sanitizer tests"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build/sanitize --output-on-failure -j"$JOBS"

echo "== fuzzing (short)"
# One target a core at a time; each prints its run once it has ended.
fuzz_one() {
  local name corpus work rc=0
  name="$(basename "$1" .cpp)"
  corpus="fuzz/corpus_${name#fuzz_}"
  work="$(mktemp -d)"
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  echo "-- $name" > "$work.log"
  ./build/sanitize/"$name" -max_total_time="${FUZZ_SECONDS:-30}" -print_final_stats=1 "$work" >> "$work.log" 2>&1 || rc=$?
  cat "$work.log"
  rm -rf "$work" "$work.log"
  return "$rc"
}
# A finding fails the run once every target has ended.
running=()
failed=0
for src in fuzz/*.cpp; do
  if [ "${#running[@]}" -ge "$JOBS" ]; then
    wait "${running[0]}" || failed=1
    running=("${running[@]:1}")
  fi
  fuzz_one "$src" &
  running+=("$!")
done
for pid in "${running[@]}"; do wait "$pid" || failed=1; done
[ "$failed" -eq 0 ]
echo "== all tests passed"
