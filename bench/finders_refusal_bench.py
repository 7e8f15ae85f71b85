"""Found count and accuracy of the shape finders on the scenes of finders_refusal_cases.py, for
several builds in one run, beside the scikit-image way (gradient peaks on rays or Canny edges,
RANSAC and a least-squares fit), and how many searches answer True on scenes without a shape.

Run: python3 bench/finders_refusal_bench.py NAME=<module folder> [NAME=<module folder> ...]
(each folder holds pyovix.py and _pyovix*.so of one build; scikit-image from build/oracles)."""

import json
import math
import os
import subprocess
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))

CHILD = r'''
import json, math, sys
sys.path.insert(0, %r)
import numpy as np
import finders_refusal_cases as C
import pyovix as P
groups = {}
for g, n, fn in C.shape_cases():
    r = fn(P)
    if r is None:
        continue
    ok, err = r
    groups.setdefault(g, []).append((bool(ok), None if err != err else err))
neg = {}
for name, img in C.textures(range(int(sys.argv[1]))):
    kind = name.rsplit(" ", 1)[0]
    for search, ok in C.no_shape_searches(P, img):
        key = "%%s / %%s" %% (kind, search.split(" ")[0] if not search.startswith("edge") else "edge pair")
        t = neg.setdefault(key, [0, 0])
        t[0] += bool(ok)
        t[1] += 1
print(json.dumps({"groups": groups, "neg": neg}))
''' % HERE


def peer_groups():
    """The scikit-image way on the synthetic scenes with a known truth."""
    sys.path.insert(0, HERE)
    import finders_refusal_cases as C
    from skimage import feature, measure

    class PeerModule:
        """Stands in for the module: the finders' calls answered by the scikit-image way."""

    out = {}

    def circle_peer(img, truth, roi):
        cx, cy, r = truth
        x, y, r0, r1 = roi[:4]
        px, py, pr = C.rim_peer(img, x, y, min(r0, r1), max(r0, r1))
        return True, max(math.hypot(px - cx, py - cy), abs(pr - r))

    def line_peer(img, truth, roi):
        lx, ly, ang = truth
        cx, cy, w, h, a = roi
        edges = feature.canny(img.astype(float), sigma=1.0)
        ys, xs = np.nonzero(edges)
        u = (xs - cx) * math.cos(a) + (ys - cy) * math.sin(a)
        v = -(xs - cx) * math.sin(a) + (ys - cy) * math.cos(a)
        sel = (np.abs(u) <= w / 2) & (np.abs(v) <= h / 2)
        pts = np.column_stack([xs[sel], ys[sel]]).astype(float)
        if len(pts) < 2:
            return False, float("nan")
        model, _ = measure.ransac(pts, measure.LineModelND, min_samples=2, residual_threshold=1.0, max_trials=1000,
                                  random_state=0)
        origin, direction = model.params
        d = []
        for t in (-w / 2, w / 2):
            ex, ey = cx + t * math.cos(a), cy + t * math.sin(a)
            # The model line's point nearest the region's end along its axis.
            s = ((ex - origin[0]) * direction[0] + (ey - origin[1]) * direction[1])
            qx, qy = origin[0] + s * direction[0], origin[1] + s * direction[1]
            d.append(abs(-(qx - lx) * math.sin(ang) + (qy - ly) * math.cos(ang)))
        return True, max(d)

    saved = C.circle_case, C.line_case
    C.circle_case = lambda P, img, truth, roi, setup=None: circle_peer(img, truth, roi)
    C.line_case = lambda P, img, truth, roi, setup=None: line_peer(img, truth, roi)
    try:
        for g, n, fn in C.shape_cases():
            if g in ("coins", "cell", "retina rim", "tip", "binary ellipse"):
                continue
            ok, err = fn(None)
            out.setdefault(g, []).append((bool(ok), None if err != err else err))
    finally:
        C.circle_case, C.line_case = saved
    return out


def summary(rows):
    errs = sorted(e for ok, e in rows if ok and e is not None)
    found = sum(ok for ok, _ in rows)
    if not errs:
        return "%2d/%2d" % (found, len(rows)) + " " * 18
    return "%2d/%2d %.3f %.3f" % (found, len(rows), errs[len(errs) // 2], errs[-1])


def main():
    builds = [a.split("=", 1) for a in sys.argv[1:] if "=" in a]
    seeds = os.environ.get("SEEDS", "10")
    oracles = os.path.join(HERE, "..", "build", "oracles", "usr", "lib", "python3", "dist-packages")
    results = []
    for name, folder in builds:
        env = dict(os.environ, PYTHONPATH=os.pathsep.join([folder, oracles]))
        r = subprocess.run([sys.executable, "-c", CHILD, seeds], env=env, capture_output=True, text=True)
        if r.returncode:
            sys.exit(r.stderr)
        results.append((name, json.loads(r.stdout.strip().splitlines()[-1])))
    sys.path.append(oracles)
    peer = peer_groups()
    names = [n for n, _ in results] + ["scikit-image"]
    print("Shapes a person plainly sees: found/cases, median and largest error (px) against the truth")
    print("(coins, cell, retina: against the scikit-image way; tip: distance from the rim).")
    print("%-24s" % "case" + "".join("| %-24s" % n for n in names))
    for g in results[0][1]["groups"]:
        row = "%-24s" % g
        for _, res in results:
            row += "| %-24s" % summary(res["groups"].get(g, []))
        row += "| %-24s" % (summary(peer[g]) if g in peer else "(reference)" if g in ("coins", "cell", "retina rim")
                            else "-")
        print(row)
    print()
    print("Scenes without a shape (white noise, smooth texture, grass, gravel; %s seeds): searches answering True" % seeds)
    keys = list(results[0][1]["neg"])
    print("%-32s" % "texture / finder" + "".join("| %-14s" % n for n, _ in results))
    for k in keys:
        print("%-32s" % k + "".join("| %-14s" % ("%d/%d" % tuple(res["neg"][k])) for _, res in results))
    totals = ["%d/%d" % (sum(v[0] for v in res["neg"].values()), sum(v[1] for v in res["neg"].values()))
              for _, res in results]
    print("%-32s" % "all" + "".join("| %-14s" % t for t in totals))


if __name__ == "__main__":
    main()
