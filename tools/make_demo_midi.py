#!/usr/bin/env python3
"""Writes examples/demo.mid: a short MPE phrase (lower zone, one member channel per note)
with per-note pitch bend and pressure, so the demo render exercises the expressive paths;
and examples/held24.mid: 24 notes held together for four seconds, the full polyphony, for
measuring the real-time factor under load."""
import struct
import sys

TICKS = 480  # per quarter note; the file's tempo is 120 bpm


def var_len(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def mpe_configuration():
    # RPN 6 on the manager channel 1 gives the lower zone 15 members.
    return [(0, bytes([0xB0, cc, val])) for cc, val in ((101, 0), (100, 6), (6, 15))]


def build_events():
    events = mpe_configuration()  # (tick, bytes)
    chords = [(0, [48, 55, 64, 71]), (4, [45, 52, 60, 67]), (8, [41, 48, 57, 64]), (12, [43, 50, 59, 65])]
    channel = 1
    for beat, notes in chords:
        start = beat * TICKS
        length = 4 * TICKS - 60
        for i, note in enumerate(notes):
            ch = 1 + (channel % 15)
            channel += 1
            on = start + i * 30
            events.append((on, bytes([0xE0 | ch, 0x00, 0x40])))
            events.append((on, bytes([0x90 | ch, note, 96 - 8 * i])))
            for step in range(1, 8):  # pressure swell and a slight upward bend on the top note
                t = on + step * length // 8
                events.append((t, bytes([0xD0 | ch, min(127, 40 + step * 10)])))
                if i == len(notes) - 1:
                    bend = 8192 + step * 180
                    events.append((t, bytes([0xE0 | ch, bend & 0x7F, bend >> 7])))
            events.append((start + length, bytes([0x80 | ch, note, 64])))
    events.sort(key=lambda e: e[0])
    return events


def build_held_events():
    events = mpe_configuration()
    length = 8 * TICKS
    for i in range(24):  # two notes a whole tone apart per step, spread over the member channels
        ch = 1 + (i % 15)
        note = 36 + 2 * i
        events.append((i * 10, bytes([0x90 | ch, note, 90])))
        events.append((length, bytes([0x80 | ch, note, 64])))
    events.sort(key=lambda e: e[0])
    return events


def write(path, events):
    track = bytearray()
    track += var_len(0) + b"\xFF\x51\x03" + (500000).to_bytes(3, "big")  # 120 bpm
    last = 0
    for tick, data in events:
        track += var_len(tick - last) + data
        last = tick
    track += var_len(0) + b"\xFF\x2F\x00"
    with open(path, "wb") as f:
        f.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, TICKS))
        f.write(b"MTrk" + struct.pack(">I", len(track)) + track)


if __name__ == "__main__":
    write(sys.argv[1] if len(sys.argv) > 1 else "examples/demo.mid", build_events())
    write(sys.argv[2] if len(sys.argv) > 2 else "examples/held24.mid", build_held_events())
