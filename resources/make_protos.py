#!/usr/bin/env python3
"""Writes protos.bin, the colour prototypes of re-synthesised layers.

Little-endian: int32 count (150), int32 length (20), then per prototype 20 float32 mel-band values
(the largest 1) and a float32 hue in 0 .. 40/41. Two rows are fixed reference profiles; the others
are smooth spectral envelopes (a peak band, a slope, some ripple) from a fixed seed, so every run
writes the same bytes.
"""

import math
import random
import struct
import sys

COUNT = 150
BANDS = 20
SEED = 6126

FIXED = {
    0: ([0.147, 1, 0.179, 0.0589, 0.179, 0.0157, 0.0404, 0.0224, 0.00528, 0.00148, 0.00133, 0.00197,
         0.0021, 0.000458, 0.000289, 0.000186, 0.000139, 0.000403, 0.0001, 0.000124], 0.3333),
    2: ([1, 0.25, 0.204, 0.075, 0.0285, 0.0911, 0.0191, 0.0272, 0.0123, 0.00678, 0.006, 0.00468,
         0.00363, 0.00333, 0.00222, 0.00141, 0.000992, 0.000691, 0.000455, 0.00155], 0.0944),
}


def envelope(rng):
    peak = rng.uniform(0, BANDS - 1)
    slope = rng.uniform(0.1, 0.6)
    ripple = rng.uniform(0.0, 0.8)
    values = []
    for b in range(BANDS):
        db = -abs(b - peak) * slope * 10 + ripple * 10 * math.sin(b * rng.uniform(0.5, 2.0))
        values.append(10 ** (db / 20))
    top = max(values)
    return [v / top for v in values]


def main(path):
    rng = random.Random(SEED)
    out = bytearray(struct.pack("<ii", COUNT, BANDS))
    for i in range(COUNT):
        profile, hue = envelope(rng), rng.randrange(41) / 41
        if i in FIXED:
            profile, hue = FIXED[i]
        out += struct.pack("<%df" % BANDS, *profile) + struct.pack("<f", hue)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "protos.bin")
