#!/usr/bin/env python3
"""Draws the four decoration icons of the noise dialog as 32x32 32-bit .ico files.

Run from this folder; the output is deterministic (a fixed generator), so the committed files
can be checked by running the script again.
"""
import math
import struct

SIZE = 32


def lcg(seed):
    state = seed
    while True:
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        yield state >> 8


def speckle(x, y, rnd):
    """White noise: grey speckles on a dark square."""
    v = next(rnd) & 255
    return (v, v, v, 255)


def grain(x, y, rnd):
    """Pink noise: soft reddish grain around a mid tone."""
    v = sum(next(rnd) & 63 for _ in range(4))
    return (min(255, v + 40), min(255, v + 30), min(255, v + 90), 255)


def stain(x, y, rnd):
    """A stain: a smooth blotch fading into the background."""
    d = math.hypot(x - 15.5, y - 15.5) / 15.5
    wobble = 0.15 * math.sin(3 * math.atan2(y - 15.5, x - 15.5))
    t = max(0.0, min(1.0, (1.0 + wobble - d) * 2.5))
    base = (200, 210, 215)
    blot = (60, 90, 140)
    b, g, r = (int(base[i] + (blot[i] - base[i]) * t) for i in range(3))
    alpha = 255 if d < 1.05 else 0
    return (b, g, r, alpha)


def wave(x, y, rnd):
    """A smooth wave: the interpolated rows of the stain grid."""
    level = 15.5 + 9 * math.sin(x / 31 * 2 * math.pi)
    d = abs(y - level)
    if d < 2.5:
        return (40, 140, 40, 255)
    shade = 235 - (next(rnd) & 15)
    return (shade, shade, shade, 255)


def write_icon(path, painter, seed):
    rnd = lcg(seed)
    pixels = [[painter(x, y, rnd) for x in range(SIZE)] for y in range(SIZE)]
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = b"".join(bytes(pixels[y][x]) for y in reversed(range(SIZE)) for x in range(SIZE))
    mask_row = (SIZE + 31) // 32 * 4
    rows = []
    for y in reversed(range(SIZE)):
        bits = 0
        for x in range(SIZE):
            if pixels[y][x][3] == 0:
                bits |= 1 << (SIZE - 1 - x)
        rows.append(bits.to_bytes(SIZE // 8, "big") + bytes(mask_row - SIZE // 8))
    image = header + xor + b"".join(rows)
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack(
        "<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    with open(path, "wb") as f:
        f.write(directory + image)


if __name__ == "__main__":
    write_icon("speckle.ico", speckle, 109)
    write_icon("grain.ico", grain, 111)
    write_icon("stain.ico", stain, 112)
    write_icon("wave.ico", wave, 113)
