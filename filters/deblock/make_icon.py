#!/usr/bin/env python3
"""Writes deblock.ico: a 32x32 picture of four blocks whose shared corner is smoothed away.

Run it from this folder when the picture changes; the .ico it writes is committed beside it."""
import struct

SIZE = 32


def colour(x, y):
    # Four flat blocks (two greys, two blues), blended along the diagonal band through the
    # centre, framed by a dark border.
    if x in (0, SIZE - 1) or y in (0, SIZE - 1):
        return (40, 40, 40)
    blocks = {(0, 0): (200, 170, 120), (1, 0): (150, 150, 150),
              (0, 1): (170, 170, 170), (1, 1): (220, 140, 60)}
    base = blocks[(x * 2 // SIZE, y * 2 // SIZE)]
    d = abs(x - y)
    if d < 6:
        mix = (6 - d) / 6.0
        other = blocks[(1 - x * 2 // SIZE, 1 - y * 2 // SIZE)]
        base = tuple(int(round(a * (1 - mix / 2) + b * mix / 2)) for a, b in zip(base, other))
    return base  # blue, green, red


def main():
    rows = []
    for y in range(SIZE - 1, -1, -1):  # bitmaps are stored bottom-up
        for x in range(SIZE):
            b, g, r = colour(x, y)
            rows.append(struct.pack("<BBBB", b, g, r, 255))
    pixels = b"".join(rows)
    mask = bytes(SIZE * 4)  # AND mask: 32 bits per row, all opaque
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(pixels) + len(mask),
                         0, 0, 0, 0)
    image = header + pixels + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    with open("deblock.ico", "wb") as f:
        f.write(directory + entry + image)


if __name__ == "__main__":
    main()
