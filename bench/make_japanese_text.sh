#!/bin/sh
# Writes a Japanese text of at least 1 MB in CP932 for the analysis
# benchmark: the translated messages of the installed packages' Japanese
# message catalogues, one message line per line, repeated until the size
# is reached.
# Usage: make_japanese_text.sh <catalogue folder> <output file>
set -eu
folder=$1
out=$2
tmp=$out.tmp
: > "$tmp"
for f in "$folder"/*.mo; do
  msgunfmt --no-wrap "$f" 2>/dev/null || true
done | sed -n 's/^msgstr[^"]*"\(.*\)"$/\1/p' \
     | sed 's/\\n/\n/g; s/\\t/ /g; s/\\"/"/g' \
     | grep -P '[^\x00-\x7F]' \
     | iconv -f UTF-8 -t CP932 -c > "$tmp.once" || true
if [ ! -s "$tmp.once" ]; then
  echo "no Japanese messages found in $folder" >&2
  rm -f "$tmp" "$tmp.once"
  exit 1
fi
while [ "$(wc -c < "$tmp")" -lt 1048576 ]; do cat "$tmp.once" >> "$tmp"; done
rm -f "$tmp.once"
mv "$tmp" "$out"
