#!/usr/bin/env python3
"""Draws resources/logo.png: a bold "Q" whose tail is a quill, in greys on transparent.

Standard library only, so anyone can rebuild the logo exactly: python3 resources/make_logo.py
The build does not run this; the PNG it writes is kept in the repository.
"""

import math
import os
import struct
import zlib

WIDTH, HEIGHT = 680, 500

centre = (341.0, 251.0)
axis = (math.cos (math.radians (42.0)), math.sin (math.radians (42.0)))
normal = (-axis[1], axis[0])

ringMid, ringHalf = 160.0, 30.0
featherStart, featherEnd, featherHalfWidth = -320.0, 40.0, 62.0
nibBack, nibTip, nibHalfWidth = 150.0, 330.0, 40.0


def local (x, y):
    dx, dy = x - centre[0], y - centre[1]
    return dx * axis[0] + dy * axis[1], dx * normal[0] + dy * normal[1]


def ring (x, y):
    return abs (math.hypot (x - centre[0], y - centre[1]) - ringMid) - ringHalf


def lens (t, s, start, end, halfWidth):
    length = end - start
    radius = (length * length / 4.0 + halfWidth * halfWidth) / (2.0 * halfWidth)
    offset = radius - halfWidth
    mid = (start + end) / 2.0
    return max (math.hypot (t - mid, s + offset), math.hypot (t - mid, s - offset)) - radius


def segment (t, s, t0, t1, halfWidth):
    tc = min (max (t, t0), t1)
    return math.hypot (t - tc, s) - halfWidth


def feather (t, s):
    vane = lens (t, s, featherStart, featherEnd, featherHalfWidth)
    # Barbs: slanted gaps cut into the vane, leaving the middle whole around the shaft.
    period, gap = 24.0, 5.0
    phase = (t + 1.5 * abs (s)) / period
    stripe = abs (phase - math.floor (phase) - 0.5) * period * 0.55 - gap / 2.0
    barbs = max (stripe, 12.0 - abs (s), featherStart + 70.0 - t) if abs (s) > 12.0 else 1.0e9
    return max (vane, -barbs)


def shaft (t, s):
    return segment (t, s, featherStart + 10.0, nibBack, 4.0)


def nib (t, s):
    # A teardrop: round shoulder, straight flanks to the point.
    if t <= nibBack:
        body = math.hypot (t - nibBack, s) - nibHalfWidth
    else:
        length = nibTip - nibBack
        edge = math.hypot (length, nibHalfWidth)
        body = (abs (s) * length + (t - nibTip) * nibHalfWidth) / edge
    vent = math.hypot (t - (nibBack + 40.0), s) - 10.0
    slit = segment (t, s, nibBack + 40.0, nibTip + 10.0, 2.2)
    return max (body, -vent, -slit)


def coverage (distance):
    return min (max (0.5 - distance, 0.0), 1.0)


def over (dst, grey, alpha):
    r, a = dst
    return (grey * alpha + r * (1.0 - alpha), alpha + a * (1.0 - alpha))


def pixel (x, y):
    t, s = local (x, y)
    nibDistance = nib (t, s)
    layers = (
        (0x9a, feather (t, s)),
        (0x3a, shaft (t, s)),
        (0x1c, max (ring (x, y), -(nibDistance - 9.0))),
        (0x1c, nibDistance),
    )
    colour = (0.0, 0.0)  # premultiplied grey, alpha
    for grey, distance in layers:
        a = coverage (distance)
        if a > 0.0:
            colour = over (colour, grey / 255.0, a)
    premultiplied, alpha = colour
    if alpha <= 0.0:
        return b"\0\0\0\0"
    g = round (premultiplied / alpha * 255.0)
    return bytes ((g, g, g, round (alpha * 255.0)))


def chunk (kind, data):
    body = kind + data
    return struct.pack (">I", len (data)) + body + struct.pack (">I", zlib.crc32 (body) & 0xffffffff)


def main():
    rows = bytearray()
    for y in range (HEIGHT):
        rows.append (0)
        for x in range (WIDTH):
            rows += pixel (x + 0.5, y + 0.5)

    header = struct.pack (">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)
    png = (b"\x89PNG\r\n\x1a\n" + chunk (b"IHDR", header)
           + chunk (b"IDAT", zlib.compress (bytes (rows), 9)) + chunk (b"IEND", b""))

    path = os.path.join (os.path.dirname (os.path.abspath (__file__)), "logo.png")
    with open (path, "wb") as f:
        f.write (png)
    print (path, len (png), "bytes")


if __name__ == "__main__":
    main()
