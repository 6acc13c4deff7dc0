"""Shared drawing helpers for the Drovik asset generators.

Everything is drawn supersampled (SS x) and reduced with a premultiplied
Lanczos filter, so edges come out anti-aliased and colours do not bleed
from transparent pixels.
"""
import json
import math
import os

import numpy as np
from PIL import Image, ImageDraw, ImageFilter, ImageFont

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
SPRITES = os.path.join(ROOT, "assets", "Sprites")
AUDIOS = os.path.join(ROOT, "assets", "Audios")
AUDIOCLIP = os.path.join(ROOT, "assets", "AudioClip")
OUT = os.path.join(ROOT, "tools", "out")

SS = 4  # supersampling factor

FONT_PATH = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"


# ----------------------------------------------------------------------------
# colours


def hexc(h, a=255):
    h = h.lstrip("#")
    return (int(h[0:2], 16), int(h[2:4], 16), int(h[4:6], 16), a)


def mix(c1, c2, t):
    """Linear mix of two RGB(A) tuples."""
    n = min(len(c1), len(c2))
    return tuple(int(round(c1[i] + (c2[i] - c1[i]) * t)) for i in range(n))


def shade(c, f, a=None):
    """Scale an RGB colour towards black (f<1) or white (f>1)."""
    if f <= 1.0:
        rgb = tuple(int(round(v * f)) for v in c[:3])
    else:
        t = f - 1.0
        rgb = tuple(int(round(v + (255 - v) * t)) for v in c[:3])
    if a is None:
        a = c[3] if len(c) > 3 else 255
    return rgb + (a,)


def with_alpha(c, a):
    return tuple(c[:3]) + (int(a),)


# ----------------------------------------------------------------------------
# images


def new_layer(w, h, ss=SS, color=(0, 0, 0, 0)):
    return Image.new("RGBA", (w * ss, h * ss), color)


def downsample(img, w, h):
    """Premultiplied Lanczos reduction of an RGBA image to w x h."""
    pm = img.convert("RGBa")
    pm = pm.resize((w, h), Image.LANCZOS)
    return pm.convert("RGBA")


def to_np(img):
    return np.asarray(img.convert("RGBA")).astype(np.float32) / 255.0


def from_np(arr):
    a = np.clip(arr * 255.0 + 0.5, 0, 255).astype(np.uint8)
    return Image.fromarray(a, "RGBA")


def over(dst, src):
    """Porter-Duff 'over' for float RGBA arrays (straight alpha)."""
    sa = src[..., 3:4]
    da = dst[..., 3:4]
    oa = sa + da * (1.0 - sa)
    safe = np.where(oa > 1e-6, oa, 1.0)
    rgb = (src[..., :3] * sa + dst[..., :3] * da * (1.0 - sa)) / safe
    return np.concatenate([rgb, oa], axis=-1)


def composite(dst_img, src_img):
    return Image.alpha_composite(dst_img, src_img)


def mask_layer(mask_l, color):
    """An RGBA layer of one colour whose alpha is an 'L' mask."""
    layer = Image.new("RGBA", mask_l.size, tuple(color[:3]) + (255,))
    a = mask_l
    if len(color) > 3 and color[3] != 255:
        a = a.point(lambda v, k=color[3]: v * k // 255)
    layer.putalpha(a)
    return layer


def gradient_layer(size, stops, vertical=True, box=None):
    """RGBA gradient image; stops = [(t, (r,g,b,a)), ...]. box limits the
    gradient extent to (start, end) along the axis, in pixels."""
    w, h = size
    n = h if vertical else w
    if box is None:
        box = (0, n)
    t = (np.arange(n, dtype=np.float32) + 0.5 - box[0]) / max(1.0, box[1] - box[0])
    t = np.clip(t, 0, 1)
    ts = np.array([s[0] for s in stops], dtype=np.float32)
    cols = np.array([list(s[1]) + [255] * (4 - len(s[1])) for s in stops], dtype=np.float32)
    line = np.stack([np.interp(t, ts, cols[:, i]) for i in range(4)], axis=-1)
    if vertical:
        arr = np.broadcast_to(line[:, None, :], (h, w, 4))
    else:
        arr = np.broadcast_to(line[None, :, :], (h, w, 4))
    return Image.fromarray(np.clip(arr + 0.5, 0, 255).astype(np.uint8), "RGBA")


def apply_mask(layer, mask_l):
    """Multiply the alpha of an RGBA layer by an 'L' mask."""
    r, g, b, a = layer.split()
    a = Image.fromarray(
        (np.asarray(a, dtype=np.uint16) * np.asarray(mask_l, dtype=np.uint16) // 255).astype(np.uint8), "L"
    )
    return Image.merge("RGBA", (r, g, b, a))


def blur(img, radius):
    return img.filter(ImageFilter.GaussianBlur(radius))


def rounded_mask(size, box, radius):
    m = Image.new("L", size, 0)
    ImageDraw.Draw(m).rounded_rectangle(box, radius=radius, fill=255)
    return m


def ellipse_mask(size, box):
    m = Image.new("L", size, 0)
    ImageDraw.Draw(m).ellipse(box, fill=255)
    return m


def star_points(cx, cy, r_out, r_in, n=5, rot=-math.pi / 2):
    pts = []
    for i in range(n * 2):
        r = r_out if i % 2 == 0 else r_in
        a = rot + i * math.pi / n
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def sparkle_points(cx, cy, r, thin=0.22, rot=0.0):
    """Four-pointed twinkle (a concave diamond)."""
    pts = []
    for i in range(8):
        a = rot + i * math.pi / 4 - math.pi / 2
        rr = r if i % 2 == 0 else r * thin
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    return pts


def font(size):
    return ImageFont.truetype(FONT_PATH, int(size))


# ----------------------------------------------------------------------------
# output


def save_sprite(img, name, meta=None):
    os.makedirs(SPRITES, exist_ok=True)
    path = os.path.join(SPRITES, name + ".png")
    img = img.convert("RGBA")
    img.save(path, optimize=True)
    jpath = os.path.join(SPRITES, name + ".json")
    if meta is not None:
        with open(jpath, "w", encoding="utf-8") as f:
            f.write(format_meta(meta))
    elif os.path.exists(jpath):
        os.remove(jpath)
    return path


def format_meta(meta):
    m = {
        "pixelsPerUnit": meta.get("pixelsPerUnit", 100),
        "pivot": list(meta.get("pivot", [0.5, 0.5])),
        "border": list(meta.get("border", [0, 0, 0, 0])),
    }
    if "physicsShape" in meta:
        m["physicsShape"] = meta["physicsShape"]
    # compact but readable: one outline point pair per item
    parts = [
        '  "pixelsPerUnit": %s' % json.dumps(m["pixelsPerUnit"]),
        '  "pivot": %s' % json.dumps(m["pivot"]),
        '  "border": %s' % json.dumps(m["border"]),
    ]
    if "physicsShape" in m:
        outlines = []
        for outline in m["physicsShape"]:
            pts = ", ".join("[%s, %s]" % (_num(p[0]), _num(p[1])) for p in outline)
            outlines.append("    [" + pts + "]")
        parts.append('  "physicsShape": [\n' + ",\n".join(outlines) + "\n  ]")
    return "{\n" + ",\n".join(parts) + "\n}\n"


def _num(v):
    v = round(float(v), 2)
    if v == 0:
        v = 0.0
    s = ("%.2f" % v).rstrip("0").rstrip(".")
    return s if s not in ("-0", "") else "0"


def nine_slice_meta(l, b, r, t, ppu=100):
    return {"pixelsPerUnit": ppu, "pivot": [0.5, 0.5], "border": [l, b, r, t]}
