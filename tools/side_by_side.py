#!/usr/bin/env python3
"""The same frames of two runs side by side, one row per frame.

    DROVIK_FEEL_MODELS=ring,swept DROVIK_FEEL_PICTURES=/tmp/feel build/bench/bench/drovik_bench --benchmark_filter=FeelPictures
    python3 tools/side_by_side.py /tmp/feel/ring /tmp/feel/swept 300,700,1100,1600 docs/images/board_swept.png

reads PREFIX-<frame, six digits>.png of both runs and writes one picture:
left the first run, right the second, each row one frame, half size, the
board part only (the HUD's top band cut off), a caption above each. Needs python3-pil.
"""
import os
import sys

from PIL import Image, ImageDraw


def main(argv):
    if len(argv) != 5:
        print(__doc__)
        return 2
    left, right, frames, out = argv[1], argv[2], [int(f) for f in argv[3].split(",")], argv[4]
    # Each side is captioned with its run's name (the model: ring-000300.png is ring's).
    names = [os.path.basename(left), os.path.basename(right)]
    rows = []
    for f in frames:
        a = Image.open("%s-%06d.png" % (left, f)).convert("RGB")
        b = Image.open("%s-%06d.png" % (right, f)).convert("RGB")
        w, h = a.size
        top = h // 8  # the HUD's top band
        a, b = a.crop((0, top, w, h)), b.crop((0, top, w, h))
        a, b = a.resize((w // 2, (h - top) // 2)), b.resize((w // 2, (h - top) // 2))
        caption = 16
        row = Image.new("RGB", (2 * a.width + 8, a.height + caption), (255, 255, 255))
        row.paste(a, (0, caption))
        row.paste(b, (a.width + 8, caption))
        d = ImageDraw.Draw(row)
        d.text((4, 2), "%s, frame %d" % (names[0], f), fill=(0, 0, 0))
        d.text((a.width + 12, 2), "%s, frame %d" % (names[1], f), fill=(0, 0, 0))
        rows.append(row)
    sheet = Image.new("RGB", (rows[0].width, sum(r.height + 6 for r in rows)), (255, 255, 255))
    y = 0
    for r in rows:
        sheet.paste(r, (0, y))
        y += r.height + 6
    sheet.save(out, optimize=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
