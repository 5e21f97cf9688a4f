#!/bin/bash
# Speaks every line of a sentence file with our speech job and with the peer
# synthesiser open_jtalk (package open-jtalk, benchmark tooling only) on the
# same HTS voice at the same sample rate, then measures both with
# voice_quality (see voice_quality.cpp) and draws the spectrograms of one
# sentence from each into OUTDIR:
#   bench/voice_quality.sh BUILD SENTENCES.txt OUTDIR [SENTENCE_NUMBER]
# BUILD is a build tree with dist/ staged and bench/voice_quality built
# (-DKELVA_BENCH=ON, target voice_quality).
set -euo pipefail
build=${1:?build tree}; sentences=${2:?sentence file}; out=${3:?output folder}; pick=${4:-1}
here=$(cd "$(dirname "$0")/.." && pwd)
voice=${KELVA_HTS_VOICE:-$here/data/voice/tohoku-f01-neutral.htsvoice}
peerdic=/var/lib/mecab/dic/open-jtalk/naist-jdic
mkdir -p "$out/ours" "$out/peer"
n=0
while IFS= read -r line || [ -n "$line" ]; do
  [ -z "$line" ] && continue
  n=$((n + 1)); name=$(printf %02d $n)
  printf '%s\n' "$line" > "$out/$name.txt"
  "$build/dist/kelva_speech_job" --file "$out/$name.txt" "$out/ours/$name.wav" > /dev/null
  open_jtalk -x "$peerdic" -m "$voice" -s 22050 -p 110 -ow "$out/peer/$name.wav" "$out/$name.txt"
done < "$sentences"
"$build/bench/voice_quality" "$out/ours" "$out/peer" "$n"
name=$(printf %02d "$pick")
for engine in ours peer; do
  sox "$out/$engine/$name.wav" -n spectrogram -x 1200 -y 300 -z 80 \
    -t "$engine: sentence $pick of $(basename "$sentences") (22050 Hz)" -o "$out/$engine-$name.png"
done
