#!/usr/bin/env python3
"""Draws the spectrogram of a 16-bit mono WAV file as a PNG: time to the
right, 0 Hz to the Nyquist frequency upwards, darker = louder (80 dB range).

    python3 bench/voice/spectrogram.py build/speech-job.wav docs/real-voice-main-job.png
"""
import cmath
import math
import struct
import sys
import zlib

WINDOW = 512
HOP = 64
HEIGHT = WINDOW // 2


def read_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        sys.exit(f"{path}: not a WAV file")
    pos, rate, bits, channels, samples = 12, 0, 0, 0, None
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if tag == b"fmt ":
            _, channels, rate, _, _, bits = struct.unpack("<HHIIHH", body[:16])
        elif tag == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    if samples is None or bits != 16 or channels != 1:
        sys.exit(f"{path}: not 16-bit mono PCM")
    return rate, [s / 32768.0 for s in struct.unpack(f"<{len(samples) // 2}h", samples)]


def fft(x):
    n = len(x)
    if n == 1:
        return x
    even, odd = fft(x[0::2]), fft(x[1::2])
    out = [0j] * n
    for k in range(n // 2):
        t = cmath.exp(-2j * math.pi * k / n) * odd[k]
        out[k], out[k + n // 2] = even[k] + t, even[k] - t
    return out


def write_png(path, width, height, rows):
    raw = b"".join(b"\x00" + bytes(r) for r in rows)

    def chunk(tag, body):
        c = tag + body
        return struct.pack(">I", len(body)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: spectrogram.py IN.wav OUT.png")
    rate, pcm = read_wav(sys.argv[1])
    hann = [0.5 - 0.5 * math.cos(2 * math.pi * i / WINDOW) for i in range(WINDOW)]
    columns = []
    for start in range(0, max(1, len(pcm) - WINDOW), HOP):
        frame = pcm[start:start + WINDOW] + [0.0] * max(0, start + WINDOW - len(pcm))
        spectrum = fft([complex(s * w) for s, w in zip(frame, hann)])
        columns.append([20 * math.log10(abs(spectrum[k]) + 1e-9) for k in range(HEIGHT)])
    top = max(max(c) for c in columns)
    rows = []
    for k in reversed(range(HEIGHT)):
        rows.append([255 - max(0, min(255, int(255 * (c[k] - top + 80) / 80))) for c in columns])
    write_png(sys.argv[2], len(columns), HEIGHT, rows)
    print(f"{sys.argv[2]}: {len(pcm) / rate:.2f} s at {rate} Hz, {len(columns)} x {HEIGHT}")


if __name__ == "__main__":
    main()
