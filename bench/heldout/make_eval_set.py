#!/usr/bin/env python3
"""Builds the evaluation set of Japanese sentences from four kinds of text:
the installed message catalogues ("messages"), the Japanese manual pages
("manuals"), the Japanese documentation installed with the editor and the
privacy guard (its tutor and help text, "documentation") and the everyday
and news-like sentences written for this set (everyday.txt, "everyday").
Each sentence is kept once, 8 to 100 characters, encodable in code page 932,
ASCII letters, digits and brackets made full-width, blanks removed. The set
is shuffled once with a fixed seed and cut into a tuning part and a held-out
part; no rule or table is ever adjusted on the held-out part.

Writes <folder>/tuning.tsv and <folder>/heldout.tsv (kind TAB sentence) and
the sentences alone in tuning.txt and heldout.txt, one a line.
Usage: make_eval_set.py [folder]   (the folder of this script when not given)"""
import glob
import gzip
import os
import random
import re
import subprocess
import sys

SEED = 47
HELD_OUT = 0.35
# At most this many sentences of a kind, drawn with the seed, so that no kind
# outweighs the others.
CAP = {'messages': 2600, 'manuals': 2200}
ROFF_ESCAPES = re.compile(r'\\f[BIRP]|\\f\(..|\\\*\(..|\\s[-+]?\d|\\&|\\\||\\\^|\\e|\\-|\\\(..')
JAPANESE = re.compile(r'[\u3041-\u30ff\u4e00-\u9fff]')
KANJI_OR_KANA = re.compile(r'[\u3041-\u3093\u30a1-\u30f6\u4e00-\u9fff]')
BAD = re.compile(r'[\\<>{}\[\]|$@#*_=~^`"/%&;\'+]|\.\.|--')


def catalogue_texts():
    for path in sorted(glob.glob('/usr/share/locale/ja/LC_MESSAGES/*.mo') +
                       glob.glob('/usr/share/vim/vim*/lang/ja/LC_MESSAGES/*.mo')):
        text = subprocess.run(['msgunfmt', '--no-wrap', path], capture_output=True,
                              encoding='utf-8', errors='replace', check=False).stdout
        for m in re.findall(r'^msgstr(?:\[\d\])? "(.*)"$', text, re.M):
            yield m.replace('\\n', '\n').replace('\\t', ' ').replace('\\"', '"')


def manual_texts():
    for path in sorted(glob.glob('/usr/share/man/ja/man*/*.gz')):
        with gzip.open(path, 'rt', encoding='utf-8', errors='replace') as f:
            lines = []
            for line in f:
                line = line.rstrip('\n')
                if line.startswith(('.', "'")):
                    lines.append('\n')  # a request ends a run of text
                    continue
                lines.append(ROFF_ESCAPES.sub('', line))
            yield ''.join(lines)


def documentation_texts():
    for path in sorted(glob.glob('/usr/share/vim/vim*/tutor/tutor.ja.utf-8') +
                       glob.glob('/usr/share/gnupg/help.ja.txt')):
        with open(path, encoding='utf-8', errors='replace') as f:
            # A paragraph is one text; its lines were wrapped by hand.
            for para in re.split(r'\n\s*\n', f.read()):
                yield ''.join(l.strip() for l in para.split('\n')
                              if not l.startswith(('#', '.', '~')))


def everyday_texts():
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'everyday.txt'),
              encoding='utf-8') as f:
        yield from (l for l in f if not l.startswith('#'))


def widen(s):
    return ''.join(chr(ord(c) + 0xfee0) if '!' <= c <= '~' and c not in ' '
                   else c for c in s)


def sentences(text):
    for line in text.split('\n'):
        for s in re.findall(r'[^。！？]+[。！？]*', line):
            s = re.sub(r'\s+', '', s).lstrip('、。，・:：-－')
            if BAD.search(s) or not 8 <= len(s) <= 100:
                continue
            if len(KANJI_OR_KANA.findall(s)) < max(4, len(s) // 2):
                continue
            s = widen(s)
            try:
                s.encode('cp932')
            except UnicodeEncodeError:
                continue
            yield s


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    rng = random.Random(SEED)
    seen, kept = set(), []
    for kind, texts in (('everyday', everyday_texts()),
                        ('documentation', documentation_texts()),
                        ('messages', catalogue_texts()), ('manuals', manual_texts())):
        found = []
        for text in texts:
            for s in sentences(text):
                if s not in seen:
                    seen.add(s)
                    found.append(s)
        if kind in CAP and len(found) > CAP[kind]:
            found = rng.sample(found, CAP[kind])
        print(f'{kind}: {len(found)} sentences')
        kept += [(kind, s) for s in found]
    rng.shuffle(kept)
    cut = round(len(kept) * HELD_OUT)
    for name, part in (('heldout', kept[:cut]), ('tuning', kept[cut:])):
        with open(os.path.join(folder, name + '.tsv'), 'w', encoding='utf-8') as f:
            f.write(''.join(f'{k}\t{s}\n' for k, s in part))
        with open(os.path.join(folder, name + '.txt'), 'w', encoding='utf-8') as f:
            f.write(''.join(f'{s}\n' for k, s in part))
        print(f'{name}: {len(part)} sentences')


main()
