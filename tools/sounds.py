"""Synthesised sound effects and the background loop.

All files are 16-bit PCM, 44100 Hz, mono.  One-shot effects get short fades
at both ends; the background loop is built on a circular buffer (note tails
wrap around to the start) so it repeats without a seam.
"""
import os
import wave

import numpy as np

import gfx

SR = 44100


def t_axis(dur):
    return np.arange(int(round(dur * SR)), dtype=np.float64) / SR


def midi_hz(m):
    return 440.0 * 2.0 ** ((m - 69) / 12.0)


def env_ad(n, attack, tau, sr=SR):
    t = np.arange(n, dtype=np.float64) / sr
    a = np.clip(t / max(attack, 1e-6), 0, 1)
    a = a * a * (3 - 2 * a)
    return a * np.exp(-np.maximum(t - attack, 0) / tau)


def sweep_phase(f0, f1, n, curve_time, sr=SR):
    """Phase of an exponential pitch glide from f0 to f1 over curve_time s."""
    t = np.arange(n, dtype=np.float64) / sr
    k = np.clip(t / curve_time, 0, 1)
    f = f0 * (f1 / f0) ** k
    return 2 * np.pi * np.cumsum(f) / sr


def one_pole_lp(x, cutoff, sr=SR):
    a = np.exp(-2 * np.pi * cutoff / sr)
    y = np.empty_like(x)
    acc = 0.0
    for i in range(len(x)):
        acc = (1 - a) * x[i] + a * acc
        y[i] = acc
    return y


def resonant_bp(x, freqs, q=4.0, sr=SR):
    """State-variable band-pass with a per-sample centre frequency."""
    y = np.empty_like(x)
    low = band = 0.0
    damp = 1.0 / q
    for i in range(len(x)):
        f = 2 * np.sin(np.pi * min(freqs[i], sr / 6) / sr)
        high = x[i] - low - damp * band
        band += f * high
        low += f * band
        y[i] = band
    return y


def fades(x, fin=0.002, fout=0.012):
    x = x.copy()
    ni, no = int(fin * SR), int(fout * SR)
    if ni > 0:
        x[:ni] *= np.linspace(0, 1, ni)
    if no > 0:
        x[-no:] *= np.linspace(1, 0, no) ** 2
    return x


def normalise(x, peak_db):
    x = x - np.mean(x)
    peak = np.max(np.abs(x))
    if peak > 0:
        x = x * (10 ** (peak_db / 20.0) / peak)
    return x


def write_wav(path, x):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    pcm = np.clip(np.round(x * 32767.0), -32767, 32767).astype("<i2")
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(SR)
        w.writeframes(pcm.tobytes())


# ----------------------------------------------------------------------------
# effects


def make_spawn():
    dur = 0.16
    n = int(dur * SR)
    ph = sweep_phase(330, 780, n, 0.07)
    e = env_ad(n, 0.004, 0.045)
    x = np.sin(ph) + 0.18 * np.sin(2 * ph) + 0.05 * np.sin(3 * ph)
    # tiny bubbly wobble
    t = t_axis(dur)
    x *= 1.0 + 0.12 * np.sin(2 * np.pi * 38 * t)
    x *= e
    return fades(normalise(x, -5.0), 0.001, 0.02)


def make_bomb():
    dur = 0.42
    n = int(dur * SR)
    rng = np.random.RandomState(11)
    t = t_axis(dur)
    # sweet pop: falling sine thump
    ph = sweep_phase(620, 150, n, 0.09)
    pop = (np.sin(ph) + 0.25 * np.sin(2 * ph)) * env_ad(n, 0.0015, 0.07)
    # juicy squelch: resonant noise sweeping down
    noise = rng.uniform(-1, 1, n)
    cen = 2600 * (380 / 2600) ** np.clip(t / 0.16, 0, 1)
    sq = resonant_bp(noise, cen, q=3.0) * env_ad(n, 0.002, 0.05) * 1.6
    # sparkle: a quick rising run of bell pings
    sp = np.zeros(n)
    notes = [84, 88, 91, 93, 96, 100]  # C6 E6 G6 A6 C7 E7
    for i, m in enumerate(notes):
        st = int((0.035 + i * 0.032) * SR)
        f = midi_hz(m)
        ln = n - st
        tt = np.arange(ln) / SR
        tone = np.sin(2 * np.pi * f * tt) + 0.3 * np.sin(2 * np.pi * f * 2.01 * tt) * np.exp(-tt / 0.03)
        sp[st:] += tone * env_ad(ln, 0.002, 0.07) * (0.20 - i * 0.015)
    shimmer = one_pole_lp(rng.uniform(-1, 1, n), 9000) - one_pole_lp(rng.uniform(-1, 1, n), 3000)
    shimmer *= env_ad(n, 0.03, 0.10) * 0.10
    x = 0.85 * pop + 0.35 * sq + sp + shimmer
    return fades(normalise(x, -3.0), 0.001, 0.04)


def make_collide(i):
    f0 = [150.0, 205.0, 280.0][i]
    dur = 0.12
    n = int(dur * SR)
    rng = np.random.RandomState(21 + i)
    t = t_axis(dur)
    ph = sweep_phase(f0 * 1.25, f0 * 0.8, n, 0.08)
    body = (np.sin(ph) + 0.12 * np.sin(2 * ph)) * env_ad(n, 0.003, 0.032)
    body *= 1.0 + 0.18 * np.sin(2 * np.pi * (26 + 6 * i) * t)  # squishy wobble
    thud = one_pole_lp(rng.uniform(-1, 1, n), 900 + 300 * i) * env_ad(n, 0.001, 0.012) * 2.0
    x = body + 0.35 * thud
    return fades(normalise(x, -7.0), 0.001, 0.02)


def make_click():
    dur = 0.07
    n = int(dur * SR)
    rng = np.random.RandomState(31)
    t = t_axis(dur)
    tone = (np.sin(2 * np.pi * 1750 * t) * 0.7 + np.sin(2 * np.pi * 2630 * t) * 0.3) * env_ad(n, 0.0008, 0.010)
    low = np.sin(2 * np.pi * 620 * t) * env_ad(n, 0.001, 0.016) * 0.5
    tick = rng.uniform(-1, 1, n) * env_ad(n, 0.0002, 0.0015) * 0.5
    x = tone + low + tick
    return fades(normalise(x, -6.0), 0.0005, 0.015)


def _bell(f, n, tau, partials=((1.0, 1.0, 1.0), (2.0, 0.35, 0.5), (3.0, 0.15, 0.3), (4.2, 0.08, 0.15))):
    tt = np.arange(n) / SR
    out = np.zeros(n)
    for ratio, amp, tmul in partials:
        out += amp * np.sin(2 * np.pi * f * ratio * tt) * np.exp(-tt / (tau * tmul))
    a = np.clip(tt / 0.002, 0, 1)
    return out * a


def make_reward():
    dur = 0.75
    n = int(dur * SR)
    x = np.zeros(n)
    for st, m, amp in ((0.0, 83, 0.8), (0.075, 88, 1.0), (0.16, 95, 0.35)):  # B5, E6, B6
        s = int(st * SR)
        x[s:] += amp * _bell(midi_hz(m), n - s, 0.22)
    rng = np.random.RandomState(41)
    sh = rng.uniform(-1, 1, n)
    sh = sh - one_pole_lp(sh, 5000)
    x += sh * env_ad(n, 0.06, 0.12) * 0.05
    return fades(normalise(x, -4.0), 0.001, 0.06)


# ----------------------------------------------------------------------------
# background loop

BPM = 96.0
BARS = 4
BEAT = 60.0 / BPM
LOOP_SAMPLES = int(round(BARS * 4 * BEAT * SR))  # 10.0 s


def _place(buf, start, sig):
    n = len(buf)
    idx = (np.arange(len(sig)) + start) % n
    np.add.at(buf, idx, sig)


def _pluck(f, dur, tau=0.35):
    n = int(dur * SR)
    tt = np.arange(n) / SR
    x = (np.sin(2 * np.pi * f * tt) + 0.30 * np.sin(4 * np.pi * f * tt) * np.exp(-tt / 0.12)
         + 0.10 * np.sin(2 * np.pi * 4.0 * f * tt) * np.exp(-tt / 0.03))
    e = np.clip(tt / 0.006, 0, 1) * np.exp(-tt / tau)
    rel = np.clip((dur - tt) / 0.05, 0, 1)
    return x * e * rel


def _bass(f, dur):
    n = int(dur * SR)
    tt = np.arange(n) / SR
    x = np.sin(2 * np.pi * f * tt) + 0.22 * np.sin(4 * np.pi * f * tt) + 0.06 * np.sin(6 * np.pi * f * tt)
    e = np.clip(tt / 0.015, 0, 1) * np.exp(-tt / 0.55)
    rel = np.clip((dur - tt) / 0.06, 0, 1)
    return x * e * rel


def _music_box(f, dur):
    n = int(dur * SR)
    tt = np.arange(n) / SR
    x = (np.sin(2 * np.pi * f * tt) + 0.28 * np.sin(2 * np.pi * 2.0 * f * tt) * np.exp(-tt / 0.25)
         + 0.08 * np.sin(2 * np.pi * 3.0 * f * tt) * np.exp(-tt / 0.08))
    vib = 1.0 + 0.004 * np.sin(2 * np.pi * 5.0 * tt) * np.clip(tt / 0.2, 0, 1)
    x = x * vib
    e = np.clip(tt / 0.004, 0, 1) * np.exp(-tt / 0.55)
    rel = np.clip((dur - tt) / 0.08, 0, 1)
    return x * e * rel


def make_bgm():
    N = LOOP_SAMPLES
    step = BEAT / 2  # eighth note
    mel = np.zeros(N)
    arp = np.zeros(N)
    bass = np.zeros(N)
    perc = np.zeros(N)

    chords = [  # (bass root, arpeggio tones)
        (48, (60, 64, 67, 72)),  # C
        (45, (57, 60, 64, 69)),  # Am
        (41, (53, 57, 60, 65)),  # F
        (43, (55, 59, 62, 67)),  # G
    ]
    arp_pat = [0, 1, 2, 3, 2, 1, 2, 1]
    for bar, (root, tones) in enumerate(chords):
        b0 = bar * 8
        for j in (0, 4):
            _place(bass, int((b0 + j) * step * SR), _bass(midi_hz(root), step * 4.2))
        _place(bass, int((b0 + 7) * step * SR), 0.45 * _bass(midi_hz(root + 12), step * 1.0))
        for j, pi in enumerate(arp_pat):
            amp = 1.0 if j % 2 == 0 else 0.7
            _place(arp, int((b0 + j) * step * SR), amp * _pluck(midi_hz(tones[pi]), step * 2.5))

    melody = [
        (0, 76, 2), (2, 79, 2), (4, 81, 1), (5, 79, 1), (6, 76, 2),
        (8, 72, 2), (10, 76, 2), (12, 74, 3), (15, 72, 1),
        (16, 69, 2), (18, 72, 2), (20, 74, 1), (21, 76, 1), (22, 79, 2),
        (24, 74, 3), (27, 76, 1), (28, 74, 2), (30, 67, 2),
    ]
    for st, m, ln in melody:
        _place(mel, int(st * step * SR), _music_box(midi_hz(m), ln * step + 0.6))

    rng = np.random.RandomState(51)
    hit_n = int(0.06 * SR)
    for i in range(BARS * 8):
        if i % 2 == 1:
            nz = rng.uniform(-1, 1, hit_n)
            nz = nz - one_pole_lp(nz, 6000)
            _place(perc, int(i * step * SR), nz * env_ad(hit_n, 0.003, 0.018))

    x = 0.34 * mel + 0.15 * arp + 0.30 * bass + 0.05 * perc
    # gentle low-pass, applied circularly so the loop stays seamless
    pad = np.concatenate([x[-4096:], x])
    y = one_pole_lp(pad, 7000)[4096:]
    return normalise(y, -12.0)


def build(log=print):
    write_wav(os.path.join(gfx.AUDIOS, "spawn.wav"), make_spawn())
    log("  Audios/spawn.wav")
    write_wav(os.path.join(gfx.AUDIOS, "bomb.wav"), make_bomb())
    log("  Audios/bomb.wav")
    for i in range(3):
        write_wav(os.path.join(gfx.AUDIOS, "collide_%d.wav" % i), make_collide(i))
        log("  Audios/collide_%d.wav" % i)
    write_wav(os.path.join(gfx.AUDIOCLIP, "click.wav"), make_click())
    log("  AudioClip/click.wav")
    write_wav(os.path.join(gfx.AUDIOCLIP, "reward.wav"), make_reward())
    log("  AudioClip/reward.wav")
    write_wav(os.path.join(gfx.AUDIOCLIP, "bgm.wav"), make_bgm())
    log("  AudioClip/bgm.wav")
