#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the release build, the
# sanitizer build, the level checker and a short fuzzing run. With --long it also plays the
# whole campaign through the menus from a fresh data folder.
set -euo pipefail
LONG=0
[ "${1:-}" = "--long" ] && LONG=1
cd "$(dirname "$0")/.."
bash scripts/deps.sh
JOBS="$(nproc)"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}"

echo "== release build"
cmake --preset release >/dev/null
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
cmake --preset sanitize >/dev/null
cmake --build build/sanitize -j"$JOBS"
echo "== sanitizer tests"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build/sanitize --output-on-failure -j"$JOBS"

echo "== fuzzing (short)"
for src in fuzz/*.cpp; do
  name="$(basename "$src" .cpp)"
  corpus="fuzz/corpus_${name#fuzz_}"
  work="$(mktemp -d)"
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  ./build/sanitize/"$name" -max_total_time="${FUZZ_SECONDS:-30}" -print_final_stats=1 "$work"
  rm -rf "$work"
done
echo "== all tests passed"
