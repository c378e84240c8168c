#!/usr/bin/env python3
"""Writes wn_short.wav, the shimmer's impulse response: a white-noise burst.

PCM 24-bit, 2 identical channels, 44100 Hz, 41531 frames. Gaussian noise of RMS 0.21 clipped at
four deviations (peak 0.84), faded in over the first 32 samples and cut off at the end. The seed is
fixed, so every run writes the same bytes.
"""

import random
import struct
import sys

RATE = 44100
FRAMES = 41531
CHANNELS = 2
RMS = 0.21
FADE_IN = 32
SEED = 1031


def samples():
    rng = random.Random(SEED)
    for i in range(FRAMES):
        x = max(-4 * RMS, min(4 * RMS, rng.gauss(0.0, RMS)))
        if i < FADE_IN:
            x *= i / FADE_IN
        yield x


def main(path):
    data = bytearray()
    for x in samples():
        v = int(round(x * 8388607)) & 0xFFFFFF
        frame = struct.pack("<I", v)[:3]
        data += frame * CHANNELS
    block_align = CHANNELS * 3
    fmt = struct.pack("<HHIIHH", 1, CHANNELS, RATE, RATE * block_align, block_align, 24)
    riff = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + bytes(data)
    with open(path, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(riff)) + riff)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "wn_short.wav")
