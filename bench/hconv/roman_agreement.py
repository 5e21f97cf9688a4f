#!/usr/bin/env python3
"""Roman letters of the engine against kakasi -Ja (benchmark tooling only).

Reads the word list of the engine's data test (word<TAB>roman letters) and
the engine's hiragana reading of each word (hconv_prose hiragana ... 0),
asks kakasi for its roman letters and its reading, and sorts the words
into: same letters; a different reading (so the letters cannot agree); the
same reading spelled differently (the spelling rules differ).

    build/bench/hconv_prose words build/dist WORDS build/bench/roman_words.txt
    build/bench/hconv_prose hiragana build/dist WORDS build/bench/words_hira.txt 0
    python3 bench/hconv/roman_agreement.py build/bench/roman_words.txt build/bench/words_hira.txt
where WORDS holds the first column of hconv/tests/roman_words.txt.
"""
import subprocess
import sys


def kakasi(args, lines):
    text = "\n".join(lines) + "\n"
    out = subprocess.run(["kakasi", *args, "-ieuc", "-oeuc"], input=text.encode("euc-jp"),
                         capture_output=True, check=True).stdout
    return out.decode("euc-jp").splitlines()


def hiragana(s):
    return "".join(chr(ord(c) - 0x60) if "ァ" <= c <= "ヶ" else c for c in s)


def main():
    rows = [l.split("\t") for l in open(sys.argv[1], encoding="utf-8").read().splitlines()
            if l and not l.startswith("#")]
    ours_reading = open(sys.argv[2], encoding="utf-8").read().splitlines()
    words = [r[0] for r in rows]
    peer_roman = kakasi(["-Ja", "-Ha", "-Ka"], words)
    peer_reading = kakasi(["-JH", "-KH"], words)
    same, reading, spelling = 0, [], []
    for (word, ours), peer, pr, orr in zip(rows, peer_roman, peer_reading, ours_reading):
        if ours == peer.strip():
            same += 1
        elif hiragana(orr) != hiragana(pr.strip()):
            reading.append((word, orr, pr.strip(), ours, peer.strip()))
        else:
            spelling.append((word, orr, ours, peer.strip()))
    print(f"{len(rows)} words: {same} the same letters, {len(reading)} read differently, "
          f"{len(spelling)} the same reading spelled differently")
    for r in reading:
        print("reading  ", *r)
    for r in spelling:
        print("spelling ", *r)


if __name__ == "__main__":
    main()
