#!/usr/bin/env python3
"""Draws the plug-in's embedded images (resources/images/*.png) from simple vector shapes.

Every image is built here from circles, rounded boxes, strokes and polygons, edges smoothed by
their distance to the shape, and written as an 8-bit PNG with the standard library alone:
    tools/draw-images.py [output folder]      (default: resources/images beside this script)
The output is the same on every run, so the committed files change only when this script does.
"""
import math
import os
import struct
import sys
import zlib

# ---- shapes: signed distance in pixels, negative inside ------------------------------------------


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r, width):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - width / 2


def box(x0, y0, x1, y1, radius=0.0):
    cx, cy, hw, hh = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2

    def d(x, y):
        qx = abs(x - cx) - hw + radius
        qy = abs(y - cy) - hh + radius
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - radius

    return d


def segment(ax, ay, bx, by, width):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy or 1e-9

    def d(x, y):
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
        return math.hypot(x - ax - t * dx, y - ay - t * dy) - width / 2

    return d


def polyline(points, width):
    parts = [segment(*points[i], *points[i + 1], width) for i in range(len(points) - 1)]
    return lambda x, y: min(p(x, y) for p in parts)


def polygon(points):
    n = len(points)

    def d(x, y):
        best = float("inf")
        inside = False
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            dx, dy = bx - ax, by - ay
            length2 = dx * dx + dy * dy or 1e-9
            t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length2))
            best = min(best, math.hypot(x - ax - t * dx, y - ay - t * dy))
            if (ay > y) != (by > y) and x < ax + (y - ay) * dx / (by - ay):
                inside = not inside
        return -best if inside else best

    return d


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def subtract(shape, cut):
    return lambda x, y: max(shape(x, y), -cut(x, y))


# ---- paint --------------------------------------------------------------------------------------


def solid(r, g, b, a=255):
    return lambda x, y: (r, g, b, a)


def vertical(top, bottom, y0, y1):
    def paint(x, y):
        t = max(0.0, min(1.0, (y - y0) / ((y1 - y0) or 1)))
        return tuple(top[i] + (bottom[i] - top[i]) * t for i in range(4))

    return paint


class Canvas:
    def __init__(self, width, height, background=(0, 0, 0, 0)):
        self.width, self.height = width, height
        self.pixels = [list(background) for _ in range(width * height)]

    def fill(self, shape, paint):
        for j in range(self.height):
            y = j + 0.5
            for i in range(self.width):
                x = i + 0.5
                coverage = max(0.0, min(1.0, 0.5 - shape(x, y)))
                if coverage <= 0.0:
                    continue
                r, g, b, a = paint(x, y)
                a = a / 255.0 * coverage
                dst = self.pixels[j * self.width + i]
                da = dst[3] / 255.0
                out = a + da * (1 - a)
                if out <= 0:
                    continue
                for k in range(3):
                    dst[k] = ((r if k == 0 else g if k == 1 else b) * a + dst[k] * da * (1 - a)) / out
                dst[3] = out * 255.0

    def png(self, alpha=True):
        rows = bytearray()
        for j in range(self.height):
            rows.append(0)
            for i in range(self.width):
                p = self.pixels[j * self.width + i]
                channels = p if alpha else p[:3]
                rows.extend(max(0, min(255, int(round(c)))) for c in channels)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6 if alpha else 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) +
                chunk(b"IEND", b""))


# ---- the images ---------------------------------------------------------------------------------

INK = (38, 44, 56, 255)
LIGHT = (246, 248, 250, 255)


def node(width, height, top, bottom, glyph):
    """A circuit node: a rounded body with a soft rim and a light glyph."""
    c = Canvas(width, height)
    c.fill(box(1, 1, width - 1, height - 1, 9), solid(20, 24, 32, 110))
    c.fill(box(2, 2, width - 2, height - 3, 8), vertical(top, bottom, 2, height - 3))
    c.fill(box(4, 3, width - 4, height * 0.45, 6), solid(255, 255, 255, 40))
    glyph(c, width / 2, height / 2)
    return c


def g_entry(c, x, y):  # an arrow into a bar
    c.fill(union(segment(x - 12, y, x + 4, y, 4), polygon([(x + 2, y - 8), (x + 11, y), (x + 2, y + 8)])), solid(*LIGHT))
    c.fill(segment(x + 14, y - 12, x + 14, y + 12, 3), solid(*LIGHT))


def g_exit(c, x, y):  # a bar, then an arrow out
    c.fill(segment(x - 14, y - 12, x - 14, y + 12, 3), solid(*LIGHT))
    c.fill(union(segment(x - 9, y, x + 6, y, 4), polygon([(x + 4, y - 8), (x + 13, y), (x + 4, y + 8)])), solid(*LIGHT))


def g_midi(c, x, y):  # a five-pin socket
    c.fill(ring(x, y, 12, 3), solid(*LIGHT))
    for k in range(5):
        a = math.pi * (0.75 + k * 0.375)
        c.fill(circle(x + 7 * math.cos(a), y - 7 * math.sin(a) + 2, 1.8), solid(*LIGHT))


def g_volume(c, x, y):  # a rising wedge
    c.fill(polygon([(x - 14, y + 10), (x + 14, y + 10), (x + 14, y - 12)]), solid(*LIGHT))


def g_adsr(c, x, y):  # attack, decay, sustain, release
    c.fill(polyline([(x - 15, y + 11), (x - 8, y - 12), (x - 2, y - 2), (x + 8, y - 2), (x + 15, y + 11)], 3),
           solid(*LIGHT))


def g_step(c, x, y):  # stairs
    c.fill(polyline([(x - 15, y + 11), (x - 15, y + 3), (x - 5, y + 3), (x - 5, y - 5), (x + 5, y - 5),
                     (x + 5, y - 12), (x + 15, y - 12)], 3), solid(*LIGHT))


def g_split(c, x, y):  # one line into two
    c.fill(union(segment(x - 15, y, x - 2, y, 3), segment(x - 2, y, x + 13, y - 10, 3),
                 segment(x - 2, y, x + 13, y + 10, 3)), solid(*LIGHT))
    c.fill(union(circle(x + 13, y - 10, 3), circle(x + 13, y + 10, 3)), solid(*LIGHT))


def g_peak(c, x, y):  # bars with a peak mark
    for k, h in enumerate((8, 14, 20, 11)):
        c.fill(box(x - 15 + k * 8, y + 12 - h, x - 10 + k * 8, y + 12, 1), solid(*LIGHT))
    c.fill(segment(x - 16, y - 12, x + 16, y - 12, 2), solid(255, 214, 90, 255))


def g_switch(c, x, y):  # a switch: contacts and a lever
    c.fill(union(circle(x - 12, y + 6, 3), circle(x + 12, y + 6, 3), circle(x + 12, y - 8, 3)), solid(*LIGHT))
    c.fill(segment(x - 12, y + 6, x + 10, y - 7, 3), solid(*LIGHT))


def g_plug(c, x, y):  # a plug with two prongs
    c.fill(box(x - 9, y - 4, x + 9, y + 9, 3), solid(*LIGHT))
    c.fill(union(box(x - 6, y - 13, x - 3, y - 4), box(x + 3, y - 13, x + 6, y - 4)), solid(*LIGHT))
    c.fill(segment(x, y + 9, x, y + 15, 3), solid(*LIGHT))


def g_remote(c, x, y):  # an antenna with waves
    c.fill(union(segment(x, y - 2, x, y + 14, 3), polygon([(x - 6, y + 14), (x + 6, y + 14), (x, y + 6)])),
           solid(*LIGHT))
    for r in (6, 11):
        c.fill(subtract(ring(x, y - 2, r, 2.5), box(x - 20, y - 2 + r * 0.45, x + 20, y + 30)), solid(*LIGHT))


def g_packet(c, x, y):  # three nodes in a box
    c.fill(subtract(box(x - 15, y - 13, x + 15, y + 13, 4), box(x - 12.5, y - 10.5, x + 12.5, y + 10.5, 2.5)),
           solid(*LIGHT))
    c.fill(union(circle(x - 6, y - 4, 3), circle(x + 6, y - 4, 3), circle(x, y + 5, 3)), solid(*LIGHT))


def small_icon(width, height, draw):
    c = Canvas(width, height)
    draw(c, width, height)
    return c


def i_plugin(c, w, h):
    c.fill(box(2, 2, w - 2, h - 2, 4), vertical((104, 156, 226, 255), (52, 92, 170, 255), 2, h - 2))
    c.fill(union(box(8, 6, 11, 11), box(14, 6, 17, 11)), solid(*LIGHT))
    c.fill(box(7, 11, 18, 17, 2), solid(*LIGHT))


def i_processor(c, w, h):
    c.fill(box(5, 5, w - 5, h - 5, 2), vertical((120, 200, 140, 255), (48, 130, 80, 255), 5, h - 5))
    for k in range(3):
        p = 8 + k * 4.5
        c.fill(union(segment(p, 1.5, p, 5, 1.6), segment(p, h - 5, p, h - 1.5, 1.6), segment(1.5, p, 5, p, 1.6),
                     segment(w - 5, p, w - 1.5, p, 1.6)), solid(*INK))
    c.fill(box(9.5, 9.5, w - 9.5, h - 9.5, 1), solid(*LIGHT))


def i_e(c, w, h):
    c.fill(circle(w / 2, h / 2, w / 2 - 1), vertical((250, 170, 80, 255), (220, 110, 40, 255), 0, h))
    c.fill(subtract(ring(w / 2, h / 2, 5.5, 2.4), box(w / 2 + 1, h / 2 + 0.5, w, h / 2 + 6)), solid(*LIGHT))
    c.fill(segment(w / 2 - 5.5, h / 2, w / 2 + 5.5, h / 2, 2.2), solid(*LIGHT))


def i_folder(c, w, h, open_=False):
    back = vertical((238, 198, 92, 255), (208, 158, 52, 255), 0, h)
    c.fill(union(box(1, 3, w - 1, h - 1, 2), box(1, 1, w * 0.45, 5, 1.5)), back)
    if open_:
        c.fill(polygon([(4, 7), (w - 0.5, 7), (w - 4, h - 1), (0.5, h - 1)]), solid(250, 222, 140, 255))
    else:
        c.fill(box(1, 6, w - 1, h - 1, 2), solid(246, 210, 112, 255))


def i_knob(c, w, h):
    c.fill(circle(w / 2, h / 2 + 0.5, 10.5), vertical((200, 206, 216, 255), (110, 118, 132, 255), 0, h))
    c.fill(circle(w / 2, h / 2 + 0.5, 7.5), vertical((90, 98, 112, 255), (150, 158, 170, 255), 0, h))
    c.fill(segment(w / 2, h / 2 + 0.5, w / 2 + 5, h / 2 - 4.5, 2.2), solid(*LIGHT))


def i_bkgrey(c, w, h):
    c.fill(box(0, 0, w, h), solid(96, 99, 104, 255))
    c.fill(box(0, 0, w, 1), solid(112, 115, 120, 255))


def i_plus(c, w, h):
    c.fill(circle(w / 2, h / 2, w / 2 - 1), vertical((110, 196, 120, 255), (52, 140, 66, 255), 0, h))
    c.fill(union(segment(7, h / 2, w - 7, h / 2, 3), segment(w / 2, 7, w / 2, h - 7, 3)), solid(*LIGHT))


def i_iplug(c, w, h):
    c.fill(polygon([(1, 1), (w - 1, h / 2), (1, h - 1)]), solid(70, 150, 230, 255))


def i_inf(c, w, h):  # an information badge
    c.fill(box(2, 2, w - 2, h - 2, 12), vertical((92, 150, 230, 255), (40, 90, 180, 255), 2, h - 2))
    c.fill(circle(w / 2, 18, 5), solid(*LIGHT))
    c.fill(box(w / 2 - 4.5, 28, w / 2 + 4.5, h - 12, 2), solid(*LIGHT))


def i_warning(c, w, h):
    c.fill(polygon([(w / 2, 22), (w - 18, h - 36), (18, h - 36)]), solid(60, 40, 10, 90))
    outer = polygon([(w / 2, 14), (w - 22, h - 44), (22, h - 44)])
    c.fill(outer, vertical((255, 214, 90, 255), (240, 160, 30, 255), 14, h - 44))
    c.fill(subtract(outer, polygon([(w / 2, 44), (w - 50, h - 60), (50, h - 60)])), solid(150, 90, 10, 255))
    c.fill(box(w / 2 - 14, 120, w / 2 + 14, 250, 12), solid(*INK))
    c.fill(circle(w / 2, 290, 17), solid(*INK))


def i_logo(c, w, h):  # a grid of nodes wired into a ring
    c.fill(circle(w / 2, h / 2, 150), vertical((48, 62, 86, 255), (20, 26, 38, 255), 10, h - 10))
    c.fill(ring(w / 2, h / 2, 146, 4), solid(120, 180, 255, 255))
    points = [(w / 2 + 92 * math.cos(k * math.pi / 3), h / 2 + 92 * math.sin(k * math.pi / 3)) for k in range(6)]
    for k in range(6):
        a, b = points[k], points[(k + 2) % 6]
        c.fill(segment(a[0], a[1], b[0], b[1], 5), solid(120, 180, 255, 200))
    for p in points:
        c.fill(circle(p[0], p[1], 20), solid(250, 200, 90, 255))
        c.fill(circle(p[0], p[1], 9), solid(*INK))
    c.fill(circle(w / 2, h / 2, 28), solid(*LIGHT))


def floor(size):
    """The background texture: a quiet grid on a dark ground, without alpha."""
    c = Canvas(size, size, (44, 47, 52, 255))
    state = 12345
    for j in range(size):
        for i in range(size):
            state = (state * 1103515245 + 12345) & 0x7FFFFFFF
            n = (state >> 16) % 9 - 4
            grid = 10 if i % 32 == 0 or j % 32 == 0 else 0
            p = c.pixels[j * size + i]
            for k in range(3):
                p[k] += n + grid
    return c


def images():
    blue = ((98, 150, 220, 255), (44, 82, 150, 255))
    green = ((110, 190, 120, 255), (44, 120, 60, 255))
    orange = ((236, 160, 80, 255), (180, 96, 30, 255))
    purple = ((160, 120, 210, 255), (96, 60, 150, 255))
    grey = ((150, 156, 168, 255), (84, 90, 102, 255))
    return [
        ("entry.png", node(49, 51, *green, g_entry), True),
        ("logo.png", small_icon(320, 320, i_logo), True),
        ("plugin.png", small_icon(25, 25, i_plugin), True),
        ("e.png", small_icon(23, 23, i_e), True),
        ("glint-floor.png", floor(446), False),
        ("midiReceiver.png", node(49, 51, *purple, g_midi), True),
        ("volume_node.png", node(49, 51, *blue, g_volume), True),
        ("folder.png", small_icon(25, 18, lambda c, w, h: i_folder(c, w, h)), True),
        ("adsr_trigger.png", node(49, 51, *orange, g_adsr), True),
        ("processor.png", small_icon(25, 25, i_processor), True),
        ("step_adapter.png", node(49, 51, *grey, g_step), True),
        ("channel_split.png", node(49, 51, *blue, g_split), True),
        ("exit.png", node(49, 51, *orange, g_exit), True),
        ("knob.png", small_icon(25, 23, i_knob), True),
        ("bkgrey.png", small_icon(10, 7, i_bkgrey), True),
        ("peak_tracker.png", node(49, 51, *green, g_peak), True),
        ("warning_icon.png", small_icon(400, 400, i_warning), True),
        ("plus.png", small_icon(25, 25, i_plus), True),
        ("hfolder.png", small_icon(24, 17, lambda c, w, h: i_folder(c, w, h, True)), True),
        ("packet.png", node(50, 51, *grey, g_packet), True),
        ("iplug.png", small_icon(12, 11, i_iplug), True),
        ("oSwitch.png", node(49, 51, *purple, g_switch), True),
        ("vstPlugNode.png", node(49, 51, *blue, g_plug), True),
        ("inf_icon.png", small_icon(82, 72, i_inf), True),
        ("remoteChReceiver.png", node(50, 51, *purple, g_remote), True),
    ]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources", "images")
    os.makedirs(out, exist_ok=True)
    for name, canvas, alpha in images():
        with open(os.path.join(out, name), "wb") as f:
            f.write(canvas.png(alpha))


if __name__ == "__main__":
    main()
