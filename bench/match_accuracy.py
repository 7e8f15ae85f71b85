"""Shape matching against the statistical limit: seeded Monte Carlo runs on synthetic 8-bit scenes
of one part (a polygon with a round hole) whose edges are blurred steps sampled over each pixel's
area, at random sub-pixel positions and angles; for every setting the bias, the standard deviation,
the Cramer-Rao bound, the efficiency (std over bound) of the position (x, y) and the angle, and the
share of gross errors (a position beyond max(1 px, 6 x bound), or the part not found).

The image model: level + contrast * Phi(-d / blur), d the signed distance to the part's outline
(negative inside), averaged over each pixel's area.  The bound is exact for that model: the Fisher
information of the pose (x, y, angle) with the level, the contrast and the blur as nuisance
parameters, from numerical derivatives of the noiseless rendered image, with the noise variance
sigma^2 + 1/12 (the 8-bit rounding).  The model is trained once per blur on the noiseless upright
part at a whole-pixel place.  Settings: contrast 30 and 100, blur 0.7 and 1.5, noise 1, 3 and 8;
the part upright (a search over +-0.2 rad) or at any angle (a full-turn search).

Run: PYTHONPATH=build/python /usr/bin/python3 bench/match_accuracy.py [--n 300] [--modes upright,turned]
"""

import argparse
import math
import os
import sys
import time

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from edge_accuracy import BLURS, CONTRASTS, NOISES, area_mean, bound_of, ndtr, noisy, pixel_grid  # noqa: E402

import pyovix as P  # noqa: E402
from conftest import mat_from  # noqa: E402  (edge_accuracy puts the test helpers on the path)

SIZE = 112
CENTRE = SIZE / 2
# The part in its own frame: a polygon and a hole.
POLYGON = np.array([(-30.0, -22.0), (27.0, -22.0), (33.0, 4.0), (9.0, 25.0), (-30.0, 17.0)])
HOLE = (-9.0, 0.0, 8.0)
REACH = 42.0


def signed_distance(u, v):
    """The signed distance of (u, v) (part frame) to the part's outline, negative inside."""
    best = np.full(np.shape(u), np.inf)
    inside = np.zeros(np.shape(u), bool)
    for (x1, y1), (x2, y2) in zip(POLYGON, np.roll(POLYGON, -1, axis=0)):
        ex, ey = x2 - x1, y2 - y1
        t = np.clip(((u - x1) * ex + (v - y1) * ey) / (ex * ex + ey * ey), 0, 1)
        best = np.minimum(best, np.hypot(u - x1 - t * ex, v - y1 - t * ey))
        if y1 != y2:
            inside ^= ((y1 > v) != (y2 > v)) & (u < ex * (v - y1) / ey + x1)
    poly = np.where(inside, -best, best)
    hole = HOLE[2] - np.hypot(u - HOLE[0], v - HOLE[1])
    return np.maximum(poly, hole)


class Scene:
    """The part's image at a pose on the pixel grid; the pixels near the outline are area-sampled,
    the others (farther than the blur can reach) take the value at their centre."""

    def __init__(self, x, y, angle, blur):
        self.xs, self.ys = pixel_grid(SIZE)
        d = self._distance((x, y, angle), self.xs, self.ys)
        self.band = np.abs(d) < 5 * blur + 2
        self.bx, self.by = self.xs[self.band], self.ys[self.band]
        self.far = np.where(d < 0, 1.0, 0.0)

    @staticmethod
    def _distance(pose, xs, ys):
        x, y, a = pose
        c, s = math.cos(a), math.sin(a)
        return signed_distance(c * (xs - x) + s * (ys - y), -s * (xs - x) + c * (ys - y))

    def band_model(self, theta, xs, ys):
        """theta = (level, contrast, blur, x, y, angle)."""
        level, contrast, blur = theta[:3]
        return level + contrast * area_mean(lambda px, py: ndtr(-self._distance(theta[3:], px, py) / blur), xs, ys)

    def image(self, theta):
        out = theta[0] + theta[1] * self.far
        out[self.band] = self.band_model(theta, self.bx, self.by)
        return out

    def bounds(self, theta, noise):
        """The bounds of x, y and the angle."""
        return [bound_of(self.band_model, theta, self.bx, self.by, noise, g)
                for g in ([0, 0, 0, 1, 0, 0], [0, 0, 0, 0, 1, 0], [0, 0, 0, 0, 0, 1])]


def trained_model(blur):
    scene = Scene(CENTRE, CENTRE, 0.0, blur)
    image = np.rint(scene.image([78, 100, blur, CENTRE, CENTRE, 0.0])).astype(np.uint8)
    model = P.TemplateMatchModel()
    side = 2 * REACH
    assert model.train(mat_from(image), P.RotateRect2f(P.Point2f(CENTRE, CENTRE), P.Size2f(side, side)), CENTRE, CENTRE)
    return model


def runtime(model, turned):
    rt = P.TemplateMatchRuntime()
    dof = P.TemplateMatchDof()
    zone = math.pi if turned else 0.2
    assert dof.set_zone_rotate(P.Radian(-zone), P.Radian(zone)) and rt.set_model(model) and rt.set_dof(dof)
    roi = P.Rect2f(P.Point2f(0, 0), SIZE, SIZE)

    def run(image):
        if not rt.execute(image, roi) or rt.get_result_set().get_results_num() == 0:
            return None
        r = rt.get_result_set().get_result(0)
        p = r.get_auxiliary_model_origin1()
        return p.x, p.y, r.get_rotation().radian

    return run


def monte_carlo(turned, n, seed, bound_every=10):
    """Rows (contrast, blur, noise, [bias, std, bound, eff] for x, y and the angle, gross %)."""
    rows, worst = [], {}
    for blur in BLURS:
        run = runtime(trained_model(blur), turned)
        rng = np.random.default_rng([seed, int(turned), int(blur * 10)])
        errs = {(c, s): [] for c in CONTRASTS for s in NOISES}
        unit_bounds = []
        clean_worst = np.zeros(3)
        for i in range(n):
            x, y = CENTRE + rng.uniform(-0.5, 0.5, 2)
            angle = rng.uniform(-math.pi, math.pi) if turned else 0.0
            scene = Scene(x, y, angle, blur)
            # One placement serves every contrast and noise: the image is linear in the contrast.
            theta = [127.5, 1.0, blur, x, y, angle]
            clean1 = scene.image(theta)
            if i % bound_every == 0:
                unit_bounds.append(scene.bounds(theta, 1.0))
            if i < max(20, n // 5):  # the noiseless error, unrounded
                m = P.Mat()
                clean = 128 + 100 * (clean1 - 128)
                m.from_chars(clean.astype(np.float32).tobytes(), SIZE, SIZE, P.OV_32F, 1)
                v = run(m)
                e = np.full(3, np.inf) if v is None else np.abs(np.array(v) - [x, y, angle])
                e[2] = abs(math.remainder(e[2], 2 * math.pi))
                clean_worst = np.maximum(clean_worst, e)
            for c in CONTRASTS:
                clean = 128 + c * (clean1 - 128)
                for s in NOISES:
                    v = run(noisy(clean, s, rng))
                    errs[(c, s)].append([np.nan] * 3 if v is None else
                                        [v[0] - x, v[1] - y, math.remainder(v[2] - angle, 2 * math.pi)])
        worst[blur] = clean_worst
        base = np.sqrt(np.mean(np.square(unit_bounds), axis=0))  # contrast 1, noise 1
        for c in CONTRASTS:
            for s in NOISES:
                e = np.array(errs[(c, s)])
                b = base * math.sqrt(s * s + 1 / 12) / math.sqrt(1 + 1 / 12) / c
                gross = ~((np.abs(e[:, 0]) <= max(1.0, 6 * b[0])) & (np.abs(e[:, 1]) <= max(1.0, 6 * b[1])))
                good = e[~gross]
                stats = []
                for k in range(3):
                    bias, std = float(np.mean(good[:, k])), float(np.std(good[:, k]))
                    stats.append((bias, std, b[k], std / b[k]))
                rows.append((c, blur, s, stats, 100.0 * gross.mean()))
    return rows, worst


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--n", type=int, default=300)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--modes", default="upright,turned")
    args = ap.parse_args()
    for mode in args.modes.split(","):
        start = time.time()
        turned = mode == "turned"
        print(f"\nshape matching, part {'at any angle (full-turn search)' if turned else 'upright'} ({args.n} runs per setting)")
        print(" contr  blur noise |    x: bias     std   bound   eff |    y: bias     std   bound   eff |"
              " angle mrad: bias   std  bound   eff | gross%")
        rows, worst = monte_carlo(turned, args.n, args.seed)
        for c, blur, s, stats, gross in rows:
            line = f"{c:6d} {blur:5.1f} {s:5d} |"
            for k, (bias, std, b, eff) in enumerate(stats):
                f = 1e3 if k == 2 else 1.0
                line += f" {bias * f:+10.4f} {std * f:7.4f} {b * f:7.4f} {eff:5.2f} |"
            print(line + f" {gross:6.2f}")
        print("noiseless max |error| x, y (px), angle (mrad) by blur: " +
              ", ".join(f"{b}: {w[0]:.4f} {w[1]:.4f} {w[2] * 1e3:.4f}" for b, w in worst.items()))
        print(f"[{time.time() - start:.0f} s]")


if __name__ == "__main__":
    main()
