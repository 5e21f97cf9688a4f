#!/usr/bin/env python3
"""Agreement of the analyser (with the dictionary generated from the IPA
dictionary source) with the peer analyser (mecab with mecab-ipadic-utf8)
on the same text: word-boundary F1, readings in hiragana (sentences and
characters that agree) and the most common kinds of disagreement.

Our stem and ending morphs count as one word, as the peer spells
conjugated forms whole.
Usage: agreement.py TEXT OURS [PEER [N]]   (OURS from `analyser_prose words`;
PEER is the peer's default output, made here when not given; N kinds are
listed, 10 when not given). Kinds of disagreement are listed twice: all of
them by count, and those that change the reading by the sentences they lose
(splits that read the same do not count against the readings)."""
import collections
import difflib
import subprocess
import sys

STEMS = {1, 100, 109, 118, 127, 128, 143, 152, 161, 170, 179, 180, 197, 206, 215}
ENDINGS = set(range(2, 10)) | (set(range(101, 222)) - STEMS)


def hira(s):
    return ''.join(chr(ord(c) - 0x60) if 'ァ' <= c <= 'ヶ' and c not in 'ヵヶヴ' else c for c in s)


def ours(line):
    words = []  # [surface, reading, pos of the first morph]
    prev = None
    for tok in line.split('\t') if line else []:
        surface, reading, pos = tok.rsplit('|', 2)
        pos = int(pos)
        reading = hira(reading or surface)
        if pos in ENDINGS and prev in STEMS and words:
            words[-1][0] += surface
            words[-1][1] += reading
        else:
            words.append([surface, reading, pos])
        prev = pos
    return words


def peer_sentences(text, path):
    if path:
        out = open(path, encoding='utf-8').read()
    else:
        out = subprocess.run(['mecab'], input=text, capture_output=True, encoding='utf-8',
                             check=True).stdout
    sentences, cur = [], []
    for line in out.split('\n'):
        if line == 'EOS':
            sentences.append(cur)
            cur = []
        elif line:
            surface, _, feature = line.partition('\t')
            f = feature.split(',')
            reading = f[7] if len(f) > 7 and f[7] != '*' else surface
            cur.append((surface, hira(reading), ','.join(f[:2])))
    return sentences


def bounds(words):
    out, at = set(), 0
    for w in words[:-1]:
        at += len(w[0])
        out.add(at)
    return out


def main():
    text = open(sys.argv[1], encoding='utf-8').read()
    lines = text.rstrip('\n').split('\n')
    our_lines = open(sys.argv[2], encoding='utf-8').read().rstrip('\n').split('\n')
    peer = peer_sentences(text, sys.argv[3] if len(sys.argv) > 3 else None)
    assert len(lines) == len(our_lines) == len(peer), (len(lines), len(our_lines), len(peer))
    tp = n_ours = n_peer = 0
    same_reading = 0
    chars_agree = chars_total = 0
    kinds = collections.Counter()
    examples = {}
    # Disagreements that change the reading, by the sentences they lose.
    lost = collections.Counter()
    for text_line, our_line, p in zip(lines, our_lines, peer):
        o = ours(our_line)
        if ''.join(w[0] for w in o) != text_line or ''.join(w[0] for w in p) != text_line:
            kinds['text not covered alike'] += 1
            continue
        bo, bp = bounds(o), bounds(p)
        tp += len(bo & bp)
        n_ours += len(bo)
        n_peer += len(bp)
        ro = ''.join(w[1] for w in o)
        rp = ''.join(w[1] for w in p)
        if ro == rp:
            same_reading += 1
        m = difflib.SequenceMatcher(None, ro, rp, autojunk=False)
        chars_agree += sum(b.size for b in m.get_matching_blocks())
        chars_total += len(rp)
        # Disagreeing regions: runs between shared boundaries.
        cuts = sorted((bo & bp) | {0, len(text_line)})
        lost_here = set()
        oi = pi = 0
        ostart = pstart = 0
        for a, b in zip(cuts, cuts[1:]):
            ow, pw = [], []
            while oi < len(o) and ostart < b:
                ow.append(o[oi]); ostart += len(o[oi][0]); oi += 1
            while pi < len(p) and pstart < b:
                pw.append(p[pi]); pstart += len(p[pi][0]); pi += 1
            ro_part = ''.join(w[1] for w in ow)
            rp_part = ''.join(w[1] for w in pw)
            if ro_part != rp_part and ro != rp:
                key = '|'.join(f'{w[0]}/{w[1]}' for w in ow) + ' / peer ' + \
                      '|'.join(f'{w[0]}/{w[1]} {w[2]}' for w in pw)
                if key not in lost_here:
                    lost_here.add(key)
                    lost[key] += 1
            if len(ow) == 1 and len(pw) == 1:
                if ow[0][1] != pw[0][1]:
                    kind = 'reading of ' + pw[0][2]
                    kinds[kind] += 1
                    examples.setdefault(kind, collections.Counter())[
                        f'{pw[0][0]}: ours {ow[0][1]} / peer {pw[0][1]}'] += 1
                continue
            if len(ow) > len(pw):
                kind = 'we split ' + '+'.join(w[2] for w in pw)
            elif len(ow) < len(pw):
                kind = 'we join ' + '+'.join(w[2] for w in pw)
            else:
                kind = 'other boundary ' + '+'.join(w[2] for w in pw)
            kinds[kind] += 1
            examples.setdefault(kind, collections.Counter())[
                '|'.join(w[0] for w in ow) + ' / ' + '|'.join(w[0] for w in pw)] += 1
    precision = tp / n_ours if n_ours else 0
    recall = tp / n_peer if n_peer else 0
    f1 = 2 * precision * recall / (precision + recall) if precision + recall else 0
    n = len(lines)
    print(f'{n} sentences, {len(text.encode("cp932", "replace"))} bytes (CP932)')
    print(f'boundary precision {precision:.4f} recall {recall:.4f} F1 {f1:.4f}')
    print(f'readings: sentences {same_reading / n:.2%}, characters {chars_agree / chars_total:.2%}')
    print('most common kinds of disagreement:')
    top = int(sys.argv[4]) if len(sys.argv) > 4 else 10
    for kind, count in kinds.most_common(top):
        ex = ', '.join(f'{e} ({c})' for e, c in examples.get(kind, collections.Counter()).most_common(4))
        print(f'  {count:6d}  {kind}: {ex}')
    print(f'sentences whose reading differs: {n - same_reading}; the disagreements that change '
          'the reading, by sentences (ours / peer):')
    for key, count in lost.most_common(top):
        print(f'  {count:6d}  {key}')


main()
