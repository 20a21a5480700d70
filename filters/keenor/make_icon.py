#!/usr/bin/env python3
"""Draws keenor.ico, the dialog's 32 x 32 icon: a soft edge between a dark and a light field,
with the bright and dark rims that sharpening puts on either side of it, in a rounded frame.
Run it from this folder to redraw the icon; the result is committed beside it."""
import struct

SIZE = 32


def pixel(x, y):
    # Rounded corners stay transparent.
    r = 5
    cx = min(max(x, r), SIZE - 1 - r)
    cy = min(max(y, r), SIZE - 1 - r)
    if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
        return (0, 0, 0, 0)
    if x in (0, SIZE - 1) or y in (0, SIZE - 1) or (x - cx) ** 2 + (y - cy) ** 2 > (r - 1) ** 2:
        return (40, 40, 40, 255)  # frame
    edge = x + y - SIZE + 1  # distance across the diagonal edge
    if edge < -3:
        level = 70
    elif edge < 0:
        level = 25  # dark rim
    elif edge < 3:
        level = 250  # bright rim
    else:
        level = 185
    # A little blue in the light field, the colour of the filter's dialog accents.
    return (min(255, level + 30), level, max(0, level - 20), 255) if edge >= 3 else (level, level, level, 255)


def main():
    rows = []
    for y in range(SIZE - 1, -1, -1):  # bottom-up
        rows.append(b"".join(struct.pack("BBBB", *pixel(x, y)) for x in range(SIZE)))
    xor = b"".join(rows)
    mask_rows = []
    for y in range(SIZE - 1, -1, -1):
        bits = 0
        for x in range(SIZE):
            if pixel(x, y)[3] == 0:
                bits |= 1 << (31 - x)
        mask_rows.append(struct.pack(">I", bits))
    mask = b"".join(mask_rows)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    icon = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 22)
    with open("keenor.ico", "wb") as f:
        f.write(icon + image)


if __name__ == "__main__":
    main()
