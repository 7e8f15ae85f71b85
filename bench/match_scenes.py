"""The shape search over many seeded scenes harder than the tests' (tests/python/shape_scenes.py,
occluded_scene): one to five instances of a part, most of them with up to a quarter of the outline
hidden, clutter, noise, and a full-turn search whose rotation grid starts at a random angle, scales
0.9 to 1.1, the default accept.  Prints the instances lost (nothing found within 3 px of the part's
reference point), misplaced (found there, but more than 0.5 px, 0.5 degrees or 1 % of scale
off), the false positives (results near no instance), the worst errors of the instances found,
and the seeds of every scene that failed.

Run: PYTHONPATH=build/python /usr/bin/python3 bench/match_scenes.py [--n 600] [--first 0] [--jobs 3]
"""

import argparse
import math
import multiprocessing
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.append(os.path.join(HERE, "..", "tests", "python"))

import pyovix  # noqa: E402
from shape_scenes import occluded_scene, search, trained_models  # noqa: E402

_models = None


def run_scene(seed):
    """(seed, part, lost, misplaced, false positives, [errors of the instances found], (wall ms, processor ms))."""
    global _models
    if _models is None:
        pyovix.set_thread_num(1)
        _models = trained_models()
    name, img, poses, phase = occluded_scene(seed)
    start, start_cpu = time.perf_counter(), time.process_time()
    found = search(_models[name], img, (-math.pi + phase, math.pi + phase))
    ms = ((time.perf_counter() - start) * 1e3, (time.process_time() - start_cpu) * 1e3)
    used = set()
    lost, misplaced, errors = [], [], []
    for x, y, a, s in poses:
        near = [i for i, r in enumerate(found) if math.hypot(r[0] - x, r[1] - y) < 3 and i not in used]
        if not near:
            lost.append((x, y, math.degrees(a), s))
            continue
        i = min(near, key=lambda i: math.hypot(found[i][0] - x, found[i][1] - y))
        used.add(i)
        rx, ry, ra, rs, _ = found[i]
        e = (math.hypot(rx - x, ry - y), abs(math.degrees(math.remainder(ra - a, 2 * math.pi))), abs(rs / s - 1))
        errors.append(e)
        if e[0] > 0.5 or e[1] > 0.5 or e[2] > 0.01:
            misplaced.append(((x, y, math.degrees(a), s), e))
    false = [(r[0], r[1], math.degrees(r[2]), r[4]) for i, r in enumerate(found) if i not in used]
    return seed, name, lost, misplaced, false, errors, ms


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--n", type=int, default=600)
    ap.add_argument("--first", type=int, default=0)
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--verbose", action="store_true")
    args = ap.parse_args()
    seeds = range(args.first, args.first + args.n)
    with multiprocessing.Pool(args.jobs) as pool:
        rows = pool.map(run_scene, seeds, chunksize=4)
    instances = sum(len(r[5]) + len(r[2]) for r in rows)
    lost = sum(len(r[2]) for r in rows)
    misplaced = sum(len(r[3]) for r in rows)
    false = sum(len(r[4]) for r in rows)
    errors = [e for r in rows for e in r[5] if e[0] <= 0.5 and e[1] <= 0.5 and e[2] <= 0.01]
    print(f"{len(rows)} scenes (seeds {seeds.start}..{seeds.stop - 1}), {instances} instances: "
          f"{lost} lost, {misplaced} misplaced, {false} false positives")
    if errors:
        print(f"worst errors of the instances placed: position {max(e[0] for e in errors):.3f} px, "
              f"angle {max(e[1] for e in errors):.3f} deg, scale {100 * max(e[2] for e in errors):.3f} %")
    wall, cpu = sorted(r[6][0] for r in rows), sorted(r[6][1] for r in rows)
    print(f"search time per scene (one thread): median {wall[len(wall) // 2]:.1f} ms, max {wall[-1]:.1f} ms; "
          f"processor time: median {cpu[len(cpu) // 2]:.1f} ms, total {sum(cpu) / 1e3:.2f} s")
    for seed, name, lo, mi, fa, _, t in rows:
        if lo or mi or fa:
            print(f"seed {seed} ({name}):", *(f"lost {p}" for p in lo), *(f"misplaced {p}" for p in mi),
                  *(f"false {p}" for p in fa), sep="\n  ")


if __name__ == "__main__":
    main()
