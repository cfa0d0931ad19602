#!/usr/bin/env python3
"""Draws the button pictures of the catalogue window and the schemes manager as 64 x 64 PNG
files and the MarkCables window's four wide shape previews (python3 only, no extra
packages). Run it in this folder to make them again."""
import math
import struct
import zlib

SIZE = 64
SS = 4  # samples per pixel side, for smooth edges


class Canvas:
    def __init__(self, width=SIZE, height=SIZE):
        self.width, self.height = width, height
        self.px = [[(0, 0, 0, 0)] * width for _ in range(height)]

    def shape(self, inside, color, box=None):
        """Paints color where inside(x, y) holds, with coverage from SS x SS samples; box
        (x1, y1, x2, y2), when given, limits the pixels looked at."""
        r, g, b = color
        x1, y1, x2, y2 = box or (0, 0, self.width, self.height)
        x1, y1 = max(0, int(x1)), max(0, int(y1))
        x2, y2 = min(self.width, int(math.ceil(x2))), min(self.height, int(math.ceil(y2)))
        for py in range(y1, y2):
            for px in range(x1, x2):
                hits = 0
                for sy in range(SS):
                    for sx in range(SS):
                        if inside(px + (sx + 0.5) / SS, py + (sy + 0.5) / SS):
                            hits += 1
                if hits:
                    a = hits / (SS * SS)
                    br, bg, bb, ba = self.px[py][px]
                    ba /= 255.0
                    oa = a + ba * (1 - a)
                    mix = lambda c, d: int(round((c * a + d * ba * (1 - a)) / oa))
                    self.px[py][px] = (mix(r, br), mix(g, bg), mix(b, bb), int(round(oa * 255)))

    def png(self, path):
        raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in self.px)
        def chunk(kind, data):
            return (struct.pack(">I", len(data)) + kind + data
                    + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
        data = (b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
        with open(path, "wb") as f:
            f.write(data)


def segment(x1, y1, x2, y2, width):
    def inside(x, y):
        dx, dy = x2 - x1, y2 - y1
        t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - (x1 + t * dx), y - (y1 + t * dy)) <= width / 2
    return inside


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def frame(x, y, w, h, width):
    def inside(px, py):
        outer = x <= px <= x + w and y <= py <= y + h
        inner = x + width < px < x + w - width and y + width < py < y + h - width
        return outer and not inner
    return inside


def arc(cx, cy, radius, width, start, end):
    """Ring part from angle start to end (degrees, counter-clockwise, y pointing up)."""
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if abs(d - radius) > width / 2:
            return False
        angle = math.degrees(math.atan2(cy - y, x - cx)) % 360
        return (angle - start) % 360 <= (end - start) % 360
    return inside


BLUE = (52, 120, 200)
GREY = (110, 110, 110)
GREEN = (60, 160, 80)
ORANGE = (230, 140, 40)


def device(c, color=GREY):
    """A device block with two pins on each side."""
    c.shape(frame(20, 14, 24, 38, 3), color)
    for y in (24, 40):
        c.shape(segment(8, y, 20, y, 3), color)
        c.shape(segment(44, y, 56, y, 3), color)


def change_filters():
    c = Canvas()
    device(c)
    # A funnel over the block: only some connectors pass.
    c.shape(polygon([(22, 4), (60, 4), (46, 22), (46, 34), (36, 40), (36, 22)]), BLUE)
    return c


def change_connectors():
    c = Canvas()
    device(c)
    # Arrows that swap the connectors of the two sides.
    c.shape(segment(12, 58, 52, 58, 3), ORANGE)
    c.shape(polygon([(52, 52), (60, 58), (52, 64)]), ORANGE)
    c.shape(segment(12, 6, 52, 6, 3), ORANGE)
    c.shape(polygon([(12, 0), (4, 6), (12, 12)]), ORANGE)
    return c


def update_version():
    c = Canvas()
    # Two arrows chasing each other round a circle.
    c.shape(arc(32, 32, 20, 6, 20, 160), GREEN)
    c.shape(arc(32, 32, 20, 6, 200, 340), GREEN)
    c.shape(polygon([(4, 26), (22, 26), (13, 38)]), GREEN)
    c.shape(polygon([(42, 38), (60, 38), (51, 26)]), GREEN)
    return c


# ---- MarkCables shape previews: a cable leg ending in the marker outline, TEXT inside ----

INK = (40, 40, 40)
STROKE = 4


def stroke(c, points, closed=False):
    """Straight strokes through the points."""
    pairs = list(zip(points, points[1:] + (points[:1] if closed else [])))
    for (xa, ya), (xb, yb) in pairs:
        pad = STROKE
        c.shape(segment(xa, ya, xb, yb, STROKE), INK,
                (min(xa, xb) - pad, min(ya, yb) - pad, max(xa, xb) + pad, max(ya, yb) + pad))


def word_text(c, x, y, height):
    """The word TEXT in strokes, its top-left corner at (x, y)."""
    w = height * 0.7
    gap = height * 0.3
    letters = [
        [[(0, 0), (w, 0)], [(w / 2, 0), (w / 2, height)]],                       # T
        [[(w, 0), (0, 0), (0, height), (w, height)], [(0, height / 2), (w * 0.8, height / 2)]],
        [[(0, 0), (w, height)], [(w, 0), (0, height)]],                           # X
        [[(0, 0), (w, 0)], [(w / 2, 0), (w / 2, height)]],                       # T
    ]
    for i, letter in enumerate(letters):
        dx = x + i * (w + gap)
        for line in letter:
            stroke(c, [(dx + a, y + b) for a, b in line])


def preview(kind, width=566, height=111):
    c = Canvas(width, height)
    mid = height / 2
    top, bottom = mid - 30, mid + 30
    start, body, end = 12, 200, width - 30
    stroke(c, [(start, mid), (body, mid)])
    notch = 30
    if kind == "arrow":
        tip = body + 60
        stroke(c, [(body, top), (tip, mid), (body, bottom), (body + 20, mid)], closed=True)
        return c
    if kind == "feather":
        outline = [(body, mid), (body - notch, top), (end - notch, top), (end, mid),
                   (end - notch, bottom), (body - notch, bottom)]
    elif kind == "hexagon":
        outline = [(body, mid), (body + notch, top), (end - notch, top), (end, mid),
                   (end - notch, bottom), (body + notch, bottom)]
    else:
        outline = [(body, top), (end, top), (end, bottom), (body, bottom)]
    stroke(c, outline, closed=True)
    word_text(c, (body + end) / 2 - 75, mid - 16, 32)
    return c


def export_as_excel():
    c = Canvas()
    # A sheet with a grid, and an arrow leaving it.
    c.shape(frame(6, 8, 38, 48, 3), GREEN)
    for y in (20, 32, 44):
        c.shape(segment(8, y, 42, y, 2), GREEN)
    c.shape(segment(20, 10, 20, 54, 2), GREEN)
    c.shape(segment(34, 32, 54, 32, 5), BLUE)
    c.shape(polygon([(50, 22), (62, 32), (50, 42)]), BLUE)
    return c


def update_family_instances():
    c = Canvas()
    # Three list rows inside a circular refresh arrow.
    c.shape(arc(32, 32, 24, 5, 40, 320), BLUE)
    c.shape(polygon([(48, 4), (60, 18), (44, 20)]), BLUE)
    for y in (24, 32, 40):
        c.shape(segment(22, y, 42, y, 4), GREY)
    return c


if __name__ == "__main__":
    preview("feather").png("1_1.png")
    preview("arrow").png("2_1.png")
    preview("hexagon").png("3_1.png")
    preview("rectangle", 567, 112).png("4_1.png")
    change_filters().png("change_filters_1.png")
    change_connectors().png("change_connectors_2.png")
    update_version().png("update_version.png")
    export_as_excel().png("export_as_excel.png")
    update_family_instances().png("update_family_instances.png")
