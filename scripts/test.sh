#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the release build, the
# sanitizer build, the level checker and a short fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
JOBS="$(nproc)"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}"

echo "== release build"
cmake --preset release >/dev/null
cmake --build build/release -j"$JOBS"
echo "== release tests (the server tests on SQLite and on a throwaway PostgreSQL)"
bash scripts/with-postgres.sh ctest --test-dir build/release --output-on-failure -j"$JOBS"

echo "== sanitizer build (address, undefined)"
cmake --preset asan >/dev/null
cmake --build build/asan -j"$JOBS" --target sf_tests sf_test_helper
echo "== sanitizer tests"
ASAN_OPTIONS=detect_leaks=1 ctest --test-dir build/asan --output-on-failure -j"$JOBS"

if ls fuzz/*.cpp >/dev/null 2>&1; then
  # The whole tree under clang too; the CI presets make any warning an error.
  echo "== clang build (fuzzing configuration)"
  cmake --preset fuzz >/dev/null
  cmake --build build/fuzz -j"$JOBS"
  echo "== fuzzing (short)"
  for src in fuzz/*.cpp; do
    name="$(basename "$src" .cpp)"
    corpus="fuzz/corpus_${name#fuzz_}"
    work="$(mktemp -d)"
    [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
    ./build/fuzz/"$name" -max_total_time="${FUZZ_SECONDS:-30}" -print_final_stats=1 "$work"
    rm -rf "$work"
  done
fi
echo "== all tests passed"
