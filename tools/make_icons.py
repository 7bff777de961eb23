#!/usr/bin/env python3
"""Draws the toolbar bitmaps (Ikony/*.bmp: six main tools, eight thermometers, five
chart tools) and the frame icon (app/aaaa_icon.xpm).
With --png SIZE FILE it writes only the frame icon as a SIZE x SIZE PNG (for the
desktop entry; the build makes these).

Standard library only; the output is deterministic, so running it again from
the repository root reproduces the committed files byte for byte.
"""

import math
import os
import struct
import sys
import zlib

SS = 4  # supersampling per axis; edges get 17 grey levels of anti-aliasing
BG = (239, 240, 241)  # GTK toolbar grey: BMP has no transparency

SERIES = [
    (0, 148, 255), (59, 215, 0), (246, 27, 5), (246, 215, 5),
    (246, 134, 5), (246, 134, 255), (18, 242, 170), (225, 150, 55),
]

# ---------------------------------------------------------------- shapes
# A shape is a predicate on a point in pixel units (pixel (i, j) covers
# [i, i+1) x [j, j+1)), so shapes can be combined and transformed freely.


def circle(cx, cy, r):
    r2 = r * r
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r2


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def rrect(x0, y0, x1, y1, r):
    def f(x, y):
        if not (x0 <= x < x1 and y0 <= y < y1):
            return False
        dx = max(x0 + r - x, 0, x - (x1 - r))
        dy = max(y0 + r - y, 0, y - (y1 - r))
        return dx * dx + dy * dy <= r * r
    return f


def poly(pts):
    n = len(pts)

    def f(x, y):
        inside = False
        j = n - 1
        for i in range(n):
            xi, yi = pts[i]
            xj, yj = pts[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                inside = not inside
            j = i
        return inside
    return f


def seg(x0, y0, x1, y1, w):
    dx, dy = x1 - x0, y1 - y0
    ll = dx * dx + dy * dy or 1e-9
    h2 = (w / 2.0) ** 2

    def f(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / ll))
        px, py = x0 + t * dx - x, y0 + t * dy - y
        return px * px + py * py <= h2
    return f


def polyline(pts, w, closed=False):
    p = list(pts) + ([pts[0]] if closed else [])
    return union(*[seg(*p[i], *p[i + 1], w) for i in range(len(p) - 1)])


def arc(cx, cy, r, w, a0, a1):
    """Band of width w along a circle, angles in degrees, y axis pointing down."""
    lo, hi = (r - w / 2.0) ** 2, (r + w / 2.0) ** 2

    def f(x, y):
        d = (x - cx) ** 2 + (y - cy) ** 2
        if not (lo <= d <= hi):
            return False
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360.0
        return (a - a0) % 360.0 <= (a1 - a0) % 360.0
    return f


def union(*fs):
    return lambda x, y: any(f(x, y) for f in fs)


def both(a, b):
    return lambda x, y: a(x, y) and b(x, y)


def rotate(f, deg, cx, cy):
    c, s = math.cos(math.radians(-deg)), math.sin(math.radians(-deg))

    def g(x, y):
        dx, dy = x - cx, y - cy
        return f(cx + dx * c - dy * s, cy + dx * s + dy * c)
    return g


def pixels(rows, x0, y0, on='#'):
    """Pixel-exact glyph: crisp edges read better than smoothed ones at this size."""
    cells = {(x0 + i, y0 + j) for j, row in enumerate(rows)
             for i, ch in enumerate(row) if ch == on}
    return lambda x, y: (math.floor(x), math.floor(y)) in cells


# ---------------------------------------------------------------- canvas

class Canvas:
    def __init__(self, size, bg=None, out=None):
        # Shapes are given on a size x size grid; the picture has out x out pixels.
        self.n = out or size
        self.unit = SS * self.n / size
        self.m = self.n * SS
        self.px = [bg] * (self.m * self.m)  # None = transparent

    def fill(self, f, color):
        m = self.m
        unit = self.unit
        for j in range(m):
            y = (j + 0.5) / unit
            row = j * m
            for i in range(m):
                if f((i + 0.5) / unit, y):
                    self.px[row + i] = color

    def resolve(self):
        """Average the subsamples: list of rows of (r, g, b, alpha 0..1)."""
        out = []
        k = SS * SS
        for y in range(self.n):
            row = []
            for x in range(self.n):
                r = g = b = c = 0
                for j in range(SS):
                    base = (y * SS + j) * self.m + x * SS
                    for p in self.px[base:base + SS]:
                        if p is not None:
                            r += p[0]
                            g += p[1]
                            b += p[2]
                            c += 1
                if c:
                    row.append((round(r / c), round(g / c), round(b / c), c / k))
                else:
                    row.append((0, 0, 0, 0.0))
            out.append(row)
        return out


# ---------------------------------------------------------------- writers

def bmp_bytes(img):
    h, w = len(img), len(img[0])
    stride = (w * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(img):  # bottom-up
        line = bytearray()
        for r, g, b, _a in row:
            line += bytes((b, g, r))
        line += b'\0' * (stride - len(line))
        data += line
    head = struct.pack('<2sIHHI', b'BM', 54 + len(data), 0, 0, 54)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    return head + info + bytes(data)


def png_bytes(img):
    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data
                + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF))
    h, w = len(img), len(img[0])
    raw = bytearray()
    for row in img:
        raw.append(0)  # no filter
        for r, g, b, a in row:
            raw += bytes((r, g, b, round(a * 255)))
    head = struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', head)
            + chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b''))


def xpm_text(img, name):
    # XPM has only on/off transparency: keep pixels at least half covered.
    cols = sorted({(r, g, b) for row in img for r, g, b, a in row if a >= 0.5})
    # no quote, backslash, '/' or '?' so the C source holds no escapes, comments or trigraphs
    chars = (' .+@#$%&*=-;:>,<' '0123456789' 'abcdefghijklmnopqrstuvwxyz'
             'ABCDEFGHIJKLMNOPQRSTUVWXYZ')
    cpp = 1 if len(cols) < len(chars) else 2
    assert len(cols) < len(chars) ** cpp

    def code(i):
        s = ''
        for _ in range(cpp):
            s = chars[i % len(chars)] + s
            i //= len(chars)
        return s
    keys = {c: code(i + 1) for i, c in enumerate(cols)}
    none = code(0)
    lines = ['/* XPM */', 'static const char* const %s[] = {' % name,
             '"%d %d %d %d",' % (len(img[0]), len(img), len(cols) + 1, cpp),
             '"%s c None",' % none]
    lines += ['"%s c #%02X%02X%02X",' % (keys[c], *c) for c in cols]
    body = ['"' + ''.join(keys[(r, g, b)] if a >= 0.5 else none
                          for r, g, b, a in row) + '"' for row in img]
    lines += [b + ',' for b in body[:-1]] + [body[-1], '};', '']
    return '\n'.join(lines)


# ---------------------------------------------------------------- palette

INK = (45, 48, 54)
WHITE = (255, 255, 255)


def shade(c, k):
    """k < 1 darkens, k > 1 mixes towards white."""
    if k <= 1:
        return tuple(round(v * k) for v in c)
    t = k - 1
    return tuple(round(v + (255 - v) * t) for v in c)


# ---------------------------------------------------------------- icons

def icon_plug():
    cv = Canvas(24, BG)
    body, metal = (70, 76, 88), (190, 192, 198)

    def turned(f):
        # drawn upright, then turned so the prongs point up-right
        return rotate(f, 45, 12, 12)
    cv.fill(turned(seg(12, 17, 12, 26, 3.0)), (40, 44, 52))
    for x0 in (8.0, 13.5):
        cv.fill(turned(rrect(x0, 1.5, x0 + 2.5, 8.0, 0.7)), shade(metal, 0.5))
        cv.fill(turned(rrect(x0 + 0.6, 2.1, x0 + 1.9, 8.0, 0.3)), metal)
    cv.fill(turned(union(rrect(6, 7, 18, 15.5, 2.0),
                         poly([(8, 14), (16, 14), (14, 19), (10, 19)]))), (35, 38, 45))
    cv.fill(turned(union(rrect(7, 8, 17, 14.5, 1.3),
                         poly([(9, 14), (15, 14), (13.3, 18), (10.7, 18)]))), body)
    cv.fill(turned(rrect(8, 8.8, 16, 10.3, 0.7)), shade(body, 1.35))  # highlight
    return cv


def icon_refresh():
    cv = Canvas(24, BG)
    col = (38, 150, 64)
    cx, cy, r, w = 12, 12, 7.2, 2.6

    def head(theta):
        t = math.radians(theta)
        ux, uy = math.cos(t), math.sin(t)
        tx, ty = -math.sin(t), math.cos(t)
        px, py = cx + r * ux, cy + r * uy
        a = 3.6
        return poly([(px + ux * a, py + uy * a), (px - ux * a, py - uy * a),
                     (px + tx * 4.2, py + ty * 4.2)])
    shape = union(arc(cx, cy, r, w, 200, 330), head(328),
                  arc(cx, cy, r, w, 20, 150), head(148))
    cv.fill(shape, col)
    return cv


def icon_measure():
    cv = Canvas(24, BG)
    green, red = (40, 165, 70), (215, 45, 40)
    cv.fill(poly([(1.5, 4.5), (1.5, 19.5), (12, 12)]), shade(green, 0.6))
    cv.fill(poly([(2.6, 6.6), (2.6, 17.4), (10.0, 12)]), green)
    cv.fill(rrect(13, 7, 22, 16, 1.0), shade(red, 0.6))
    cv.fill(rect(14, 8, 21, 15), red)
    return cv


def icon_floppy():
    cv = Canvas(24, BG)
    blue = (44, 96, 178)
    dark = shade(blue, 0.55)
    cv.fill(poly([(2.5, 2.5), (18.5, 2.5), (21.5, 5.5), (21.5, 21.5), (2.5, 21.5)]), dark)
    cv.fill(poly([(3.5, 3.5), (18.1, 3.5), (20.5, 5.9), (20.5, 20.5), (3.5, 20.5)]), blue)
    # metal shutter with its slot
    cv.fill(rect(7, 3.5, 17, 9.5), (150, 156, 166))
    cv.fill(rect(7.8, 3.5, 16.2, 8.7), (208, 212, 218))
    cv.fill(rect(13, 4.5, 15, 7.8), dark)
    # paper label
    cv.fill(rect(6, 12, 18, 20.5), (232, 234, 238))
    cv.fill(rect(6, 12, 18, 13), (200, 60, 50))
    for y in (15, 17.5):
        cv.fill(rect(7.5, y, 16.5, y + 1), (160, 166, 176))
    return cv


def icon_folder():
    cv = Canvas(24, BG)
    back, front = (214, 160, 48), (250, 206, 92)
    edge = (150, 104, 22)
    outer_back = poly([(1.5, 4), (8.5, 4), (10.5, 6.5), (20.5, 6.5), (20.5, 20), (1.5, 20)])
    inner_back = poly([(2.5, 5), (8.0, 5), (10.0, 7.5), (19.5, 7.5), (19.5, 19), (2.5, 19)])
    cv.fill(outer_back, edge)
    cv.fill(inner_back, back)
    cv.fill(rect(4.5, 8.5, 17.5, 14), WHITE)  # sheet peeking out
    cv.fill(poly([(6, 10), (23.2, 10), (19.8, 20.2), (1.2, 20.2)]), edge)
    cv.fill(poly([(6.8, 11), (21.8, 11), (19.1, 19.2), (2.6, 19.2)]), front)
    return cv


def icon_info():
    cv = Canvas(24, BG)
    blue = (36, 110, 205)
    cv.fill(circle(12, 12, 10.5), shade(blue, 0.6))
    cv.fill(circle(12, 12, 9.5), blue)
    cv.fill(circle(12, 6.9, 1.65), WHITE)
    glyph = [
        "###.",
        ".##.",
        ".##.",
        ".##.",
        ".##.",
        ".##.",
        ".##.",
        "####",
    ]
    cv.fill(pixels(glyph, 10, 10), WHITE)
    return cv


DIGITS = {
    '1': ["...##...",
          "..###...",
          ".####...",
          "##.##...",
          "...##...",
          "...##...",
          "...##...",
          "...##...",
          "...##...",
          "...##...",
          ".######.",
          ".######."],
    '2': [".######.",
          "##....##",
          "##....##",
          "......##",
          ".....##.",
          "....##..",
          "...##...",
          "..##....",
          ".##.....",
          "##......",
          "########",
          "########"],
    '3': [".######.",
          "##....##",
          "......##",
          "......##",
          "...####.",
          "...####.",
          "......##",
          "......##",
          "......##",
          "##....##",
          "##....##",
          ".######."],
    '4': [".....##.",
          "....###.",
          "...####.",
          "..##.##.",
          ".##..##.",
          "##...##.",
          "##...##.",
          "########",
          "########",
          ".....##.",
          ".....##.",
          ".....##."],
    '5': ["########",
          "########",
          "##......",
          "##......",
          "#######.",
          "########",
          "......##",
          "......##",
          "......##",
          "##....##",
          "##....##",
          ".######."],
    '6': ["..#####.",
          ".##.....",
          "##......",
          "##......",
          "#######.",
          "########",
          "##....##",
          "##....##",
          "##....##",
          "##....##",
          "##....##",
          ".######."],
    '7': ["########",
          "########",
          "......##",
          ".....##.",
          ".....##.",
          "....##..",
          "....##..",
          "...##...",
          "...##...",
          "..##....",
          "..##....",
          "..##...."],
    '8': [".######.",
          "##....##",
          "##....##",
          "##....##",
          ".##..##.",
          "..####..",
          ".##..##.",
          "##....##",
          "##....##",
          "##....##",
          "##....##",
          ".######."],
}


def draw_thermometer(cv, x0, top, bulb_cy, tube_w, bulb_r, level, color, edge=INK):
    """Glass tube on a round bulb, filled with `color` up to y = level."""
    cx = x0 + tube_w / 2.0
    outer = union(rrect(x0, top, x0 + tube_w, bulb_cy, tube_w / 2.0),
                  circle(cx, bulb_cy, bulb_r))
    inner = union(rrect(x0 + 1, top + 1, x0 + tube_w - 1, bulb_cy, tube_w / 2.0 - 1),
                  circle(cx, bulb_cy, bulb_r - 1))
    cv.fill(outer, edge)
    cv.fill(inner, WHITE)
    cv.fill(both(inner, lambda x, y: y >= level), color)
    # a glint on the bulb keeps light colours from looking flat
    cv.fill(circle(cx - bulb_r * 0.35, bulb_cy - bulb_r * 0.35, bulb_r * 0.22),
            shade(color, 1.6))


def icon_thermometer(n):
    cv = Canvas(24, BG)
    color = SERIES[n - 1]
    draw_thermometer(cv, 3.0, 1.0, 18.0, 6.0, 4.5, 7.0, color)
    cv.fill(pixels(DIGITS[str(n)], 14, 6), INK)
    return cv


def icon_time_axis():
    """A clock face over an axis: the chart's times along the bottom."""
    cv = Canvas(24, BG)
    cv.fill(rect(2, 19, 22, 21), INK)
    for x in (5, 10, 15, 20):
        cv.fill(rect(x, 21, x + 1, 23), INK)
    cv.fill(circle(12, 9.5, 8), INK)
    cv.fill(circle(12, 9.5, 6.8), WHITE)
    cv.fill(seg(12, 9.5, 12, 4.5, 1.6), INK)
    cv.fill(seg(12, 9.5, 15.5, 11.5, 1.6), INK)
    cv.fill(circle(12, 9.5, 1.2), (215, 45, 40))
    return cv


def icon_full_view():
    """Four arrows pointing out to the corners of a frame: everything again."""
    cv = Canvas(24, BG)
    blue = (36, 110, 205)
    cv.fill(rrect(6, 6, 18, 18, 1.0), shade(blue, 0.6))
    cv.fill(rect(7, 7, 17, 17), WHITE)
    cv.fill(polyline([(8, 15), (11, 11), (13, 13), (16, 9)], 1.5), blue)
    for sx, sy in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
        tip = (12 + sx * 10.5, 12 + sy * 10.5)
        cv.fill(poly([tip, (tip[0] - sx * 5, tip[1]), (tip[0], tip[1] - sy * 5)]), INK)
    return cv


def icon_statistics():
    """A sigma beside bars of a minimum, a mean and a maximum."""
    cv = Canvas(24, BG)
    cv.fill(polyline([(10, 4), (3, 4), (7.5, 11.5), (3, 19), (10, 19)], 2.0), INK)
    for i, (h, col) in enumerate(((6, SERIES[0]), (10, SERIES[1]), (15, SERIES[2]))):
        x0 = 12.5 + i * 3.8
        cv.fill(rect(x0, 20 - h, x0 + 3, 20), shade(col, 0.7))
        cv.fill(rect(x0 + 0.6, 20.6 - h, x0 + 2.4, 20), col)
    cv.fill(rect(11.5, 20, 23, 21), INK)
    return cv


def icon_chart_image():
    """A framed picture of a chart: the chart saved or copied as an image."""
    cv = Canvas(24, BG)
    cv.fill(rrect(1.5, 3.5, 22.5, 20.5, 1.5), (96, 104, 118))
    cv.fill(rect(2.8, 4.8, 21.2, 19.2), (20, 22, 26))
    cv.fill(polyline([(4.5, 16), (8.5, 11), (12, 13.5), (15.5, 7.5), (19.5, 9.5)], 1.8), SERIES[0])
    cv.fill(polyline([(4.5, 17.5), (9, 15.5), (13, 16.5), (19.5, 13)], 1.5), SERIES[3])
    return cv


def icon_csv_export():
    """A sheet of cells with an arrow out of it: the table to a spreadsheet."""
    cv = Canvas(24, BG)
    green = (33, 115, 70)
    cv.fill(rect(2, 2, 17, 21), shade(green, 0.7))
    cv.fill(rect(3, 3, 16, 20), WHITE)
    cv.fill(rect(3, 3, 16, 6.5), green)
    for y in (10, 13.5, 17):
        cv.fill(rect(3, y, 16, y + 0.8), (170, 180, 176))
    for x in (7.5, 11.5):
        cv.fill(rect(x, 3, x + 0.8, 20), (170, 180, 176))
    cv.fill(seg(13, 15, 20, 15, 2.2), (215, 45, 40))
    cv.fill(poly([(23.5, 15), (18.5, 10.5), (18.5, 19.5)]), (215, 45, 40))
    return cv


def icon_app(out=None):
    cv = Canvas(32, None, out)
    # chart panel behind the thermometer
    cv.fill(rrect(9.5, 3.5, 31, 24.5, 1.5), (96, 104, 118))
    cv.fill(rrect(10.5, 4.5, 30, 23.5, 1.0), WHITE)
    for y in (9, 14, 19):
        cv.fill(rect(14, y, 29, y + 1), (218, 224, 232))
    cv.fill(rect(13, 6, 14, 22), (120, 126, 138))
    cv.fill(rect(13, 21, 29, 22), (120, 126, 138))
    cv.fill(polyline([(15.5, 17.5), (18.5, 13), (21.5, 15.5), (24.5, 8.5), (28, 10.5)], 2.0),
            (0, 120, 220))
    draw_thermometer(cv, 2.0, 1.0, 25.0, 8.0, 5.6, 12.0, (226, 32, 20))
    return cv


# ---------------------------------------------------------------- main

def main():
    if len(sys.argv) == 4 and sys.argv[1] == '--png':
        with open(sys.argv[3], 'wb') as fh:
            fh.write(png_bytes(icon_app(int(sys.argv[2])).resolve()))
        return 0
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    bmps = {
        'polacz': icon_plug,
        'odswiez1': icon_refresh,
        'pomiar1': icon_measure,
        'zapisz': icon_floppy,
        'odtworz': icon_folder,
        'info': icon_info,
        'os_czasu': icon_time_axis,
        'pelny_widok': icon_full_view,
        'statystyka': icon_statistics,
        'obraz_wykresu': icon_chart_image,
        'eksport_csv': icon_csv_export,
    }
    for n in range(1, 9):
        bmps['termometr_%d' % n] = (lambda k: lambda: icon_thermometer(k))(n)
    os.makedirs(os.path.join(root, 'Ikony'), exist_ok=True)
    for name, make in bmps.items():
        with open(os.path.join(root, 'Ikony', name + '.bmp'), 'wb') as fh:
            fh.write(bmp_bytes(make().resolve()))
    with open(os.path.join(root, 'app', 'aaaa_icon.xpm'), 'w', newline='\n') as fh:
        fh.write(xpm_text(icon_app().resolve(), 'aaaa_icon_xpm'))
    return 0


if __name__ == '__main__':
    sys.exit(main())
