#!/usr/bin/env python3
"""Draws the editor's bitmap icons as white shapes on transparent PNGs.

Each icon is a list of shapes in unit coordinates (0..1 across, 0..1 down); a pixel's alpha is
the share of its 4 x 4 sub-samples that fall inside any shape. Run it in this folder to rewrite
the PNGs; the output depends on nothing but this file.
"""

import math
import struct
import zlib

SUB = 4


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ellipse(cx, cy, rx, ry):
    return lambda x, y: ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def ring(cx, cy, r_out, r_in):
    return lambda x, y: r_in * r_in <= (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def polygon(*points):
    def inside(x, y):
        hit = False
        n = len(points)
        for i in range(n):
            (xa, ya), (xb, yb) = points[i], points[(i + 1) % n]
            if (ya > y) != (yb > y) and x < (xb - xa) * (y - ya) / (yb - ya) + xa:
                hit = not hit
        return hit
    return inside


def segment(xa, ya, xb, yb, width):
    def inside(x, y):
        dx, dy = xb - xa, yb - ya
        t = max(0.0, min(1.0, ((x - xa) * dx + (y - ya) * dy) / (dx * dx + dy * dy)))
        return (x - xa - t * dx) ** 2 + (y - ya - t * dy) ** 2 <= (width / 2) ** 2
    return inside


def minus(shape, hole):
    return lambda x, y: shape(x, y) and not hole(x, y)


def gear():
    teeth = [polygon(*[(0.5 + r * math.cos(a), 0.5 + r * math.sin(a)) for r, a in
                       ((0.3, k * math.pi / 4 - 0.2), (0.46, k * math.pi / 4 - 0.13),
                        (0.46, k * math.pi / 4 + 0.13), (0.3, k * math.pi / 4 + 0.2))]) for k in range(8)]
    return [minus(circle(0.5, 0.5, 0.34), circle(0.5, 0.5, 0.14))] + teeth


def snowflake():
    arms = []
    for k in range(6):
        a = k * math.pi / 3
        ex, ey = 0.5 + 0.42 * math.cos(a), 0.5 + 0.42 * math.sin(a)
        arms.append(segment(0.5, 0.5, ex, ey, 0.07))
        for side in (-1, 1):
            mx, my = 0.5 + 0.27 * math.cos(a), 0.5 + 0.27 * math.sin(a)
            b = a + side * math.pi / 4
            arms.append(segment(mx, my, mx + 0.13 * math.cos(b), my + 0.13 * math.sin(b), 0.06))
    return arms


ICONS = {
    "prev.png": (64, 64, [polygon((0.7, 0.15), (0.25, 0.5), (0.7, 0.85))]),
    "next.png": (64, 64, [polygon((0.3, 0.15), (0.75, 0.5), (0.3, 0.85))]),
    "dice.png": (64, 64, [minus(rect(0.1, 0.1, 0.9, 0.9),
                                lambda x, y: any(circle(cx, cy, 0.08)(x, y) for cx, cy in
                                                 ((0.3, 0.3), (0.7, 0.3), (0.5, 0.5), (0.3, 0.7), (0.7, 0.7))))]),
    "random.png": (64, 64, [segment(0.12, 0.25, 0.8, 0.75, 0.08), segment(0.12, 0.75, 0.8, 0.25, 0.08),
                            polygon((0.72, 0.12), (0.92, 0.22), (0.78, 0.38)),
                            polygon((0.72, 0.88), (0.92, 0.78), (0.78, 0.62))]),
    "fork.png": (64, 64, [segment(0.5, 0.9, 0.5, 0.5, 0.09), segment(0.5, 0.5, 0.25, 0.15, 0.09),
                          segment(0.5, 0.5, 0.75, 0.15, 0.09), circle(0.5, 0.9, 0.08)]),
    "gear.png": (64, 64, gear()),
    "freeze.png": (64, 64, snowflake()),
    "trash.png": (400, 400, [rect(0.2, 0.12, 0.8, 0.2), rect(0.4, 0.05, 0.6, 0.12),
                             minus(polygon((0.25, 0.25), (0.75, 0.25), (0.7, 0.95), (0.3, 0.95)),
                                   lambda x, y: any(rect(cx - 0.03, 0.35, cx + 0.03, 0.85)(x, y)
                                                    for cx in (0.39, 0.5, 0.61)))]),
    "new_name.png": (64, 64, [minus(rect(0.1, 0.25, 0.9, 0.75), rect(0.16, 0.31, 0.84, 0.69)),
                              rect(0.25, 0.45, 0.7, 0.55)]),
    "vexa_logo.png": (256, 64, [polygon((0.05, 0.1), (0.11, 0.1), (0.15, 0.75), (0.19, 0.1), (0.25, 0.1), (0.17, 0.9), (0.13, 0.9)),
                                ring(0.35, 0.5, 0.1, 0.06), polygon((0.5, 0.1), (0.56, 0.1), (0.74, 0.9), (0.68, 0.9)),
                                polygon((0.68, 0.1), (0.74, 0.1), (0.56, 0.9), (0.5, 0.9)),
                                polygon((0.8, 0.9), (0.87, 0.1), (0.93, 0.1), (1.0, 0.9), (0.94, 0.9), (0.9, 0.4), (0.86, 0.9))]),
    # Four times as wide as high: a radius across is a quarter of the same radius down.
    "ombrex_logo.png": (256, 64, [minus(ellipse(0.12, 0.5, 0.11, 0.44), ellipse(0.155, 0.4, 0.095, 0.38)),
                                  rect(0.3, 0.42, 0.95, 0.58)]),
}


def png(width, height, shapes):
    rows = bytearray()
    for py in range(height):
        rows.append(0)
        for px in range(width):
            hits = 0
            for sy in range(SUB):
                for sx in range(SUB):
                    x = (px + (sx + 0.5) / SUB) / width
                    y = (py + (sy + 0.5) / SUB) / height
                    hits += any(s(x, y) for s in shapes)
            rows += bytes((255, 255, 255, round(255 * hits / (SUB * SUB))))

    def chunk(tag, body):
        return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    for name, (w, h, shapes) in ICONS.items():
        with open(name, "wb") as f:
            f.write(png(w, h, shapes))
