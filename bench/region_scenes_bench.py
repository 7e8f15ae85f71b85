"""Region search over the grid of seeded scenes (tests/python/region_scenes.py: a 64 x 64 pattern at
scales 0.90 .. 1.10 in steps of 0.01, three angles, three seeds, its origin half a pixel between
whole positions in a 256 x 256 scene; 189 scenes), searched over the full turn with scales
0.8 .. 1.25.  Prints the instances lost (no result within 2 px of the truth), the position and
scale errors of those found (mean, 95th percentile and worst; the scale's signed mean too), the
search time per scene (one thread), and the scenes lost or off by more than 0.1 px or 0.5 % of
scale.

With --skimage it also runs the way a scikit-image user would: skimage.feature.match_template of
the pattern resampled (bilinear, as scipy.ndimage.map_coordinates order 1) at every scale of a set
(0.88 .. 1.12 in steps of 0.01) at the scene's true angle (a favour: it searches no angle), the
best template's peak refined by a parabola through its neighbours on each axis.

With --paste it runs the scenes of a pattern pasted alone on another background instead
(tests/python/region_scenes.py `paste_cases`: photo crops of scikit-image's camera, astronaut,
coins and coffee and three drawn parts, 64 x 64, their pixels alone pasted by bilinear
interpolation at scales 0.90 .. 1.10 and angles 0 .. 0.2 onto textures of sigma 1.5, 2.25 and 3
with noise 0, 1 and 2, three seeds: 189 scenes), searched over angles -0.3 .. 0.3 with scales;
--seeds N runs seeds 0 .. N - 1 instead (63 scenes a seed).

--nums 1,3 searches every scene once per number of results wanted and counts an instance found
when any result lies within 2 px of the truth; it prints the tables per number and the scenes
found with one number and not with another.

--builds NAME=PYTHONPATH,... runs the same scenes under each build's module in turn (one process
per build), in the same run.

Run: PYTHONPATH=build/python /usr/bin/python3 bench/region_scenes_bench.py [--jobs 3] [--noise 0] [--size 256]
     [--layers 0] [--skimage] [--paste] [--nums 1,3] [--builds old=DIR,new=DIR]
"""

import argparse
import math
import multiprocessing
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.append(os.path.join(HERE, "..", "tests", "python"))


def run_builds():
    """--builds NAME=PYTHONPATH,...: this script again under each build's module, in turn."""
    argv = list(sys.argv[1:])
    i = argv.index("--builds")
    builds = argv[i + 1]
    del argv[i:i + 2]
    for entry in builds.split(","):
        name, path = entry.split("=", 1)
        print(f"== {name} ({path})", flush=True)
        env = dict(os.environ, PYTHONPATH=os.pathsep.join([path] + [p for p in sys.path if "oracles" in p]))
        subprocess.run([sys.executable, os.path.abspath(__file__)] + argv, env=env, check=True)


if __name__ == "__main__" and "--builds" in sys.argv:
    run_builds()
    sys.exit(0)

import numpy as np  # noqa: E402
from scipy import ndimage  # noqa: E402

import pyovix as P  # noqa: E402
from conftest import mat_from  # noqa: E402
import region_scenes as S  # noqa: E402

_args = None


def with_layers(settings):
    settings = dict(settings)
    if _args.layers:
        settings.update(set_auto_pyramid_layers=(False,), set_pyramid_layers=(_args.layers,))
    return settings


def timed_search(tool, img, found, pose, num):
    """(ms of one search of the whole image on one thread for num results, the found(tool) of the
    result nearest the truth pose, or None)."""
    tool.set_num_to_find(num)
    m = mat_from(img)
    start = time.perf_counter()
    assert tool.execute(m, P.OvRect(0, 0, img.shape[1], img.shape[0]))
    ms = (time.perf_counter() - start) * 1e3
    got = None
    for i in range(tool.get_result_num()):
        f = found(tool, i)
        if got is None or S.pose_errors(f, pose)[0] < S.pose_errors(got, pose)[0]:
            got = f
    return ms, got


def run_ovix(case, num=1):
    angle, scale, seed = case
    P.set_thread_num(1)
    img, pose = S.grid_scene(angle, scale, seed, _args.noise, _args.size)
    tool, _ = S.trained_on(S.grid_source(seed), **with_layers(S.GRID_SETTINGS))
    ms, got = timed_search(tool, img, S.found_pose, pose, num)
    return case, pose, got, ms


def run_paste(case, num=1):
    P.set_thread_num(1)
    img, pose = S.paste_scene(case)
    tool, _, corner = S.paste_trained(case[0], **with_layers(S.GRID_SETTINGS if _args.full_turn else S.PASTE_SETTINGS))
    ms, got = timed_search(tool, img, lambda t, i: S.paste_found(t, corner, i), pose, num)
    return case, pose, got, ms


def run_numbered(job):
    case, num = job
    return (run_paste if _args.paste else run_ovix)(case, num)


def parabola(fm, f0, fp):
    d = fm - 2 * f0 + fp
    return 0.0 if d >= 0 else max(-1.0, min(1.0, 0.5 * (fm - fp) / d))


def run_skimage(case):
    from skimage import feature
    angle, scale, seed = case
    img, pose = S.grid_scene(angle, scale, seed, _args.noise, _args.size)
    source = S.grid_source(seed)
    start = time.perf_counter()
    best = None
    for s in np.arange(0.88, 1.1201, 0.01):
        # The pattern turned and scaled about its origin, in a box around it.
        h = int(math.ceil(S.SIDE * s * (abs(math.cos(angle)) + abs(math.sin(angle))) / 2))
        y, x = np.mgrid[-h:h + 1, -h:h + 1].astype(float)
        c, sn = math.cos(angle) / s, math.sin(angle) / s
        templ = ndimage.map_coordinates(source, [S.ORIGIN - sn * x + c * y, S.ORIGIN + c * x + sn * y], order=1)
        sc = feature.match_template(img.astype(np.float32), templ.astype(np.float32))
        yy, xx = np.unravel_index(np.argmax(sc), sc.shape)
        if best is None or sc[yy, xx] > best[0]:
            dx = parabola(sc[yy, xx - 1], sc[yy, xx], sc[yy, xx + 1]) if 0 < xx < sc.shape[1] - 1 else 0.0
            dy = parabola(sc[yy - 1, xx], sc[yy, xx], sc[yy + 1, xx]) if 0 < yy < sc.shape[0] - 1 else 0.0
            best = (sc[yy, xx], xx + dx + h, yy + dy + h, s)
    ms = (time.perf_counter() - start) * 1e3
    return case, pose, (best[1], best[2], angle, best[3], best[0]), ms


def init(args):
    global _args
    _args = args


def report(name, rows):
    lost = [r for r in rows if r[2] is None or S.pose_errors(r[2], r[1])[0] > 2]
    kept = [r for r in rows if r not in lost]
    pos = np.array([S.pose_errors(r[2], r[1])[0] for r in kept])
    rel = np.array([r[2][3] / r[1][3] - 1 for r in kept])
    ms = np.array([r[3] for r in rows])
    print(f"{name}: {len(rows)} scenes, {len(lost)} lost")
    if len(kept):
        print(f"  position error px: mean {pos.mean():.4f}, p95 {np.percentile(pos, 95):.4f}, max {pos.max():.4f}")
        print(f"  scale error %: signed mean {100 * rel.mean():+.3f}, mean |e| {100 * np.abs(rel).mean():.3f}, "
              f"p95 {100 * np.percentile(np.abs(rel), 95):.3f}, max {100 * np.abs(rel).max():.3f}")
    print(f"  time per scene (one thread): median {np.median(ms):.1f} ms, mean {ms.mean():.1f} ms, "
          f"max {ms.max():.1f} ms")
    if _args.paste:
        for name in S.PASTE_PATTERNS:
            mine = [r for r in kept if r[0][0] == name]
            if mine:
                e = np.array([abs(r[2][3] / r[1][3] - 1) for r in mine])
                p = np.array([S.pose_errors(r[2], r[1])[0] for r in mine])
                t = np.array([r[3] for r in rows if r[0][0] == name])
                print(f"  {name:10s}: lost {sum(r[0][0] == name for r in lost)}, scale error % mean {100 * e.mean():.3f} "
                      f"max {100 * e.max():.3f}, position max {p.max():.3f} px, time mean {t.mean():.1f} ms")
    for case, pose, got, _ in rows:
        label = ", ".join(str(c) for c in case)
        if got is None or S.pose_errors(got, pose)[0] > 2:
            print(f"    lost: {label}")
            continue
        e = S.pose_errors(got, pose)
        if e[0] > 0.1 or e[2] > 0.003:
            print(f"    off: {label}: position {e[0]:.3f} px, "
                  f"scale {100 * (got[3] / pose[3] - 1):+.3f} %, score {got[4]:.3f}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--noise", type=float, default=0.0)
    ap.add_argument("--size", type=int, default=256)
    ap.add_argument("--layers", type=int, default=0, help="pyramid levels set (0: chosen by the tool)")
    ap.add_argument("--skimage", action="store_true")
    ap.add_argument("--paste", action="store_true", help="the pattern pasted alone on another background")
    ap.add_argument("--full-turn", action="store_true", help="--paste: search the full turn (with scales)")
    ap.add_argument("--seeds", type=int, default=len(S.PASTE_SEEDS), help="--paste: seeds 0 .. this - 1")
    ap.add_argument("--nums", default="1", help="numbers of results wanted, comma-separated: each scene once per "
                    "number")
    ap.add_argument("--builds", default="", help="NAME=PYTHONPATH,...: run under each build in turn")
    args = ap.parse_args()
    init(args)
    cases = S.paste_cases(seeds=tuple(range(args.seeds))) if args.paste else S.grid_scenes()
    nums = [int(n) for n in args.nums.split(",")]
    with multiprocessing.Pool(args.jobs, initializer=init, initargs=(args,)) as pool:
        rows = pool.map(run_numbered, [(c, n) for n in nums for c in cases], chunksize=4)
        by_num = {n: rows[k * len(cases):(k + 1) * len(cases)] for k, n in enumerate(nums)}
        for n in nums:
            report("RegionSearch" + (f", {n} wanted" if len(nums) > 1 else ""), by_num[n])
        if len(nums) > 1:
            hit = {n: [r[2] is not None and S.pose_errors(r[2], r[1])[0] <= 2 for r in by_num[n]] for n in nums}
            for a in nums:
                for b in nums:
                    only = [", ".join(map(str, c)) for c, x, y in zip(cases, hit[a], hit[b]) if x and not y]
                    if a != b:
                        print(f"found with {a} wanted, not with {b}: {len(only)}" +
                              (f": {'; '.join(only)}" if only else ""))
        if args.skimage:
            report("scikit-image match_template over a scale set at the true angle",
                   pool.map(run_skimage, cases, chunksize=4))


if __name__ == "__main__":
    main()
