#!/usr/bin/env python3

# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

"""Reads the demo's screenshot back and checks what one busy processor
should have drawn: usage: check_screenshot.py DEMO_OUTPUT CELL [BORDER [BAR]]

DEMO_OUTPUT is what the demo printed with --screenshot (the PNG's path, each
cell's geometry in the window, the last total); CELL is the processor that
was kept busy; BORDER ("r,g,b", the specified green by default) is the colour
of every cell's border; BAR (the specified bar green by default) the colour
the busy processor's bars rise in from the bottom. Only the standard library is used, so the PNG is decoded
here (8-bit RGB or RGBA, not interlaced: what Qt writes)."""

import re
import struct
import sys
import zlib

BAR = (133, 216, 117)
MIN_BAR = 0.8


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("FAIL: %s is not a PNG" % path)
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise SystemExit("FAIL: unexpected PNG format (depth %d, colour type %d, interlace %d)"
                         % (depth, colour, interlace))
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            if kind == 1:
                line[x] = (line[x] + a) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + b) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[x] = (line[x] + pred) & 0xFF
        rows.append(line)
        prev = line
    return width, height, lambda x, y: tuple(rows[y][x * bpp:x * bpp + 3])


def main():
    output_path, cell = sys.argv[1], int(sys.argv[2])
    border = tuple(int(v) for v in sys.argv[3].split(",")) if len(sys.argv) > 3 else (87, 201, 65)
    bar = tuple(int(v) for v in sys.argv[4].split(",")) if len(sys.argv) > 4 else BAR
    text = open(output_path, encoding="utf-8", errors="replace").read()
    shot = re.search(r"^screenshot: (.+) (\d+) (\d+)$", text, re.M)
    cells = {int(m.group(1)): tuple(int(v) for v in m.group(2, 3, 4, 5))
             for m in re.finditer(r"^cell (\d+): (-?\d+) (-?\d+) (-?\d+) (-?\d+)$", text, re.M)}
    total = re.search(r"^total: CPU: *(\d+\.\d\d)%$", text, re.M)
    if not shot or cell not in cells or not total:
        raise SystemExit("FAIL: the demo's output lacks the screenshot, cell %d or total lines:\n%s"
                         % (cell, text))

    width, height, pixel = read_png(shot.group(1))
    x0, y0, w, h = cells[cell]
    if w < 5 or h < 5 or x0 + w > width or y0 + h > height:
        raise SystemExit("FAIL: cell %d at %r does not fit the %dx%d picture" % (cell, cells[cell], width, height))

    ok = True
    for n, (cx, cy, cw, ch) in sorted(cells.items()):
        if pixel(cx, cy) != border or pixel(cx + cw - 1, cy + ch - 1) != border:
            print("cell %d: border %r, not %r" % (n, pixel(cx, cy), border))
            ok = False
    # The newest sample lies at x = w (clipped) and the next under the right
    # border; w - 2 and the columns left of it are the newest in view. A bar
    # rises from the bottom; the last row is the border.
    for x in (w - 2, w - 3, w - 4):
        top = h - 1
        while top - 1 >= 0 and pixel(x0 + x, y0 + top - 1) == bar:
            top -= 1
        share = (h - top) / h if top < h - 1 else 0.0
        print("cell %d column %d: bar up to row %d of %d (row 0 is the border), %.0f %% of the height"
              % (cell, x, top, h, share * 100))
        if share < MIN_BAR:
            ok = False

    value = float(total.group(1))
    floor = 100.0 * MIN_BAR / len(cells)
    print("total: %.2f %% over %d processors (one busy processor alone makes at least %.2f %%)"
          % (value, len(cells), floor))
    if not floor <= value <= 100.0:
        ok = False

    print("PASS" if ok else "FAIL: the busy processor does not show as busy")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
