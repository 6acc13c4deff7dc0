#!/usr/bin/env python3
"""Regenerate Drovik's packed art and sounds.

    python3 tools/make_assets.py            # everything
    python3 tools/make_assets.py sprites    # only images
    python3 tools/make_assets.py sounds     # only audio

Writes assets/Sprites/*.png (+ .json metadata), assets/Audios/*.wav and
assets/AudioClip/*.wav, plus preview sheets in tools/out/ (not committed).
Output is deterministic: every random choice uses a fixed seed.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import gfx  # noqa: E402


def contact_sheets(log=print):
    from PIL import Image, ImageDraw

    os.makedirs(gfx.OUT, exist_ok=True)
    load = lambda n: Image.open(os.path.join(gfx.SPRITES, n + ".png")).convert("RGBA")

    # candies: full size, then 64 px and 40 px rows to check small-size readability
    cell = 264
    sheet = Image.new("RGBA", (6 * cell, 2 * cell + 150), gfx.hexc("#A9A3E6"))
    dr = ImageDraw.Draw(sheet)
    f = gfx.font(18)
    for k in range(11):
        im = load("Candy%d" % k)
        x, y = (k % 6) * cell + 4, (k // 6) * cell + 4
        sheet.alpha_composite(im, (x, y))
        dr.text((x + 4, y + 2), "Candy%d" % k, font=f, fill=(40, 30, 70, 255))
    y0 = 2 * cell + 8
    for k in range(11):
        im = load("Candy%d" % k)
        sheet.alpha_composite(im.resize((64, 64), Image.LANCZOS), (12 + k * 72, y0))
        sheet.alpha_composite(im.resize((40, 40), Image.LANCZOS), (24 + k * 72, y0 + 80))
    big = load("CandyBig").resize((256, 256), Image.LANCZOS)
    sheet.alpha_composite(big, (5 * cell + 4, cell + 4))
    sheet.save(os.path.join(gfx.OUT, "contact_sheet.png"))

    # praise + game over
    ps = Image.new("RGBA", (1800, 900), (104, 92, 160, 255))
    for li in range(3):
        for ti, tier in enumerate(("Low", "Mid", "High")):
            ps.alpha_composite(load("Praise_Level%d%s" % (li + 1, tier)), (ti * 600, li * 220))
    ps.alpha_composite(load("GameOver_Title"), (0, 660))
    ps.save(os.path.join(gfx.OUT, "praise_sheet.png"))

    # ui
    names = ["UI_Panel", "UI_PanelDark", "UI_Button_Red", "UI_Button_Yellow", "UI_Button_Green",
             "UI_Bubble", "UI_Marquee", "UI_SliderBack", "UI_SliderFill", "UI_ToggleOn",
             "UI_ToggleOff", "UI_RedDot", "Icon_RedEnvelope", "Icon_Cash", "Icon_Coin", "Icon_User",
             "Icon_LevelBadge", "Icon_Candy", "Icon_Settings", "Icon_Close", "BoxWall", "Floor",
             "Particle", "Star"]
    us = Image.new("RGBA", (1100, 640), (150, 140, 210, 255))
    x = y = 10
    rowh = 0
    for n in names:
        im = load(n)
        if x + im.width > 1090:
            x, y, rowh = 10, y + rowh + 14, 0
        us.alpha_composite(im, (x, y))
        x += im.width + 14
        rowh = max(rowh, im.height)
    us.alpha_composite(load("WarningLine"), (10, 600))
    us.save(os.path.join(gfx.OUT, "ui_sheet.png"))
    log("  tools/out/*.png previews")


def main(argv):
    what = set(argv[1:]) or {"sprites", "sounds"}
    log = print
    if "sprites" in what:
        import candies
        import board
        import textart
        import ui
        log("candies")
        candies.build(log)
        log("board")
        board.build(log)
        log("word art")
        textart.build(log)
        log("ui")
        ui.build(log)
        log("previews")
        contact_sheets(log)
    if "sounds" in what:
        import sounds
        log("sounds")
        sounds.build(log)
    log("done")


if __name__ == "__main__":
    main(sys.argv)
