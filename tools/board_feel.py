#!/usr/bin/env python3
"""The board's feel, old model against new, from two simulator runs.

    drovik --simulate 1000 --jobs 4 --set board.model=ring --out sim-ring
    drovik --simulate 1000 --jobs 4 --set board.model=swept --out sim-swept
    python3 tools/board_feel.py sim-ring sim-swept [--common] [--plots docs/images/feel_random]

Reads games.jsonl of both folders (the same seeds; a run split into several
folders is given as their names joined by commas, its games in seed order)
and names each side by the board model of its summary.json. Prints a Markdown table:
each figure's median and p10-p90 on each model, the change of the median,
and the two-sample Kolmogorov-Smirnov distance D between the two
distributions (the largest gap between their cumulative shares) beside the
distance two samples of one distribution stay under 95 times in 100 (a
D below it: the same shape of histogram as far as these games can tell).
With --plots PREFIX it draws PREFIX_<figure>.png, both histograms over one
another (gnuplot). Python's standard library only.
"""
import json
import math
import os
import subprocess
import sys

KINDS = ["SoftCandy%d" % k for k in range(1, 11)]


def load(folders):
    games = []
    for folder in folders.split(","):
        with open(folder + "/games.jsonl") as f:
            for line in f:
                games.append(json.loads(line))
    games.sort(key=lambda g: g["seed"])
    return games


def model_name(folders):
    try:
        with open(folders.split(",")[0] + "/summary.json") as f:
            s = json.load(f)
        return "%s (board %s)" % (s.get("boardModel", "?"), s.get("boardVersion", "?"))
    except (OSError, ValueError):
        return folders.split(",")[0]


def quantile(v, q):
    v = sorted(v)
    if not v:
        return 0.0
    at = q * (len(v) - 1)
    lo = int(math.floor(at))
    hi = min(lo + 1, len(v) - 1)
    return v[lo] + (v[hi] - v[lo]) * (at - lo)


def ks(a, b):
    a, b = sorted(a), sorted(b)
    i = j = 0
    d = 0.0
    while i < len(a) and j < len(b):
        x = min(a[i], b[j])
        while i < len(a) and a[i] <= x:
            i += 1
        while j < len(b) and b[j] <= x:
            j += 1
        d = max(d, abs(i / len(a) - j / len(b)))
    return d


def ks_limit(n, m):
    return 1.358 * math.sqrt((n + m) / (n * m))


def figures(games):
    out = {
        "game length (s)": [g["length"] for g in games],
        "score": [g["score"] for g in games],
        "drops": [g["drops"] for g in games],
        "merges": [g["merges"] for g in games],
        "pile height at the end (units)": [g.get("pileHeight", 0) for g in games],
        "pieces at the end": [g.get("pieces", 0) for g in games],
        "merges per drop": [g["merges"] / max(1, g["drops"]) for g in games],
    }
    for k in KINDS:
        v = [g["mergesByKind"].get(k, 0) for g in games]
        if any(v):
            out["merges making " + k] = v
    return out


def fmt(x):
    if abs(x) >= 100:
        return "%.0f" % x
    if abs(x) >= 10:
        return "%.1f" % x
    return "%.2f" % x


def plot(prefix, name, a, b, labels):
    lo = min(min(a), min(b))
    hi = max(max(a), max(b))
    width = (hi - lo) / 30 if hi > lo else 1
    data = prefix + "_" + slug(name) + ".dat"
    with open(data, "w") as f:
        for x, y in zip(a + [None] * max(0, len(b) - len(a)), b + [None] * max(0, len(a) - len(b))):
            f.write("%s %s\n" % ("NaN" if x is None else x, "NaN" if y is None else y))
    script = """
set terminal pngcairo size 640,360
set output '{png}'
set title '{title}'
set style fill transparent solid 0.45 noborder
set boxwidth {width}
set ylabel 'games'
bin(x) = {width} * floor((x - {lo}) / {width}) + {lo} + {width} / 2
plot '{data}' using (bin($1)):(1) smooth frequency with boxes lc rgb '#3060c0' title '{old}', \\
     '{data}' using (bin($2)):(1) smooth frequency with boxes lc rgb '#e05030' title '{new}'
""".format(png=prefix + "_" + slug(name) + ".png", title=name, width=width, lo=lo, data=data,
           old=labels[0], new=labels[1])
    subprocess.run(["gnuplot"], input=script.encode(), check=False)
    os.remove(data)


def slug(name):
    return "".join(c if c.isalnum() else "_" for c in name.split(" (")[0]).strip("_")


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    old, new = load(argv[1]), load(argv[2])
    if "--common" in argv:
        both = set(g["seed"] for g in old) & set(g["seed"] for g in new)
        old = [g for g in old if g["seed"] in both]
        new = [g for g in new if g["seed"] in both]
    if [g["seed"] for g in old] != [g["seed"] for g in new]:
        print("warning: the two runs played different seeds (--common keeps the seeds of both)", file=sys.stderr)
    labels = [model_name(argv[1]), model_name(argv[2])]
    plots = argv[argv.index("--plots") + 1] if "--plots" in argv else None
    fo, fn = figures(old), figures(new)
    print("| figure | %s: median [p10-p90] | %s: median [p10-p90] | median change | KS D (95%% limit) |" % tuple(labels))
    print("| --- | --- | --- | --- | --- |")
    for name in fo:
        a, b = fo[name], fn.get(name, [0] * len(new))
        ma, mb = quantile(a, 0.5), quantile(b, 0.5)
        change = "%+.1f%%" % (100 * (mb - ma) / ma) if ma else "-"
        d, lim = ks(a, b), ks_limit(len(a), len(b))
        print("| %s | %s [%s-%s] | %s [%s-%s] | %s | %.3f (%.3f)%s |" % (
            name, fmt(ma), fmt(quantile(a, 0.1)), fmt(quantile(a, 0.9)), fmt(mb), fmt(quantile(b, 0.1)),
            fmt(quantile(b, 0.9)), change, d, lim, "" if d < lim else " over"))
        if plots and name in ("game length (s)", "score", "drops", "merges", "pile height at the end (units)"):
            plot(plots, name, a, b, labels)
    print()
    print("%d games on %s (%d ended), %d on %s (%d ended)" % (
        len(old), labels[0], sum(g["ended"] for g in old), len(new), labels[1], sum(g["ended"] for g in new)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
