#!/usr/bin/env python3
"""Draws the colour icons of the analysis settings items and of the input panel's rows, and writes
them as 'cicn' resources (32 x 32, 8 bits per pixel, a colour table, a mask and a 1-bit icon) into
../../analysis/SettingsIcons.qrs. The drawing is ours: simple shapes on a 4x supersampled grid,
reduced to the icon's palette. Run it after changing a drawing; the .qrs file is kept in the tree.

  25000 a DNA sequence (a double helix)      25001 a protein sequence (a chain of residues)
  25002 a sequence file (a page of lines)    25003 a folder of sequence files
  25010 analysis results (a page with bars)  25011 a results title (a page with a heading)
  25012 a horizontal axis (ticks and labels) 25013 a vertical axis (ticks and labels)
"""
import math
import os

SIZE = 32
SS = 4  # supersampling

# Palette: index 0 is transparent (masked out).
PALETTE = [
    (0xFFFF, 0xFFFF, 0xFFFF),  # 0 unused (transparent)
    (0x1A1A, 0x1A1A, 0x2020),  # 1 outline
    (0x2626, 0x7C7C, 0x8C8C),  # 2 teal
    (0xE6E6, 0xA0A0, 0x1E1E),  # 3 amber
    (0xFFFF, 0xFFFF, 0xFFFF),  # 4 white paper
    (0xC8C8, 0xD2D2, 0xDCDC),  # 5 light grey
    (0x6E6E, 0x7878, 0x8282),  # 6 mid grey
    (0xB4B4, 0x3C3C, 0x3232),  # 7 red
    (0x3C3C, 0x8282, 0x3C3C),  # 8 green
    (0xF0F0, 0xC8C8, 0x6464),  # 9 folder tan
]


class Canvas:
    def __init__(self):
        self.px = [[0] * (SIZE * SS) for _ in range(SIZE * SS)]

    def put(self, x, y, c):
        if 0 <= x < SIZE * SS and 0 <= y < SIZE * SS:
            self.px[int(y)][int(x)] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(int(y0 * SS), int(y1 * SS)):
            for x in range(int(x0 * SS), int(x1 * SS)):
                self.put(x, y, c)

    def disc(self, cx, cy, r, c):
        for y in range(int((cy - r) * SS), int((cy + r) * SS) + 1):
            for x in range(int((cx - r) * SS), int((cx + r) * SS) + 1):
                if (x / SS - cx) ** 2 + (y / SS - cy) ** 2 <= r * r:
                    self.put(x, y, c)

    def line(self, x0, y0, x1, y1, width, c):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * SS * 2) + 1
        for i in range(steps + 1):
            t = i / steps
            self.disc(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, width / 2, c)

    def page(self):
        self.rect(6, 2, 26, 30, 1)
        self.rect(7, 3, 25, 29, 4)

    def reduce(self):
        """Each pixel takes the colour most of its samples have; mostly empty pixels stay empty."""
        out = []
        for y in range(SIZE):
            row = []
            for x in range(SIZE):
                counts = {}
                for sy in range(SS):
                    for sx in range(SS):
                        c = self.px[y * SS + sy][x * SS + sx]
                        counts[c] = counts.get(c, 0) + 1
                filled = {k: v for k, v in counts.items() if k != 0}
                if sum(filled.values()) * 2 < SS * SS:
                    row.append(0)
                else:
                    row.append(max(filled, key=filled.get))
            out.append(row)
        return out


def dna():
    c = Canvas()
    for strand, colour in ((0, 2), (math.pi, 3)):
        pts = [(16 + 9 * math.sin(y / 26 * 2 * math.pi * 1.5 + strand), 3 + y) for y in range(27)]
        for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
            c.line(x0, y0, x1, y1, 3, colour)
    for y in range(5, 29, 4):
        a = 16 + 9 * math.sin((y - 3) / 26 * 2 * math.pi * 1.5)
        b = 16 + 9 * math.sin((y - 3) / 26 * 2 * math.pi * 1.5 + math.pi)
        c.line(min(a, b) + 1.5, y, max(a, b) - 1.5, y, 1.2, 6)
    return c


def protein():
    c = Canvas()
    beads = [(6, 24), (11, 19), (17, 22), (22, 16), (17, 10), (23, 6), (27, 11)]
    for (x0, y0), (x1, y1) in zip(beads, beads[1:]):
        c.line(x0, y0, x1, y1, 2, 6)
    for i, (x, y) in enumerate(beads):
        c.disc(x, y, 4, 1)
        c.disc(x, y, 3, (2, 3, 7, 8)[i % 4])
    return c


def sequence_file():
    c = Canvas()
    c.page()
    for i, y in enumerate(range(8, 27, 3)):
        c.rect(10, y, 22 - (i % 3) * 2, y + 1.3, (2, 3, 8, 7)[i % 4])
    return c


def folder():
    c = Canvas()
    c.rect(3, 7, 14, 11, 1)
    c.rect(4, 8, 13, 11, 9)
    c.rect(3, 10, 29, 27, 1)
    c.rect(4, 11, 28, 26, 9)
    c.rect(10, 15, 22, 16.3, 2)
    c.rect(10, 18, 20, 19.3, 3)
    c.rect(10, 21, 23, 22.3, 8)
    return c


def results():
    c = Canvas()
    c.page()
    c.line(10, 25, 22.5, 25, 1.2, 1)
    for x, h, colour in ((11, 8, 2), (15, 13, 3), (19, 5, 8)):
        c.rect(x, 25 - h, x + 3, 25, colour)
    c.rect(10, 6, 20, 7.5, 6)
    return c


def title():
    c = Canvas()
    c.page()
    c.rect(10, 6, 22, 9, 2)
    c.rect(14.5, 9, 17.5, 16, 2)
    for y in (19, 22, 25):
        c.rect(10, y, 22, y + 1.2, 5)
    return c


def axis(vertical):
    """An axis with major and minor ticks, coloured labels at the major ones and a curve beside it;
    drawn across, then turned a quarter turn for the vertical axis (labels on its left)."""
    c = Canvas()
    at = (lambda x, y: (32 - y, x)) if vertical else (lambda x, y: (x, y))
    def line(x0, y0, x1, y1, width, colour):
        (a, b), (d, e) = at(x0, y0), at(x1, y1)
        c.line(a, b, d, e, width, colour)
    line(3, 20, 29, 20, 2, 1)
    for i, x in enumerate(range(4, 29, 4)):
        major = i % 2 == 0
        line(x, 20, x, 20 - (6 if major else 3.5), 1.5 if major else 1, 1)
        if major:
            (a, b), (d, e) = at(x - 1.5, 24), at(x + 1.5, 27)
            c.rect(min(a, d), min(b, e), max(a, d), max(b, e), (2, 3, 8, 7)[(i // 2) % 4])
    for (x0, y0), (x1, y1) in (((5, 12), (12, 7)), ((12, 7), (19, 10)), ((19, 10), (27, 4))):
        line(x0, y0, x1, y1, 1.5, 2)
    return c


ICONS = [
    (25000, "DNA sequence", dna),
    (25001, "Protein sequence", protein),
    (25002, "Sequence file", sequence_file),
    (25003, "Folder of sequence files", folder),
    (25010, "Analysis results", results),
    (25011, "Results title", title),
    (25012, "Horizontal axis", lambda: axis(False)),
    (25013, "Vertical axis", lambda: axis(True)),
]


def cicn_hex(pixels):
    def be16(v):
        return "%04x" % (v & 0xFFFF)

    def be32(v):
        return "%08x" % (v & 0xFFFFFFFF)

    rows = []
    # Pixel map record: base address, row bytes with the pixel-map flag, bounds, version, pack
    # type, pack size, resolutions, pixel type, pixel size, component count and size, plane bytes,
    # colour table and reserved.
    pm = [be32(0), be16(0x8000 | SIZE), be16(0), be16(0), be16(SIZE), be16(SIZE), be16(0), be16(0), be32(0),
          be32(0x00480000), be32(0x00480000), be16(0), be16(8), be16(1), be16(8), be32(0), be32(0), be32(0)]
    rows.append(" ".join(pm))
    mask_row = SIZE // 8
    rows.append(" ".join([be32(0), be16(mask_row), be16(0), be16(0), be16(SIZE), be16(SIZE)]))  # mask
    rows.append(" ".join([be32(0), be16(mask_row), be16(0), be16(0), be16(SIZE), be16(SIZE)]))  # icon
    rows.append(be32(0))  # data handle
    def bits(test):
        out = []
        for row in pixels:
            line = ""
            for byte in range(SIZE // 8):
                v = 0
                for b in range(8):
                    if test(row[byte * 8 + b]):
                        v |= 0x80 >> b
                line += "%02x" % v
            out.append(line)
        return out
    rows += bits(lambda c: c != 0)                # mask
    rows += bits(lambda c: c in (1, 2, 6, 7, 8))  # the 1-bit icon: the darker colours
    rows.append(" ".join([be32(0), be16(0), be16(len(PALETTE) - 1)]))
    for i, (r, g, b) in enumerate(PALETTE):
        rows.append(" ".join([be16(i), be16(r), be16(g), be16(b)]))
    for row in pixels:
        rows.append("".join("%02x" % c for c in row))
    return rows


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = os.path.join(here, "..", "..", "analysis", "SettingsIcons.qrs")
    with open(out, "w") as f:
        f.write("# The colour icons of the analysis settings items and of the input panel's rows, drawn by\n")
        f.write("# icons/settings/make_settings_icons.py (do not edit by hand: change the drawing and run it).\n")
        for rid, name, draw in ICONS:
            pixels = draw().reduce()
            f.write("\nresource 'cicn' %d \"%s\" {\n" % (rid, name))
            for row in cicn_hex(pixels):
                f.write('    hex "%s"\n' % row)
            f.write("}\n")


if __name__ == "__main__":
    main()
