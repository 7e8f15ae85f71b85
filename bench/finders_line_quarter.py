#!/usr/bin/python3
"""FindLine on a straight edge seen over a quarter of a 500 px region (contrast 100, blur 0.7 px,
noise 2, sub-pixel offsets, 30 seeds).  "crossing": the edge runs across the 40 px band at a
slant (slope +-0.32), so that it enters and leaves the region through its long sides and a
quarter of the calipers see it.  "-x end", "middle", "+x end": an edge along the region (slope
up to 0.05) that ends a quarter of the region's length on, the rest of the region flat.  The
answer's two end points lie on the region's boundary.
Prints, per build, how far those end points lie off the true line (signed: the mean and the
standard deviation apart; unsigned: median, 90th percentile, worst) and how many seeds it found.

Usage: bench/finders_line_quarter.py NAME=MODULE_FOLDER [NAME=MODULE_FOLDER ...]
  (each build runs in its own process; MODULE_FOLDER holds pyovix.py and _pyovix*.so)
"""
import json
import math
import os
import subprocess
import sys

SEEDS = int(os.environ.get("NS", "30"))
W, H = 560, 120
LENGTH, BAND = 500.0, 40.0
PLACES = ("crossing", "-x end", "middle", "+x end")


def scene(seed, place):
    import numpy as np
    rng = np.random.default_rng([seed, 84])
    slope = rng.uniform(-0.05, 0.05)
    x0 = 30 + rng.uniform(0, 1)  # the region's -x end
    y0 = 60 + rng.uniform(-0.5, 0.5)
    seen = LENGTH / 4
    if place == "crossing":
        slope = (1 if seed % 2 else -1) * BAND / seen
        y0 -= slope * (LENGTH / 2 + rng.uniform(-100, 100))
    start = {"-x end": 0.0, "middle": 1.5 * seen, "+x end": 3 * seen}.get(place)
    a = None if start is None else x0 + start
    yy, xx = np.mgrid[:H, :W].astype(float)
    blur = math.sqrt(0.7 ** 2 + 1 / 12.0)
    erf = np.vectorize(math.erf)
    across = (yy - (y0 + slope * (xx - x0))) / math.sqrt(1 + slope * slope)
    step = 0.5 * (1 + erf(across / (blur * math.sqrt(2))))
    along = 1.0
    if a is not None:
        k = 1 / (blur * math.sqrt(2))
        along = 0.25 * (1 + erf((xx - a) * k)) * (1 + erf((a + seen - xx) * k))
    img = 70 + 100 * step * along + rng.normal(0, 2, xx.shape)
    return np.clip(np.rint(img), 0, 255).astype(np.uint8), (x0, y0, slope)


def child():
    import numpy as np
    import pyovix as p
    out = {}
    for place in PLACES:
        found, signed = 0, []
        for seed in range(SEEDS):
            img, (x0, y0, slope) = scene(seed, place)
            f = p.FindLine()
            cx = x0 + LENGTH / 2
            cy = 60.0 if place == "crossing" else y0 + slope * LENGTH / 2
            f.set_roi(p.RotateRect2f(p.Point2f(cx, cy), p.Size2f(LENGTH, BAND), p.Radian(0)))
            seg = p.Segment2f()
            if not f.execute(p.from_numpy(np.ascontiguousarray(img)), seg):
                continue
            found += 1
            norm = math.sqrt(1 + slope * slope)
            for q in (seg.first, seg.second):
                signed.append(((q.y - y0) - slope * (q.x - x0)) / norm)
        out[place] = {"found": found, "signed": signed}
    print(json.dumps(out))


def main():
    if sys.argv[1:] == ["child"]:
        return child()
    builds = [a.split("=", 1) for a in sys.argv[1:]]
    if not builds or any(len(b) != 2 for b in builds):
        sys.exit(__doc__)
    oracles = os.environ.get("ORACLES", "")
    results = {}
    for name, folder in builds:
        env = dict(os.environ, PYTHONPATH=os.pathsep.join(x for x in (folder, oracles) if x), OMP_NUM_THREADS="1")
        r = subprocess.run([sys.executable, os.path.abspath(__file__), "child"], env=env, capture_output=True,
                           text=True)
        if r.returncode:
            sys.exit("%s failed:\n%s" % (name, r.stderr))
        results[name] = json.loads(r.stdout)
    import numpy as np
    print("end points off the true line (px); %d seeds, 2 ends each" % SEEDS)
    print("%-8s %-7s %5s %8s %8s | %7s %7s %7s" % ("place", "build", "found", "bias", "spread", "median", "p90",
                                                  "worst"))
    for place in PLACES:
        for name, _ in builds:
            r = results[name][place]
            s = np.array(r["signed"])
            if s.size == 0:
                print("%-8s %-7s %5d" % (place, name, 0))
                continue
            a = np.abs(s)
            print("%-8s %-7s %5d %8.4f %8.4f | %7.4f %7.4f %7.4f" % (
                place, name, r["found"], s.mean(), s.std(), np.median(a), np.percentile(a, 90), a.max()))


if __name__ == "__main__":
    main()
