#!/usr/bin/env bash
# Builds everything and runs every test: first a plain build, then again
# with AddressSanitizer and UndefinedBehaviorSanitizer, then the threaded
# modules' tests under ThreadSanitizer.
# GUI tests (label gui) start their own virtual display (xvfb-run -a).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh

jobs=$(nproc)
run_tree() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --no-tests=error
}

echo "== plain build =="
run_tree build -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== AddressSanitizer + UndefinedBehaviorSanitizer =="
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_tree build-asan -DCMAKE_BUILD_TYPE=Debug -DKELVA_SANITIZE=address

# Threaded modules: their test executables, run directly.
tsan_targets=(platform_tests synthe_tests lgproc_tests)
echo "== ThreadSanitizer: ${tsan_targets[*]} =="
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVA_SANITIZE=thread >/dev/null
cmake --build build-tsan -j "$jobs" --target "${tsan_targets[@]}"
for t in "${tsan_targets[@]}"; do
  exe=$(find build-tsan -type f -name "$t" -perm -u+x | head -n 1)
  TSAN_OPTIONS=halt_on_error=1 "$exe"
done
echo "All test runs passed."
