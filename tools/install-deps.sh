#!/usr/bin/env bash
# Installs every Debian package that the build, the tests, the benchmarks
# and the data tools need. Safe to run again; says nothing when all is there.
set -euo pipefail

packages=(
  # build and tests; python3 runs the layer check (tools/check-layers.py)
  build-essential cmake ninja-build pkg-config python3
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # the IPA dictionary source: the analyser's dictionary is generated from
  # it in the build (data/ipadic), and the trie benchmarks take it as key set
  mecab-ipadic
  # the kanji dictionary: the hiragana engine's grade filters are generated
  # from it in the build (data/kanjidic), read through zlib
  kanjidic-xml zlib1g-dev
  # benchmarks: peer tries
  darts libdatrie-dev
  # benchmarks: the peers of the hiragana engine's readings and roman
  # letters (bench/hconv only, never a runtime dependency)
  kakasi mecab mecab-ipadic-utf8
  # benchmarks: the peer speech front end (bench/front_end_agreement.py only,
  # never a runtime dependency)
  open-jtalk
  # benchmarks: Japanese text made from the message catalogues (msgunfmt)
  gettext
  # the spectrograms of spoken sentences in docs/ (data/voice/README.md)
  sox
  # the speech lexicon: the language dictionary is generated from it in the
  # build, and the grammar test maps its parts of speech
  open-jtalk-mecab-naist-jdic
  # the HTML ruby conversion library downloads pages over HTTP
  libcurl4-openssl-dev
  # signed-data checks
  libssl-dev openssl
  # the window layer (GTK 3), its virtual display for GUI tests, and the
  # Japanese gothic fonts the dialogs are drawn with
  libgtk-3-dev xvfb xauth fonts-ipafont-gothic
  # the program's pictures: symbols of the Adwaita icon theme rasterised with
  # librsvg, captions drawn with Pango (data/art)
  adwaita-icon-theme librsvg2-dev
  # the page view of the browser program; the printing test reads the
  # printed PDF's text with pdftotext; dbus-daemon gives the GUI tests a
  # session bus of their own (tools/run-tests.sh)
  libwebkit2gtk-4.1-dev poppler-utils dbus-daemon
  # the text of PDF documents read aloud (the PDF tests make their
  # documents with cairo)
  libpoppler-glib-dev
  # the dwell click on X11: pointer motion (XInput2), window shapes and
  # synthesised clicks (XTest)
  libxi-dev libxext-dev libxtst-dev
  # the software keyboard types kana through the input method: the IBus
  # client library, and for its GUI test the daemon with a Japanese engine
  # (the test starts its own daemon)
  libibus-1.0-dev ibus ibus-anthy
  # sound out: the user's default ALSA device (through PulseAudio or
  # PipeWire where they run)
  libasound2-dev
  # the favourites' page thumbnails are written as JPEG
  libjpeg62-turbo-dev
  # the voice builder: the HTS engine that renders the source voice, and
  # the resampler that brings it to the voice file's rate
  libhtsengine-dev libsoxr-dev
  # libFuzzer runtime of the fuzz targets (KELVA_FUZZ)
  clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq </dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null >/dev/null
