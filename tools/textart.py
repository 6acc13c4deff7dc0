"""Stylised Chinese word art: the nine praise images and GameOver_Title."""
import math

import numpy as np
from PIL import Image, ImageChops, ImageDraw, ImageFilter

import gfx

TSS = 3  # supersampling for word art


def smoothstep(a, b, x):
    t = np.clip((x - a) / (b - a), 0.0, 1.0)
    return t * t * (3 - 2 * t)


def _text_mask(size, text, fnt, stroke):
    m = Image.new("L", size, 0)
    ImageDraw.Draw(m).text((size[0] / 2, size[1] / 2), text, font=fnt, fill=255, anchor="mm",
                           stroke_width=int(stroke), stroke_fill=255)
    return m


def _shear(img, sh):
    if sh == 0:
        return img
    w, h = img.size
    # x' = x + sh * (y - h/2)
    return img.transform((w, h), Image.AFFINE, (1, sh, -sh * h / 2, 0, 1, 0), resample=Image.BICUBIC)


def _fit_font(text, box_w, box_h, stroke_frac):
    size = 200
    for _ in range(4):
        f = gfx.font(size)
        st = int(size * stroke_frac)
        x0, y0, x1, y1 = ImageDraw.Draw(Image.new("L", (8, 8))).textbbox(
            (0, 0), text, font=f, stroke_width=st)
        w, h = x1 - x0, y1 - y0
        size = int(size * min(box_w / w, box_h / h))
    return gfx.font(size), size


def _rays(W, H, color, n=14, strength=0.75, rot=0.0):
    xs = (np.arange(W, dtype=np.float32) + 0.5 - W / 2) / (W / 2)
    ys = (np.arange(H, dtype=np.float32) + 0.5 - H / 2) / (H / 2)
    X, Y = np.meshgrid(xs, ys)
    th = np.arctan2(Y * H, X * W) + rot
    r = np.sqrt(X * X + Y * Y)
    wedge = 0.5 + 0.5 * np.cos(th * n)
    wedge = smoothstep(0.35, 0.65, wedge)
    fall = (1 - smoothstep(0.15, 0.98, r)) * smoothstep(0.0, 0.12, r + 0.1)
    a = wedge * fall * strength + (1 - smoothstep(0.0, 0.9, r)) * 0.25 * strength
    arr = np.zeros((H, W, 4), np.float32)
    arr[..., :3] = np.array(color[:3], np.float32) / 255
    arr[..., 3] = np.clip(a, 0, 1)
    return gfx.from_np(arr)


def _twinkles(size, spots, color=(255, 255, 255, 255), glow=True):
    lay = Image.new("RGBA", size, (0, 0, 0, 0))
    dr = ImageDraw.Draw(lay)
    for (x, y, r) in spots:
        dr.polygon(gfx.sparkle_points(x, y, r, 0.22), fill=color)
        dr.ellipse([x - r * 0.18, y - r * 0.18, x + r * 0.18, y + r * 0.18], fill=(255, 255, 255, 255))
    if glow:
        g = gfx.blur(lay, max(2, spots[0][2] * 0.25) if spots else 2)
        lay = Image.alpha_composite(Image.alpha_composite(g, g), lay)
    return lay


def word_art(text, W, H, fill_stops, outline, glow=None, scale=1.0, shear=-0.14,
             rays=None, sparkles=None, sparkle_color=(255, 255, 255, 255), brightness=1.0,
             shadow=True, white_rim=True, glow_strength=1.0):
    ss = TSS
    Wn, Hn = W * ss, H * ss
    margin = 0.84 * scale
    fnt, fsize = _fit_font(text, Wn * margin * 0.88, Hn * 0.66 * scale, 0.20)
    emb = fsize * 0.026          # embolden
    w_white = fsize * 0.045
    w_out = fsize * 0.06
    m_fill = _text_mask((Wn, Hn), text, fnt, emb)
    m_white = _text_mask((Wn, Hn), text, fnt, emb + w_white) if white_rim else m_fill
    m_out = _text_mask((Wn, Hn), text, fnt, emb + w_white + w_out)
    m_fill, m_white, m_out = (_shear(m, shear) for m in (m_fill, m_white, m_out))

    canvas = Image.new("RGBA", (Wn, Hn), (0, 0, 0, 0))
    if rays is not None:
        canvas = Image.alpha_composite(canvas, _rays(Wn, Hn, rays))
    if glow is not None:
        gm = m_out.filter(ImageFilter.MaxFilter(int(fsize * 0.04) * 2 + 1))
        gl = gfx.blur(gfx.mask_layer(gm, glow), fsize * 0.09)
        r, g, b, a = gl.split()
        a = a.point(lambda v: min(255, int(v * 1.6 * glow_strength)))
        canvas = Image.alpha_composite(canvas, Image.merge("RGBA", (r, g, b, a)))
    if shadow:
        sh = ImageChops.offset(m_out, 0, int(fsize * 0.06))
        sh = gfx.blur(sh, fsize * 0.015)
        canvas = Image.alpha_composite(canvas, gfx.mask_layer(sh, gfx.with_alpha(gfx.shade(outline, 0.6), 150)))
    canvas = Image.alpha_composite(canvas, gfx.mask_layer(m_out, outline))
    if white_rim:
        canvas = Image.alpha_composite(canvas, gfx.mask_layer(m_white, (255, 255, 255, 255)))

    bbox = m_fill.getbbox()
    stops = [(t, gfx.shade(c, brightness) if brightness < 1 else c) for t, c in fill_stops]
    grad = gfx.gradient_layer((Wn, Hn), stops, box=(bbox[1], bbox[3]))
    canvas = Image.alpha_composite(canvas, gfx.apply_mask(grad, m_fill))

    # glossy band over the upper part of the letters
    top, bot = bbox[1], bbox[3]
    gl_grad = gfx.gradient_layer((Wn, Hn), [(0.0, (255, 255, 255, 110)), (0.40, (255, 255, 255, 55)),
                                            (0.46, (255, 255, 255, 0)), (1.0, (255, 255, 255, 0))],
                                 box=(top, bot))
    inner = m_fill.filter(ImageFilter.MinFilter(int(fsize * 0.02) * 2 + 1))
    canvas = Image.alpha_composite(canvas, gfx.apply_mask(gl_grad, inner))

    if sparkles:
        bx0, by0, bx1, by1 = m_out.getbbox()
        spots = [(bx0 + x * (bx1 - bx0), by0 + y * (by1 - by0), r * fsize) for (x, y, r) in sparkles]
        spots = [(min(max(x, r), Wn - r), min(max(y, r), Hn - r), r) for (x, y, r) in spots]
        canvas = Image.alpha_composite(canvas, _twinkles((Wn, Hn), spots, sparkle_color))
    return gfx.downsample(canvas, W, H)


# ----------------------------------------------------------------------------

LEVEL_TEXT = {1: "不错!", 2: "很棒!", 3: "太棒了!"}

LEVEL_STYLE = {
    1: dict(fill=[(0.0, (196, 255, 240, 255)), (0.45, (96, 226, 198, 255)), (1.0, (18, 166, 150, 255))],
            outline=(14, 92, 104, 255), glow=(120, 240, 225, 255)),
    2: dict(fill=[(0.0, (255, 236, 170, 255)), (0.45, (255, 172, 64, 255)), (1.0, (255, 100, 34, 255))],
            outline=(150, 50, 18, 255), glow=(255, 190, 110, 255)),
    3: dict(fill=[(0.0, (255, 206, 240, 255)), (0.45, (255, 110, 196, 255)), (1.0, (216, 40, 140, 255))],
            outline=(118, 20, 88, 255), glow=(255, 150, 220, 255)),
}

GOLD_FILL = [(0.0, (255, 248, 190, 255)), (0.42, (255, 216, 60, 255)), (1.0, (244, 140, 8, 255))]

# positions relative to the word's bounding box, radius relative to font size
MID_SPARKLES = [(-0.04, 0.12, 0.20), (1.03, 0.80, 0.16), (0.93, 0.02, 0.11), (0.06, 0.98, 0.09)]
HIGH_SPARKLES = [(-0.06, 0.10, 0.24), (1.05, 0.82, 0.20), (0.95, -0.02, 0.13), (0.04, 1.0, 0.12),
                 (0.50, -0.10, 0.10), (0.62, 1.08, 0.09), (-0.12, 0.62, 0.08), (1.12, 0.30, 0.08)]


def make_praise(level, tier):
    st = LEVEL_STYLE[level]
    text = LEVEL_TEXT[level]
    W, H = 600, 220
    if tier == "Low":
        return word_art(text, W, H, st["fill"], st["outline"], glow=None, scale=0.80,
                        brightness=0.93)
    if tier == "Mid":
        return word_art(text, W, H, st["fill"], st["outline"], glow=st["glow"], scale=0.90,
                        sparkles=MID_SPARKLES, glow_strength=0.9)
    return word_art(text, W, H, GOLD_FILL, st["outline"], glow=(255, 214, 90, 255), scale=1.0,
                    rays=(255, 236, 150, 255), sparkles=HIGH_SPARKLES,
                    sparkle_color=(255, 250, 210, 255), glow_strength=1.2)


def make_gameover():
    fill = [(0.0, (255, 244, 240, 255)), (0.45, (255, 142, 120, 255)), (1.0, (226, 62, 70, 255))]
    return word_art("游戏结束", 800, 240, fill, (96, 20, 48, 255), glow=(255, 255, 255, 255),
                    scale=1.0, shear=0.0, glow_strength=0.6)


def build(log=print):
    for level in (1, 2, 3):
        for tier in ("Low", "Mid", "High"):
            name = "Praise_Level%d%s" % (level, tier)
            gfx.save_sprite(make_praise(level, tier), name)
            log("  " + name)
    gfx.save_sprite(make_gameover(), "GameOver_Title")
    log("  GameOver_Title")
