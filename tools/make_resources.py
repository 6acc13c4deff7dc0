"""The resource server's files and the interface sounds, standard library only.

Writes, deterministically (fixed timestamps, fixed order):
  assets/AudioClip/Audio_UI_ClipCollect.wav   the collect chirp
  assets/AudioClip/new_cash_sound_change.wav  coins changing hands
  assets/AudioClip/new_cash_sound1000.wav     a big cash reward
  assets/res/android/lang/zh.xml              the language document
  assets/res/android/ui/atlasmain_bilinear.sa the main atlas bundle (bilinear)
  assets/res/android/ui/atlasmain_point.sa    the main atlas bundle (point)

Run from the repository root:  python3 tools/make_resources.py
"""
import json
import math
import os
import struct
import wave
import zipfile
import zlib
from xml.sax.saxutils import quoteattr

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
AUDIOCLIP = os.path.join(ROOT, "assets", "AudioClip")
RES = os.path.join(ROOT, "assets", "res", "android")
SR = 44100

# ----------------------------------------------------------------------------
# sounds: 16-bit PCM, mono, 44100 Hz, short fades at both ends


def tone(freqs, dur, decay, amp=0.5, start=0.0, total=None):
    """Sum of sines with an exponential decay, placed at `start` seconds."""
    n = int(round((total or (start + dur)) * SR))
    out = [0.0] * n
    s0 = int(round(start * SR))
    for i in range(int(round(dur * SR))):
        if s0 + i >= n:
            break
        t = i / SR
        env = math.exp(-t / decay) * min(1.0, t / 0.004)
        v = sum(math.sin(2 * math.pi * f * t) / (k + 1) for k, f in enumerate(freqs))
        out[s0 + i] += amp * env * v
    return out


def mix(*tracks):
    n = max(len(t) for t in tracks)
    return [sum(t[i] for t in tracks if i < len(t)) for i in range(n)]


def write_wav(path, samples):
    fade = int(0.005 * SR)
    n = len(samples)
    peak = max(1e-9, max(abs(x) for x in samples))
    scale = min(1.0, 0.89 / peak)
    frames = bytearray()
    for i, x in enumerate(samples):
        g = min(1.0, i / fade, (n - 1 - i) / fade)
        frames += struct.pack("<h", int(round(max(-1.0, min(1.0, x * scale * g)) * 32767)))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(SR)
        w.writeframes(bytes(frames))


def sounds():
    os.makedirs(AUDIOCLIP, exist_ok=True)
    collect = mix(tone([1318.5, 2637.0], 0.18, 0.06), tone([1975.5, 3951.0], 0.2, 0.07, start=0.07, total=0.35))
    write_wav(os.path.join(AUDIOCLIP, "Audio_UI_ClipCollect.wav"), collect)
    change = mix(*[tone([2093.0 + 180 * k, 4186.0], 0.12, 0.035, 0.4, start=0.055 * k, total=0.5) for k in range(6)])
    write_wav(os.path.join(AUDIOCLIP, "new_cash_sound_change.wav"), change)
    notes = [523.25, 659.25, 783.99, 1046.5]
    big = mix(*[tone([f, 2 * f, 3 * f], 0.45, 0.16, 0.45, start=0.09 * k, total=1.0) for k, f in enumerate(notes)],
              *[tone([2637.0 + 211 * k], 0.1, 0.03, 0.25, start=0.4 + 0.05 * k, total=1.0) for k in range(8)])
    write_wav(os.path.join(AUDIOCLIP, "new_cash_sound1000.wav"), big)


# ----------------------------------------------------------------------------
# the language document

MONTHS = ["一月", "二月", "三月", "四月", "五月", "六月", "七月", "八月", "九月", "十月", "十一月", "十二月"]

TEXTS = [
    (1001, "余额不足，继续合成赚钱吧"),
    (1002, "每日合成5个西瓜共7天即可提现，目前累计{0}天"),
    (1003, "到达40级即可提现，目前为{0}级"),
    (1004, "{0:N2}元"),
    (1005, "可领取"),
    (1006, "红包提现：{0}元"),
    (1007, "提现时间："),
    (1008, "暂无提现记录"),
    (1009, "退出登录"),
    (1010, "选择普通提"),
    (1011, "选择放心提"),
    (1012, "认证成功"),
    (1013, "认证失败"),
    (1014, "身份证号输入错误"),
    (1015, "请输入正确名字长度"),
    (1016, "请输入中文，不要输入特殊符合或空格"),
    (1017, "再合{0}个"),
    (1018, "再赚{0}元可提现888元"),
    (1019, "游戏结束"),
    (1020, "再玩一次"),
]


def language():
    os.makedirs(os.path.join(RES, "lang"), exist_ok=True)
    lines = ['<?xml version="1.0" encoding="utf-8"?>', "<root>", "  <!-- screen texts -->"]
    for i, t in TEXTS:
        lines.append('  <item id="%d" name=%s/>' % (i, quoteattr(t)))
    lines.append("  <!-- month names -->")
    for k, m in enumerate(MONTHS):
        lines.append('  <item id="%d" name=%s/>' % (3801 + k, quoteattr(m)))
    lines.append("</root>")
    with open(os.path.join(RES, "lang", "zh.xml"), "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


# ----------------------------------------------------------------------------
# atlases: an RGBA PNG and its frame table, zipped as a bundle


def png(width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows += bytes(pixel(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


CELL = 64


def icon(index, x, y):
    """The four 64 x 64 icons of the main atlas, side by side."""
    cx, cy = x - CELL / 2 + 0.5, y - CELL / 2 + 0.5
    r = math.hypot(cx, cy)
    clear = (0, 0, 0, 0)
    if index == 0:  # icon_coin: a gold disc with a rim
        if r > 28:
            return clear
        return (250, 196, 40, 255) if r < 23 else (214, 150, 20, 255)
    if index == 1:  # icon_redbag: a red envelope with a gold seal
        if abs(cx) > 20 or abs(cy) > 28:
            return clear
        return (255, 214, 64, 255) if math.hypot(cx, cy + 6) < 7 else (222, 44, 44, 255)
    if index == 2:  # icon_star: a five-pointed star
        a = math.atan2(cy, cx) + math.pi / 2
        k = (a % (2 * math.pi / 5)) / (2 * math.pi / 5)
        edge = 12 + 16 * abs(1 - 2 * k)
        return (255, 226, 80, 255) if r < edge else clear
    # btn_close: a grey disc with a white cross
    if r > 28:
        return clear
    return (255, 255, 255, 255) if min(abs(cx - cy), abs(cx + cy)) < 4 and r < 18 else (120, 120, 130, 255)


FRAMES = ["icon_coin", "icon_redbag", "icon_star", "btn_close"]


def write_zip(path, entries):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, data)


def atlases():
    os.makedirs(os.path.join(RES, "ui"), exist_ok=True)
    image = png(CELL * len(FRAMES), CELL, lambda x, y: icon(x // CELL, x % CELL, y))
    for name, filt in (("atlasmain_bilinear", "bilinear"), ("atlasmain_point", "point")):
        frames = [{"name": f, "x": i * CELL, "y": 0, "w": CELL, "h": CELL} for i, f in enumerate(FRAMES)]
        if filt == "point":
            frames = frames[:2]  # the point atlas holds only the coin and the envelope
        table = {"image": name + ".png", "filter": filt, "pixelsPerUnit": 100, "frames": frames}
        write_zip(os.path.join(RES, "ui", name + ".sa"),
                  [(name + ".atlas.json", json.dumps(table, indent=1) + "\n"), (name + ".png", image)])


if __name__ == "__main__":
    sounds()
    language()
    atlases()
