#!/usr/bin/env python3
"""Draws the built-in 40 x 38 warning logo and writes it as run-length records.

    tools/make_logo.py tavik/report/logo_data.cpp [preview.png]

The picture: a yellow triangle on the dialog's face colour, lit from the top
left (dark yellow left edge, black right and bottom edges), a black
exclamation mark in its middle, and a grey shadow cast down and to the right.
Pixels that an outline only partly covers become light grey, which softens
the slanted edges. Each record is a count byte then red, green and blue; a
run longer than 255 pixels takes several records.
"""
import struct
import sys
import zlib

WIDTH, HEIGHT = 40, 38

FACE = (200, 200, 200)
YELLOW = (255, 255, 0)
DARK_YELLOW = (123, 123, 0)
BLACK = (0, 0, 0)
LIGHT_GREY = (189, 189, 189)
SHADOW = (123, 123, 123)

# Corners of the triangle, in pixel units (pixel x covers [x, x + 1)).
APEX = (19.0, 1.0)
LEFT = (1.0, 34.0)
RIGHT = (37.0, 34.0)
SHADOW_OFFSET = (2.0, 2.0)
EDGE = 2.2  # outline thickness, measured across the edge
SAMPLES = 4  # sub-samples per pixel side


def side(p, a, b):
    """Signed distance of p from the line a->b, positive inside the triangle."""
    (px, py), (ax, ay), (bx, by) = p, a, b
    dx, dy = bx - ax, by - ay
    length = (dx * dx + dy * dy) ** 0.5
    return ((px - ax) * dy - (py - ay) * dx) / length


def triangle_distances(p):
    # Corners are listed clockwise on screen, so "inside" is the same sign for all.
    return (side(p, APEX, LEFT), side(p, LEFT, RIGHT), side(p, RIGHT, APEX))


def in_mark(x, y):
    centre = (APEX[0] + 0.0)
    # The bar narrows towards its foot; the dot is a small square.
    if 12.0 <= y < 25.0:
        half = 2.0 - (y - 12.0) / 13.0 * 0.8
        return abs(x - centre) < half
    if 27.0 <= y < 31.0:
        return abs(x - centre) < 2.0
    return False


def classify(x, y):
    """What one sub-sample shows: an outline part, the inside, the shadow or the face."""
    d_left, d_bottom, d_right = triangle_distances((x, y))
    if min(d_left, d_bottom, d_right) >= 0:
        if d_left < EDGE and d_left <= d_right and d_left <= d_bottom:
            return 'left'
        if d_right < EDGE or d_bottom < EDGE:
            return 'dark'
        return 'mark' if in_mark(x, y) else 'inside'
    shifted = (x - SHADOW_OFFSET[0], y - SHADOW_OFFSET[1])
    if min(triangle_distances(shifted)) >= 0:
        return 'shadow'
    return 'face'


COLOURS = {'left': DARK_YELLOW, 'dark': BLACK, 'mark': BLACK, 'inside': YELLOW,
           'shadow': SHADOW, 'face': FACE}


def pixel(px, py):
    counts = {}
    for j in range(SAMPLES):
        for i in range(SAMPLES):
            kind = classify(px + (i + 0.5) / SAMPLES, py + (j + 0.5) / SAMPLES)
            counts[kind] = counts.get(kind, 0) + 1
    outline = counts.get('left', 0) + counts.get('dark', 0)
    behind = counts.get('face', 0) + counts.get('shadow', 0)
    total = SAMPLES * SAMPLES
    # A pixel split between the outline and what lies behind it is a transition.
    if outline and behind and total // 4 <= behind <= total * 3 // 4:
        return LIGHT_GREY
    return COLOURS[max(counts, key=lambda k: (counts[k], k))]


def draw():
    return [[pixel(x, y) for x in range(WIDTH)] for y in range(HEIGHT)]


def records(rows):
    flat = [c for row in rows for c in row]
    out = []
    i = 0
    while i < len(flat):
        run = 1
        while i + run < len(flat) and run < 255 and flat[i + run] == flat[i]:
            run += 1
        out.append((run,) + flat[i])
        i += run
    return out


def write_source(path, recs):
    lines = [
        '// The built-in logo as run-length records, drawn by tools/make_logo.py:',
        '// regenerate it with that script rather than editing by hand.',
        '#include "tavik/report/logo_data_p.h"',
        '',
        'namespace tavik_library::detail {',
        '',
        'const unsigned char logo_records[] = {',
    ]
    for k in range(0, len(recs), 6):
        chunk = recs[k:k + 6]
        lines.append('    ' + ' '.join('%d,%d,%d,%d,' % r for r in chunk))
    lines += [
        '};',
        '',
        'const unsigned int logo_records_size = sizeof logo_records;',
        '',
        '}  // namespace tavik_library::detail',
        '',
    ]
    with open(path, 'w') as f:
        f.write('\n'.join(lines))


def write_png(path, rows, scale=8):
    raw = b''
    for row in rows:
        line = b''.join(bytes(c) * scale for c in row)
        raw += (b'\0' + line) * scale
    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)
    header = struct.pack('>IIBBBBB', WIDTH * scale, HEIGHT * scale, 8, 2, 0, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw))
                + chunk(b'IEND', b''))


def main():
    rows = draw()
    recs = records(rows)
    write_source(sys.argv[1], recs)
    if len(sys.argv) > 2:
        write_png(sys.argv[2], rows)
    print('%d records' % len(recs))


if __name__ == '__main__':
    main()
