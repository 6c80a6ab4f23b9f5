#!/usr/bin/env python3
"""Tells whether a screenshot shows the level's map: the share of bright pixels in the map area right of
the task cards and above the general's panel (x 300-1020, y 60-640).

    map_area_lit.py <screenshot.png>

Prints the share and answers 1 when fewer than half the pixels there are brighter than a dark grey (the
map drawn black leaves only the faint sun rays). Reads 8-bit RGB and RGBA pictures without interlace,
with the standard library only."""
import struct
import sys
import zlib

AREA = (300, 60, 1020, 640)  # left, top, right, bottom
BRIGHT = 3 * 48  # the sum of the three channels


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG picture")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("only 8-bit RGB or RGBA pictures without interlace")
    channels = 3 if colour == 2 else 4
    stride = width * channels
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else corner)
                line[i] = (line[i] + pred) & 0xFF
        rows.append(line)
        previous = line
    return width, height, channels, rows


def main():
    width, height, channels, rows = read_png(sys.argv[1])
    left, top, right, bottom = AREA
    right, bottom = min(right, width), min(bottom, height)
    bright = total = 0
    for y in range(top, bottom):
        line = rows[y]
        for x in range(left, right):
            i = x * channels
            total += 1
            if line[i] + line[i + 1] + line[i + 2] > BRIGHT:
                bright += 1
    share = bright / total if total else 0.0
    print("%s: %.0f%% of the map area lit" % (sys.argv[1], 100.0 * share))
    return 0 if share >= 0.5 else 1


if __name__ == "__main__":
    sys.exit(main())
