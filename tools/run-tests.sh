#!/usr/bin/env bash
# Builds everything and runs every test: first a plain build, then again
# with AddressSanitizer and UndefinedBehaviorSanitizer, then the threaded
# modules' tests under ThreadSanitizer.
# GUI tests (label gui) start their own virtual display (xvfb-run -a), and
# every test runs on a session bus of this script's own (dbus-run-session
# starts it and ends it with the run), so that a desktop's bus, input method
# or accessibility bus is never what a test sees, on a desktop as on CI.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh

# The modules' includes and links against the layer table of README.md:
# a second, before anything is built.
echo "== layers =="
python3 tools/check-layers.py

jobs=$(nproc)
# Every tree is built whole, once, to run its tests: sources compile in
# batches (KELVA_UNITY_BUILD), with line tables for debug information and
# the sanitizer trees at -O1 (KELVA_TEST_TREE).
common=(-G Ninja -DKELVA_WERROR=ON -DKELVA_UNITY_BUILD=ON -DKELVA_TEST_TREE=ON)

# timed <tree> <step> <command...>: runs the command and keeps its
# wall-clock and CPU (user + system, children included) time for the
# table at the end, so that a change to the build can be judged by it.
timings=()
timed() {
  local tree=$1 step=$2; shift 2
  local TIMEFORMAT='%R %U %S' t wall user sys
  exec 3>&1 4>&2
  t=$( { time "$@" 1>&3 2>&4; } 2>&1 )
  exec 3>&- 4>&-
  read -r wall user sys <<<"$t"
  timings+=("$(awk -v t="$tree" -v s="$step" -v w="$wall" -v u="$user" -v y="$sys" \
    'BEGIN { printf "%-12s %-10s %8.1f s wall %8.1f s CPU", t, s, w, u + y }')")
  echo "${timings[-1]}" >&2
}

run_tree() {
  local dir=$1; shift
  timed "$dir" configure cmake -S . -B "$dir" "${common[@]}" "$@" >/dev/null
  timed "$dir" build cmake --build "$dir" -j "$jobs"
  timed "$dir" test own_desktop ctest --test-dir "$dir" --output-on-failure -j "$jobs" --no-tests=error
  done_with_tree "$dir"
}

# Runs a command without the caller's display and session services, on a
# session bus of its own.
own_desktop() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u AT_SPI_BUS_ADDRESS \
    -u GTK_IM_MODULE -u XMODIFIERS -u QT_IM_MODULE \
    dbus-run-session -- "$@"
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
# tests run (sound out has a writer thread per device); of the HTML
# conversion's, the trie index's, the lattice memory's, the analyser
# sessions' and the hiragana engine's tests, the ones with threads.
tsan_targets=(platform_tests sound_tests synthe_tests lgproc_tests quvo_tests trie_tests lattice_tests kvo_tests hconv_tests htmconv_tests)
echo "== ThreadSanitizer: ${tsan_targets[*]} (at ${SECONDS}s) =="
timed build-tsan configure \
  cmake -S . -B build-tsan "${common[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVA_SANITIZE=thread >/dev/null
timed build-tsan build cmake --build build-tsan -j "$jobs" --target "${tsan_targets[@]}"
TSAN_OPTIONS=halt_on_error=1 timed build-tsan test \
  own_desktop ctest --test-dir build-tsan --output-on-failure -j "$jobs" --no-tests=error \
  -R '^((platform_tests|sound_tests|synthe_tests|lgproc_tests|quvo_tests)\.|hconv_tests\.ThreadAreasTest\.|htmconv_tests\.SessionTest\.EachThreadKeepsItsOwnOutputUntilItsNextCall$|trie_tests\.DoubleArrayTest\.TwoThreadsUpdateTwoHandles$|lattice_tests\.AnalysisArena\.EachThreadHasItsOwnCurrentLatticeMemory$|kvo_tests\.SessionThreadsTest\.TwoKernelsOnTwoThreadsAtOnce$)'
done_with_tree build-tsan
printf '%s\n' "== times ==" "${timings[@]}"
echo "All test runs passed in ${SECONDS}s."
