#!/usr/bin/env bash
# Builds everything and runs every test: first a plain build, then again
# with AddressSanitizer and UndefinedBehaviorSanitizer, then the threaded
# modules' tests under ThreadSanitizer.
# GUI tests (label gui) start their own virtual display (xvfb-run -a).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh

# The modules' includes and links against the layer table of README.md:
# a second, before anything is built.
echo "== layers =="
python3 tools/check-layers.py

jobs=$(nproc)
run_tree() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja -DKELVA_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --no-tests=error
  done_with_tree "$dir"
}

# A CI machine's disk can be small: once a tree's tests have passed, say
# how much room it took and, on CI only, give the room back.
done_with_tree() {
  echo "$1 took $(du -sh "$1" | cut -f1)"
  if [ "${CI:-}" = true ]; then
    rm -rf "$1"
  fi
}
df -h . | tail -1

echo "== plain build (at ${SECONDS}s) =="
run_tree build -DCMAKE_BUILD_TYPE=RelWithDebInfo

# The fuzz targets are built here too, so that they cannot rot, and each
# replays its committed corpus as a test (label fuzz); no fuzzing time.
echo "== AddressSanitizer + UndefinedBehaviorSanitizer (at ${SECONDS}s) =="
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_tree build-asan -DCMAKE_BUILD_TYPE=Debug -DKELVA_SANITIZE=address -DKELVA_FUZZ=ON

# Threaded modules: only their test executables are built, and only their
# tests run; of the trie index's and the hiragana engine's tests, those with threads.
tsan_targets=(platform_tests synthe_tests lgproc_tests quvo_tests trie_tests hconv_tests)
echo "== ThreadSanitizer: ${tsan_targets[*]} (at ${SECONDS}s) =="
cmake -S . -B build-tsan -G Ninja -DKELVA_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVA_SANITIZE=thread >/dev/null
cmake --build build-tsan -j "$jobs" --target "${tsan_targets[@]}"
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure -j "$jobs" --no-tests=error \
  -R '^((platform_tests|synthe_tests|lgproc_tests|quvo_tests)\.|hconv_tests\.ThreadAreasTest\.|trie_tests\.DoubleArrayTest\.TwoThreadsUpdateTwoHandles$)'
done_with_tree build-tsan
echo "All test runs passed in ${SECONDS}s."
