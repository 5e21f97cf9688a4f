#!/usr/bin/env bash
# Builds the whole system, stages the program folder build/dist/, speaks a
# sentence through the speech libraries, and starts the browser program
# Kelva on the Japanese sample page of the program folder. With a display
# Kelva stays open until it is closed; without one it runs on a virtual
# display, saves a picture of its window to build/kelva.png once the page
# has loaded, and ends.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DKELVA_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
echo "Program folder staged in build/dist/:"
find build/dist -mindepth 1 | sed 's|^build/dist/|  |' | sort
echo "Speaking a sentence through the staged speech libraries:"
build/dist/kelva_speech_job "${1:-今日は晴れ。}" build/speech-job.wav

page="file://$PWD/build/dist/sample/index.html"
if [ -n "${DISPLAY:-}" ]; then
  echo "Starting Kelva on $page"
  build/dist/Kelva "$page"
else
  echo "Starting Kelva on a virtual display on $page"
  rm -f build/kelva.png
  KELVA_SCREENSHOT="$PWD/build/kelva.png" timeout 120 \
    xvfb-run -a -s "-screen 0 1280x1024x24" build/dist/Kelva "$page"
  if [ ! -s build/kelva.png ]; then
    echo "Kelva did not show its page (no build/kelva.png)" >&2
    exit 1
  fi
  echo "Kelva showed its page: build/kelva.png"
fi
