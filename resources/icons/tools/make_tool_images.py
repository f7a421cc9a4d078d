#!/usr/bin/env python3
"""Draws the images of the notebook's drawing tools and figures and writes them into
../../notebook/ToolImages.qrs:

  'CURS' 10101-10107  the cursors of the seven drawing tools, also the cells of the tools palette:
                      selection arrow, text box, table, line, rectangle, rounded rectangle, oval
                      (16 x 16, one bit, with a mask and a hot spot)
  'cicn' 10101-10104  the colour icons an alias figure shows for its original: a figure, a text
                      box, a shape, a table (32 x 32, drawn as make_settings_icons.py draws)

The drawing is ours. Run it after changing a drawing; the .qrs file is kept in the tree.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "settings"))
import make_settings_icons as icons  # noqa: E402

N = 16


def blank():
    return [[0] * N for _ in range(N)]


def plot(img, x, y):
    if 0 <= x < N and 0 <= y < N:
        img[y][x] = 1


def line(img, x0, y0, x1, y1):
    steps = max(abs(x1 - x0), abs(y1 - y0)) * 2 + 1
    for i in range(steps + 1):
        t = i / steps
        plot(img, round(x0 + (x1 - x0) * t), round(y0 + (y1 - y0) * t))


def rect(img, x0, y0, x1, y1):
    line(img, x0, y0, x1, y0)
    line(img, x0, y1, x1, y1)
    line(img, x0, y0, x0, y1)
    line(img, x1, y0, x1, y1)


def round_rect(img, x0, y0, x1, y1, r):
    line(img, x0 + r, y0, x1 - r, y0)
    line(img, x0 + r, y1, x1 - r, y1)
    line(img, x0, y0 + r, x0, y1 - r)
    line(img, x1, y0 + r, x1, y1 - r)
    for cx, cy, a0 in ((x0 + r, y0 + r, 180), (x1 - r, y0 + r, 270), (x1 - r, y1 - r, 0), (x0 + r, y1 - r, 90)):
        for a in range(a0, a0 + 91, 5):
            plot(img, round(cx + r * math.cos(math.radians(a))), round(cy + r * math.sin(math.radians(a))))


def oval(img, x0, y0, x1, y1):
    cx, cy, rx, ry = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2
    for a in range(0, 360, 3):
        plot(img, round(cx + rx * math.cos(math.radians(a))), round(cy + ry * math.sin(math.radians(a))))


def arrow():
    rows = ["................",
            ".#..............",
            ".##.............",
            ".###............",
            ".####...........",
            ".#####..........",
            ".######.........",
            ".#######........",
            ".########.......",
            ".#####..........",
            ".##.##..........",
            ".#...##.........",
            ".....##.........",
            "......##........",
            "......##........",
            "................"]
    return [[1 if c == "#" else 0 for c in row] for row in rows], (1, 1)


def text_box():
    img = blank()
    rect(img, 1, 1, 14, 14)
    line(img, 4, 4, 11, 4)
    line(img, 7, 4, 7, 11)
    line(img, 6, 11, 8, 11)
    return img, (1, 1)


def table():
    img = blank()
    rect(img, 1, 1, 14, 14)
    for x in (5, 10):
        line(img, x, 1, x, 14)
    for y in (5, 10):
        line(img, 1, y, 14, y)
    return img, (1, 1)


def line_tool():
    img = blank()
    line(img, 1, 1, 14, 14)
    return img, (1, 1)


def rect_tool():
    img = blank()
    rect(img, 1, 2, 14, 13)
    return img, (2, 1)


def round_rect_tool():
    img = blank()
    round_rect(img, 1, 2, 14, 13, 3)
    return img, (2, 1)


def oval_tool():
    img = blank()
    oval(img, 1, 2, 14, 13)
    return img, (2, 1)


CURSORS = [
    (10101, "Selection tool", arrow),
    (10102, "Text box tool", text_box),
    (10103, "Table tool", table),
    (10104, "Line tool", line_tool),
    (10105, "Rectangle tool", rect_tool),
    (10106, "Rounded rectangle tool", round_rect_tool),
    (10107, "Oval tool", oval_tool),
]


def mask_of(img):
    """The image grown by one pixel: the cursor shows on any background."""
    out = blank()
    for y in range(N):
        for x in range(N):
            if any(img[yy][xx] for yy in range(max(0, y - 1), min(N, y + 2)) for xx in range(max(0, x - 1), min(N, x + 2))):
                out[y][x] = 1
    return out


def bits_hex(img):
    out = ""
    for row in img:
        v = 0
        for x in range(N):
            if row[x]:
                v |= 0x8000 >> x
        out += "%04X" % v
    return out


def figure_icon():
    c = icons.Canvas()
    c.rect(4, 6, 28, 26, 1)
    c.rect(5, 7, 27, 25, 4)
    c.disc(11, 12, 3, 3)
    c.line(6, 24, 14, 15, 1.6, 8)
    c.line(14, 15, 19, 20, 1.6, 8)
    c.line(19, 20, 23, 16, 1.6, 8)
    c.line(23, 16, 26, 19, 1.6, 8)
    return c


def text_box_icon():
    c = icons.Canvas()
    c.rect(4, 5, 28, 27, 1)
    c.rect(5, 6, 27, 26, 4)
    for y, w in ((9, 18), (13, 20), (17, 16), (21, 19)):
        c.rect(7, y, 7 + w, y + 1.6, 6)
    return c


def shape_icon():
    c = icons.Canvas()
    c.rect(4, 4, 20, 20, 1)
    c.rect(5, 5, 19, 19, 2)
    c.disc(20, 20, 8, 1)
    c.disc(20, 20, 7, 3)
    return c


def table_icon():
    c = icons.Canvas()
    c.rect(4, 6, 28, 26, 1)
    c.rect(5, 7, 27, 25, 4)
    c.rect(5, 7, 27, 11, 5)
    for x in (12, 20):
        c.rect(x, 7, x + 1, 25, 6)
    for y in (11, 16, 21):
        c.rect(5, y, 27, y + 1, 6)
    return c


COLOUR_ICONS = [
    (10101, "Figure", figure_icon),
    (10102, "Text box", text_box_icon),
    (10103, "Shape", shape_icon),
    (10104, "Table", table_icon),
]


def main():
    out = os.path.join(HERE, "..", "..", "notebook", "ToolImages.qrs")
    with open(out, "w") as f:
        f.write("# The drawing tools' cursors (also the cells of the tools palette) and the colour icons an\n")
        f.write("# alias figure shows for its original, drawn by icons/tools/make_tool_images.py (do not edit\n")
        f.write("# by hand: change the drawing and run it).\n")
        f.write("# 'CURS': 16 x 16 image, 16 x 16 mask, hot spot v, h.\n\n")
        for rid, name, draw in CURSORS:
            img, (hv, hh) = draw()
            f.write("resource 'CURS' %d \"%s\" { hex \"%s%s%04X%04X\" }\n" % (rid, name, bits_hex(img), bits_hex(mask_of(img)), hv, hh))
        for rid, name, draw in COLOUR_ICONS:
            pixels = draw().reduce()
            f.write("\nresource 'cicn' %d \"%s\" {\n" % (rid, name))
            for row in icons.cicn_hex(pixels):
                f.write('    hex "%s"\n' % row)
            f.write("}\n")


if __name__ == "__main__":
    main()
