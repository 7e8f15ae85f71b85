"""The finders on regions far larger than a 200 x 200 image or far from it, and on ordinary
regions inside it: per case the best mean of 60 batches of 20 calls when a call takes under 10 ms,
else the best of five calls (the first alone when it takes over a second), each case in a process
of its own that is stopped after a time limit (a run of an older build may never end).

Run: PYTHONPATH=build/python /usr/bin/python3 bench/finders_regions_py_bench.py [--limit SECONDS]
"""

import argparse
import math
import os
import subprocess
import sys

CASES = [
    "circle r 40..80, in the image",
    "circle r 40..80, calipers side by side",
    "line 160 x 40, in the image",
    "ellipse 60 x 60, in the image",
    "circle r 1e6..2e6 about the image",
    "circle r 1e6..2e6, space 65535",
    "circle r 1e6..2e6, calipers side by side",
    "circle r 1e6 rim through the image, side by side",
    "line 2^20 x 2^20, calipers side by side",
    "tip 2^20 x 2^20, calipers side by side",
    "ellipse axes 1e6, calipers 2^20 long",
]


def make(name):
    import numpy as np
    import pyovix as P
    from conftest import blurred

    img = blurred(200, lambda x, y: 60.3 - np.hypot(x - 101.2, y - 98.7))
    turn = P.Radian(2 * math.pi)

    def circle(cx, r0, r1, space=None):
        f = P.FindCircle()
        assert f.set_roi(P.Point2f(cx, 100), r0, r1, P.Radian(0), turn)
        if space is not None:
            f.set_caliper_auto(False)
            f.set_caliper_space(space)
        return lambda: f.execute(img, P.Arc2f())

    def box(tool, w, h, space):
        f = tool()
        assert f.set_roi(P.RotateRect2f(P.Point2f(100, 100), P.Size2f(w, h), P.Radian(0)))
        if space is not None:
            f.set_caliper_auto(False)
            f.set_caliper_space(space)
        res = P.Segment2f() if tool is P.FindLine else P.TipPositionResults()
        return lambda: f.execute(img, res)

    def ellipse(a, height, space=None):
        f = P.FindEllipse()
        assert f.set_roi(P.Ellipse2f(P.Point2f(100, 100), a, a), P.Radian(0), turn, height,
                         P.CaliperDirectionType_kInnerToOuter)
        if space is not None:
            f.set_caliper_auto(False)
            f.set_caliper_space(space)
        return lambda: f.execute(img, P.Ellipse2f())

    return {
        CASES[0]: lambda: circle(100, 40, 80),
        CASES[1]: lambda: circle(100, 40, 80, 0),
        CASES[2]: lambda: box(P.FindLine, 160, 40, None),
        CASES[3]: lambda: ellipse(60, 40),
        CASES[4]: lambda: circle(100, 1e6, 2e6),
        CASES[5]: lambda: circle(100, 1e6, 2e6, 65535),
        CASES[6]: lambda: circle(100, 1e6, 2e6, 0),
        CASES[7]: lambda: circle(160 - 1e6, 1e6 - 20, 1e6 + 20, 0),
        CASES[8]: lambda: box(P.FindLine, 2**20, 2**20, 0),
        CASES[9]: lambda: box(P.TipPosition, 2**20, 2**20, 0),
        CASES[10]: lambda: ellipse(1e6, 2**20, 0),
    }[name]()


def child(index):
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    import time
    from py_bench_support import best
    call = make(CASES[index])
    start = time.perf_counter()
    call()
    first = time.perf_counter() - start
    if first < 0.01:
        print(f"{best(call, repeat=60, number=20) * 1e3:.4f}")
    else:
        print(f"{(first if first > 1 else best(call)) * 1e3:.3f}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--limit", type=float, default=60.0)
    parser.add_argument("--child", type=int)
    args = parser.parse_args()
    if args.child is not None:
        return child(args.child)
    for i, name in enumerate(CASES):
        try:
            out = subprocess.run([sys.executable, __file__, "--child", str(i)], capture_output=True, text=True,
                                 timeout=args.limit, check=True).stdout.strip()
            print(f"{name:52s} {float(out):12.3f} ms", flush=True)
        except subprocess.TimeoutExpired:
            print(f"{name:52s} {'> %g s' % args.limit:>15s}", flush=True)


if __name__ == "__main__":
    main()
