"""Play-field art: Background, BoxWall, Floor, WarningLine, AimLine,
Particle and Star."""
import math

import numpy as np
from PIL import Image, ImageDraw

import gfx


def smoothstep(a, b, x):
    t = np.clip((x - a) / (b - a), 0.0, 1.0)
    return t * t * (3 - 2 * t)


# ----------------------------------------------------------------------------
# background


def _wrapped_candy(dr, cx, cy, s, rot, col):
    c, sn = math.cos(rot), math.sin(rot)

    def R(x, y):
        return (cx + x * c - y * sn, cy + x * sn + y * c)

    r = 15 * s
    dr.ellipse([cx - r, cy - r, cx + r, cy + r], fill=col)
    for sg in (-1, 1):
        pts = [R(sg * 12 * s, 0), R(sg * 30 * s, -13 * s), R(sg * 26 * s, 0), R(sg * 30 * s, 13 * s)]
        dr.polygon(pts, fill=col)


def _lollipop(dr, cx, cy, s, rot, col):
    c, sn = math.cos(rot), math.sin(rot)
    r = 17 * s
    dr.ellipse([cx - r, cy - r, cx + r, cy + r], fill=col)
    x1, y1 = cx + sn * -46 * s, cy + c * 46 * s
    dr.line([(cx, cy), (x1, y1)], fill=col, width=max(1, int(6 * s)))
    dr.ellipse([x1 - 3 * s, y1 - 3 * s, x1 + 3 * s, y1 + 3 * s], fill=col)


def _star(dr, cx, cy, s, rot, col):
    dr.polygon(gfx.star_points(cx, cy, 15 * s, 7 * s, 5, rot - math.pi / 2), fill=col)


def _heart(dr, cx, cy, s, rot, col):
    pts = []
    for i in range(40):
        t = 2 * math.pi * i / 40
        hx = 16 * math.sin(t) ** 3
        hy = -(13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t))
        hx, hy = hx * s, (hy + 2.5) * s
        c, sn = math.cos(rot), math.sin(rot)
        pts.append((cx + hx * c - hy * sn, cy + hx * sn + hy * c))
    dr.polygon(pts, fill=col)


def _dot(dr, cx, cy, s, rot, col):
    r = 6 * s
    dr.ellipse([cx - r, cy - r, cx + r, cy + r], fill=col)


def make_background():
    W, H = 1080, 1920
    ys = (np.arange(H, dtype=np.float32) + 0.5) / H
    xs = (np.arange(W, dtype=np.float32) + 0.5) / W
    X, Y = np.meshgrid(xs, ys)
    stops_t = [0.0, 0.45, 1.0]
    top = np.array(gfx.hexc("#C7B6F0")[:3], np.float32)
    mid = np.array(gfx.hexc("#A9A3E6")[:3], np.float32)
    bot = np.array(gfx.hexc("#8C8FD8")[:3], np.float32)
    cols = np.stack([top, mid, bot])
    rgb = np.stack([np.interp(Y, stops_t, cols[:, i]) for i in range(3)], axis=-1)
    # soft warm glow near the top and a gentle vignette
    glow = np.exp(-(((X - 0.5) / 0.55) ** 2 + ((Y - 0.08) / 0.30) ** 2))
    rgb = rgb + (np.array([255, 214, 236], np.float32) - rgb) * (glow * 0.35)[..., None]
    vig = ((X - 0.5) / 0.75) ** 2 + ((Y - 0.5) / 0.9) ** 2
    rgb = rgb * (1.0 - 0.10 * np.clip(vig, 0, 1))[..., None]
    base = Image.fromarray(np.clip(rgb + 0.5, 0, 255).astype(np.uint8), "RGB").convert("RGBA")

    # faint candy-shop motifs on a staggered grid
    ss = 2
    lay = Image.new("RGBA", (W * ss, H * ss), (0, 0, 0, 0))
    dr = ImageDraw.Draw(lay)
    rng = np.random.RandomState(7)
    motifs = [_wrapped_candy, _lollipop, _star, _heart, _wrapped_candy, _dot, _lollipop, _star]
    step_x, step_y = 180, 170
    i = 0
    for row in range(-1, H // step_y + 2):
        for colm in range(-1, W // step_x + 2):
            cx = (colm * step_x + (row % 2) * step_x / 2 + rng.uniform(-18, 18)) * ss
            cy = (row * step_y + rng.uniform(-16, 16)) * ss
            f = motifs[(row * 3 + colm * 5 + i) % len(motifs)]
            i += 1
            s = rng.uniform(0.9, 1.25) * ss
            rot = rng.uniform(-0.6, 0.6)
            a = int(rng.uniform(30, 44))
            f(dr, cx, cy, s, rot, (255, 255, 255, a))
    lay = gfx.downsample(lay, W, H)
    img = Image.alpha_composite(base, lay)
    return img


# ----------------------------------------------------------------------------
# small board pieces


def make_boxwall():
    S = 64
    lay = gfx.new_layer(S, S)
    n = S * gfx.SS
    k = gfx.SS
    dr = ImageDraw.Draw(lay)
    dr.rounded_rectangle([k * 1, k * 1, n - k * 1, n - k * 1], radius=14 * k,
                         fill=(255, 255, 255, 96), outline=(255, 255, 255, 220), width=3 * k)
    dr.rounded_rectangle([k * 6, k * 6, n - k * 6, n - k * 6], radius=9 * k,
                         outline=(255, 255, 255, 70), width=2 * k)
    return gfx.downsample(lay, S, S)


def make_floor():
    W, H = 256, 64
    ss = gfx.SS
    n_w, n_h = W * ss, H * ss
    xs = (np.arange(n_w, dtype=np.float32) + 0.5) / ss
    ys = (np.arange(n_h, dtype=np.float32) + 0.5) / ss
    X, Y = np.meshgrid(xs, ys)
    period = 32.0
    t = ((X + Y * 0.75) / period) % 1.0
    pink = np.array(gfx.hexc("#FF6FA0")[:3], np.float32) / 255
    cream = np.array(gfx.hexc("#FFF3F6")[:3], np.float32) / 255
    stripe = (t < 0.5)[..., None].astype(np.float32)
    rgb = pink * stripe + cream * (1 - stripe)
    # rounded-bar shading: light on top, darker at the bottom
    v = Y / H
    shade_f = 1.08 - 0.30 * smoothstep(0.35, 1.0, v)
    rgb = rgb * shade_f[..., None]
    gloss = (smoothstep(0.08, 0.14, v) * (1 - smoothstep(0.24, 0.36, v)) * 0.45)[..., None]
    rgb = rgb * (1 - gloss) + gloss
    edge_top = (v < 4.0 / H)[..., None].astype(np.float32)
    edge_bot = (v > 1 - 5.0 / H)[..., None].astype(np.float32)
    dark = np.array(gfx.hexc("#B0386A")[:3], np.float32) / 255
    rgb = rgb * (1 - edge_top) + dark * edge_top
    rgb = rgb * (1 - edge_bot) + dark * 0.8 * edge_bot
    arr = np.concatenate([np.clip(rgb, 0, 1), np.ones((n_h, n_w, 1), np.float32)], axis=-1)
    return gfx.downsample(gfx.from_np(arr), W, H)


def make_warning_line():
    W, H = 1024, 16
    ss = gfx.SS
    lay = Image.new("RGBA", (W * ss, H * ss), (0, 0, 0, 0))
    dr = ImageDraw.Draw(lay)
    period, dash = 64, 40
    cy = H * ss / 2
    hw = 3.5 * ss
    for i in range(W // period + 1):
        x0 = (i * period + (period - dash) / 2) * ss
        x1 = x0 + dash * ss
        dr.rounded_rectangle([x0, cy - hw, x1, cy + hw], radius=hw, fill=(255, 60, 60, 255))
    glow = gfx.blur(lay, 3.0 * ss)
    r, g, b, a = glow.split()
    a = a.point(lambda v: min(255, v * 2))
    glow = Image.merge("RGBA", (r, g, b, a))
    out = Image.alpha_composite(glow, lay)
    dr = ImageDraw.Draw(out)
    for i in range(W // period + 1):
        x0 = (i * period + (period - dash) / 2 + 3) * ss
        x1 = x0 + (dash - 6) * ss
        dr.line([(x0, cy - 1.2 * ss), (x1, cy - 1.2 * ss)], fill=(255, 170, 170, 255), width=ss)
    return gfx.downsample(out, W, H)


def make_aim_line():
    W, H = 16, 1024
    xs = (np.arange(W, dtype=np.float32) + 0.5 - W / 2) / (W / 2)
    ys = (np.arange(H, dtype=np.float32) + 0.5) / H
    X, Y = np.meshgrid(xs, ys)
    across = np.exp(-(X / 0.42) ** 2) * (1 - smoothstep(0.85, 1.0, np.abs(X)))
    core = np.exp(-(X / 0.18) ** 2)
    along = smoothstep(0.0, 0.18, Y) * (1 - smoothstep(0.82, 1.0, Y))
    a = np.clip(across * 0.75 + core * 0.25, 0, 1) * along
    arr = np.ones((H, W, 4), np.float32)
    arr[..., 3] = a
    return gfx.from_np(arr)


def make_particle():
    S = 64
    xs = (np.arange(S, dtype=np.float32) + 0.5 - S / 2) / (S / 2)
    X, Y = np.meshgrid(xs, xs)
    r = np.sqrt(X * X + Y * Y)
    a = np.exp(-(r / 0.45) ** 2) * (1 - smoothstep(0.8, 1.0, r))
    a = a / a.max()
    arr = np.ones((S, S, 4), np.float32)
    arr[..., 3] = a
    return gfx.from_np(arr)


def make_star():
    S = 64
    ss = gfx.SS
    n = S * ss
    lay = Image.new("RGBA", (n, n), (0, 0, 0, 0))
    dr = ImageDraw.Draw(lay)
    pts = gfx.star_points(n / 2, n / 2 + 1.5 * ss, 27 * ss, 12 * ss, 5)
    dr.polygon(pts, fill=(255, 255, 255, 255))
    # soften the points a little
    lay = gfx.blur(lay, 0.8 * ss)
    r, g, b, a = lay.split()
    a = a.point(lambda v: min(255, int(v * 1.6)))
    lay = Image.merge("RGBA", (r, g, b, a))
    glow = gfx.blur(lay, 3.5 * ss)
    r, g, b, a = glow.split()
    glow = Image.merge("RGBA", (r, g, b, a.point(lambda v: v * 6 // 10)))
    return gfx.downsample(Image.alpha_composite(glow, lay), S, S)


def build(log=print):
    gfx.save_sprite(make_background(), "Background")
    log("  Background")
    gfx.save_sprite(make_boxwall(), "BoxWall", gfx.nine_slice_meta(16, 16, 16, 16))
    log("  BoxWall")
    gfx.save_sprite(make_floor(), "Floor")
    log("  Floor")
    gfx.save_sprite(make_warning_line(), "WarningLine")
    log("  WarningLine")
    gfx.save_sprite(make_aim_line(), "AimLine")
    log("  AimLine")
    gfx.save_sprite(make_particle(), "Particle")
    log("  Particle")
    gfx.save_sprite(make_star(), "Star")
    log("  Star")
