#!/usr/bin/python3
"""The finders' time per call, one thread, for several builds of the Python module in one run:
FindCircle on a disc of radius 40 in a 124 x 124 image and of radius 150 in a 324 x 324 image
(blur 1, noise 2, an annulus of +-10 px / +-20 px about the rim, full turn), FindLine along a
500 px region (a blurred step at 0.05 rad, noise 2) and FindEllipse on the radius-40 disc.
Each build runs in a child process of its own (OMP_NUM_THREADS=1); the builds take turns,
round after round, so that they share the machine's load, and each figure is the best of its
rounds (each round: the best of 7 repeats of 50 calls, in the process's CPU time, so that
other jobs on a busy machine add little).  The children also print every answer,
so the table says whether the builds agree.

Usage: bench/finders_speed_py_bench.py NAME=MODULE_FOLDER [NAME=MODULE_FOLDER ...] [--rounds N]
(a MODULE_FOLDER holds pyovix.py and _pyovix*.so, and for a copy of a build set aside, its
libovix.so and libgeometry.so; the first build is the reference of the ratios;
ORACLES, if set, is a folder with scipy, which the scenes are drawn with).
"""

import json
import os
import subprocess
import sys

CHILD = r'''
import json, math, sys, time, timeit
import numpy as np
import scipy.special as special
import pyovix as P

def mat_from(a):
    a = np.ascontiguousarray(a)
    m = P.Mat()
    assert m.from_chars(a.tobytes(), a.shape[0], a.shape[1], 0, 1)
    return m

def disc(size, cx, cy, r, seed):
    rng = np.random.default_rng(seed)
    yy, xx = np.mgrid[0:size, 0:size].astype(np.float64)
    inside = special.ndtr((r - np.hypot(xx - cx, yy - cy)) / 1.0)
    return np.clip(50 + 120 * inside + rng.normal(0, 2, (size, size)), 0, 255).astype(np.uint8)

def step(w, h, x, y, a, seed):
    rng = np.random.default_rng(seed)
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float64)
    bright = special.ndtr(((xx - x) * -math.sin(a) + (yy - y) * math.cos(a)) / 1.0)
    return np.clip(50 + 120 * bright + rng.normal(0, 2, (h, w)), 0, 255).astype(np.uint8)

cases = []
small = mat_from(disc(124, 62.3, 61.7, 40.0, 1))
big = mat_from(disc(324, 162.4, 161.8, 150.0, 2))
line_img = mat_from(step(600, 200, 300.3, 100.6, 0.05, 3))

def circle_case(name, img, c, r0, r1):
    f = P.FindCircle()
    assert f.set_roi(P.Point2f(*c), r0, r1, P.Radian(0), P.Radian(2 * math.pi))
    def run():
        arc = P.Arc2f()
        ok = f.execute(img, arc)
        return [bool(ok), arc.center.x, arc.center.y, arc.radius]
    cases.append((name, run))

circle_case("FindCircle r 40, 124 x 124", small, (62, 62), 30, 50)
circle_case("FindCircle r 150, 324 x 324", big, (162, 162), 130, 170)

lf = P.FindLine()
assert lf.set_roi(P.RotateRect2f(P.Point2f(300, 100), P.Size2f(500, 80), P.Radian(0.05)))
def line_run():
    seg = P.Segment2f()
    ok = lf.execute(line_img, seg)
    return [bool(ok), seg.first.x, seg.first.y, seg.second.x, seg.second.y]
cases.append(("FindLine over 500 px", line_run))

ef = P.FindEllipse()
assert ef.set_roi(P.Ellipse2f(P.Point2f(62, 62), P.Size2f(40, 40), P.Radian(0)), P.Radian(0),
                  P.Radian(2 * math.pi), 20.0, 0)
def ellipse_run():
    e = P.Ellipse2f()
    ok = ef.execute(small, e)
    return [bool(ok), e.center.x, e.center.y, e.axis.w, e.axis.h]
cases.append(("FindEllipse a = b = 40, 124 x 124", ellipse_run))

out = {}
for name, run in cases:
    answer = run()
    t = min(timeit.repeat(run, number=50, repeat=7, timer=time.process_time)) / 50
    out[name] = {"us": t * 1e6, "answer": answer}
print(json.dumps(out))
'''


def main():
    args = sys.argv[1:]
    rounds = 5
    if "--rounds" in args:
        i = args.index("--rounds")
        rounds = int(args[i + 1])
        del args[i:i + 2]
    builds = [a.split("=", 1) for a in args]
    if not builds or any(len(b) != 2 for b in builds):
        sys.exit(__doc__)
    here = os.path.dirname(os.path.abspath(__file__))
    best, answers = {}, {}
    for _ in range(rounds):
        for name, folder in builds:
            path = [os.path.abspath(folder), os.path.join(here, "..", "tests", "python")]
            if os.environ.get("ORACLES"):
                path.append(os.environ["ORACLES"])
            # A frozen copy of a build keeps its libovix.so and libgeometry.so beside the module
            # (found first on LD_LIBRARY_PATH, ahead of the module's run path).
            libs = [os.path.abspath(folder)] + ([os.environ["LD_LIBRARY_PATH"]] if os.environ.get("LD_LIBRARY_PATH") else [])
            env = dict(os.environ, PYTHONPATH=os.pathsep.join(path), OMP_NUM_THREADS="1",
                       LD_LIBRARY_PATH=os.pathsep.join(libs))
            r = subprocess.run([sys.executable, "-c", CHILD], env=env, capture_output=True, text=True)
            if r.returncode != 0:
                sys.exit("build %s failed:\n%s" % (name, r.stderr))
            for case, v in json.loads(r.stdout.strip().splitlines()[-1]).items():
                best[(name, case)] = min(best.get((name, case), float("inf")), v["us"])
                answers[(name, case)] = v["answer"]
    cases = list(dict.fromkeys(c for _, c in best))
    ref = builds[0][0]
    head = "%-36s" % "case (us a call, one thread)" + "".join("%12s" % n for n, _ in builds)
    head += "".join("%16s" % ("%s/%s" % (n, ref)) for n, _ in builds[1:])
    print(head)
    for c in cases:
        line = "%-36s" % c + "".join("%12.1f" % best[(n, c)] for n, _ in builds)
        line += "".join("%16.2f" % (best[(n, c)] / best[(ref, c)]) for n, _ in builds[1:])
        print(line)
    print("answers:")
    for c in cases:
        for n, _ in builds:
            print("  %-36s %-10s %s" % (c, n, answers[(n, c)]))


if __name__ == "__main__":
    main()
