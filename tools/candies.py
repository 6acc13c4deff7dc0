"""Candy sprites: Candy0 .. Candy10, CandyBig and Icon_Candy.

All candies share one body outline (a slightly squashed super-ellipse) so
that the physics outline is the same for every kind; the game scales each
kind to its own world size.  Coordinates below are "design units": the
canvas is 256 units wide with the origin at its centre and y pointing down.
"""
import colorsys
import math

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

import gfx

# body outline, in design units (256 canvas)
BODY_RX = 120.0
BODY_RY = 114.0
BODY_P = 2.1  # super-ellipse exponent (2 = ellipse); >1 keeps it convex
PHYS_POINTS = 24

FACE_DARK = (62, 30, 48, 255)
MOUTH_IN = (140, 34, 60, 255)
TONGUE = (255, 120, 150, 255)

# kind -> look
KINDS = [
    # 0 strawberry milk: polka dots, closed happy eyes, open laugh
    dict(base="#FF8DB6", rim="#E2507F", eyes="happy", mouth="open", pattern="dots",
         pat="#FFFFFF", pat_a=0.55, blush="#FF5C8A"),
    # 1 orange: diagonal soft stripes, round eyes, smile
    dict(base="#FF9A3C", rim="#E0661A", eyes="round", mouth="smile", pattern="stripes",
         pat="#FFC77A", pat_a=0.70, blush="#FF5C86"),
    # 2 lemon: rainbow sprinkles, wink and tongue
    dict(base="#FFD93A", rim="#E8A80E", eyes="wink", mouth="tongue", pattern="sprinkles",
         pat="#FFFFFF", pat_a=1.0, blush="#FF7A96"),
    # 3 lime: citrus slice, sparkly eyes, surprised "o"
    dict(base="#A6DE3E", rim="#6FAE1E", eyes="sparkle", mouth="o", pattern="citrus",
         pat="#F4FFD0", pat_a=0.75, blush="#FF7FA8"),
    # 4 mint: waves, sleepy content eyes, cat mouth
    dict(base="#52E0B4", rim="#1FAE86", eyes="sleepy", mouth="cat", pattern="waves",
         pat="#E6FFF6", pat_a=0.55, blush="#FF7FA0"),
    # 5 sky: little stars, dot eyes, wide smile
    dict(base="#5CC6F6", rim="#2690D0", eyes="dot", mouth="wide", pattern="stars",
         pat="#FFFFFF", pat_a=0.85, blush="#FF86B0"),
    # 6 blueberry: zigzag, > < eyes, open laugh
    dict(base="#5B83F2", rim="#3453C8", eyes="squint", mouth="open", pattern="zigzag",
         pat="#BFD2FF", pat_a=0.60, blush="#FF8CC0"),
    # 7 grape: peppermint swirl, lashes, tiny smile
    dict(base="#A26CEC", rim="#7040C4", eyes="lashes", mouth="tiny", pattern="swirl",
         pat="#E6D4FF", pat_a=0.55, blush="#FF8CCF"),
    # 8 berry: hearts, heart eyes, smile
    dict(base="#EC5CCB", rim="#B82E9A", eyes="heart", mouth="smile", pattern="hearts",
         pat="#FFD0F2", pat_a=0.85, blush="#FFB0E0"),
    # 9 cherry: candy-cane stripes, determined brows, grin
    dict(base="#F2464C", rim="#B81E2C", eyes="determined", mouth="grin", pattern="candycane",
         pat="#FFF4F0", pat_a=0.80, blush="#FFB0A8"),
    # 10 golden king: gold, rainbow ring, star eyes, crown and twinkles
    dict(base="#FFC823", rim="#D98A06", eyes="star", mouth="open", pattern="rainbow",
         pat="#FFFFFF", pat_a=1.0, blush="#FF6F8E", gold=True, crown=True),
]


# ----------------------------------------------------------------------------
# geometry


def body_outline(n=PHYS_POINTS, scale=1.0):
    """Counter-clockwise outline (y up) in design units relative to centre."""
    pts = []
    e = 2.0 / BODY_P
    for i in range(n):
        t = 2 * math.pi * i / n
        c, s = math.cos(t), math.sin(t)
        x = BODY_RX * math.copysign(abs(c) ** e, c)
        y = BODY_RY * math.copysign(abs(s) ** e, s)
        pts.append((x * scale, y * scale))
    return pts


def physics_shape(size):
    k = size / 256.0
    return [[[round(x, 2), round(y, 2)] for (x, y) in body_outline(scale=k)]]


class Space:
    """Design-unit to supersampled-pixel mapping."""

    def __init__(self, size, ss=gfx.SS):
        self.size = size
        self.N = size * ss
        self.k = self.N / 256.0
        xs = (np.arange(self.N, dtype=np.float32) + 0.5) / self.k - 128.0
        self.x, self.y = np.meshgrid(xs, xs)

    def P(self, x, y):
        return ((128.0 + x) * self.k, (128.0 + y) * self.k)

    def S(self, v):
        return v * self.k

    def box(self, cx, cy, rx, ry=None):
        if ry is None:
            ry = rx
        x0, y0 = self.P(cx - rx, cy - ry)
        x1, y1 = self.P(cx + rx, cy + ry)
        return [x0, y0, x1, y1]

    def W(self, v):
        return max(1, int(round(v * self.k)))

    def layer(self):
        return Image.new("RGBA", (self.N, self.N), (0, 0, 0, 0))


def smoothstep(a, b, x):
    t = np.clip((x - a) / (b - a), 0.0, 1.0)
    return t * t * (3 - 2 * t)


def rgb01(h):
    c = gfx.hexc(h)
    return np.array(c[:3], dtype=np.float32) / 255.0


# ----------------------------------------------------------------------------
# patterns (return float RGBA arrays, straight alpha)


def _solid(sp, color, alpha):
    arr = np.zeros((sp.N, sp.N, 4), dtype=np.float32)
    arr[..., :3] = rgb01(color)
    arr[..., 3] = alpha
    return arr


def face_clear(sp, strength=0.85):
    """Alpha multiplier that keeps the face area calm."""
    fx = sp.x / (80.0 * FACE_SCALE)
    fy = (sp.y - 18.0 * FACE_SCALE) / (54.0 * FACE_SCALE)
    e = np.sqrt(fx * fx + fy * fy)
    return 1.0 - strength * (1.0 - smoothstep(0.75, 1.05, e))


def pat_dots(sp, kd, rng):
    # hex lattice polka dots
    period = 46.0
    r = 9.5
    x, y = sp.x, sp.y
    row = np.floor(y / (period * 0.866) + 0.5)
    yy = y - row * period * 0.866
    xx = x - (row % 2) * period * 0.5
    xx = xx - np.round(xx / period) * period
    d = np.sqrt(xx * xx + yy * yy)
    a = (d < r).astype(np.float32) * kd["pat_a"] * face_clear(sp)
    return _solid(sp, kd["pat"], a)


def pat_stripes(sp, kd, rng):
    period = 40.0
    t = ((sp.x * 0.8 + sp.y * 0.6) / period) % 1.0
    a = (t < 0.45).astype(np.float32) * kd["pat_a"] * face_clear(sp, 0.6)
    return _solid(sp, kd["pat"], a)


def pat_candycane(sp, kd, rng):
    period = 44.0
    t = ((sp.x * 0.70 - sp.y * 0.71) / period) % 1.0
    a = (t < 0.36).astype(np.float32) * kd["pat_a"] * face_clear(sp, 0.92)
    return _solid(sp, kd["pat"], a)


def pat_waves(sp, kd, rng):
    period = 38.0
    yy = sp.y + 7.0 * np.sin(sp.x / 15.0)
    t = (yy / period) % 1.0
    a = (t < 0.30).astype(np.float32) * kd["pat_a"] * face_clear(sp)
    return _solid(sp, kd["pat"], a)


def pat_zigzag(sp, kd, rng):
    period = 40.0
    zig = np.abs(((sp.x / 26.0) % 2.0) - 1.0) * 13.0
    t = ((sp.y + zig) / period) % 1.0
    a = (t < 0.32).astype(np.float32) * kd["pat_a"] * face_clear(sp)
    return _solid(sp, kd["pat"], a)


def pat_swirl(sp, kd, rng):
    r = np.sqrt(sp.x ** 2 + sp.y ** 2)
    th = np.arctan2(sp.y, sp.x)
    t = ((th + r / 34.0) / (2 * math.pi) * 6.0) % 1.0
    a = (t < 0.5).astype(np.float32) * kd["pat_a"] * face_clear(sp)
    return _solid(sp, kd["pat"], a)


def pat_citrus(sp, kd, rng):
    x, y = sp.x, sp.y
    X, Y = x / BODY_RX, y / BODY_RY
    d = (np.abs(X) ** BODY_P + np.abs(Y) ** BODY_P) ** (1.0 / BODY_P)
    th = np.arctan2(y, x)
    nseg = 10
    seg = ((th / (2 * math.pi)) * nseg) % 1.0
    # distance from the spoke line, in units
    r = np.sqrt(x * x + y * y)
    spoke = np.minimum(seg, 1.0 - seg) * (2 * math.pi / nseg) * r
    a_sp = ((spoke < 3.2) & (d < 0.80) & (r > 18)).astype(np.float32)
    ring = ((d > 0.80) & (d < 0.87)).astype(np.float32)
    a = np.maximum(a_sp * face_clear(sp, 0.95), ring) * kd["pat_a"]
    return _solid(sp, kd["pat"], a)


def _scatter(rng, n, min_dist, keep_face=True, dmax=0.84, tries=6000):
    pts = []
    for _ in range(tries):
        if len(pts) >= n:
            break
        x = rng.uniform(-BODY_RX, BODY_RX)
        y = rng.uniform(-BODY_RY, BODY_RY)
        d = (abs(x / BODY_RX) ** BODY_P + abs(y / BODY_RY) ** BODY_P) ** (1.0 / BODY_P)
        if d > dmax:
            continue
        if keep_face and (x / 92.0) ** 2 + ((y - 20.0) / 40.0) ** 2 < 1.0:
            continue
        # keep the gloss spot clean
        if ((x + 46) / 44.0) ** 2 + ((y + 62) / 28.0) ** 2 < 1.0:
            continue
        if any((x - px) ** 2 + (y - py) ** 2 < min_dist ** 2 for px, py in pts):
            continue
        pts.append((x, y))
    return pts


def pat_sprinkles(sp, kd, rng):
    lay = sp.layer()
    dr = ImageDraw.Draw(lay)
    cols = ["#FF5C8A", "#FFFFFF", "#4FC3F7", "#7BD84A", "#B57BFF", "#FF8A3D"]
    for i, (x, y) in enumerate(_scatter(rng, 30, 19.0)):
        ang = rng.uniform(0, math.pi)
        L = 8.0
        x0, y0 = x - L * math.cos(ang), y - L * math.sin(ang)
        x1, y1 = x + L * math.cos(ang), y + L * math.sin(ang)
        col = gfx.hexc(cols[i % len(cols)])
        w = sp.W(6.0)
        dr.line([sp.P(x0, y0), sp.P(x1, y1)], fill=col, width=w)
        for (ex, ey) in ((x0, y0), (x1, y1)):
            dr.ellipse(sp.box(ex, ey, 3.0), fill=col)
    return gfx.to_np(lay)


def pat_stars(sp, kd, rng):
    lay = sp.layer()
    dr = ImageDraw.Draw(lay)
    col = gfx.hexc(kd["pat"], int(255 * kd["pat_a"]))
    for (x, y) in _scatter(rng, 18, 27.0):
        r = rng.uniform(7.5, 11.0)
        rot = rng.uniform(0, 2 * math.pi)
        pts = [sp.P(px, py) for px, py in gfx.star_points(x, y, r, r * 0.45, 5, rot)]
        dr.polygon(pts, fill=col)
    return gfx.to_np(lay)


def heart_poly(cx, cy, s, rot=0.0, n=40):
    pts = []
    for i in range(n):
        t = 2 * math.pi * i / n
        hx = 16 * math.sin(t) ** 3
        hy = -(13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t))
        hx, hy = hx * s / 16.0, (hy + 2.5) * s / 16.0
        c, sn = math.cos(rot), math.sin(rot)
        pts.append((cx + hx * c - hy * sn, cy + hx * sn + hy * c))
    return pts


def pat_hearts(sp, kd, rng):
    lay = sp.layer()
    dr = ImageDraw.Draw(lay)
    col = gfx.hexc(kd["pat"], int(255 * kd["pat_a"]))
    for (x, y) in _scatter(rng, 16, 29.0):
        s = rng.uniform(9.0, 12.0)
        rot = rng.uniform(-0.5, 0.5)
        dr.polygon([sp.P(px, py) for px, py in heart_poly(x, y, s, rot)], fill=col)
    return gfx.to_np(lay)


def pat_rainbow(sp, kd, rng):
    # a rainbow ring just inside the outline
    x, y = sp.x, sp.y
    X, Y = x / BODY_RX, y / BODY_RY
    d = (np.abs(X) ** BODY_P + np.abs(Y) ** BODY_P) ** (1.0 / BODY_P)
    th = np.arctan2(y, x)
    hue = ((th / (2 * math.pi)) + 0.75) % 1.0
    # vectorised hsv->rgb
    h6 = hue * 6.0
    i = np.floor(h6).astype(np.int32) % 6
    f = h6 - np.floor(h6)
    s, v = 0.62, 1.0
    p = v * (1 - s)
    q = v * (1 - s * f)
    t = v * (1 - s * (1 - f))
    r = np.choose(i, [v, q, p, p, t, v])
    g = np.choose(i, [t, v, v, q, p, p])
    b = np.choose(i, [p, p, t, v, v, q])
    a = smoothstep(0.79, 0.82, d) * (1.0 - smoothstep(0.91, 0.94, d))
    arr = np.stack([r * np.ones_like(d), g * np.ones_like(d), b * np.ones_like(d), a], axis=-1)
    return arr.astype(np.float32)


PATTERNS = dict(dots=pat_dots, stripes=pat_stripes, candycane=pat_candycane, waves=pat_waves,
                zigzag=pat_zigzag, swirl=pat_swirl, citrus=pat_citrus, sprinkles=pat_sprinkles,
                stars=pat_stars, hearts=pat_hearts, rainbow=pat_rainbow)


# ----------------------------------------------------------------------------
# faces

EYE_X = 36.0
EYE_Y = 6.0
MOUTH_Y = 30.0


def _eye_round(dr, sp, cx, cy, rx=11.5, ry=14.5, hl=1.0):
    dr.ellipse(sp.box(cx, cy, rx, ry), fill=FACE_DARK)
    dr.ellipse(sp.box(cx + rx * 0.32, cy - ry * 0.36, 4.6 * hl), fill=(255, 255, 255, 255))
    dr.ellipse(sp.box(cx - rx * 0.35, cy + ry * 0.40, 2.2 * hl), fill=(255, 255, 255, 230))


def _arc(dr, sp, cx, cy, r, a0, a1, w, col=FACE_DARK):
    dr.arc(sp.box(cx, cy, r), a0, a1, fill=col, width=sp.W(w))
    # round caps
    for a in (a0, a1):
        ax = cx + r * math.cos(math.radians(a)) - (w / 2.0) * math.cos(math.radians(a))
        ay = cy + r * math.sin(math.radians(a)) - (w / 2.0) * math.sin(math.radians(a))
        dr.ellipse(sp.box(ax, ay, w / 2.0), fill=col)


def _polyline(dr, sp, pts, w, col=FACE_DARK):
    dr.line([sp.P(x, y) for x, y in pts], fill=col, width=sp.W(w), joint="curve")
    for x, y in (pts[0], pts[-1]):
        dr.ellipse(sp.box(x, y, w / 2.0), fill=col)


def draw_eyes(dr, sp, kind):
    L, R = -EYE_X, EYE_X
    y = EYE_Y
    if kind == "round":
        _eye_round(dr, sp, L, y)
        _eye_round(dr, sp, R, y)
    elif kind == "dot":
        for cx in (L, R):
            dr.ellipse(sp.box(cx, y + 2, 10.5, 11.5), fill=FACE_DARK)
            dr.ellipse(sp.box(cx + 3.5, y - 2, 3.8), fill=(255, 255, 255, 255))
    elif kind == "sparkle":
        for cx in (L, R):
            _eye_round(dr, sp, cx, y, 13.5, 16.5, hl=1.3)
            dr.ellipse(sp.box(cx - 5.5, y - 6.5, 1.8), fill=(255, 255, 255, 255))
    elif kind == "happy":
        for cx in (L, R):
            _arc(dr, sp, cx, y + 6, 12.5, 200, 340, 6.5)
    elif kind == "wink":
        _eye_round(dr, sp, L, y)
        _polyline(dr, sp, [(R - 11, y - 7), (R + 9, y), (R - 11, y + 7)], 6.5)
    elif kind == "sleepy":
        for cx in (L, R):
            _arc(dr, sp, cx, y - 4, 12.0, 20, 160, 6.5)
    elif kind == "squint":
        _polyline(dr, sp, [(L - 10, y - 10), (L + 8, y), (L - 10, y + 10)], 6.5)
        _polyline(dr, sp, [(R + 10, y - 10), (R - 8, y), (R + 10, y + 10)], 6.5)
    elif kind == "lashes":
        for sgn, cx in ((-1, L), (1, R)):
            _eye_round(dr, sp, cx, y + 2, 11.0, 13.5)
            for i, ang in enumerate((-150, -125) if sgn < 0 else (-30, -55)):
                a = math.radians(ang)
                x0 = cx + 11.0 * math.cos(a)
                y0 = y + 2 + 13.5 * math.sin(a)
                x1 = cx + 19.0 * math.cos(a)
                y1 = y + 2 + 20.0 * math.sin(a)
                _polyline(dr, sp, [(x0, y0), (x1, y1)], 4.0)
    elif kind == "heart":
        for cx in (L, R):
            pts = heart_poly(cx, y, 15.5)
            dr.polygon([sp.P(px, py) for px, py in pts], fill=(208, 20, 80, 255),
                       outline=FACE_DARK)
            dr.ellipse(sp.box(cx - 5, y - 4, 3.5), fill=(255, 255, 255, 235))
    elif kind == "determined":
        for sgn, cx in ((-1, L), (1, R)):
            _eye_round(dr, sp, cx, y + 3, 11.0, 13.5)
            _polyline(dr, sp, [(cx - 12 * -sgn, y - 20), (cx + 12 * -sgn, y - 14)][::1], 6.0)
    elif kind == "star":
        for cx in (L, R):
            dr.ellipse(sp.box(cx, y, 13.5, 16.0), fill=FACE_DARK)
            pts = gfx.star_points(cx + 2.5, y - 4, 8.0, 3.6, 5)
            dr.polygon([sp.P(px, py) for px, py in pts], fill=(255, 255, 255, 255))
            dr.ellipse(sp.box(cx - 5, y + 8, 2.2), fill=(255, 255, 255, 230))


def draw_mouth(dr, sp, kind):
    y = MOUTH_Y
    if kind == "smile":
        _arc(dr, sp, 0, y - 8, 13.0, 25, 155, 6.0)
    elif kind == "tiny":
        _arc(dr, sp, 0, y - 5, 8.0, 30, 150, 5.5)
    elif kind == "wide":
        _arc(dr, sp, 0, y - 16, 22.0, 35, 145, 6.5)
    elif kind == "open":
        box = sp.box(0, y - 6, 15.0, 16.0)
        dr.chord(box, 0, 180, fill=MOUTH_IN, outline=FACE_DARK, width=sp.W(4.5))
        # tongue, clipped to the mouth
        m = Image.new("L", (sp.N, sp.N), 0)
        ImageDraw.Draw(m).chord(sp.box(0, y - 6, 11.5, 12.5), 0, 180, fill=255)
        t = Image.new("L", (sp.N, sp.N), 0)
        ImageDraw.Draw(t).ellipse(sp.box(0, y + 8, 9.5, 6.5), fill=255)
        tm = Image.fromarray(np.minimum(np.asarray(m), np.asarray(t)), "L")
        dr.bitmap((0, 0), tm, fill=TONGUE)
    elif kind == "grin":
        box = sp.box(0, y - 8, 22.0, 19.0)
        dr.chord(box, 0, 180, fill=MOUTH_IN, outline=FACE_DARK, width=sp.W(4.5))
        m = Image.new("L", (sp.N, sp.N), 0)
        ImageDraw.Draw(m).chord(sp.box(0, y - 8, 18.5, 15.5), 0, 180, fill=255)
        t = Image.new("L", (sp.N, sp.N), 0)
        ImageDraw.Draw(t).rectangle([*sp.P(-20, y - 8), *sp.P(20, y - 1)], fill=255)
        ImageDraw.Draw(t).ellipse(sp.box(0, y + 12, 11.0, 6.0), fill=128)
        mt = np.asarray(m).astype(np.int32)
        tt = np.asarray(t).astype(np.int32)
        teeth = Image.fromarray(np.where(tt == 255, mt, 0).astype(np.uint8), "L")
        tongue = Image.fromarray(np.where(tt == 128, mt, 0).astype(np.uint8), "L")
        dr.bitmap((0, 0), teeth, fill=(255, 255, 255, 255))
        dr.bitmap((0, 0), tongue, fill=TONGUE)
    elif kind == "o":
        dr.ellipse(sp.box(0, y + 1, 7.5, 9.0), fill=MOUTH_IN, outline=FACE_DARK, width=sp.W(4.0))
    elif kind == "cat":
        _arc(dr, sp, -6.5, y - 6, 6.5, 10, 170, 5.0)
        _arc(dr, sp, 6.5, y - 6, 6.5, 10, 170, 5.0)
    elif kind == "tongue":
        _arc(dr, sp, 0, y - 10, 14.0, 25, 155, 6.0)
        box = sp.box(6, y + 6, 6.5, 7.5)
        dr.chord(box, -10, 190, fill=TONGUE, outline=FACE_DARK, width=sp.W(3.5))
        _arc(dr, sp, 0, y - 10, 14.0, 25, 155, 6.0)


class Scaled:
    """A view of a Space with the face scaled up around the centre."""

    def __init__(self, sp, s):
        self.sp, self.s = sp, s
        self.N = sp.N
        self.k = sp.k * s

    def P(self, x, y):
        return self.sp.P(x * self.s, y * self.s)

    def S(self, v):
        return self.sp.S(v * self.s)

    def W(self, v):
        return self.sp.W(v * self.s)

    def box(self, cx, cy, rx, ry=None):
        if ry is None:
            ry = rx
        return self.sp.box(cx * self.s, cy * self.s, rx * self.s, ry * self.s)

    def layer(self):
        return self.sp.layer()


FACE_SCALE = 1.22


def draw_face(sp, kd):
    sp = Scaled(sp, FACE_SCALE)
    lay = sp.layer()
    # blush, softened
    bl = sp.layer()
    bd = ImageDraw.Draw(bl)
    bc = gfx.hexc(kd["blush"], 185)
    for cx in (-58.0, 58.0):
        bd.ellipse(sp.box(cx, 26.0, 13.0, 8.0), fill=bc)
    bl = gfx.blur(bl, sp.S(1.6))
    lay = Image.alpha_composite(lay, bl)
    dr = ImageDraw.Draw(lay)
    draw_eyes(dr, sp, kd["eyes"])
    draw_mouth(dr, sp, kd["mouth"])
    return gfx.to_np(lay)


# ----------------------------------------------------------------------------
# extras for the golden king


def draw_crown(sp):
    lay = sp.layer()
    dr = ImageDraw.Draw(lay)
    base_y = -84.0
    top_y = -119.0
    w = 46.0
    pts = [(-w, base_y), (-w - 4, top_y + 6), (-w * 0.5, base_y - 21), (0, top_y),
           (w * 0.5, base_y - 21), (w + 4, top_y + 6), (w, base_y)]
    outline = (150, 70, 10, 255)
    poly = [sp.P(x, y) for x, y in pts]
    # body with vertical gradient
    m = Image.new("L", (sp.N, sp.N), 0)
    ImageDraw.Draw(m).polygon(poly, fill=255)
    ImageDraw.Draw(m).rounded_rectangle([*sp.P(-w - 1, base_y - 9), *sp.P(w + 1, base_y + 4)],
                                        radius=sp.S(3), fill=255)
    g = gfx.gradient_layer((sp.N, sp.N), [(0.0, (255, 250, 200, 255)), (0.6, (255, 214, 60, 255)),
                                          (1.0, (245, 160, 20, 255))],
                           box=(sp.P(0, top_y)[1], sp.P(0, base_y + 4)[1]))
    crown = gfx.apply_mask(g, m)
    # outline
    ol = gfx.mask_layer(m.filter(ImageFilter.MaxFilter(sp.W(4.0) * 2 + 1)), outline)
    lay = Image.alpha_composite(lay, ol)
    lay = Image.alpha_composite(lay, crown)
    dr = ImageDraw.Draw(lay)
    # band line and gems
    dr.line([sp.P(-w + 2, base_y - 9), sp.P(w - 2, base_y - 9)], fill=(214, 120, 10, 255),
            width=sp.W(2.5))
    for gx, col in ((-25, (255, 80, 120, 255)), (0, (80, 170, 255, 255)), (25, (120, 220, 90, 255))):
        dr.ellipse(sp.box(gx, base_y - 3, 5.4), fill=col, outline=outline, width=sp.W(1.8))
        dr.ellipse(sp.box(gx - 1.5, base_y - 4.5, 1.5), fill=(255, 255, 255, 230))
    for tx, ty in ((-w - 4, top_y + 6), (0, top_y), (w + 4, top_y + 6)):
        dr.ellipse(sp.box(tx, ty, 4.4), fill=(255, 246, 190, 255), outline=outline,
                   width=sp.W(1.8))
    return gfx.to_np(lay)


def draw_twinkles(sp, spots):
    lay = sp.layer()
    dr = ImageDraw.Draw(lay)
    for (x, y, r) in spots:
        pts = gfx.sparkle_points(x, y, r, 0.24)
        dr.polygon([sp.P(px, py) for px, py in pts], fill=(255, 255, 255, 255))
    glow = gfx.blur(lay, sp.S(3.0))
    glow = Image.alpha_composite(glow, glow)
    return gfx.to_np(Image.alpha_composite(glow, lay))


# ----------------------------------------------------------------------------
# body rendering


def render_candy(kind, size=256):
    kd = KINDS[kind]
    sp = Space(size)
    rng = np.random.RandomState(1000 + kind)
    x, y = sp.x, sp.y
    X, Y = x / BODY_RX, y / BODY_RY
    d = (np.abs(X) ** BODY_P + np.abs(Y) ** BODY_P) ** (1.0 / BODY_P)
    edge_px = BODY_RX * sp.k
    alpha = np.clip((1.0 - d) * edge_px + 0.5, 0.0, 1.0)

    base = rgb01(kd["base"])
    rim = rgb01(kd["rim"])
    col = np.broadcast_to(base, (sp.N, sp.N, 3)).copy()
    if kd.get("gold"):
        top = rgb01("#FFE66E")
        bot = rgb01("#F09410")
        t = np.clip((Y + 1.0) / 2.0, 0, 1)[..., None]
        col = top * (1 - t) + bot * t

    # pattern
    pat = PATTERNS[kd["pattern"]](sp, kd, rng)
    pa = pat[..., 3:4] * (d < 0.985)[..., None]
    col = col * (1 - pa) + pat[..., :3] * pa

    # lighting: pseudo-sphere normal
    r2 = np.clip(X * X + Y * Y, 0.0, 1.0)
    nz = np.sqrt(1.0 - r2) + 0.25
    nlen = np.sqrt(X * X + Y * Y + nz * nz)
    L = np.array([-0.45, -0.65, 0.75], dtype=np.float32)
    L = L / np.linalg.norm(L)
    diff = (X * L[0] + Y * L[1] + nz * L[2]) / nlen
    f = 0.80 + 0.26 * diff
    col = np.clip(col * f[..., None], 0, 1)

    # soft darker rim
    rimt = smoothstep(0.74, 1.0, d)[..., None] * 0.55
    col = col * (1 - rimt) + rim * rimt
    # warm bounce light along the lower inside edge (soft, jelly feel)
    bounce = (smoothstep(0.70, 0.90, d) * (1 - smoothstep(0.90, 0.97, d)) *
              np.clip((Y * 0.8 + X * 0.3) * 1.6, 0, 1))[..., None] * 0.35
    light = np.clip(base * 1.25 + 0.15, 0, 1)
    col = col * (1 - bounce) + light * bounce

    # dark outline
    outl = np.clip(rim * 0.62, 0, 1)
    ot = smoothstep(1.0 - 6.0 / BODY_RX, 1.0 - 4.0 / BODY_RX, d)[..., None] * 0.92
    col = col * (1 - ot) + outl * ot

    # face
    face = draw_face(sp, kd)
    fa = face[..., 3:4]
    col = col * (1 - fa) + face[..., :3] * fa

    # gloss
    def soft_ellipse(cx, cy, rx, ry, rot, inner=0.45):
        c, s = math.cos(rot), math.sin(rot)
        u = ((x - cx) * c + (y - cy) * s) / rx
        v = (-(x - cx) * s + (y - cy) * c) / ry
        e = np.sqrt(u * u + v * v)
        return 1.0 - smoothstep(inner, 1.0, e)

    sheen = soft_ellipse(-40, -48, 95, 75, -0.6, 0.0) * 0.16
    gl = soft_ellipse(-44, -64, 36, 19, -0.55, 0.55) * 0.80
    dot = soft_ellipse(-84, -26, 8.5, 8.5, 0.0, 0.6) * 0.85
    streak = (smoothstep(0.84, 0.87, d) * (1 - smoothstep(0.90, 0.93, d)) *
              smoothstep(0.35, 0.75, (X * 0.55 + Y * 0.83) / np.maximum(d, 1e-3))) * 0.45
    g = np.clip(sheen + gl + dot + streak, 0, 1)[..., None]
    col = col * (1 - g) + 1.0 * g

    arr = np.concatenate([col, alpha[..., None]], axis=-1).astype(np.float32)

    if kd.get("crown"):
        sparkles = draw_twinkles(sp, [(58, -52, 13.0), (-62, 62, 9.0), (80, 40, 7.0)])
        arr = gfx.over(arr, sparkles)
        corner = draw_twinkles(sp, [(104, -100, 14.0), (-108, 104, 10.0)])
        arr = gfx.over(arr, corner)
        arr = gfx.over(arr, draw_crown(sp))

    img = gfx.from_np(arr)
    return gfx.downsample(img, size, size)


def build(log=print):
    out = []
    for k in range(len(KINDS)):
        img = render_candy(k, 256)
        meta = {"pixelsPerUnit": 100, "pivot": [0.5, 0.5], "border": [0, 0, 0, 0],
                "physicsShape": physics_shape(256)}
        gfx.save_sprite(img, "Candy%d" % k, meta)
        out.append(img)
        log("  Candy%d" % k)
    big = render_candy(10, 512)
    gfx.save_sprite(big, "CandyBig", {"pixelsPerUnit": 100, "pivot": [0.5, 0.5],
                                      "border": [0, 0, 0, 0], "physicsShape": physics_shape(512)})
    log("  CandyBig")
    icon = render_candy(10, 128)
    gfx.save_sprite(icon, "Icon_Candy")
    log("  Icon_Candy")
    return out
