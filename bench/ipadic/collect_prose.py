#!/usr/bin/env python3
"""Collects at least 1 MB (CP932) of Japanese text for the analyser's
agreement and speed figures: the translated messages of the installed
Japanese message catalogues (the system's and the editor's), the text of the
Japanese manual pages and the editor's Japanese tutor,
cut into runs of Japanese characters (kana, kanji, the long vowel mark
and Japanese punctuation) of 4 to 255 characters, each run once, one a
line, UTF-8. Usage: collect_prose.py <output file> [minimum bytes]"""
import glob
import gzip
import re
import subprocess
import sys

RUN = re.compile(r'[\u3001-\u3003\u3005-\u3007\u300c-\u300f\u3041-\u3093\u30a1-\u30f6\u30fb\u30fc'
                 r'\u4e00-\u9fff\uff01\uff08\uff09\uff0c\uff1a\uff1f]+')
ROFF_ESCAPES = re.compile(r'\\f[BIRP]|\\f\(..|\\\*\(..|\\s[-+]?\d|\\&|\\\||\\\^|\\e|\\-|\\\(..')


def catalogues():
    for path in sorted(glob.glob('/usr/share/locale/ja/LC_MESSAGES/*.mo') +
                       glob.glob('/usr/share/vim/vim*/lang/ja/LC_MESSAGES/*.mo')):
        text = subprocess.run(['msgunfmt', '--no-wrap', path], capture_output=True,
                              encoding='utf-8', errors='replace', check=False).stdout
        for m in re.findall(r'^msgstr(?:\[\d\])? "(.*)"$', text, re.M):
            yield m.replace('\\n', '\n')


def manuals():
    for path in sorted(glob.glob('/usr/share/man/ja/man*/*.gz')):
        with gzip.open(path, 'rt', encoding='utf-8', errors='replace') as f:
            for line in f:
                if line.startswith(('.', "'")):
                    line = line.partition(' ')[2]  # a request's text arguments
                yield ROFF_ESCAPES.sub('', line)


def tutors():
    for path in sorted(glob.glob('/usr/share/vim/vim*/tutor/tutor*.ja.utf-8')):
        with open(path, encoding='utf-8', errors='replace') as f:
            yield from f


def runs(text):
    for run in RUN.findall(text):
        # Sentences of a run, each at most 255 characters.
        for s in re.findall(r'[^。！？]*[。！？]?', run):
            s = s.lstrip('、。，')
            while len(s) > 255:
                yield s[:255]
                s = s[255:]
            if len(s) >= 4:
                yield s


def main():
    out = sys.argv[1]
    minimum = int(sys.argv[2]) if len(sys.argv) > 2 else 1 << 20
    seen, kept, size = set(), [], 0
    for source in (catalogues(), manuals(), tutors()):
        for text in source:
            for s in runs(text):
                try:
                    encoded = len(s.encode('cp932'))
                except UnicodeEncodeError:
                    continue
                if s not in seen:
                    seen.add(s)
                    kept.append(s)
                    size += encoded + 1
    if size < minimum:
        sys.exit(f'only {size} bytes found, {minimum} needed')
    with open(out, 'w', encoding='utf-8') as f:
        f.write('\n'.join(kept) + '\n')
    print(f'{len(kept)} lines, {size} bytes (CP932) written to {out}')


main()
