#!/usr/bin/env python3
"""Compares our speech front end with a peer reader (open_jtalk, benchmark
tooling only) on sentences of Japanese prose: the kana readings (whole
sentences and characters, long vowels normalised) and the accent nuclei
per accent phrase, and lists the most common kinds of disagreement.

Usage: front_end_agreement.py [--each] <sentences> <our phonetic strings>
           <peer lexicon folder> <peer voice> [jobs]
--each also lists every sentence whose readings differ, with both readings.
Our strings come from bench/lgproc_prose (mode phonetic), one a line. The
peer's analyses are kept in <sentences>.peer.json and reused."""
import collections
import concurrent.futures
import difflib
import json
import os
import re
import subprocess
import sys
import tempfile

SMALL = set('ャュョァィゥェォヮ')
ROWS = {
    'ア': 'アカサタナハマヤラワガザダバパァャヮ',
    'イ': 'イキシチニヒミリギジヂビピィ',
    'ウ': 'ウクスツヌフムユルグズヅブプゥュヴ',
    'エ': 'エケセテネヘメレゲゼデベペェ',
    'オ': 'オコソトノホモヨロヲゴゾドボポォョ',
}
VOWEL = {k: v for v, ks in ROWS.items() for k in ks}
VOWEL.update({'ン': None, 'ッ': None})


def normalise(kana):
    """Long vowels spelled out, particles' spellings folded."""
    kana = kana.replace('ヲ', 'オ').replace('ヂ', 'ジ').replace('ヅ', 'ズ').replace('－', 'ー')
    out = []
    for c in kana:
        if c == 'ー' and out and VOWEL.get(out[-1]):
            c = VOWEL[out[-1]]
        out.append(c)
    s = ''.join(out)
    s = re.sub(r'(?<=[コソトノホモヨロゴゾドボポォョオ])ウ', 'オ', s)
    s = re.sub(r'(?<=[ケセテネヘメレゲゼデベペェエ])イ', 'エ', s)
    return s


def morae(kana):
    return [c for c in kana if c not in SMALL]


def parse_ours(line):
    """Reading and accent phrases [(morae, nucleus)] of a phonetic string."""
    s = line.strip()
    for mark in ('＠０', '＄Ｗ', '＄Ｓ', '＆', '％', '゜'):
        s = s.replace(mark, '')
    phrases, reading, current, nucleus, count = [], [], [], 0, 0
    for c in s:
        if c in '’＊”':
            nucleus = count
        elif c in '？．，・／　':
            if count:
                phrases.append((count, nucleus))
            count, nucleus = 0, 0
        elif re.match(r'[\u30a1-\u30fc－]', c):
            reading.append(c)
            if c not in SMALL:
                count += 1
    if count:
        phrases.append((count, nucleus))
    return ''.join(reading), phrases


def run_peer(sentence, lexicon, voice):
    with tempfile.TemporaryDirectory() as d:
        text, trace = os.path.join(d, 'in.txt'), os.path.join(d, 'trace.txt')
        with open(text, 'w', encoding='utf-8') as f:
            f.write(sentence + '\n')
        subprocess.run(['open_jtalk', '-x', lexicon, '-m', voice, '-ot', trace, '-ow',
                        os.devnull, text], check=True, capture_output=True)
        with open(trace, encoding='utf-8') as f:
            return f.read()


def parse_peer(trace):
    """Words [(surface, pronunciation)], reading and accent phrases."""
    part = trace.split('[Output label]')
    words = []
    for line in part[0].splitlines()[1:]:
        f = line.split(',')
        if len(f) >= 13:
            pron = ''.join(c for c in f[9] if re.match(r'[\u30a1-\u30fc]', c))
            words.append((f[0], pron))
    phrases, last = [], None
    labels = part[1].split('\n[')[0] if len(part) > 1 else ''
    for line in labels.splitlines():
        m = re.search(r'-(\w+)\+.*?/F:(\d+)_(\d+)#\S*?(@\d+_\d+)', line)
        if not m:
            if re.search(r'-(sil|pau)\+', line):
                last = None
            continue
        key = m.group(2, 3, 4)
        if key != last:
            phrases.append((int(m.group(2)), int(m.group(3))))
            last = key
    return words, ''.join(p for _, p in words), phrases


def spans(phrases):
    """(start mora, morae, nucleus). The peer's labels give a flat phrase
    the nucleus on its last mora, which sounds the same inside the phrase:
    both count as flat."""
    out, start = [], 0
    for n, nucleus in phrases:
        out.append((start, n, 0 if nucleus == n else nucleus))
        start += n
    return out


def main():
    args = sys.argv[1:]
    each = '--each' in args
    if each:
        args.remove('--each')
    sentences_path, ours_path, lexicon, voice = args[:4]
    jobs = int(args[4]) if len(args) > 4 else 4
    sentences = [l.strip() for l in open(sentences_path, encoding='utf-8') if l.strip()]
    ours = [l.rstrip('\n') for l in open(ours_path, encoding='utf-8')]
    assert len(ours) == len(sentences), 'one phonetic string per sentence'
    cache_path = sentences_path + '.peer.json'
    cache = {}
    if os.path.exists(cache_path):
        with open(cache_path, encoding='utf-8') as f:
            cache = json.load(f)
    missing = [s for s in sentences if s not in cache]
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for s, trace in zip(missing, pool.map(lambda s: run_peer(s, lexicon, voice), missing)):
            cache[s] = trace
    if missing:
        with open(cache_path, 'w', encoding='utf-8') as f:
            json.dump(cache, f, ensure_ascii=False)
    traces = [cache[s] for s in sentences]

    same_sentences = chars = char_errors = 0
    phrase_total = phrase_same = nucleus_same = 0
    reading_kinds, accent_kinds = collections.Counter(), collections.Counter()
    examples = {}
    for sentence, our_line, trace in zip(sentences, ours, traces):
        words, peer_kana, peer_phrases = parse_peer(trace)
        our_kana, our_phrases = parse_ours(our_line)
        a, b = normalise(our_kana), normalise(peer_kana)
        matcher = difflib.SequenceMatcher(None, a, b, autojunk=False)
        errors = sum(max(i2 - i1, j2 - j1) for op, i1, i2, j1, j2 in matcher.get_opcodes()
                     if op != 'equal')
        chars += len(b)
        char_errors += min(errors, len(b))
        if a == b:
            same_sentences += 1
        else:
            if each:
                print(f'differs: {sentence}\tours {our_kana}\tpeer {peer_kana}')
            # The peer's words whose span differs, with our reading of it.
            ops = matcher.get_opcodes()
            ranges = {}
            for op, i1, i2, j1, j2 in ops:
                for j in range(j1, j2):
                    ranges[j] = (i1 + j - j1, i1 + j - j1 + 1) if op == 'equal' else (i1, i2)
            pos = 0
            for surface, pron in words:
                n = len(normalise(pron))
                differs = any(op != 'equal' and j1 < pos + n and (j2 > pos or j1 == j2 == pos)
                              for op, i1, i2, j1, j2 in ops)
                if differs and n:
                    lo = min(ranges[j][0] for j in range(pos, pos + n))
                    hi = max(ranges[j][1] for j in range(pos, pos + n))
                    kind = f'{surface}: peer {pron}, ours {a[lo:hi]}'
                    reading_kinds[kind] += 1
                    examples.setdefault(kind, (sentence, our_kana, peer_kana))
                pos += n
            continue
        if len(morae(our_kana)) != sum(n for n, _ in peer_phrases):
            continue
        ours_spans = {(s, n): k for s, n, k in spans(our_phrases)}
        our_nuclei = {s + k for s, n, k in spans(our_phrases) if k}
        for s, n, k in spans(peer_phrases):
            phrase_total += 1
            mine = ours_spans.get((s, n))
            if mine == k:
                phrase_same += 1
            if (k and s + k in our_nuclei) or (not k and not any(s < x <= s + n for x in our_nuclei)):
                nucleus_same += 1
            if mine is None:
                kind = 'accent phrase boundaries differ'
            elif mine == k:
                continue
            elif k == 0:
                kind = 'we accent a phrase the peer reads flat'
            elif mine == 0:
                kind = 'we read flat a phrase the peer accents'
            else:
                kind = 'nucleus on another mora'
            accent_kinds[kind] += 1
            examples.setdefault(kind, (sentence, our_line, str(peer_phrases)))

    n = len(sentences)
    print(f'sentences: {n}; readings agree: {same_sentences} ({100 * same_sentences / n:.1f} %)')
    print(f'characters of the peer reading: {chars}; agree: {100 * (1 - char_errors / chars):.1f} %')
    if phrase_total:
        print(f'accent phrases (sentences whose readings agree): {phrase_total}; same span and '
              f'nucleus: {100 * phrase_same / phrase_total:.1f} %; same nucleus: '
              f'{100 * nucleus_same / phrase_total:.1f} %')
    print('most common reading disagreements (peer word: peer pronunciation):')
    for kind, count in reading_kinds.most_common(15):
        print(f'  {count:4}  {kind}   e.g. {examples[kind][0]}')
    print('accent disagreements:')
    for kind, count in accent_kinds.most_common():
        print(f'  {count:4}  {kind}')


main()
