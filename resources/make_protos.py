#!/usr/bin/env python3
"""Writes protos.bin, the colour prototypes of re-synthesised layers.

Little-endian: int32 count (150), int32 length (20), then per prototype 20 float32 mel-band values
(the largest 1) and a float32 hue in 0 .. 40/41. Two rows are fixed reference profiles; the others
are smooth synthetic envelopes whose peak band runs evenly from the lowest band to the highest,
with slopes and hues spread evenly over their ranges, so the colours they give are approximations.
Every run writes the same bytes to protos.bin, which the build embeds for the colour analysis:
python3 resources/make_protos.py
"""

import os

import math
import struct
import sys

COUNT = 150
BANDS = 20
HUES = 41

FIXED = {
    0: ([0.147, 1, 0.179, 0.0589, 0.179, 0.0157, 0.0404, 0.0224, 0.00528, 0.00148, 0.00133, 0.00197,
         0.0021, 0.000458, 0.000289, 0.000186, 0.000139, 0.000403, 0.0001, 0.000124], 0.3333),
    2: ([1, 0.25, 0.204, 0.075, 0.0285, 0.0911, 0.0191, 0.0272, 0.0123, 0.00678, 0.006, 0.00468,
         0.00363, 0.00333, 0.00222, 0.00141, 0.000992, 0.000691, 0.000455, 0.00155], 0.0944),
}


def envelope(r, rows):
    peak = r * (BANDS - 1) / (rows - 1)
    slope = 0.1 + 0.5 * ((r * 7) % 11) / 10
    values = [10 ** (-abs(b - peak) * slope * 10 / 20) for b in range(BANDS)]
    top = max(values)
    return [v / top for v in values]


def table():
    out = bytearray(struct.pack("<ii", COUNT, BANDS))
    synthetic = [i for i in range(COUNT) if i not in FIXED]
    for i in range(COUNT):
        if i in FIXED:
            profile, hue = FIXED[i]
        else:
            r = synthetic.index(i)
            profile, hue = envelope(r, len(synthetic)), ((r * 17) % HUES) / HUES
        out += struct.pack("<%df" % BANDS, *profile) + struct.pack("<f", hue)
    return bytes(out)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    data = table()
    with open(os.path.join(root, "resources", "protos.bin"), "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
