#!/usr/bin/env python3
"""Spells out the full-width digits of the engine's readings as a reader
says them, so that they can be compared with a peer that reads numbers in
kana: "３ぼん" -> "さんぼん", "１ぽん" -> "いっぽん", "６００ぽん" ->
"ろっぴゃっぽん", "４じ" -> "よじ".

Usage: spell_numbers.py IN OUT   (IN and OUT as `hconv_prose readings` writes
them: tab-separated "surface|reading|pos" records, one text line a line)."""
import re
import sys

DIGITS = ['', 'いち', 'に', 'さん', 'よん', 'ご', 'ろく', 'なな', 'はち', 'きゅう']
BIG = ['', 'まん', 'おく', 'ちょう', 'けい']


def below_10000(n):
    out = ''
    for power, unit in ((3, 'せん'), (2, 'ひゃく'), (1, 'じゅう')):
        d = n // 10 ** power % 10
        if not d:
            continue
        if power == 3:
            out += {1: 'せん', 3: 'さんぜん', 8: 'はっせん'}.get(d, DIGITS[d] + 'せん')
        elif power == 2:
            out += {1: 'ひゃく', 3: 'さんびゃく', 6: 'ろっぴゃく', 8: 'はっぴゃく'}.get(
                d, DIGITS[d] + 'ひゃく')
        else:
            out += 'じゅう' if d == 1 else DIGITS[d] + 'じゅう'
    return out + DIGITS[n % 10]


def number(n):
    if n == 0:
        return 'ぜろ'
    out, group = '', 0
    while n:
        part = n % 10000
        if part:
            out = below_10000(part) + BIG[group] + out
        n //= 10000
        group += 1
    return out


# Sounds after which the last mora of a number doubles the next consonant.
DOUBLING = set('かきくけこさしすせそたちつてとぱぴぷぺぽ')
SPECIAL_FOUR = {'じ': 'よ', 'にん': 'よ', 'ねん': 'よ'}


def spell(reading):
    def one(m):
        n = int(m.group(1).translate(str.maketrans('０１２３４５６７８９', '0123456789')))
        after = reading[m.end():]
        out = number(n)
        if after[:1] in DOUBLING:
            for end, doubled in (('いち', 'いっ'), ('はち', 'はっ'), ('じゅう', 'じゅっ'),
                                 ('ろく', 'ろっ'), ('ひゃく', 'ひゃっ'),
                                 ('ぴゃく', 'ぴゃっ'), ('びゃく', 'びゃっ')):
                strong = end in ('いち', 'はち', 'じゅう')  # doubles before k, s, t and p
                if out.endswith(end) and (strong or after[0] in 'かきくけこぱぴぷぺぽ'):
                    out = out[:-len(end)] + doubled
                    break
        if out.endswith('よん'):
            for word in SPECIAL_FOUR:
                if after.startswith(word):
                    out = out[:-2] + 'よ'
        if after.startswith('じ') and out.endswith(('なな', 'きゅう')):
            out = out[:-2] + 'しち' if out.endswith('なな') else out[:-3] + 'く'
        return out

    return re.sub('([０-９]+)', one, reading)


def main():
    with open(sys.argv[1], encoding='utf-8') as src, open(sys.argv[2], 'w', encoding='utf-8') as dst:
        for line in src:
            records = []
            for tok in line.rstrip('\n').split('\t') if line.strip('\n') else []:
                surface, reading, pos = tok.rsplit('|', 2)
                records.append(f'{surface}|{spell(reading)}|{pos}')
            dst.write('\t'.join(records) + '\n')


main()
