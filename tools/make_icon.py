#!/usr/bin/env python3
"""Draws Tarnwick's icon and writes ui/assets/tarnwick.ico.

A white rounded square with a margin of about 6 %, carrying a blue emblem in
the window's accent colour: a bold "T" whose stem ends in a key bit. Seven PNG
frames (16 to 256 pixels), 8-bit RGBA, not interlaced, with only the IHDR,
IDAT and IEND chunks. The output is the same bytes on every run.
"""
import struct
import sys
import zlib
from pathlib import Path

SIZES = [16, 24, 32, 48, 64, 128, 256]
ACCENT = (77, 107, 254)
WHITE = (255, 255, 255)
SUPERSAMPLE = 4


def inside_rounded_rect(x, y, left, top, right, bottom, radius):
    if x < left or x > right or y < top or y > bottom:
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def emblem(x, y):
    """The emblem in unit coordinates (0..1 across the icon)."""
    bar = inside_rounded_rect(x, y, 0.24, 0.24, 0.76, 0.38, 0.05)
    stem = inside_rounded_rect(x, y, 0.43, 0.30, 0.57, 0.78, 0.05)
    bit = inside_rounded_rect(x, y, 0.50, 0.58, 0.68, 0.66, 0.03)
    return bar or stem or bit


def pixel(size, px, py):
    margin = 0.06
    coverage_square = coverage_emblem = 0
    for sy in range(SUPERSAMPLE):
        for sx in range(SUPERSAMPLE):
            x = (px + (sx + 0.5) / SUPERSAMPLE) / size
            y = (py + (sy + 0.5) / SUPERSAMPLE) / size
            if inside_rounded_rect(x, y, margin, margin, 1 - margin, 1 - margin, 0.2):
                coverage_square += 1
                if emblem(x, y):
                    coverage_emblem += 1
    samples = SUPERSAMPLE * SUPERSAMPLE
    if coverage_square == 0:
        return (0, 0, 0, 0)
    share = coverage_emblem / coverage_square
    colour = tuple(round(w + (a - w) * share) for w, a in zip(WHITE, ACCENT))
    return colour + (round(255 * coverage_square / samples),)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(size):
    rows = bytearray()
    for py in range(size):
        rows.append(0)  # no filter
        for px in range(size):
            rows.extend(pixel(size, px, py))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
            + chunk(b"IEND", b""))


def ico(frames):
    out = struct.pack("<HHH", 0, 1, len(frames))
    offset = 6 + 16 * len(frames)
    for size, data in frames:
        byte_size = 0 if size == 256 else size
        out += struct.pack("<BBBBHHII", byte_size, byte_size, 0, 0, 0, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in frames)


def main():
    target = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "ui/assets/tarnwick.ico"
    target.write_bytes(ico([(size, png(size)) for size in SIZES]))
    print(f"wrote {target} ({target.stat().st_size} bytes)")


if __name__ == "__main__":
    main()
