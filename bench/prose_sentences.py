#!/usr/bin/env python3
"""Collects sentences of Japanese prose from the installed packages'
Japanese manual pages (and the message catalogues when those are not
enough) for the speech front-end benchmarks: one sentence a line, UTF-8,
written only of characters both readers read as Japanese (no Latin
letters). Usage: prose_sentences.py <output file> [minimum count]"""
import glob
import gzip
import re
import subprocess
import sys

ROFF_ESCAPES = re.compile(r'\\f[BIRP]|\\f\(..|\\\*\(..|\\s[-+]?\d|\\&|\\\||\\\^|\\e|\\-|\\\(..')
JAPANESE = re.compile(r'[\u3041-\u30ff\u4e00-\u9fff]')
LATIN = re.compile(r'[A-Za-zＡ-Ｚａ-ｚ]')


def man_text(path):
    with gzip.open(path, 'rt', encoding='utf-8', errors='replace') as f:
        lines = []
        for line in f:
            line = line.rstrip('\n')
            if line.startswith(('.', "'")):
                lines.append('\n')  # a request ends a run of text
                continue
            lines.append(ROFF_ESCAPES.sub('', line))
        return ''.join(lines)


def catalogue_text():
    out = []
    for path in sorted(glob.glob('/usr/share/locale/ja/LC_MESSAGES/*.mo')):
        try:
            text = subprocess.run(['msgunfmt', '--no-wrap', path], capture_output=True,
                                  encoding='utf-8', errors='replace', check=False).stdout
        except OSError:
            break
        out += [m.replace('\\n', '\n') for m in re.findall(r'^msgstr "(.*)"$', text, re.M)]
    return '\n'.join(out)


def sentences(text):
    for block in text.split('\n'):
        for s in re.findall(r'[^。]*。', block):
            s = s.strip().replace(' ', '').replace('\t', '')
            if 8 <= len(s) <= 80 and JAPANESE.search(s) and not LATIN.search(s) \
                    and not re.search(r'[\\<>{}\[\]|$@#*_=~^`"/]', s):
                yield s


def main():
    out, minimum = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 500
    seen, kept = set(), []
    manuals = (man_text(p) for p in sorted(glob.glob('/usr/share/man/ja/man*/*.gz')))
    for text in list(manuals) + ['__catalogues__']:
        if text == '__catalogues__':
            if len(kept) >= minimum:
                break
            text = catalogue_text()
        for s in sentences(text):
            if s not in seen:
                seen.add(s)
                kept.append(s)
    if len(kept) < minimum:
        sys.exit(f'only {len(kept)} sentences found, {minimum} needed')
    with open(out, 'w', encoding='utf-8') as f:
        f.write('\n'.join(kept) + '\n')
    print(f'{len(kept)} sentences written to {out}')


main()
