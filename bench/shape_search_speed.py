"""Time of one shape search on one thread: one plate (the L shape with a round hole, 100 x 80
pixels) on a 200 x 200 scene with noise, at eight seeded poses, searched over the whole turn and
upright.  Each scene's time is the best of `--repeat` calls, in wall time and in processor time
(which a loaded machine taking the core away leaves alone); the range over the scenes and their
median are printed.

Run on one build:    PYTHONPATH=build/python /usr/bin/python3 bench/shape_search_speed.py
Compare builds:      /usr/bin/python3 bench/shape_search_speed.py --builds OLD/build/python build/python
    runs each build in its own process, in turn, for `--rounds` rounds, and prints the medians of
    the rounds, so that a load changing during the run falls on every build alike.
"""

import argparse
import json
import math
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "python"))

SCENES = 8
SIDE = 200


def measure(repeat):
    """{"full turn": [ms per scene], "upright": [...], and the same in processor time under
    "full turn, processor" and "upright, processor"}; each scene's plate must be found."""
    import numpy as np

    import pyovix
    from conftest import mat_from
    from shape_scenes import render

    pyovix.set_thread_num(1)
    model = pyovix.TemplateMatchModel()
    assert model.train(mat_from(render(160, 200, [(100, 80, 0.0, 1.0)])),
                       pyovix.RotateRect2f(pyovix.Point2f(100, 80), pyovix.Size2f(100, 80)), 100, 80)
    rng = np.random.default_rng(11)
    roi = pyovix.Rect2f(pyovix.Point2f(0, 0), SIDE, SIDE)
    out = {}
    for label, turn in [("full turn", True), ("upright", False)]:
        rt = pyovix.TemplateMatchRuntime()
        dof = pyovix.TemplateMatchDof()
        lo, hi = (-math.pi, math.pi) if turn else (0.0, 0.0)
        assert dof.set_zone_rotate(pyovix.Radian(lo), pyovix.Radian(hi)) and rt.set_model(model) and rt.set_dof(dof)
        wall, cpu = [], []
        for k in range(SCENES):
            x, y = rng.uniform(90, 110, 2)
            angle = rng.uniform(-math.pi, math.pi) if turn else 0.0
            image = mat_from(render(SIDE, SIDE, [(x, y, angle, 1.0)], noise=3.0, seed=k))

            def once():
                assert rt.execute(image, roi)

            once()
            r = rt.get_result_set().get_result(0)
            p = r.get_auxiliary_model_origin1()
            assert math.hypot(p.x - x, p.y - y) < 0.5, (label, k, p.x, p.y, x, y)
            calls = []
            for _ in range(repeat):
                start, start_cpu = time.perf_counter(), time.process_time()
                once()
                calls.append(((time.perf_counter() - start) * 1e3, (time.process_time() - start_cpu) * 1e3))
            wall.append(min(c[0] for c in calls))
            cpu.append(min(c[1] for c in calls))
        out[label] = wall
        out[label + ", processor"] = cpu
    return out


def line(label, times):
    return f"{label:21s} {min(times):6.2f} - {max(times):6.2f} ms, median {statistics.median(times):6.2f} ms"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--repeat", type=int, default=20)
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--builds", nargs="*", help="python folders of the builds to compare, in turn")
    ap.add_argument("--json", action="store_true", help=argparse.SUPPRESS)
    args = ap.parse_args()
    if args.json:
        print(json.dumps(measure(args.repeat)))
        return
    if not args.builds:
        for label, times in measure(args.repeat).items():
            print(line(label, times))
        return
    rounds = {b: [] for b in args.builds}
    for _ in range(args.rounds):
        for b in args.builds:
            env = dict(os.environ, PYTHONPATH=os.path.abspath(b), OMP_NUM_THREADS="1")
            done = subprocess.run([sys.executable, __file__, "--json", "--repeat", str(args.repeat)], env=env,
                                  check=True, capture_output=True, text=True)
            rounds[b].append(json.loads(done.stdout))
    for b in args.builds:
        print(b)
        for label in rounds[b][0]:
            # Scene by scene, the median over the rounds.
            times = [statistics.median(r[label][k] for r in rounds[b]) for k in range(SCENES)]
            print("  " + line(label, times))


if __name__ == "__main__":
    main()
