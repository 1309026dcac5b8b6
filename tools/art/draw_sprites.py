#!/usr/bin/env python3
"""Draws every sprite of the game and writes them as PNG into content/sprites/.

Flat shapes with a darker outline, drawn from signed distance functions with one-pixel anti-aliasing. Sprites
meant to take a kingdom's colour are drawn in white and greys (the renderer multiplies by the tint), so shading
and outlines stay darker shades of that colour. A `<name>.json` sidecar next to a PNG gives its pixels per unit,
pivot and nine-slice border when they differ from the defaults (100, centre, none).

Usage: tools/art/draw_sprites.py [output_dir]    (standard library only)
"""
import json
import math
import os
import struct
import sys
import zlib

# ---- PNG ------------------------------------------------------------------------------------------------------


def write_png(path, w, h, rgba):
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        raw += rgba[y * w * 4:(y + 1) * w * 4]

    def chunk(tag, data):
        c = struct.pack(">I", len(data)) + tag + data
        return c + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# ---- canvas ---------------------------------------------------------------------------------------------------


class Canvas:
    """RGBA floats, straight alpha; coordinates in pixels, origin top-left, y down."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.px = [[0.0, 0.0, 0.0, 0.0] for _ in range(w * h)]

    def fill(self, sdf, color, bbox=None, soft=0.0):
        """Paints where sdf < 0 (anti-aliased over one pixel, or `soft` pixels for a blurred edge)."""
        r, g, b = color[0], color[1], color[2]
        ca = color[3] if len(color) > 3 else 1.0
        x0, y0, x1, y1 = bbox if bbox else (0, 0, self.w, self.h)
        x0, y0 = max(0, int(x0)), max(0, int(y0))
        x1, y1 = min(self.w, int(math.ceil(x1))), min(self.h, int(math.ceil(y1)))
        edge = max(1.0, soft)
        for y in range(y0, y1):
            row = y * self.w
            for x in range(x0, x1):
                d = sdf(x + 0.5, y + 0.5)
                cov = 0.5 - d / edge
                if cov <= 0:
                    continue
                a = ca * (1.0 if cov >= 1 else cov)
                p = self.px[row + x]
                da = p[3]
                oa = a + da * (1 - a)
                if oa <= 0:
                    continue
                p[0] = (r * a + p[0] * da * (1 - a)) / oa
                p[1] = (g * a + p[1] * da * (1 - a)) / oa
                p[2] = (b * a + p[2] * da * (1 - a)) / oa
                p[3] = oa

    def save(self, path):
        out = bytearray()
        for p in self.px:
            out += bytes(max(0, min(255, int(round(c * 255)))) for c in p)
        write_png(path, self.w, self.h, out)


# ---- signed distances (negative inside) -----------------------------------------------------------------------


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def rbox(cx, cy, hw, hh, r=0.0):
    def f(x, y):
        qx = abs(x - cx) - hw + r
        qy = abs(y - cy) - hh + r
        return math.hypot(max(qx, 0), max(qy, 0)) + min(max(qx, qy), 0) - r
    return f


def capsule(ax, ay, bx, by, r):
    def f(x, y):
        pax, pay, bax, bay = x - ax, y - ay, bx - ax, by - ay
        l2 = bax * bax + bay * bay
        t = 0 if l2 == 0 else max(0, min(1, (pax * bax + pay * bay) / l2))
        return math.hypot(pax - bax * t, pay - bay * t) - r
    return f


def polygon(pts):
    n = len(pts)

    def f(x, y):
        d = (x - pts[0][0]) ** 2 + (y - pts[0][1]) ** 2
        s = 1.0
        j = n - 1
        for i in range(n):
            ex, ey = pts[j][0] - pts[i][0], pts[j][1] - pts[i][1]
            wx, wy = x - pts[i][0], y - pts[i][1]
            l2 = ex * ex + ey * ey
            t = 0 if l2 == 0 else max(0, min(1, (wx * ex + wy * ey) / l2))
            bx, by = wx - ex * t, wy - ey * t
            d = min(d, bx * bx + by * by)
            c1 = y >= pts[i][1]
            c2 = y < pts[j][1]
            c3 = ex * wy > ey * wx
            if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
                s = -s
            j = i
        return s * math.sqrt(d)
    return f


def union(*fs):
    return lambda x, y: min(f(x, y) for f in fs)


def subtract(a, b):
    return lambda x, y: max(a(x, y), -b(x, y))


def intersect(a, b):
    return lambda x, y: max(a(x, y), b(x, y))


def grow(f, k):
    return lambda x, y: f(x, y) - k


def ring(f, w):
    return lambda x, y: abs(f(x, y)) - w


def outlined(c, shape, fill, outline, width):
    """The shape in `fill` with an outline of `width` pixels around it (outside the shape)."""
    c.fill(grow(shape, width), outline)
    c.fill(shape, fill)


# ---- palette --------------------------------------------------------------------------------------------------

WHITE = (1, 1, 1, 1)
LIGHT = (0.86, 0.86, 0.88, 1)   # white shaded: tints to a lighter shade of the kingdom colour
MID = (0.62, 0.62, 0.66, 1)
DARK = (0.30, 0.30, 0.34, 1)    # outlines: tint to a dark shade of the kingdom colour
INK = (0.13, 0.13, 0.16, 1)
WOOD = (0.72, 0.50, 0.28, 1)
WOOD_LIGHT = (0.82, 0.62, 0.38, 1)
WOOD_DARK = (0.40, 0.25, 0.12, 1)
STONE = (0.55, 0.56, 0.60, 1)
STONE_LIGHT = (0.68, 0.69, 0.73, 1)
STONE_DARK = (0.25, 0.26, 0.30, 1)
GOLD = (1.0, 0.80, 0.18, 1)
GOLD_LIGHT = (1.0, 0.92, 0.50, 1)
GOLD_DARK = (0.72, 0.48, 0.05, 1)
METAL = (0.26, 0.27, 0.31, 1)
METAL_LIGHT = (0.48, 0.50, 0.55, 1)

SPRITES = {}


def sprite(name, w, h, ppu=None, pivot=None, border=None):
    def deco(fn):
        SPRITES[name] = (w, h, ppu, pivot, border, fn)
        return fn
    return deco


# ---- board ----------------------------------------------------------------------------------------------------


@sprite("cell", 128, 128, ppu=128)
def cell(c):
    c.fill(rbox(64, 64, 62, 62, 20), WHITE)
    # a faint lower lip so a flat board still reads as tiles
    c.fill(intersect(rbox(64, 64, 62, 62, 20), lambda x, y: 112 - y), (0.88, 0.88, 0.9, 1))


@sprite("cell_outline", 128, 128, ppu=128)
def cell_outline(c):
    c.fill(ring(rbox(64, 64, 58, 58, 18), 4), WHITE)


@sprite("castle", 128, 128, ppu=128)
def castle(c):
    def crenel_tower(cx, top, hw, bottom):
        body = rbox(cx, (top + bottom) / 2, hw, (bottom - top) / 2, 3)
        teeth = union(*[rbox(cx - hw + 5 + i * (2 * hw - 10) / 2, top - 6, 5, 7, 1.5) for i in range(3)])
        return union(body, teeth)
    keep = rbox(64, 80, 34, 34, 3)
    keep_teeth = union(*[rbox(36 + i * 14, 42, 5, 7, 1.5) for i in range(5)])
    left = crenel_tower(22, 40, 16, 114)
    right = crenel_tower(106, 40, 16, 114)
    shape = union(keep, keep_teeth, left, right)
    outlined(c, shape, WHITE, DARK, 4)
    c.fill(rbox(64, 104, 34, 10, 0), LIGHT, (20, 90, 108, 115))
    # gate and windows
    c.fill(union(rbox(64, 102, 13, 12, 0), circle(64, 90, 13)), DARK)
    c.fill(union(rbox(22, 64, 4, 8, 3), rbox(106, 64, 4, 8, 3)), DARK)
    # flag
    c.fill(capsule(64, 14, 64, 36, 2), DARK)
    c.fill(polygon([(66, 12), (88, 18), (66, 25)]), MID)


@sprite("house", 128, 128, ppu=128)
def house(c):
    roof = polygon([(14, 62), (64, 16), (114, 62)])
    body = rbox(64, 86, 38, 28, 3)
    chimney = rbox(92, 34, 7, 14, 1)
    outlined(c, union(roof, body, chimney), WHITE, DARK, 4)
    c.fill(grow(roof, -1), LIGHT)
    c.fill(rbox(64, 64, 44, 3, 1.5), DARK)
    c.fill(union(rbox(64, 98, 10, 16, 2)), DARK)  # door
    c.fill(union(rbox(40, 84, 8, 8, 1.5), rbox(88, 84, 8, 8, 1.5)), MID)
    c.fill(union(rbox(40, 84, 8, 1, 0), rbox(40, 84, 1, 8, 0), rbox(88, 84, 8, 1, 0), rbox(88, 84, 1, 8, 0)), DARK)


@sprite("cannon_tower", 128, 128, ppu=128)
def cannon_tower(c):
    body = rbox(64, 90, 38, 28, 3)
    teeth = union(*[rbox(32 + i * 16, 58, 6, 8, 1.5) for i in range(5)])
    outlined(c, union(body, teeth), WHITE, DARK, 4)
    c.fill(rbox(64, 110, 38, 8, 0), LIGHT, (22, 100, 106, 120))
    c.fill(union(rbox(44, 88, 7, 6, 1), rbox(84, 88, 7, 6, 1), rbox(64, 100, 7, 6, 1)), MID)
    # the cannon on the roof, aimed up and to the right
    barrel = capsule(50, 52, 92, 20, 10)
    outlined(c, barrel, METAL, INK, 3)
    c.fill(capsule(54, 46, 88, 20, 3.5), METAL_LIGHT)
    c.fill(circle(92, 20, 6), INK)
    outlined(c, circle(50, 56, 13), WOOD, WOOD_DARK, 3)
    c.fill(circle(50, 56, 4), WOOD_DARK)


@sprite("crossbow_tower", 128, 128, ppu=128)
def crossbow_tower(c):
    legs = union(polygon([(28, 122), (40, 76), (52, 76), (42, 122)]), polygon([(100, 122), (88, 76), (76, 76), (86, 122)]))
    brace = union(capsule(38, 110, 90, 88, 3.5), capsule(90, 110, 38, 88, 3.5))
    deck = rbox(64, 78, 44, 8, 2)
    outlined(c, union(legs, brace, deck), WHITE, DARK, 4)
    c.fill(rbox(64, 82, 44, 4, 0), LIGHT, (18, 78, 110, 88))
    # the crossbow seen from behind: an arched bow, its string, the stock and the bolt pointing up
    bow = intersect(ring(circle(64, 62, 40), 5), lambda x, y: y - 58)
    stock = rbox(64, 52, 7, 18, 2)
    outlined(c, union(bow, stock), WOOD, WOOD_DARK, 3)
    c.fill(capsule(25, 58, 103, 58, 1.5), INK)
    c.fill(capsule(64, 58, 64, 14, 2.5), METAL)
    outlined(c, polygon([(56, 18), (64, 4), (72, 18)]), METAL_LIGHT, INK, 1.5)


@sprite("coffee_shop", 128, 128, ppu=128)
def coffee_shop(c):
    # a big cup with saucer, handle and steam: reads as coffee at a glance
    cup = polygon([(24, 52), (94, 52), (86, 106), (32, 106)])
    cup = union(rbox(59, 79, 31, 27, 8), cup)
    handle = ring(circle(96, 72, 13), 5)
    saucer = rbox(60, 110, 46, 7, 6)
    shape = union(cup, handle, saucer)
    outlined(c, shape, WHITE, DARK, 4)
    c.fill(rbox(59, 56, 30, 5, 3), (0.45, 0.30, 0.20, 1))  # coffee surface
    c.fill(rbox(59, 82, 22, 5, 2), MID)  # band
    for x0 in (44, 60, 76):
        steam = union(capsule(x0, 44, x0 + 5, 34, 3), capsule(x0 + 5, 34, x0, 24, 3), capsule(x0, 24, x0 + 4, 14, 3))
        c.fill(steam, LIGHT)


def crate(c, step):
    box = rbox(64, 64, 52, 52, 6)
    outlined(c, box, WOOD, WOOD_DARK, 5)
    c.fill(rbox(64, 64, 40, 40, 2), WOOD_LIGHT)
    for k in range(3):
        c.fill(rbox(64, 38 + k * 26, 40, 1.5, 0), WOOD)
    c.fill(capsule(30, 30, 98, 98, 6), WOOD_DARK)
    c.fill(capsule(30, 30, 98, 98, 3), WOOD)
    for (x, y) in ((22, 22), (106, 22), (22, 106), (106, 106)):
        c.fill(circle(x, y, 4), METAL_LIGHT)
    if step >= 1:
        c.fill(union(capsule(82, 20, 70, 44, 2.5), capsule(70, 44, 80, 56, 2.5), capsule(26, 80, 46, 72, 2.5)), INK)
    if step >= 2:
        c.fill(polygon([(74, 70), (108, 62), (108, 110), (86, 108)]), INK)
        c.fill(union(capsule(20, 50, 44, 58, 2.5), capsule(44, 58, 52, 84, 2.5), capsule(64, 18, 58, 40, 2.5)), INK)
        c.fill(polygon([(78, 74), (104, 68), (104, 104), (88, 102)]), WOOD_DARK)


@sprite("crate_0", 128, 128, ppu=128)
def crate0(c):
    crate(c, 0)


@sprite("crate_1", 128, 128, ppu=128)
def crate1(c):
    crate(c, 1)


@sprite("crate_2", 128, 128, ppu=128)
def crate2(c):
    crate(c, 2)


@sprite("rock", 128, 128, ppu=128)
def rock(c):
    shape = polygon([(14, 104), (24, 56), (50, 26), (86, 22), (110, 50), (116, 100), (96, 116), (34, 118)])
    outlined(c, shape, STONE, STONE_DARK, 5)
    c.fill(polygon([(30, 60), (52, 34), (84, 30), (70, 56), (44, 70)]), STONE_LIGHT)
    c.fill(polygon([(72, 76), (108, 70), (110, 102), (92, 110)]), (0.45, 0.46, 0.50, 1))
    c.fill(union(capsule(52, 80, 70, 96, 2), capsule(86, 40, 96, 56, 2)), STONE_DARK)


# ---- troops and projectiles -----------------------------------------------------------------------------------


@sprite("troop_body", 64, 64, ppu=160)
def troop_body(c):
    outlined(c, circle(32, 32, 27), WHITE, DARK, 4)
    c.fill(intersect(circle(32, 32, 27), circle(26, 24, 30)), (1, 1, 1, 1))
    c.fill(subtract(circle(32, 32, 27), circle(28, 27, 26)), LIGHT)


@sprite("troop_eye", 32, 32, ppu=160)
def troop_eye(c):
    outlined(c, circle(16, 16, 13), WHITE, INK, 2)
    c.fill(circle(16, 11, 6.5), INK)   # the pupil looks "up": the sprite's forward
    c.fill(circle(14, 9, 2), WHITE)


@sprite("icon_troops", 64, 64)
def icon_troops(c):
    """Two troops side by side in the player's blue: the house card's description icon."""
    blue, blue_dark = (0.36, 0.58, 1.0, 1), (0.12, 0.24, 0.62, 1)
    for cx, cy, r in ((22, 36, 15), (42, 30, 17)):
        outlined(c, circle(cx, cy, r), blue, blue_dark, 3)
        for ex in (cx - r * 0.36, cx + r * 0.36):
            c.fill(circle(ex, cy - r * 0.22, r * 0.26), WHITE)
            c.fill(circle(ex, cy - r * 0.34, r * 0.13), INK)


@sprite("cannon_ball", 48, 48, ppu=160)
def cannon_ball(c):
    outlined(c, circle(24, 24, 18), METAL, INK, 3)
    c.fill(circle(18, 18, 6), METAL_LIGHT)


@sprite("bolt", 24, 64, ppu=160)
def bolt(c):
    c.fill(capsule(12, 14, 12, 58, 3), WOOD_DARK)
    c.fill(capsule(12, 16, 12, 56, 1.6), WOOD_LIGHT)
    outlined(c, polygon([(12, 2), (19, 16), (5, 16)]), METAL_LIGHT, INK, 1.5)
    c.fill(union(polygon([(12, 48), (20, 62), (12, 58)]), polygon([(12, 48), (4, 62), (12, 58)])), (0.9, 0.9, 0.92, 1))


@sprite("range_circle", 256, 256, ppu=128)
def range_circle(c):
    c.fill(circle(128, 128, 124), (1, 1, 1, 0.18))
    c.fill(ring(circle(128, 128, 122), 3), (1, 1, 1, 0.9))


# ---- interface ------------------------------------------------------------------------------------------------


@sprite("coin", 64, 64)
def coin(c):
    outlined(c, circle(32, 32, 27), GOLD, GOLD_DARK, 3)
    c.fill(ring(circle(32, 32, 20), 2), GOLD_DARK)
    c.fill(circle(32, 32, 17), GOLD_LIGHT)
    star = [(32 + math.cos(math.radians(-90 + k * 36)) * (11 if k % 2 == 0 else 4.5),
             32 + math.sin(math.radians(-90 + k * 36)) * (11 if k % 2 == 0 else 4.5)) for k in range(10)]
    c.fill(polygon(star), GOLD_DARK)
    c.fill(circle(22, 20, 4), (1, 1, 0.85, 0.9))


@sprite("gear", 96, 96)
def gear(c):
    def teeth(x, y):
        a = math.atan2(y - 48, x - 48)
        r = math.hypot(x - 48, y - 48)
        tooth = math.cos(a * 8)
        outer = 32 + (8 if tooth > 0.3 else 0)
        return r - outer
    body = union(teeth, circle(48, 48, 33))
    shape = subtract(body, circle(48, 48, 13))
    outlined(c, shape, WHITE, DARK, 4)


@sprite("panel", 96, 96, border=(32, 32, 32, 32))
def panel(c):
    c.fill(rbox(48, 50, 46, 46, 24), (0, 0, 0, 0.25), soft=4)  # shadow
    c.fill(rbox(48, 47, 45, 45, 24), WHITE)


@sprite("button", 96, 96, border=(36, 36, 36, 36))
def button(c):
    c.fill(rbox(48, 52, 45, 43, 26), (0.62, 0.62, 0.66, 1))   # the darker lip below
    c.fill(rbox(48, 45, 45, 42, 26), WHITE)
    c.fill(intersect(rbox(48, 45, 45, 42, 26), lambda x, y: y - 30), (0.93, 0.93, 0.95, 1))


def tinted(colour, tint):
    return tuple(a * b for a, b in zip(colour[:3], tint)) + (colour[3],)


def title_banner(c, tint):
    """The button's shape in a colour of its own: the result popup swaps these, so each carries its colour."""
    c.fill(rbox(48, 52, 45, 43, 26), tinted((0.62, 0.62, 0.66, 1), tint))
    c.fill(rbox(48, 45, 45, 42, 26), tinted(WHITE, tint))
    c.fill(intersect(rbox(48, 45, 45, 42, 26), lambda x, y: y - 30), tinted((0.93, 0.93, 0.95, 1), tint))


@sprite("title_win", 96, 96, border=(36, 36, 36, 36))
def title_win(c):
    title_banner(c, (0.24, 0.45, 0.92))


@sprite("title_lost", 96, 96, border=(36, 36, 36, 36))
def title_lost(c):
    title_banner(c, (0.86, 0.27, 0.27))


@sprite("card", 96, 128, border=(28, 28, 28, 28))
def card(c):
    c.fill(rbox(48, 66, 46, 61, 20), (0, 0, 0, 0.3), soft=3)
    outlined(c, rbox(48, 63, 43, 59, 18), WHITE, (0.72, 0.72, 0.76, 1), 3)


@sprite("bar_back", 64, 32, border=(16, 16, 16, 16))
def bar_back(c):
    outlined(c, rbox(32, 16, 30, 14, 14), (0.2, 0.2, 0.24, 1), INK, 2)


@sprite("bar_fill", 64, 32, border=(14, 14, 14, 14))
def bar_fill(c):
    c.fill(rbox(32, 16, 28, 12, 12), WHITE)
    c.fill(intersect(rbox(32, 16, 28, 12, 12), lambda x, y: 16 - y), (0.85, 0.85, 0.88, 1))


@sprite("dot_soft", 32, 32)
def dot_soft(c):
    c.fill(circle(16, 16, 8), WHITE, soft=16)


@sprite("backdrop", 4, 4)
def backdrop(c):
    c.fill(lambda x, y: -1, (0, 0, 0, 1))


@sprite("white", 4, 4)
def white(c):
    c.fill(lambda x, y: -1, WHITE)


# ---- missions and tutorial ------------------------------------------------------------------------------------

BLUE = (0.30, 0.55, 1.0, 1)
BLUE_DARK = (0.10, 0.22, 0.60, 1)
GREEN = (0.36, 0.80, 0.36, 1)
GREEN_DARK = (0.12, 0.45, 0.14, 1)
ORANGE = (1.0, 0.62, 0.20, 1)
ORANGE_DARK = (0.70, 0.34, 0.04, 1)
SKIN = (0.98, 0.80, 0.64, 1)
SKIN_DARK = (0.62, 0.40, 0.28, 1)
ROBE = (0.45, 0.32, 0.78, 1)
ROBE_DARK = (0.22, 0.14, 0.45, 1)


def badge(c, fill, dark):
    """A round button with a lip below, as the square buttons have."""
    c.fill(circle(64, 70, 58), dark)
    c.fill(circle(64, 62, 58), fill)
    c.fill(intersect(circle(64, 62, 58), lambda x, y: 40 - y), tuple(min(1, v * 1.12) for v in fill[:3]) + (1,))


@sprite("mission_active", 128, 128)
def mission_active(c):
    """The mission button while a mission runs: a flag on a blue badge."""
    badge(c, BLUE, BLUE_DARK)
    c.fill(capsule(48, 30, 48, 96, 5), WHITE)
    c.fill(polygon([(52, 30), (94, 44), (52, 62)]), ORANGE)
    c.fill(grow(polygon([(52, 30), (94, 44), (52, 62)]), -0.1), ORANGE)
    c.fill(rbox(48, 98, 16, 5, 3), WHITE)


@sprite("mission_end", 128, 128)
def mission_end(c):
    """The mission button once the mission is complete: a tick on a green badge."""
    badge(c, GREEN, GREEN_DARK)
    c.fill(union(capsule(36, 64, 56, 84, 9), capsule(56, 84, 94, 42, 9)), WHITE)


@sprite("compass", 96, 96)
def compass(c):
    outlined(c, circle(48, 48, 40), WHITE, DARK, 4)
    c.fill(ring(circle(48, 48, 33), 2), MID)
    c.fill(polygon([(48, 14), (58, 48), (38, 48)]), (0.90, 0.26, 0.26, 1))
    c.fill(polygon([(48, 82), (58, 48), (38, 48)]), DARK)
    c.fill(circle(48, 48, 5), WHITE)


@sprite("mission_icon_active", 96, 96)
def mission_icon_active(c):
    outlined(c, circle(48, 48, 42), ORANGE, ORANGE_DARK, 4)
    c.fill(circle(48, 42, 30), (1.0, 0.72, 0.36, 1))


@sprite("mission_icon_done", 96, 96)
def mission_icon_done(c):
    outlined(c, circle(48, 48, 42), GREEN, GREEN_DARK, 4)
    c.fill(circle(48, 42, 30), (0.50, 0.88, 0.50, 1))


@sprite("mission_arrow", 64, 80, ppu=100, pivot=(0.5, 0.0))
def mission_arrow(c):
    """Points down at the place the mission is about; its pivot is the tip."""
    shape = union(rbox(32, 22, 12, 20, 4), polygon([(6, 40), (58, 40), (32, 74)]))
    outlined(c, shape, ORANGE, ORANGE_DARK, 4)
    c.fill(rbox(28, 22, 4, 16, 2), (1, 0.8, 0.5, 1))


@sprite("hint_hand", 96, 112, ppu=100, pivot=(0.35, 1.0))
def hint_hand(c):
    """A hand that points up with its index finger; its pivot is the fingertip."""
    finger = capsule(34, 14, 34, 60, 10)
    palm = rbox(50, 80, 28, 24, 12)
    knuckles = union(capsule(54, 56, 54, 66, 9), capsule(70, 60, 70, 70, 8))
    thumb = capsule(22, 74, 30, 90, 9)
    shape = union(finger, palm, knuckles, thumb)
    outlined(c, shape, WHITE, DARK, 4)
    c.fill(rbox(50, 104, 24, 5, 2), LIGHT)
    c.fill(capsule(34, 18, 34, 24, 4), LIGHT)


@sprite("guide", 256, 320)
def guide(c):
    """The tutorial's guide: an old builder with a white beard, a purple robe and a hard hat."""
    robe = polygon([(40, 320), (216, 320), (190, 200), (66, 200)])
    outlined(c, robe, ROBE, ROBE_DARK, 5)
    c.fill(polygon([(112, 200), (144, 200), (136, 320), (120, 320)]), ROBE_DARK)
    outlined(c, circle(128, 140, 64), SKIN, SKIN_DARK, 5)
    beard = union(circle(128, 196, 50), polygon([(80, 170), (176, 170), (150, 262), (128, 280), (106, 262)]))
    outlined(c, beard, WHITE, MID, 4)
    c.fill(union(capsule(100, 172, 122, 166, 9), capsule(134, 166, 156, 172, 9)), LIGHT)  # moustache
    c.fill(circle(128, 160, 12), (0.95, 0.62, 0.52, 1))  # nose
    for ex in (104, 152):
        c.fill(circle(ex, 134, 8), INK)
        c.fill(circle(ex - 2, 131, 3), WHITE)
        c.fill(capsule(ex - 14, 114, ex + 12, 112, 4), WHITE)  # brows
    hat = union(intersect(circle(128, 96, 62), lambda x, y: y - 92), rbox(128, 94, 82, 9, 6))
    outlined(c, hat, GOLD, GOLD_DARK, 5)
    c.fill(rbox(128, 54, 10, 22, 5), GOLD_LIGHT)


@sprite("speech_bubble", 128, 128, border=(48, 44, 48, 44))
def speech_bubble(c):
    c.fill(rbox(66, 68, 56, 52, 30), (0, 0, 0, 0.25), soft=4)
    outlined(c, rbox(66, 64, 54, 52, 30), WHITE, DARK, 4)


@sprite("bubble_tail", 48, 48)
def bubble_tail(c):
    """The bubble's pointer toward the guide, drawn to sit on the bubble's left edge."""
    tail = polygon([(4, 40), (46, 8), (46, 34)])
    outlined(c, tail, WHITE, DARK, 4)
    c.fill(rbox(47, 21, 3, 11, 0), WHITE)


@sprite("banner", 256, 96, border=(64, 40, 64, 40))
def banner(c):
    """A ribbon: a gold band with folded ends."""
    for sx in (1, -1):
        ox = 128 + sx * 104
        tail = polygon([(ox - sx * 24, 30), (ox + sx * 22, 30), (ox + sx * 6, 56), (ox + sx * 22, 82), (ox - sx * 24, 82)])
        outlined(c, tail, GOLD_DARK, (0.45, 0.30, 0.02, 1), 3)
    outlined(c, rbox(128, 48, 100, 34, 10), GOLD, GOLD_DARK, 4)
    c.fill(rbox(128, 34, 96, 10, 6), GOLD_LIGHT)


@sprite("sparkle", 32, 32)
def sparkle(c):
    pts = [(16 + math.cos(math.radians(-90 + k * 45)) * (15 if k % 2 == 0 else 4),
            16 + math.sin(math.radians(-90 + k * 45)) * (15 if k % 2 == 0 else 4)) for k in range(8)]
    c.fill(polygon(pts), WHITE)


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "content", "sprites")
    os.makedirs(out, exist_ok=True)
    only = set(sys.argv[2:])
    for name, (w, h, ppu, pivot, border, fn) in SPRITES.items():
        if only and name not in only:
            continue
        c = Canvas(w, h)
        fn(c)
        c.save(os.path.join(out, name + ".png"))
        meta = {}
        if ppu:
            meta["pixelsPerUnit"] = ppu
        if pivot:
            meta["pivot"] = list(pivot)
        if border:
            meta["border"] = list(border)
        side = os.path.join(out, name + ".json")
        if meta:
            with open(side, "w") as f:
                json.dump(meta, f)
                f.write("\n")
        elif os.path.exists(side):
            os.remove(side)
        print(name, w, h)


if __name__ == "__main__":
    main()
