#!/usr/bin/env python3
"""Draws the program's icon (16, 32 and 48 pixels, 32-bit colour with alpha) and writes it as
ratewise.ico: a blue rounded tile holding three rising bars and a gauge needle, the picture of a
bit rate being measured. Run it again after changing the drawing and commit the result."""
import math
import struct
import sys


def draw(size):
    """Returns size*size (r, g, b, a) tuples, top row first."""
    pixels = []
    radius = size * 0.22
    for y in range(size):
        for x in range(size):
            px, py = x + 0.5, y + 0.5
            # Rounded tile: distance outside the inner rectangle.
            dx = max(radius - px, 0, px - (size - radius))
            dy = max(radius - py, 0, py - (size - radius))
            outside = math.hypot(dx, dy) - radius
            alpha = max(0.0, min(1.0, 0.5 - outside))
            # Vertical gradient from light to deep blue.
            t = py / size
            colour = (int(40 + 30 * (1 - t)), int(110 + 60 * (1 - t)), int(200 + 40 * (1 - t)))
            # Three rising bars along the bottom.
            bar_w = size / 8
            for i, h in enumerate((0.25, 0.42, 0.6)):
                left = size * 0.2 + i * bar_w * 1.6
                if left <= px < left + bar_w and size * (0.85 - h) <= py < size * 0.85:
                    colour = (250, 250, 250)
            # Gauge needle from the bottom right corner up to the top left.
            cx, cy = size * 0.8, size * 0.82
            ang = math.radians(125)
            vx, vy = math.cos(ang), -math.sin(ang)
            along = (px - cx) * vx + (py - cy) * vy
            across = abs((px - cx) * vy - (py - cy) * vx)
            if 0 <= along <= size * 0.62 and across <= max(0.6, size / 22):
                colour = (255, 200, 40)
            pixels.append(colour + (int(round(alpha * 255)),))
    return pixels


def image_entry(size):
    pixels = draw(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for y in reversed(range(size)):  # bitmaps are stored bottom-up
        for x in range(size):
            r, g, b, a = pixels[y * size + x]
            rows.append(struct.pack("BBBB", b, g, r, a))
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)  # the alpha channel decides; the AND mask stays clear
    return header + b"".join(rows) + mask


def main(path):
    sizes = (16, 32, 48)
    images = [image_entry(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "ratewise.ico")
