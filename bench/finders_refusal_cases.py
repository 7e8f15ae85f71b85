"""The scenes the shape finders are judged on for when they answer False: shapes a person plainly
sees (imperfect, sharp, binary, JPEG, partly visible, and the rims and edges of scikit-image's
photos) and scenes that hold no shape (noise and textures).  Each case is a callable taking the
module and answering (found, error in px against the truth or a peer, NaN where none is known).
Used by finders_refusal_bench.py (all of them) and the Python tests (a few)."""

import io
import math
import os
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
ORACLES = os.path.join(HERE, "..", "build", "oracles", "usr", "lib", "python3", "dist-packages")
if os.path.isdir(ORACLES) and ORACLES not in sys.path:
    sys.path.append(ORACLES)
sys.path.append(os.path.join(HERE, "..", "tests", "python"))

from rim_peer import rim_peer  # noqa: E402

NAN = float("nan")


def _gauss_kernel(sigma, ss):
    k = np.exp(-0.5 * (np.arange(-4 * sigma * ss, 4 * sigma * ss + 1) / (sigma * ss)) ** 2)
    return k / k.sum()


def _blur(a, k):
    a = np.apply_along_axis(lambda s: np.convolve(s, k, "same"), 0, a)
    return np.apply_along_axis(lambda s: np.convolve(s, k, "same"), 1, a)


def render(size, inside, dark, light, blur, noise, rng, ss=4):
    """A size x size 8-bit image: `inside(x, y)` on a ss x ss supersampling grid (pixel (x, y)
    centred on (x, y)), Gaussian blur (px), area-sampled, plus Gaussian noise."""
    g = (np.arange(size * ss) + 0.5) / ss - 0.5
    ys, xs = np.meshgrid(g, g, indexing="ij")
    img = np.where(inside(xs, ys), float(light), float(dark))
    if blur > 0:
        img = _blur(img, _gauss_kernel(blur, ss))
    img = img.reshape(size, ss, size, ss).mean(axis=(1, 3))
    if noise > 0:
        img = img + rng.normal(0, noise, img.shape)
    return np.clip(np.rint(img), 0, 255).astype(np.uint8)


def jpeg(a, quality):
    from PIL import Image

    b = io.BytesIO()
    Image.fromarray(a).save(b, format="JPEG", quality=quality)
    b.seek(0)
    return np.array(Image.open(b).convert("L"))


# ---- the finders as a user calls them ----

def find_circle(P, img, cx, cy, r0, r1, start=0.0, span=2 * math.pi, setup=None):
    f = P.FindCircle()
    f.set_roi(P.Point2f(cx, cy), r0, r1, P.Radian(start), P.Radian(span))
    if setup:
        setup(f)
    arc = P.Arc2f()
    ok = f.execute(P.from_numpy(np.ascontiguousarray(img)), arc)
    return ok, (arc.center.x, arc.center.y, arc.radius)


def circle_case(P, img, truth, roi, setup=None):
    cx, cy, r = truth
    ok, (x, y, rr) = find_circle(P, img, *roi, setup=setup)
    return ok, max(math.hypot(x - cx, y - cy), abs(rr - r)) if ok else NAN


def find_line(P, img, cx, cy, w, h, angle, setup=None):
    f = P.FindLine()
    f.set_roi(P.RotateRect2f(P.Point2f(cx, cy), P.Size2f(w, h), P.Radian(angle)))
    if setup:
        setup(f)
    s = P.Segment2f()
    ok = f.execute(P.from_numpy(np.ascontiguousarray(img)), s)
    return ok, ((s.first.x, s.first.y), (s.second.x, s.second.y))


def line_case(P, img, truth, roi, setup=None):
    """truth: a point and the line's angle; the error is the farther segment end's distance."""
    lx, ly, ang = truth
    ok, ends = find_line(P, img, *roi, setup=setup)
    if not ok:
        return False, NAN
    d = [abs(-(x - lx) * math.sin(ang) + (y - ly) * math.cos(ang)) for x, y in ends]
    return True, max(d)


# ---- shapes a person plainly sees ----

def out_of_round(r, e, noise, tilt=None, seed=1):
    def run(P):
        rng = np.random.default_rng(seed)
        cx, cy, th = 120 + rng.uniform(-3, 3), 118 + rng.uniform(-3, 3), rng.uniform(0, math.pi)
        a, b = (r, r * math.cos(math.radians(tilt))) if tilt else (r * (1 + e / 2), r * (1 - e / 2))

        def inside(xs, ys):
            u = math.cos(th) * (xs - cx) + math.sin(th) * (ys - cy)
            v = -math.sin(th) * (xs - cx) + math.cos(th) * (ys - cy)
            return (u / a) ** 2 + (v / b) ** 2 < 1

        img = render(240, inside, 60, 160, 1.0, noise, rng)
        return circle_case(P, img, (cx, cy, (a + b) / 2), (cx + 1.5, cy - 1.2, 0.6 * r, 1.4 * r))
    return run


def binary_disc(r, k):
    def run(P):
        rng = np.random.default_rng([r, k])
        cx, cy = 130 + rng.uniform(-1, 1), 128 + rng.uniform(-1, 1)
        yy, xx = np.mgrid[0:260, 0:260]
        img = np.where((xx - cx) ** 2 + (yy - cy) ** 2 < r * r, 200, 40).astype(np.uint8)
        return circle_case(P, img, (cx, cy, r), (cx + 1, cy - 1, max(1, r * 0.6), r * 1.4 + 3))
    return run


def binary_ellipse(A, B, k):
    def run(P):
        rng = np.random.default_rng([A, k])
        cx, cy, th = 130 + rng.uniform(-1, 1), 128 + rng.uniform(-1, 1), rng.uniform(0, 3)
        yy, xx = np.mgrid[0:260, 0:260]
        u = math.cos(th) * (xx - cx) + math.sin(th) * (yy - cy)
        v = -math.sin(th) * (xx - cx) + math.cos(th) * (yy - cy)
        img = np.where((u / A) ** 2 + (v / B) ** 2 < 1, 200, 40).astype(np.uint8)
        f = P.FindEllipse()
        f.set_roi(P.Ellipse2f(P.Point2f(cx + 1, cy), P.Size2f(A * 1.05, B * 0.95), P.Radian(th + 0.03)), P.Radian(0),
                  P.Radian(2 * math.pi), 20, P.CaliperDirectionType_kInnerToOuter)
        e = P.Ellipse2f()
        ok = f.execute(P.from_numpy(img), e)
        return ok, math.hypot(e.center.x - cx, e.center.y - cy) if ok else NAN
    return run


def _edge_image(seed, sag=0.0, quality=None, contrast=100, noise=2.0, partial=None):
    from math import erf

    rng = np.random.default_rng([seed, 11])
    ang = rng.uniform(-0.5, 0.5) + (math.pi / 2 if seed % 2 else 0)
    lx, ly = 110 + rng.uniform(-2, 2), 110 + rng.uniform(-2, 2)
    yy, xx = np.mgrid[0:220, 0:220].astype(float)
    t = (xx - lx) * math.cos(ang) + (yy - ly) * math.sin(ang)
    d = -(xx - lx) * math.sin(ang) + (yy - ly) * math.cos(ang) + sag * (1 - (2 * t / 160) ** 2)
    step = 0.5 * (1 + np.vectorize(erf)(d / math.sqrt(2)))
    if partial is not None:
        # The edge over the first share of the region's length; the rest lies on the dark side.
        step = np.where(t < -80 + 160 * partial, step, 0.0)
    v = 60 + contrast * step + rng.normal(0, noise, d.shape)
    a = np.clip(np.rint(v), 0, 255).astype(np.uint8)
    if quality:
        a = jpeg(a, quality)
    return a, (lx, ly, ang)


def jpeg_edge(seed, quality=30):
    def run(P):
        a, (lx, ly, ang) = _edge_image(seed, quality=quality)
        return line_case(P, a, (lx, ly, ang), (lx, ly, 160, 40, ang))
    return run


def bowed_edge(sag):
    def run(P):
        a, (lx, ly, ang) = _edge_image(3, sag=sag)
        # Against the chord.
        return line_case(P, a, (lx, ly, ang), (lx, ly, 160, 40, ang))
    return run


def partial_edge(seed, share):
    def run(P):
        a, (lx, ly, ang) = _edge_image(seed, partial=share)
        return line_case(P, a, (lx, ly, ang), (lx, ly, 160, 40, ang))
    return run


def sharp_edge(seed, slope):
    """Each pixel the share of its square on the light side of a line, contrast 160, noise 1."""
    def run(P):
        rng = np.random.default_rng([seed, 21])
        y0 = 100 + rng.uniform(-0.5, 0.5)
        ang = math.atan(slope)

        def inside(xs, ys):
            return ys - (y0 + slope * (xs - 100)) > 0

        img = render(200, inside, 40, 200, 0.0, 1.0, rng, ss=16)
        return line_case(P, img, (100, y0, ang), (100, y0, 160, 30, ang + math.pi / 2 - math.pi / 2))
    return run


def half_rim(seed):
    """A disc whose rim shows over half the turn only: the other half lies on its own grey."""
    def run(P):
        rng = np.random.default_rng([seed, 31])
        cx, cy, r = 100 + rng.uniform(-2, 2), 100 + rng.uniform(-2, 2), 45 + rng.uniform(-3, 3)

        def inside(xs, ys):
            return ((xs - cx) ** 2 + (ys - cy) ** 2 < r * r) | (xs < cx)

        img = render(200, inside, 60, 160, 1.0, 2.0, rng)
        return circle_case(P, img, (cx, cy, r), (cx + 1, cy - 1, 0.7 * r, 1.3 * r))
    return run


def small_circle(seed):
    """A circle of radius 3, blur 1, measured with 1-px calipers and an edge width of 1."""
    def run(P):
        rng = np.random.default_rng([seed, 41])
        cx, cy = 30 + rng.uniform(-0.5, 0.5), 30 + rng.uniform(-0.5, 0.5)
        img = render(60, lambda xs, ys: (xs - cx) ** 2 + (ys - cy) ** 2 < 9, 50, 200, 1.0, 1.0, rng)

        def setup(f):
            f.set_caliper_auto(False)
            f.set_caliper_width(1)
            f.set_caliper_space(0)
            f.set_edge_width(1)
        return circle_case(P, img, (cx, cy, 3.0), (30, 30, 1.0, 8.0), setup=setup)
    return run


# ---- scikit-image's photos ----

def _skimage():
    import skimage.data as data

    return data


_COINS = None


def coins_rois():
    global _COINS
    if _COINS is None:
        from scipy import ndimage
        from skimage import filters, measure, morphology

        coins = _skimage().coins()
        bw = morphology.remove_small_objects(ndimage.binary_fill_holes(
            morphology.binary_opening(coins > filters.threshold_otsu(coins), morphology.disk(2))), 300)
        rois = []
        for rp in measure.regionprops(measure.label(bw)):
            cy, cx = rp.centroid
            r = rp.equivalent_diameter / 2
            if r >= 12:
                rois.append((cx, cy, r, rim_peer(coins, cx, cy, 0.6 * r, 1.35 * r)))
        _COINS = (coins, rois)
    return _COINS


def coin(k):
    def run(P):
        coins, rois = coins_rois()
        if k >= len(rois):
            return None
        cx, cy, r, peer = rois[k]
        rng = np.random.default_rng(k)
        return circle_case(P, coins, peer, (cx + rng.uniform(-2, 2), cy + rng.uniform(-2, 2), 0.7 * r, 1.3 * r))
    return run


def cell(k):
    """The round cell of skimage.data.cell(), rough annuli about it."""
    def run(P):
        img = _skimage().cell()
        rng = np.random.default_rng([k, 51])
        cx, cy, r = 428 + rng.uniform(-4, 4), 373 + rng.uniform(-4, 4), 64 * rng.uniform(0.95, 1.05)
        peer = rim_peer(img, 428, 373, 40, 90)
        return circle_case(P, img, peer, (cx, cy, 0.7 * r, 1.3 * r))
    return run


_RETINA = None


def retina(k):
    """The field-of-view rim of skimage.data.retina() (green channel, halved): rough annuli."""
    def run(P):
        global _RETINA
        if _RETINA is None:
            g = _skimage().retina()[:, :, 1].astype(float)
            g = g[: g.shape[0] // 2 * 2, : g.shape[1] // 2 * 2].reshape(g.shape[0] // 2, 2, g.shape[1] // 2, 2)
            img = np.clip(np.rint(g.mean(axis=(1, 3))), 0, 255).astype(np.uint8)
            ys, xs = np.nonzero(img > 20)
            cx, cy = xs.mean(), ys.mean()
            r = math.sqrt((img > 20).sum() / math.pi)
            _RETINA = (img, (cx, cy, r), rim_peer(img, cx, cy, 0.85 * r, 1.1 * r, rays=360))
        img, (cx, cy, r), peer = _RETINA
        rng = np.random.default_rng([k, 61])
        width = (0.05, 0.1, 0.15)[k % 3]
        return circle_case(P, img, peer, (cx + rng.uniform(-3, 3), cy + rng.uniform(-3, 3), (1 - width) * r,
                                          (1 + width) * r))
    return run


# ---- scenes without a shape ----

def white_noise(seed, size=120):
    return np.random.default_rng([seed, 71]).integers(0, 256, (size, size)).astype(np.uint8)


def smooth_texture(seed, size=200, passes=2):
    rng = np.random.default_rng([seed, 72])
    t = rng.normal(size=(size, size))
    for _ in range(passes):
        t = (t + np.roll(t, 1, 0) + np.roll(t, 1, 1) + np.roll(t, -1, 0) + np.roll(t, -1, 1)) / 5
    return np.clip(np.rint(128 + t * 25 / t.std()), 0, 255).astype(np.uint8)


def photo_texture(name, seed, size=200):
    img = getattr(_skimage(), name)()
    rng = np.random.default_rng([seed, 73])
    y, x = rng.integers(0, img.shape[0] - size), rng.integers(0, img.shape[1] - size)
    return np.ascontiguousarray(img[y:y + size, x:x + size])


def textures(seeds):
    out = []
    for s in seeds:
        out.append(("white noise %d" % s, white_noise(s)))
        out.append(("smooth texture %d" % s, smooth_texture(s)))
        for name in ("grass", "gravel"):
            out.append(("%s %d" % (name, s), photo_texture(name, s)))
    return out


def no_shape_searches(P, img):
    """Every finder on a scene without a shape: (name, found) pairs, one search at a time."""
    h, w = img.shape
    cx, cy = w / 2, h / 2
    for r0, r1 in ((10, 20), (20, 30), (30, 10), (20, 50)):
        yield ("circle %d-%d" % (r0, r1), find_circle(P, img, cx, cy, r0, r1)[0])
    yield ("half circle 30-50", find_circle(P, img, cx, cy, 30, 50, span=math.pi)[0])
    for w_, h_ in ((60, 20), (120, 40)):
        yield ("line %dx%d" % (w_, h_), find_line(P, img, cx, cy, w_, h_, 0.3)[0])
    f = P.FindEllipse()
    f.set_roi(P.Ellipse2f(P.Point2f(cx, cy), P.Size2f(30, 20), P.Radian(0.3)), P.Radian(0), P.Radian(2 * math.pi), 12,
              P.CaliperDirectionType_kInnerToOuter)
    yield ("ellipse 30x20", f.execute(P.from_numpy(img), P.Ellipse2f()))
    lines = P.LineProfileCaliperSet()
    lines.set_lineseg(P.Segment2f(P.Point2f(cx - 30, cy), P.Point2f(cx + 30, cy)))
    arcs = P.CircleProfileCaliperSet()
    arcs.set_roi(P.Point2f(cx, cy), 15, 35, P.Radian(0), P.Radian(2 * math.pi))
    for name, s in (("edge pair lines", lines), ("edge pair arcs", arcs)):
        yield (name, P.FindEdgePair(s).execute(P.from_numpy(img)))
    for w_, h_ in ((60, 20), (100, 60)):
        t = P.TipPosition()
        t.set_roi(P.RotateRect2f(P.Point2f(cx, cy), P.Size2f(w_, h_), P.Radian(0.0)))
        yield ("tip %dx%d" % (w_, h_), t.execute(P.from_numpy(img), P.TipPositionResults()))


def tip_bar(share, seed):
    """A light bar coming up to a round tip, share of its ROI's width wide, blur 1, noise 2."""
    def run(P):
        rng = np.random.default_rng([seed, int(100 * share)])
        tx, ty, hw = 100 + rng.uniform(-2, 2), 90 + rng.uniform(-2, 2), 50 * share

        def inside(xs, ys):
            return ((np.abs(xs - tx) < hw) & (ys > ty + hw)) | (np.hypot(xs - tx, ys - ty - hw) < hw)

        img = render(200, inside, 50, 170, 1.0, 2.0, rng)
        t = P.TipPosition()
        t.set_roi(P.RotateRect2f(P.Point2f(100.0, ty + 10), P.Size2f(100.0, 60.0), P.Radian(0.0)))
        res = P.TipPositionResults()
        if not t.execute(P.from_numpy(img), res):
            return False, NAN
        p = res.edge_pts[res.min_offset_idx]
        dx = abs(p.x - tx)
        return True, abs(p.y - (ty + hw - math.sqrt(max(hw * hw - dx * dx, 0))))
    return run


def shape_cases():
    """(group, name, callable) of every scene with a shape."""
    cases = []
    for r, e, noise, tilt in [(40, 0.0, 2, None), (40, 0.005, 2, None), (40, 0.0075, 2, None), (40, 0.01, 2, None),
                              (40, 0.02, 2, None), (40, 0.01, 10, None), (90, 0.0025, 2, None), (90, 0.005, 2, None),
                              (90, 0.01, 2, None), (90, 0.0, 2, 5.0)]:
        cases.append(("out of round", "r %d e %.4f noise %d tilt %s" % (r, e, noise, tilt), out_of_round(r, e, noise, tilt)))
    for r in (15, 25, 40, 60, 90):
        for k in range(4):
            cases.append(("binary disc", "r %d #%d" % (r, k), binary_disc(r, k)))
    for A, B in ((30, 20), (60, 35), (90, 50)):
        for k in range(3):
            cases.append(("binary ellipse", "%dx%d #%d" % (A, B, k), binary_ellipse(A, B, k)))
    for seed in range(30):
        cases.append(("jpeg q30 edge", "seed %d" % seed, jpeg_edge(seed)))
    for sag in (0.15, 0.3, 0.45, 0.6, 1.0):
        cases.append(("bowed edge", "sag %.2f" % sag, bowed_edge(sag)))
    for seed in range(10):
        cases.append(("partial edge", "45%% seed %d" % seed, partial_edge(seed, 0.45)))
    for seed in range(10):
        cases.append(("half rim", "seed %d" % seed, half_rim(seed)))
    for k, slope in enumerate(np.linspace(0, 0.1, 40)):
        cases.append(("sharp edge", "slope %.4f" % slope, sharp_edge(k, slope)))
    for seed in range(10):
        cases.append(("radius 3, 1-px calipers", "seed %d" % seed, small_circle(seed)))
    for k in range(25):
        cases.append(("coins", "coin %d" % k, coin(k)))
    for k in range(12):
        cases.append(("cell", "roi %d" % k, cell(k)))
    for k in range(24):
        cases.append(("retina rim", "roi %d" % k, retina(k)))
    for share in (0.15, 0.3, 0.45, 0.6, 0.9):
        for seed in range(3):
            cases.append(("tip", "bar %d%% seed %d" % (100 * share, seed), tip_bar(share, seed)))
    return cases
