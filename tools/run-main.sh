#!/usr/bin/env bash
# Builds the whole system, stages the program folder build/dist/ and runs
# the end-to-end job that exists so far.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
cmake -S . -B build -G Ninja -DKELVA_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
echo "Program folder staged in build/dist/:"
find build/dist -mindepth 1 | sed 's|^build/dist/|  |' | sort
echo "Speaking a sentence through the staged speech libraries:"
build/dist/kelva_speech_job "${1:-今日は晴れ。}" build/speech-job.wav
