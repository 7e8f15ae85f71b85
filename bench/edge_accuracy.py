"""The measuring tools against the statistical limit: seeded Monte Carlo runs on synthetic 8-bit
erf edges (each pixel the mean of the blurred step over its area), and for every setting the
bias, the standard deviation, the Cramer-Rao bound, the efficiency (std over bound) and the share
of gross errors (beyond max(1 px, 6 x bound), a missed edge counts as one).

The bound is exact for the noiseless image model: the Fisher information of all the model's
parameters (levels, blur, edge positions; the angle for lines, the centre for circles) from the
per-pixel model derivatives over the pixels whose centres lie inside the tool's calipers, with
the noise variance sigma^2 + 1/12 (the 8-bit rounding).  Settings: contrast 30 and 100, blur 0.7
and 1.5, noise 1, 3 and 8, projection height 1 and 10; calipers at random angles to the pixel
grid, turned to the edge by up to 5 degrees, edges at random sub-pixel places.

Run: PYTHONPATH=build/python /usr/bin/python3 bench/edge_accuracy.py [--n 500] [--tools single,dual,...]
     [--finders]  (the finders' answers on noise and a rim blemish, beside canny + RANSAC)
     [--timing]
"""

import argparse
import math
import os
import sys
import time

import numpy as np

_root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path.insert(0, os.path.join(_root, "build", "oracles", "usr", "lib", "python3", "dist-packages"))
from scipy.special import ndtr  # noqa: E402  (the oracle packages first on the path)

import pyovix as P  # noqa: E402
from py_bench_support import best  # noqa: E402
from conftest import mat_from  # noqa: E402  (after py_bench_support, which puts it on the path)

CONTRASTS = (30, 100)
BLURS = (0.7, 1.5)
NOISES = (1, 3, 8)
HEIGHTS = (1, 10)
MAX_TURN = math.radians(5)

# Gauss-Legendre nodes of the pixel-area means (the integrands are smooth at blur >= 0.7).
_GL_X, _GL_W = np.polynomial.legendre.leggauss(6)
_GL_X, _GL_W = 0.5 * _GL_X, 0.5 * _GL_W


def area_mean(f, xs, ys):
    """The mean of f(x, y) over the unit pixel squares centred on (xs, ys)."""
    acc = 0.0
    for dx, wx in zip(_GL_X, _GL_W):
        for dy, wy in zip(_GL_X, _GL_W):
            acc = acc + wx * wy * f(xs + dx, ys + dy)
    return acc


def pixel_grid(size):
    ys, xs = np.mgrid[0:size, 0:size].astype(np.float64)
    return xs, ys


def in_rects(xs, ys, rects):
    """The pixels whose centres lie inside any of the rotated rectangles."""
    inside = np.zeros(xs.shape, bool)
    for r in rects:
        a = r.radian.radian
        ux, uy = math.cos(a), math.sin(a)
        dx, dy = xs - r.center.x, ys - r.center.y
        u, v = dx * ux + dy * uy, -dx * uy + dy * ux
        inside |= (np.abs(u) <= 0.5 * r.size.w) & (np.abs(v) <= 0.5 * r.size.h)
    return inside


def bound_of(model, theta, xs, ys, noise, grad):
    """The Cramer-Rao bound of the quantity whose gradient along the parameters is grad."""
    theta = np.asarray(theta, float)
    jac = []
    for k in range(theta.size):
        h = 1e-5 * max(1.0, abs(theta[k]))
        tp, tm = theta.copy(), theta.copy()
        tp[k] += h
        tm[k] -= h
        jac.append((model(tp, xs, ys) - model(tm, xs, ys)) / (2 * h))
    j = np.stack(jac, axis=1)
    info = j.T @ j / (noise * noise + 1.0 / 12)
    g = np.asarray(grad, float)
    return math.sqrt(g @ np.linalg.solve(info, g))


def noisy(clean, noise, rng):
    return mat_from(np.clip(np.rint(clean + rng.normal(0, noise, clean.shape)), 0, 255).astype(np.uint8))


# ---- Scenes: each answers (clean image, truth, bound, run(tool image) -> value or None) ----


def step_model(theta, xs, ys):
    """A straight blurred step: theta = (dark, contrast, blur, offset, normal angle)."""
    a, b, s, d, psi = theta
    nx, ny = math.cos(psi), math.sin(psi)
    return area_mean(lambda x, y: a + b * ndtr((nx * x + ny * y - d) / s), xs, ys)


def stripe_model(theta, xs, ys):
    """A light stripe between two parallel blurred steps: (dark, contrast, blur, d1, d2, angle)."""
    a, b, s, d1, d2, psi = theta
    nx, ny = math.cos(psi), math.sin(psi)

    def f(x, y):
        t = nx * x + ny * y
        return a + b * (ndtr((t - d1) / s) - ndtr((t - d2) / s))

    return area_mean(f, xs, ys)


def disc_model(theta, xs, ys):
    """A light disc: (dark, contrast, blur, cx, cy, radius)."""
    a, b, s, cx, cy, r = theta
    return area_mean(lambda x, y: a + b * ndtr((r - np.hypot(x - cx, y - cy)) / s), xs, ys)


def random_turns(rng):
    return rng.uniform(0, 2 * math.pi), rng.uniform(-MAX_TURN, MAX_TURN)


def single_scene(rng, contrast, blur, height):
    size, length = 40, 24
    xs, ys = pixel_grid(size)
    theta, turn = random_turns(rng)
    cx, cy = size / 2 + rng.uniform(-0.5, 0.5, 2)
    t0 = rng.uniform(-0.5, 0.5)
    ux, uy = math.cos(theta), math.sin(theta)
    psi = theta + turn
    d = math.cos(psi) * (cx + t0 * ux) + math.sin(psi) * (cy + t0 * uy)
    params = [128 - contrast / 2, contrast, blur, d, psi]
    roi = P.RotateRect2f(P.Point2f(cx, cy), P.Size2f(length, height), P.Radian(theta))
    used = in_rects(xs, ys, [roi])
    model = lambda th, x, y: step_model(list(th) + [psi], x, y)  # noqa: E731  (the angle known)
    bound = lambda noise: bound_of(model, params[:4], xs[used], ys[used], noise, [0, 0, 0, 1 / math.cos(turn)])  # noqa: E731
    return step_model(params, xs, ys), t0, bound, roi


def run_single(roi):
    c = P.CaliperSingleEdge()

    def run(image):
        if not c.execute(image, roi):
            return None
        r = P.CaliperSingleEdgeResult()
        c.get_caliper_result(0, r)
        return r.offset

    return run


def stripe_scene(rng, contrast, blur, height, length=32):
    size = 48
    xs, ys = pixel_grid(size)
    theta, turn = random_turns(rng)
    cx, cy = size / 2 + rng.uniform(-0.5, 0.5, 2)
    t0, width = rng.uniform(-0.5, 0.5), rng.uniform(9, 11)
    psi = theta + turn
    base = math.cos(psi) * cx + math.sin(psi) * cy
    d1, d2 = base + (t0 - width / 2) * math.cos(turn), base + (t0 + width / 2) * math.cos(turn)
    params = [128 - contrast / 2, contrast, blur, d1, d2]
    roi = P.RotateRect2f(P.Point2f(cx, cy), P.Size2f(length, height), P.Radian(theta))
    return xs, ys, params, psi, turn, width, roi


def dual_scene(rng, contrast, blur, height):
    xs, ys, params, psi, turn, width, roi = stripe_scene(rng, contrast, blur, height)
    used = in_rects(xs, ys, [roi])
    model = lambda th, x, y: stripe_model(list(th) + [psi], x, y)  # noqa: E731
    g = [0, 0, 0, -1 / math.cos(turn), 1 / math.cos(turn)]
    bound = lambda noise: bound_of(model, params, xs[used], ys[used], noise, g)  # noqa: E731
    return stripe_model(params + [psi], xs, ys), width, bound, roi


def run_dual(roi):
    c = P.CaliperDualEdge()

    def run(image):
        if not c.execute(image, roi):
            return None
        r = P.CaliperDualEdgeResult()
        c.get_caliper_result(0, r)
        return r.two_edge_width

    return run


def width_scene(rng, contrast, blur, height):
    # One caliper of a profile caliper set laid across the stripe.
    xs, ys, params, psi, turn, width, roi = stripe_scene(rng, contrast, blur, height)
    # The set's calipers search across its segment: one caliper of the segment's length.
    a = roi.radian.radian - math.pi / 2
    ux, uy = math.cos(a), math.sin(a)
    half = 0.5 * height + 0.01  # float rounding must not drop the one caliper
    seg = P.Segment2f(P.Point2f(roi.center.x - half * ux, roi.center.y - half * uy),
                      P.Point2f(roi.center.x + half * ux, roi.center.y + half * uy))
    s = P.LineProfileCaliperSet()
    s.set_lineseg(seg)
    s.set_caliper_width(height)
    s.set_caliper_height(int(roi.size.w))
    s.set_caliper_space(0)
    rects = s.get_caliper_rects()
    used = in_rects(xs, ys, rects[:1])
    model = lambda th, x, y: stripe_model(list(th) + [psi], x, y)  # noqa: E731
    g = [0, 0, 0, -1 / math.cos(turn), 1 / math.cos(turn)]
    bound = lambda noise: bound_of(model, params, xs[used], ys[used], noise, g)  # noqa: E731
    return stripe_model(params + [psi], xs, ys), width, bound, s


def run_width(profile_set):
    m = P.EdgeWidthMeasure(profile_set)

    def run(image):
        m.execute(image)
        r = P.EdgeWidthMeasureResult()
        m.get_measure_result(r)
        if len(r.edges_width) == 0 or len(r.edges_width[0]) == 0:
            return None
        return r.edges_width[0][0].width

    return run


def line_scene(rng, contrast, blur, height):
    size, length, search = 128, 100, 24
    xs, ys = pixel_grid(size)
    theta, turn = random_turns(rng)
    cx, cy = size / 2 + rng.uniform(-0.5, 0.5, 2)
    t0 = rng.uniform(-0.5, 0.5)
    vx, vy = -math.sin(theta), math.cos(theta)
    psi = theta + math.pi / 2 + turn  # the line's normal
    d = math.cos(psi) * (cx + t0 * vx) + math.sin(psi) * (cy + t0 * vy)
    params = [128 - contrast / 2, contrast, blur, d, psi]
    roi = P.RotateRect2f(P.Point2f(cx, cy), P.Size2f(length, search), P.Radian(theta))
    f = P.FindLine()
    f.set_roi(roi)
    f.set_caliper_auto(False)
    f.set_caliper_width(height)
    f.set_caliper_space(0 if height > 1 else 4)
    used = in_rects(xs, ys, f.get_caliper_rects())

    def offset(th):  # where the line crosses the ROI's normal through its centre
        nx, ny = math.cos(th[4]), math.sin(th[4])
        return (th[3] - nx * cx - ny * cy) / (nx * vx + ny * vy)

    g = np.zeros(5)
    for k in (3, 4):
        tp, tm = np.array(params, float), np.array(params, float)
        tp[k] += 1e-6
        tm[k] -= 1e-6
        g[k] = (offset(tp) - offset(tm)) / 2e-6
    bound = lambda noise: bound_of(step_model, params, xs[used], ys[used], noise, g)  # noqa: E731
    return step_model(params, xs, ys), t0, bound, (f, cx, cy, vx, vy)


def run_line(state):
    f, cx, cy, vx, vy = state

    def run(image):
        seg = P.Segment2f()
        if not f.execute(image, seg):
            return None
        ax, ay, bx, by = seg.first.x, seg.first.y, seg.second.x, seg.second.y
        dx, dy = bx - ax, by - ay
        # C + t v on the line through a and b.
        den = vx * dy - vy * dx
        return ((ax - cx) * dy - (ay - cy) * dx) / den

    return run


def circle_scene(rng, contrast, blur, height):
    size = 64
    xs, ys = pixel_grid(size)
    cx, cy = size / 2 + rng.uniform(-0.5, 0.5, 2)
    r = rng.uniform(12, 20)
    params = [128 - contrast / 2, contrast, blur, cx, cy, r]
    guess = P.Point2f(cx + rng.uniform(-1, 1), cy + rng.uniform(-1, 1))
    f = P.FindCircle()
    f.set_roi(guess, r - 6, r + 6, P.Radian(rng.uniform(0, 2 * math.pi)), P.Radian(2 * math.pi))
    f.set_caliper_auto(False)
    f.set_caliper_width(height)
    f.set_caliper_space(0 if height > 1 else 2)
    used = in_rects(xs, ys, f.get_caliper_rects())
    bound = lambda noise: bound_of(disc_model, params, xs[used], ys[used], noise, [0, 0, 0, 0, 0, 1])  # noqa: E731
    # The centre's truth and bound ride on the finder for the centre's runs.
    f.cx_truth = cx
    f.centre_bound = lambda noise: bound_of(disc_model, params, xs[used], ys[used], noise, [0, 0, 0, 1, 0, 0])  # noqa: E731
    return disc_model(params, xs, ys), r, bound, f


def run_circle(f):
    def run(image):
        arc = P.Arc2f()
        if not f.execute(image, arc):
            return None
        return arc.radius

    return run


def centre_scene(rng, contrast, blur, height):
    clean, r, _, f = circle_scene(rng, contrast, blur, height)
    cx = f.cx_truth
    return clean, cx, f.centre_bound, f


def run_centre(f):
    def run(image):
        arc = P.Arc2f()
        if not f.execute(image, arc):
            return None
        return arc.center.x

    return run


TOOLS = {
    "single": ("single edge offset", single_scene, run_single),
    "dual": ("dual caliper width", dual_scene, run_dual),
    "width": ("edge-width tool width", width_scene, run_width),
    "line": ("FindLine offset", line_scene, run_line),
    "circle": ("FindCircle radius", circle_scene, run_circle),
    "centre": ("FindCircle centre x", centre_scene, run_centre),
}


def monte_carlo(name, n, seed):
    """Rows (contrast, blur, noise, height, bias, std, bound, efficiency, gross %) of one tool."""
    _, scene, runner = TOOLS[name]
    rows = []
    for height in HEIGHTS:
        for blur in BLURS:
            rng = np.random.default_rng([seed, height, int(blur * 10)])
            errs = {(c, s): [] for c in CONTRASTS for s in NOISES}
            bounds = {(c, s): [] for c in CONTRASTS for s in NOISES}
            for _ in range(n):
                # One placement serves every contrast and noise: the image is linear in the contrast.
                clean1, truth, bound1, state = scene(rng, 1.0, blur, height)
                run = runner(state)
                base1 = bound1(1.0)
                for c in CONTRASTS:
                    clean = 128 + c * (clean1 - 128)
                    for s in NOISES:
                        v = run(noisy(clean, s, rng))
                        errs[(c, s)].append(np.nan if v is None else v - truth)
                        bounds[(c, s)].append(base1 * math.sqrt(s * s + 1 / 12) / math.sqrt(1 + 1 / 12) / c)
            for c in CONTRASTS:
                for s in NOISES:
                    e = np.array(errs[(c, s)])
                    b = math.sqrt(np.mean(np.square(bounds[(c, s)])))
                    gross = ~(np.abs(e) <= max(1.0, 6 * b))
                    good = e[~gross]
                    bias, std = float(np.mean(good)), float(np.std(good))
                    rows.append((c, blur, s, height, bias, std, b, std / b, 100.0 * gross.mean()))
    return rows


def noiseless_bias(name, n, seed):
    """The largest |error| on noiseless (unrounded) images over random phases and angles."""
    _, scene, runner = TOOLS[name]
    worst = {}
    for height in HEIGHTS:
        for blur in BLURS:
            rng = np.random.default_rng([seed, 7, height, int(blur * 10)])
            w = 0.0
            for _ in range(n):
                clean, truth, _, state = scene(rng, 100.0, blur, height)
                m = P.Mat()
                m.from_chars(clean.astype(np.float32).tobytes(), clean.shape[0], clean.shape[1], P.OV_32F, 1)
                v = runner(state)(m)
                w = max(w, abs(v - truth) if v is not None else math.inf)
            worst[(blur, height)] = w
    return worst


def timings():
    rng = np.random.default_rng(5)
    clean, _, _, roi = single_scene(rng, 100, 1.0, 10)
    image = noisy(clean, 2, rng)
    run = run_single(roi)
    print(f"single-edge caliper 24 x 10: {best(lambda: run(image), repeat=7, number=2000) * 1e6:8.2f} us")
    clean, _, _, f = circle_scene(rng, 100, 1.0, 5)
    f.set_caliper_auto(True)
    image = noisy(clean, 2, rng)
    run = run_circle(f)
    print(f"FindCircle R 12-20, auto calipers: {best(lambda: run(image), repeat=7, number=200) * 1e3:8.3f} ms")
    clean, _, _, state = line_scene(rng, 100, 1.0, 5)
    state[0].set_caliper_auto(True)
    image = noisy(clean, 2, rng)
    run = run_line(state)
    print(f"FindLine 100 x 24, auto calipers: {best(lambda: run(image), repeat=7, number=200) * 1e3:8.3f} ms")


def noise_answers(seeds=40):
    """How many of the seeds' uniform random 120 x 120 images each finder answers True on."""
    counts = {"FindCircle 10-20": 0, "FindCircle 20-30": 0, "FindLine 60 x 20": 0, "FindEllipse 30 x 20": 0}
    for seed in range(seeds):
        image = mat_from(np.random.default_rng(seed).integers(0, 256, (120, 120)).astype(np.uint8))
        for r0, r1 in ((10, 20), (20, 30)):
            f = P.FindCircle()
            f.set_roi(P.Point2f(60, 60), r0, r1, P.Radian(0), P.Radian(2 * math.pi))
            counts[f"FindCircle {r0}-{r1}"] += bool(f.execute(image, P.Arc2f()))
        f = P.FindLine()
        f.set_roi(P.RotateRect2f(P.Point2f(60, 60), P.Size2f(60, 20), P.Radian(0)))
        counts["FindLine 60 x 20"] += bool(f.execute(image, P.Segment2f()))
        f = P.FindEllipse()
        f.set_roi(P.Ellipse2f(P.Point2f(60, 60), 30, 20, P.Radian(0.3)), P.Radian(0), P.Radian(2 * math.pi), 12,
                  P.CaliperDirectionType_kInnerToOuter)
        counts["FindEllipse 30 x 20"] += bool(f.execute(image, P.Ellipse2f()))
    return counts


def blemish_errors():
    """The worst centre and radius errors of a 1024 x 1024 disc of radius 300.2 (blur 1, noise 2)
    with a dark disc of radius 7 beside a caliper, its edge under the caliper's side rows, and
    without it: FindCircle, and canny + RANSAC's circle from scikit-image."""
    from skimage.feature import canny
    from skimage.measure import CircleModel, ransac

    xs, ys = pixel_grid(1024)
    cx, cy, r = 511.6, 512.3, 300.2
    disc = lambda x0, y0, rr: ndtr((rr - np.hypot(xs - x0, ys - y0)) / 1.0)  # noqa: E731
    base = disc(cx, cy, r)
    f = P.FindCircle()
    f.set_roi(P.Point2f(512, 512), r - 15, r + 15, P.Radian(0), P.Radian(2 * math.pi))
    rects = f.get_caliper_rects()
    ann = np.abs(np.hypot(xs - 512, ys - 512) - r) <= 15
    out = {}
    for blemish in (False, True):
        worst = {"FindCircle": 0.0, "canny + RANSAC": 0.0}
        for k, aside in ((5, 9.0), (30, 9.0), (50, 8.5)):
            t = math.atan2(rects[k].center.y - 512, rects[k].center.x - 512) + aside / r
            dark = disc(cx + r * math.cos(t), cy + r * math.sin(t), 7.0) if blemish else 0.0
            rng = np.random.default_rng(k)
            img = np.clip(np.rint(40 + 160 * base * (1 - dark) + rng.normal(0, 2, base.shape)), 0, 255)
            arc = P.Arc2f()
            if f.execute(mat_from(img.astype(np.uint8)), arc):
                e = max(math.hypot(arc.center.x - cx, arc.center.y - cy), abs(arc.radius - r))
            else:
                e = math.inf
            worst["FindCircle"] = max(worst["FindCircle"], e)
            edges = canny(img, sigma=1.5, low_threshold=5, high_threshold=15) & ann
            pts = np.column_stack(np.nonzero(edges)[::-1]).astype(float)
            model, _ = ransac(pts, CircleModel, min_samples=3, residual_threshold=1.0, max_trials=200,
                              random_state=1)
            mx, my, mr = model.params
            worst["canny + RANSAC"] = max(worst["canny + RANSAC"], max(math.hypot(mx - cx, my - cy), abs(mr - r)))
        out["with the blemish" if blemish else "clean rim"] = worst
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--n", type=int, default=500)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--tools", default=",".join(TOOLS))
    ap.add_argument("--timing", action="store_true")
    ap.add_argument("--finders", action="store_true", help="answers on noise and the rim blemish instead")
    args = ap.parse_args()
    if args.timing:
        timings()
        return
    if args.finders:
        print("True answers on 40 uniform random 120 x 120 images:")
        for name, count in noise_answers().items():
            print(f"  {name:22s} {count:3d} of 40")
        print("Worst centre or radius error (px) over three blemish places:")
        for scene, worst in blemish_errors().items():
            print(f"  {scene:18s} " + ", ".join(f"{k} {v:.4f}" for k, v in worst.items()))
        return
    for name in args.tools.split(","):
        start = time.time()
        title = TOOLS[name][0]
        print(f"\n{title} ({args.n} runs per setting)")
        print(" contr  blur noise  h      bias       std     bound   eff  gross%")
        for c, blur, s, h, bias, std, b, eff, gross in monte_carlo(name, args.n, args.seed):
            print(f"{c:6d} {blur:5.1f} {s:5d} {h:3d} {bias:+9.4f} {std:9.4f} {b:9.4f} {eff:5.2f} {gross:6.2f}")
        if name == "width":  # 8-bit images only: the dual caliper's noiseless figures stand for it
            print(f"[{time.time() - start:.0f} s]")
            continue
        worst = noiseless_bias(name, max(50, args.n // 5), args.seed)
        print("noiseless max |error| over phases and angles (blur, height): " +
              ", ".join(f"({b}, {h}) {w:.4f}" for (b, h), w in worst.items()))
        print(f"[{time.time() - start:.0f} s]")


if __name__ == "__main__":
    main()
