#!/bin/sh
# Measures the speech front end against open_jtalk and the analyser against
# mecab on one part of the evaluation set (tuning or heldout), on the
# sentences with no Latin letters or digits, and for the analyser also on the
# whole part. Usage: bench/heldout/measure.sh PART [BUILD [OUT]]
# (BUILD is the bench tree, build when not given; reports go to OUT,
# BUILD/bench/heldout when not given). The peers' analyses are kept beside
# the sentences in OUT and reused. DIST (environment) names the folder of the
# generated dictionaries, BUILD/dist when not set.
set -e
part=$1
build=${2:-build}
out=${3:-$build/bench/heldout}
here=$(dirname "$0")
dist=${DIST:-$build/dist}
mkdir -p "$out"
python3 -c 'import re, sys
sys.stdout.writelines(l for l in open(sys.argv[1], encoding="utf-8")
                      if not re.search("[Ａ-Ｚａ-ｚ０-９]", l))' "$here/$part.txt" > "$out/$part.ja.txt"
echo "$part: $(wc -l < "$here/$part.txt") sentences, $(wc -l < "$out/$part.ja.txt") without Latin letters or digits"
for set in "$part" "$part.ja"; do
  src=$here/$part.txt
  [ "$set" = "$part" ] || src=$out/$set.txt
  "$build/bench/analyser_prose" words "$dist/QEL.prf" "$dist/QelConv.idx" \
    "$src" "$out/$set.analyser.txt" > /dev/null
  [ -s "$out/$set.mecab.txt" ] || mecab "$src" > "$out/$set.mecab.txt"
  echo "analyser, $set:"
  python3 bench/ipadic/agreement.py "$src" "$out/$set.analyser.txt" "$out/$set.mecab.txt" 20 \
    > "$out/$set.analyser.report"
  sed -n 2,3p "$out/$set.analyser.report"
done
"$build/bench/lgproc_prose" "$dist/VOFILE/qd7mlg6.dic" "$out/$part.ja.txt" phonetic \
  > "$out/$part.ja.speech.txt"
python3 bench/front_end_agreement.py --each "$out/$part.ja.txt" "$out/$part.ja.speech.txt" \
  /var/lib/mecab/dic/open-jtalk/naist-jdic data/voice/tohoku-f01-neutral.htsvoice 3 \
  > "$out/$part.ja.speech.report"
echo "speech front end, $part.ja:"
grep -v '^differs' "$out/$part.ja.speech.report" | sed -n 1,3p
