"""HUD and screen art: panels, buttons, bubble, icons, slider, toggles."""
import math

import numpy as np
from PIL import Image, ImageChops, ImageDraw, ImageFilter

import gfx
import candies

SS = gfx.SS


class Pad:
    """A supersampled canvas addressed in final pixels."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        self.img = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))

    @property
    def size(self):
        return self.img.size

    def mask(self):
        return Image.new("L", self.size, 0)

    def add(self, layer):
        self.img = Image.alpha_composite(self.img, layer)

    def fill(self, mask, color):
        self.add(gfx.mask_layer(mask, color))

    def grad(self, mask, stops, y0, y1, vertical=True):
        g = gfx.gradient_layer(self.size, stops, vertical=vertical, box=(y0 * SS, y1 * SS))
        self.add(gfx.apply_mask(g, mask))

    def result(self):
        return gfx.downsample(self.img, self.w, self.h)


def S(v):
    return v * SS


def B(x0, y0, x1, y1):
    return [x0 * SS, y0 * SS, x1 * SS, y1 * SS]


def rrect(pad, box, r):
    m = pad.mask()
    ImageDraw.Draw(m).rounded_rectangle(B(*box), radius=S(r), fill=255)
    return m


def ellipse(pad, box):
    m = pad.mask()
    ImageDraw.Draw(m).ellipse(B(*box), fill=255)
    return m


def circle(pad, cx, cy, r):
    return ellipse(pad, (cx - r, cy - r, cx + r, cy + r))


def polygon(pad, pts):
    m = pad.mask()
    ImageDraw.Draw(m).polygon([(x * SS, y * SS) for x, y in pts], fill=255)
    return m


def grow(mask, px):
    n = int(round(px * SS))
    if n <= 0:
        return mask
    return mask.filter(ImageFilter.MaxFilter(2 * n + 1))


def shrink(mask, px):
    n = int(round(px * SS))
    if n <= 0:
        return mask
    return mask.filter(ImageFilter.MinFilter(2 * n + 1))


def soften(mask, px):
    """Round off sharp corners of a mask (blur + re-threshold)."""
    b = mask.filter(ImageFilter.GaussianBlur(px * SS))
    return b.point(lambda v: 0 if v < 100 else (255 if v > 156 else int((v - 100) * 255 / 56)))


def mask_and(a, b):
    return ImageChops.multiply(a, b)


def mask_sub(a, b):
    return ImageChops.subtract(a, b)


def mask_or(a, b):
    return ImageChops.lighter(a, b)


def shift(mask, dx, dy):
    return ImageChops.offset(mask, int(dx * SS), int(dy * SS))


def glyph_mask(pad, text, cx, cy, size, stroke=0.0):
    m = pad.mask()
    f = gfx.font(size * SS)
    ImageDraw.Draw(m).text((cx * SS, cy * SS), text, font=f, fill=255, anchor="mm",
                           stroke_width=int(stroke * SS), stroke_fill=255)
    return m


def gloss(pad, mask, y0, y1, a0=150, a1=20):
    pad.grad(mask, [(0.0, (255, 255, 255, a0)), (1.0, (255, 255, 255, a1))], y0, y1)


# ----------------------------------------------------------------------------
# panels and buttons


def make_panel():
    p = Pad(128, 128)
    body = rrect(p, (1, 1, 127, 127), 34)
    face = rrect(p, (1, 1, 127, 121), 34)
    p.fill(body, (226, 214, 242, 255))
    p.grad(face, [(0.0, (255, 255, 255, 255)), (1.0, (252, 249, 255, 255))], 1, 121)
    return p.result()


def make_panel_dark():
    p = Pad(128, 128)
    body = rrect(p, (1, 1, 127, 127), 34)
    p.fill(body, (24, 16, 52, 168))
    ring = mask_sub(body, shrink(body, 2))
    p.fill(ring, (255, 255, 255, 46))
    return p.result()


BUTTONS = {
    "Red": dict(top="#FF7B6B", base="#F2413F", lip="#B31F34", line="#8E1528"),
    "Yellow": dict(top="#FFE680", base="#FFBE2E", lip="#DB8410", line="#A85E08"),
    "Green": dict(top="#8EF09A", base="#36C466", lip="#1E8A48", line="#146636"),
}


def make_button(name):
    c = BUTTONS[name]
    p = Pad(256, 112)
    outer = rrect(p, (1, 1, 255, 111), 46)
    body = shrink(outer, 2.5)
    face = mask_and(body, rrect(p, (0, 0, 256, 101), 44))
    p.fill(outer, gfx.hexc(c["line"]))
    p.fill(body, gfx.hexc(c["lip"]))
    p.grad(face, [(0.0, gfx.hexc(c["top"])), (0.55, gfx.hexc(c["base"])), (1.0, gfx.hexc(c["base"]))], 3, 101)
    # bevel: bright rim along the top, soft dark along the lower face edge
    top_rim = mask_sub(face, shift(face, 0, 3))
    p.fill(top_rim, (255, 255, 255, 110))
    low = mask_sub(face, shift(face, 0, -4))
    p.fill(low, gfx.with_alpha(gfx.hexc(c["lip"]), 120))
    g = rrect(p, (18, 9, 238, 46), 19)
    gloss(p, g, 9, 46, 130, 18)
    return p.result()


def make_bubble():
    p = Pad(192, 144)
    body = rrect(p, (4, 3, 188, 114), 30)
    tail = polygon(p, [(30, 100), (64, 100), (20, 140)])
    tail = soften(tail, 1.2)
    shape = mask_or(body, tail)
    p.fill(grow(shape, 3), (214, 198, 236, 255))
    p.grad(shape, [(0.0, (255, 255, 255, 255)), (1.0, (248, 244, 255, 255))], 3, 114)
    return p.result()


def make_marquee():
    p = Pad(256, 72)
    body = rrect(p, (1, 1, 255, 71), 34)
    p.fill(body, (22, 14, 48, 128))
    ring = mask_sub(body, shrink(body, 2))
    p.fill(ring, (255, 255, 255, 60))
    return p.result()


def make_slider_back():
    p = Pad(128, 48)
    body = rrect(p, (1, 1, 127, 47), 22)
    p.fill(body, (40, 26, 78, 140))
    inner_sh = mask_sub(body, shift(body, 0, 4))
    p.fill(inner_sh, (10, 6, 30, 90))
    ring = mask_sub(body, shrink(body, 1.5))
    p.fill(ring, (255, 255, 255, 70))
    return p.result()


def make_slider_fill():
    p = Pad(128, 48)
    outer = rrect(p, (1, 1, 127, 47), 22)
    body = shrink(outer, 2)
    p.fill(outer, (190, 40, 110, 255))
    p.grad(body, [(0.0, (255, 170, 210, 255)), (0.5, (255, 96, 160, 255)), (1.0, (236, 60, 130, 255))], 3, 45)
    g = rrect(p, (10, 6, 118, 20), 7)
    gloss(p, g, 6, 20, 150, 40)
    return p.result()


def make_toggle(on):
    p = Pad(140, 80)
    track = rrect(p, (4, 12, 136, 68), 28)
    if on:
        p.fill(track, (34, 150, 80, 255))
        p.grad(shrink(track, 2), [(0.0, (80, 200, 120, 255)), (1.0, (60, 214, 118, 255))], 12, 68)
    else:
        p.fill(track, (150, 142, 176, 255))
        p.grad(shrink(track, 2), [(0.0, (178, 172, 200, 255)), (1.0, (206, 202, 222, 255))], 12, 68)
    inner_sh = mask_sub(shrink(track, 2), shift(shrink(track, 2), 0, 4))
    p.fill(inner_sh, (0, 0, 0, 40))
    kx = 104 if on else 36
    sh = gfx.blur(circle(p, kx, 43, 28), S(2.5))
    p.fill(sh, (0, 0, 0, 80))
    knob = circle(p, kx, 40, 28)
    p.fill(knob, (214, 210, 228, 255))
    p.grad(shrink(knob, 1.5), [(0.0, (255, 255, 255, 255)), (1.0, (238, 236, 246, 255))], 12, 68)
    return p.result()


# ----------------------------------------------------------------------------
# icons


def _gold_coin(p, cx, cy, r, text="元"):
    outer = circle(p, cx, cy, r)
    p.fill(outer, (168, 96, 8, 255))
    rim = circle(p, cx, cy, r - r * 0.06)
    p.grad(rim, [(0.0, (255, 236, 130, 255)), (1.0, (240, 150, 20, 255))], cy - r, cy + r)
    inner = circle(p, cx, cy, r * 0.74)
    p.grad(inner, [(0.0, (236, 156, 20, 255)), (1.0, (255, 226, 110, 255))], cy - r, cy + r)
    inner2 = circle(p, cx, cy + r * 0.02, r * 0.68)
    p.grad(inner2, [(0.0, (255, 232, 120, 255)), (1.0, (252, 186, 40, 255))], cy - r, cy + r)
    fs = r * 1.02
    g = glyph_mask(p, text, cx, cy + r * 0.02, fs, stroke=r * 0.035)
    p.fill(shift(g, 0, r * 0.045), (255, 246, 200, 200))
    p.fill(g, (170, 92, 8, 255))
    hl = mask_and(ellipse(p, (cx - r * 0.75, cy - r * 0.92, cx + r * 0.35, cy - r * 0.25)), rim)
    p.fill(gfx.blur(hl, S(r * 0.06)), (255, 255, 255, 90))


def make_coin():
    p = Pad(96, 96)
    _gold_coin(p, 48, 48, 44)
    return p.result()


def make_red_envelope():
    p = Pad(128, 128)
    body = rrect(p, (18, 5, 110, 123), 14)
    p.fill(grow(body, 2.5), (128, 12, 24, 255))
    p.grad(body, [(0.0, (236, 48, 48, 255)), (1.0, (200, 26, 36, 255))], 5, 123)
    flap = mask_and(body, ellipse(p, (2, -56, 126, 66)))
    edge = mask_and(body, ellipse(p, (2, -50, 126, 73)))
    p.fill(gfx.blur(edge, S(1.5)), (120, 8, 20, 170))
    p.grad(flap, [(0.0, (255, 110, 88, 255)), (1.0, (246, 64, 58, 255))], 5, 66)
    line = mask_sub(flap, shift(flap, 0, -2))
    p.fill(line, (255, 196, 120, 200))
    _gold_coin(p, 64, 66, 21)
    return p.result()


def _bill(p, cx, cy, w, h, rot, col, dark):
    lay = Image.new("RGBA", p.size, (0, 0, 0, 0))
    q = Pad(p.w, p.h)
    outer = rrect(q, (cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2), 7)
    q.fill(outer, dark)
    q.grad(shrink(outer, 2.5), [(0.0, gfx.shade(col, 1.18)), (1.0, col)], cy - h / 2, cy + h / 2)
    frame = rrect(q, (cx - w / 2 + 8, cy - h / 2 + 7, cx + w / 2 - 8, cy + h / 2 - 7), 4)
    q.fill(mask_sub(frame, shrink(frame, 1.6)), gfx.with_alpha(gfx.shade(col, 1.5), 200))
    c = circle(q, cx, cy, h * 0.30)
    q.fill(c, gfx.with_alpha(gfx.shade(col, 1.45), 255))
    g = glyph_mask(q, "¥", cx, cy, h * 0.42, stroke=0.8)
    q.fill(g, dark)
    img = q.img.rotate(rot, resample=Image.BICUBIC, center=(cx * SS, cy * SS))
    p.add(img)


def make_cash():
    p = Pad(128, 128)
    green, dark = (80, 196, 122, 255), (26, 110, 64, 255)
    _bill(p, 60, 40, 100, 56, 12, gfx.shade(green, 0.9), dark)
    _bill(p, 58, 54, 100, 56, 4, gfx.shade(green, 0.95), dark)
    _bill(p, 56, 68, 100, 56, -4, green, dark)
    _gold_coin(p, 96, 96, 26)
    return p.result()


def make_user():
    p = Pad(160, 160)
    disc = circle(p, 80, 80, 78)
    p.fill(disc, (255, 255, 255, 255))
    inner = circle(p, 80, 80, 72)
    p.grad(inner, [(0.0, (196, 216, 250, 255)), (1.0, (136, 168, 232, 255))], 8, 152)
    person = mask_or(circle(p, 80, 64, 25), ellipse(p, (34, 98, 126, 180)))
    person = mask_and(person, inner)
    p.fill(person, (255, 255, 255, 235))
    return p.result()


def make_level_badge():
    p = Pad(128, 128)
    star = polygon(p, gfx.star_points(64, 68, 62, 32, 5))
    star = soften(star, 3.5)
    p.fill(grow(star, 1.5), (176, 86, 6, 255))
    body = shrink(star, 2.5)
    p.grad(body, [(0.0, (255, 236, 110, 255)), (1.0, (246, 150, 16, 255))], 6, 122)
    inner = soften(polygon(p, gfx.star_points(64, 68, 44, 23, 5)), 2.5)
    p.grad(inner, [(0.0, (250, 170, 30, 255)), (1.0, (255, 224, 96, 255))], 24, 108)
    hl = mask_and(ellipse(p, (18, 6, 84, 58)), body)
    p.fill(gfx.blur(hl, S(3)), (255, 255, 255, 80))
    return p.result()


def make_settings():
    p = Pad(96, 96)
    cx = cy = 48
    teeth = 8
    pts = []
    R_out, R_in = 44, 34
    for i in range(teeth):
        a0 = 2 * math.pi * i / teeth
        for da, r in ((-0.20, R_in), (-0.13, R_out), (0.13, R_out), (0.20, R_in)):
            a = a0 + da
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    gear = mask_or(polygon(p, pts), circle(p, cx, cy, R_in + 1))
    gear = soften(gear, 1.5)
    gear = mask_sub(gear, circle(p, cx, cy, 14))
    p.fill(grow(gear, 2.5), (70, 62, 120, 255))
    p.grad(gear, [(0.0, (255, 255, 255, 255)), (1.0, (200, 204, 232, 255))], 4, 92)
    ring = mask_sub(circle(p, cx, cy, 22), circle(p, cx, cy, 18))
    p.fill(ring, (150, 150, 196, 200))
    return p.result()


def make_close():
    p = Pad(80, 80)
    outer = circle(p, 40, 40, 38)
    p.fill(outer, (255, 255, 255, 255))
    disc = circle(p, 40, 40, 33)
    p.grad(disc, [(0.0, (255, 126, 110, 255)), (1.0, (226, 56, 62, 255))], 7, 73)
    hl = mask_and(ellipse(p, (14, 9, 66, 36)), disc)
    p.fill(gfx.blur(hl, S(2)), (255, 255, 255, 70))
    m = p.mask()
    d = ImageDraw.Draw(m)
    w = S(8)
    for (x0, y0, x1, y1) in ((27, 27, 53, 53), (53, 27, 27, 53)):
        d.line([(S(x0), S(y0)), (S(x1), S(y1))], fill=255, width=w)
        for (x, y) in ((x0, y0), (x1, y1)):
            d.ellipse(B(x - 4, y - 4, x + 4, y + 4), fill=255)
    p.fill(shift(m, 0, 1.5), (150, 20, 36, 140))
    p.fill(m, (255, 255, 255, 255))
    return p.result()


def make_red_dot():
    p = Pad(32, 32)
    p.fill(circle(p, 16, 16, 15), (255, 255, 255, 255))
    d = circle(p, 16, 16, 12.5)
    p.grad(d, [(0.0, (255, 100, 86, 255)), (1.0, (232, 30, 40, 255))], 3, 29)
    p.fill(gfx.blur(mask_and(ellipse(p, (8, 6, 20, 14)), d), S(1)), (255, 255, 255, 110))
    return p.result()


def build(log=print):
    items = [
        ("UI_Panel", make_panel, (40, 40, 40, 40)),
        ("UI_PanelDark", make_panel_dark, (40, 40, 40, 40)),
        ("UI_Button_Red", lambda: make_button("Red"), (48, 48, 48, 48)),
        ("UI_Button_Yellow", lambda: make_button("Yellow"), (48, 48, 48, 48)),
        ("UI_Button_Green", lambda: make_button("Green"), (48, 48, 48, 48)),
        ("UI_Bubble", make_bubble, (64, 64, 40, 40)),
        ("UI_Marquee", make_marquee, (36, 34, 36, 34)),
        ("UI_SliderBack", make_slider_back, (24, 22, 24, 22)),
        ("UI_SliderFill", make_slider_fill, (24, 22, 24, 22)),
        ("UI_ToggleOn", lambda: make_toggle(True), None),
        ("UI_ToggleOff", lambda: make_toggle(False), None),
        ("UI_RedDot", make_red_dot, None),
        ("Icon_RedEnvelope", make_red_envelope, None),
        ("Icon_Cash", make_cash, None),
        ("Icon_Coin", make_coin, None),
        ("Icon_User", make_user, None),
        ("Icon_LevelBadge", make_level_badge, None),
        ("Icon_Settings", make_settings, None),
        ("Icon_Close", make_close, None),
    ]
    for name, fn, border in items:
        meta = gfx.nine_slice_meta(*border) if border else None
        gfx.save_sprite(fn(), name, meta)
        log("  " + name)
