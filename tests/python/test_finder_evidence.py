"""When the line, circle and ellipse finders take their edge points for a shape: plainly visible
shapes with the fewest calipers the finders allow, at any start of a full turn, sharply focused or
drawn on the pixel grid, small discs and ellipses, and where blurred ellipses' rims are placed; and
smooth random textures, whose neighbouring edges line up by themselves, taken for no shape."""

import math

import numpy as np
import pytest
from scipy import ndimage

import pyovix
from conftest import blurred, mat_from

SIZE = 160
SUB = (np.arange(8) + 0.5) / 8 - 0.5
YY, XX = np.mgrid[0:SIZE, 0:SIZE].astype(float)


def rect(cx, cy, w, h, angle=0.0):
    return pyovix.RotateRect2f(pyovix.Point2f(cx, cy), pyovix.Size2f(w, h), pyovix.Radian(angle))


def sharp(inside, lo=40.0, hi=200.0, noise=1.0, seed=0, area=True, blur=0.0):
    """An 8-bit Mat of a sharply focused scene: each pixel holds the share of its square (8 x 8
    samples) where inside(x, y), or the pixel centre's value alone for a binary scene; with a blur,
    that share blurred by a Gaussian of that sigma (px) before the noise."""
    cover = (sum(inside(XX + dx, YY + dy).astype(float) for dy in SUB for dx in SUB) / 64 if area
             else inside(XX, YY).astype(float))
    if blur > 0:
        cover = ndimage.gaussian_filter(cover, blur, mode="nearest")
    v = lo + (hi - lo) * cover + np.random.default_rng(seed).normal(0, noise, cover.shape)
    return mat_from(np.clip(np.rint(v), 0, 255).astype(np.uint8))


def manual(finder, width=10):
    finder.set_caliper_auto(False)
    finder.set_caliper_width(width)
    finder.set_caliper_space(0)


def circle_finder(cx, cy, r0, r1, start=0.0, span=2 * math.pi):
    f = pyovix.FindCircle()
    assert f.set_roi(pyovix.Point2f(cx, cy), r0, r1, pyovix.Radian(start), pyovix.Radian(span))
    return f


# calipers, noise: a line needs three points, a circle four.
@pytest.mark.parametrize("calipers", [3, 4, 6])
@pytest.mark.parametrize("noise", [0.0, 2.0])
def test_a_line_from_the_fewest_calipers(calipers, noise):
    for k in range(4):
        y0, slope = 80.3 + k / 4, 0.1 * (k - 1.5)
        img = blurred(SIZE, lambda x, y: y - (y0 + slope * (x - 80)), sigma=0.8, noise=noise, seed=k)
        f = pyovix.FindLine()
        manual(f)
        assert f.set_roi(rect(80, 80, 10 * calipers, 30))
        assert len(f.get_caliper_rects()) == calipers
        seg = pyovix.Segment2f()
        assert f.execute(img, seg) is True, (calipers, noise, k)
        mid = 0.5 * (seg.first.y + seg.second.y)
        assert mid == pytest.approx(y0, abs=0.1)


@pytest.mark.parametrize("calipers", [4, 5, 8])
@pytest.mark.parametrize("noise", [0.0, 2.0])
def test_a_circle_from_the_fewest_calipers(calipers, noise):
    r = 40.3
    for k in range(4):
        cx, cy = 80.2 + k / 4, 79.6 - k / 8
        img = blurred(SIZE, lambda x, y: r - np.hypot(x - cx, y - cy), sigma=0.8, noise=noise, seed=k)
        # Calipers 10 wide and touching along an arc of the rim.
        f = circle_finder(80, 80, r - 8, r + 8, 0.3 * k, (10 * calipers + 5) / r)
        manual(f)
        assert len(f.get_caliper_rects()) == calipers
        arc = pyovix.Arc2f()
        assert f.execute(img, arc) is True, (calipers, noise, k)
        assert math.hypot(arc.center.x - cx, arc.center.y - cy) < 1.0 and arc.radius == pytest.approx(r, abs=1.0)


def test_a_full_turn_finds_a_soft_noisy_disc_from_any_start():
    # A dark disc blurred by 2.5 px, 62 grey levels under its ground, noise 9.
    cx, cy, r = 79.9, 79.5, 15.9
    img = blurred(SIZE, lambda x, y: np.hypot(x - cx, y - cy) - r, lo=90, hi=152, sigma=2.5, noise=9.0, seed=13)
    for start in np.linspace(0, 2 * math.pi, 24, endpoint=False):
        f = circle_finder(80.1, 81.9, 10.3, 21.4, start)
        arc = pyovix.Arc2f()
        assert f.execute(img, arc) is True, start
        assert math.hypot(arc.center.x - cx, arc.center.y - cy) < 0.8 and arc.radius == pytest.approx(r, abs=0.8)


# slope, area-sampled or binary: a sharply focused edge along the pixel rows keeps every point.
@pytest.mark.parametrize("slope", [0.0, 0.02, 0.05, 0.1, 0.3])
@pytest.mark.parametrize("area", [True, False])
def test_sharp_straight_edges(slope, area):
    for k in range(3):
        y0 = 80 + (k - 1) * 0.37
        img = sharp(lambda x, y: y > y0 + slope * (x - 80), seed=k, area=area)
        f = pyovix.FindLine()
        assert f.set_roi(rect(80, 80, 140, 60))
        seg = pyovix.Segment2f()
        assert f.execute(img, seg) is True, (slope, area, k)
        pts = pyovix.MultiPoint2f()
        assert f.get_edge_points(pts) and len(pts) == len(f.get_caliper_rects())
        err = max(abs(p.y - (y0 + slope * (p.x - 80))) for p in (seg.first, seg.second)) / math.hypot(1, slope)
        assert err < (0.1 if area else 0.6)


# radius: small sharp discs, faint and noise-free, bright and noisy, or of a contrast 5 x the noise.
@pytest.mark.parametrize("r", [4.0, 5.0, 6.0, 7.0])
@pytest.mark.parametrize("contrast, noise", [(26, 0.0), (120, 2.0), (40, 8.0)])
def test_small_discs(r, contrast, noise):
    for k in range(4):
        cx, cy = 80 + k / 4, 80 + k / 3
        img = sharp(lambda x, y: np.hypot(x - cx, y - cy) < r, lo=100, hi=100 + contrast, noise=noise, seed=k)
        d = max(4.0, 0.4 * r)
        f = circle_finder(cx + 0.8, cy - 0.6, r - d, r + d, 0.3)
        arc = pyovix.Arc2f()
        assert f.execute(img, arc) is True, (r, contrast, noise, k)
        assert math.hypot(arc.center.x - cx, arc.center.y - cy) < 0.35 and abs(arc.radius - r) < 0.35


# radius, blur: discs from 3 px on, sharp or blurred, lighter or darker than their ground by 5 x the
# noise or bright and nearly clean, searched over a full turn from several starts in an annulus
# reaching from close to the centre (r -/+ max(5, 0.35 r)) about a centre a little off.
@pytest.mark.parametrize("r", [3.0, 3.5, 4.5, 6.0, 8.0])
@pytest.mark.parametrize("blur", [0.0, 1.2])
@pytest.mark.parametrize("contrast, noise", [(40, 8.0), (-40, 8.0), (120, 2.0)])
def test_small_discs_over_a_full_turn(r, blur, contrast, noise):
    for k in range(6):
        cx, cy = 80 + k / 6, 80.3 - k / 5
        img = sharp(lambda x, y: np.hypot(x - cx, y - cy) < r, lo=100, hi=100 + contrast, noise=noise,
                    seed=k + int(10 * r), blur=blur)
        d, a = max(5.0, 0.35 * r), 0.7 * k
        f = circle_finder(cx + 0.4 * math.cos(a), cy + 0.4 * math.sin(a), max(0.5, r - d), r + d, 1.1 * k)
        arc = pyovix.Arc2f()
        assert f.execute(img, arc) is True, (r, blur, contrast, noise, k)
        # (the blurred rim of a disc under 4 px reads up to about half a pixel wide)
        assert math.hypot(arc.center.x - cx, arc.center.y - cy) < 0.5 and abs(arc.radius - r) < (0.6 if r < 4 else 0.4)


# radius, blur: a small disc blurred by up to half its radius, bright and nearly clean: its radius
# holds without a bias (a straight step fitted to its rim reads it outside, the rim's sag inside).
@pytest.mark.parametrize("r", [3.0, 3.5, 4.5, 6.0])
@pytest.mark.parametrize("blur", [1.2, 1.8])
def test_small_blurred_disc_radius(r, blur):
    errors = []
    for k in range(6):
        cx, cy = 80 + k / 6, 80.3 - k / 5
        img = sharp(lambda x, y: np.hypot(x - cx, y - cy) < r, lo=100, hi=220, noise=2.0, seed=k, blur=blur)
        d = max(5.0, 0.35 * r)
        f = circle_finder(cx + 0.3, cy - 0.2, max(0.5, r - d), r + d, 1.1 * k)
        arc = pyovix.Arc2f()
        assert f.execute(img, arc) is True, (r, blur, k)
        errors.append(arc.radius - r)
    assert abs(np.mean(errors)) < 0.08 and max(abs(e) for e in errors) < 0.25, errors


# a, b: small sharp ellipses (minor semi-axis 3-6 px), bright and noisy or of a contrast 5 x the noise.
@pytest.mark.parametrize("a, b", [(8, 3), (10, 4), (14, 4), (9, 6)])
@pytest.mark.parametrize("contrast, noise", [(120, 2.0), (40, 8.0)])
def test_small_ellipses(a, b, contrast, noise):
    for k in range(4):
        cx, cy, angle = 80 + k / 4, 80 + k / 3, 0.3 + k
        c, s = math.cos(angle), math.sin(angle)
        img = sharp(lambda x, y: ((c * (x - cx) + s * (y - cy)) / a) ** 2 + ((-s * (x - cx) + c * (y - cy)) / b) ** 2 < 1,
                    lo=100, hi=100 + contrast, noise=noise, seed=k)
        f = pyovix.FindEllipse()
        anchor = pyovix.Ellipse2f(pyovix.Point2f(cx + 0.5, cy - 0.4), 1.04 * a, 0.96 * b, pyovix.Radian(angle + 0.04))
        assert f.set_roi(anchor, pyovix.Radian(0), pyovix.Radian(2 * math.pi), max(8.0, 1.6 * b),
                         pyovix.CaliperDirectionType_kInnerToOuter)
        res = pyovix.Ellipse2f()
        assert f.execute(img, res) is True, (a, b, contrast, noise, k)
        assert math.hypot(res.center.x - cx, res.center.y - cy) < 0.35, (a, b, contrast, noise, k)
        assert abs(res.axis.w - a) < 0.4 and abs(res.axis.h - b) < 0.4, (a, b, contrast, noise, k)


# a, b, blur, ramp, tol: ellipses blurred by a Gaussian (some on a lighting ramp of `ramp` grey
# levels a pixel); the straight calipers and the blur place the rim's edges inside it, most where it
# bends most (the ends of the major axis), by 0.2-0.6 px here, which the finder takes back.
@pytest.mark.parametrize("a, b, blur, ramp, tol", [(20, 12, 2.0, 0.0, 0.15), (14, 9, 1.5, 0.0, 0.15),
                                                   (30, 18, 2.5, 1.0, 0.15), (40, 30, 3.0, 0.5, 0.15),
                                                   (12, 8, 2.5, 0.6, 0.3)])
def test_blurred_ellipse_axes(a, b, blur, ramp, tol):
    for k in range(4):
        cx, cy, angle = 80 + k / 4, 80 + k / 3, 0.3 + k
        c, s = math.cos(angle), math.sin(angle)
        inside = lambda x, y: ((c * (x - cx) + s * (y - cy)) / a) ** 2 + ((-s * (x - cx) + c * (y - cy)) / b) ** 2 < 1
        cover = sum(inside(XX + dx, YY + dy).astype(float) for dy in SUB for dx in SUB) / 64
        v = ndimage.gaussian_filter(60 + 120 * cover, blur) + ramp * (XX - YY)
        v += np.random.default_rng(k).normal(0, 2, v.shape)
        img = mat_from(np.clip(np.rint(v), 0, 255).astype(np.uint8))
        f = pyovix.FindEllipse()
        anchor = pyovix.Ellipse2f(pyovix.Point2f(cx + 0.5, cy - 0.4), 1.04 * a, 0.96 * b, pyovix.Radian(angle + 0.04))
        assert f.set_roi(anchor, pyovix.Radian(0), pyovix.Radian(2 * math.pi), max(8.0, 0.6 * b),
                         pyovix.CaliperDirectionType_kInnerToOuter)
        res = pyovix.Ellipse2f()
        assert f.execute(img, res) is True, (a, b, blur, k)
        assert math.hypot(res.center.x - cx, res.center.y - cy) < 0.15, (a, b, blur, k)
        assert abs(res.axis.w - a) < tol and abs(res.axis.h - b) < tol, (a, b, blur, k, res.axis.w, res.axis.h)


def jpeg(values, quality):
    """The 8-bit image of values as a JPEG file of that quality reads back."""
    buf = pyovix.ByteVec()
    m = mat_from(np.clip(np.rint(values), 0, 255).astype(np.uint8))
    assert pyovix.imencode(".jpg", pyovix._InputArray(m), buf, [pyovix.kImwriteJpegQuality, quality]) is True
    return pyovix.imdecode(bytes(buf), pyovix.kImreadUnchanged)


# a, b, blur, contrast, noise, quality, k: small, heavily blurred ellipses on a lighting ramp, noisy
# and saved as JPEG (contrast well above 5 x the noise).  The compression leaves some edges' windows
# far rougher than others of the same rim, and judged by its own window's roughness alone each such
# point agreed no better than a chance edge.
@pytest.mark.parametrize("a, b, blur, contrast, noise, quality, k", [
    (5.8, 4.8, 2.6, 147, 8.0, 53, 0), (5.8, 4.8, 2.6, 147, 8.0, 53, 2), (7.8, 7.6, 2.9, 77, 8.0, 49, 4),
    (7.8, 7.6, 2.9, 77, 8.0, 49, 6), (7.0, 5.0, 2.5, 100, 8.0, 50, 7)])
def test_small_blurred_ellipses_in_jpeg(a, b, blur, contrast, noise, quality, k):
    yy, xx = np.mgrid[0:64, 0:64].astype(float)
    cx, cy, angle = 32 + k / 4, 31 + k / 3, 0.3 + k
    c, s = math.cos(angle), math.sin(angle)
    inside = lambda x, y: ((c * (x - cx) + s * (y - cy)) / a) ** 2 + ((-s * (x - cx) + c * (y - cy)) / b) ** 2 < 1
    cover = sum(inside(xx + dx, yy + dy).astype(float) for dy in SUB for dx in SUB) / 64
    v = ndimage.gaussian_filter(60 + contrast * cover, blur) + 0.8 * (xx * math.cos(k) + yy * math.sin(k))
    img = jpeg(v + np.random.default_rng(k).normal(0, noise, v.shape), quality)
    f = pyovix.FindEllipse()
    anchor = pyovix.Ellipse2f(pyovix.Point2f(cx + 0.3, cy - 0.3), 0.97 * a, 1.02 * b, pyovix.Radian(angle + 0.04))
    assert f.set_roi(anchor, pyovix.Radian(0), pyovix.Radian(2 * math.pi), max(8.0, min(1.6 * b, 0.25 * a + 8)),
                     pyovix.CaliperDirectionType_kInnerToOuter)
    res = pyovix.Ellipse2f()
    assert f.execute(img, res) is True
    assert math.hypot(res.center.x - cx, res.center.y - cy) < 0.6
    assert abs(res.axis.w - a) < 0.5 and abs(res.axis.h - b) < 0.5, (res.axis.w, res.axis.h)


# sigma: Gaussian-smoothed noise, std 25 about 128; lines 80-160 px long, annuli about 30-60 px.
@pytest.mark.parametrize("sigma", [4, 6, 8, 12, 16])
def test_smooth_textures_hold_no_shape(sigma):
    for seed in range(12):
        rng = np.random.default_rng([5, sigma, seed])
        t = ndimage.gaussian_filter(rng.normal(size=(200, 200)), sigma, mode="wrap")
        img = mat_from(np.clip(np.rint(128 + 25 * t / t.std()), 0, 255).astype(np.uint8))
        length, across, angle = rng.uniform(80, 160), rng.uniform(20, 50), rng.uniform(0, 2 * math.pi)
        line = pyovix.FindLine()
        assert line.set_roi(rect(100 + rng.uniform(-10, 10), 100 + rng.uniform(-10, 10), length, across, angle))
        assert line.execute(img, pyovix.Segment2f()) is False, (sigma, seed)
        r = rng.uniform(30, 60)
        circle = circle_finder(100 + rng.uniform(-5, 5), 100 + rng.uniform(-5, 5), 0.5 * r, min(1.5 * r, 95),
                               rng.uniform(0, 2 * math.pi))
        assert circle.execute(img, pyovix.Arc2f()) is False, (sigma, seed)


def ground(kind, rng, spread):
    """A textured ground about 0, of standard deviation `spread`, SIZE x SIZE: grainy (noise
    smoothed at 1 px), mottled (at 2.5 px) or brick (courses 16 px high, bricks 34 px long,
    joints 2 px wide and darker, over grainy noise)."""
    if kind == "brick":
        row = np.floor(YY / 16)
        joint = (np.mod(YY, 16) < 2) | (np.mod(XX + 17 * np.mod(row, 2), 34) < 2)
        t = -3.0 * joint + ndimage.gaussian_filter(rng.normal(size=(SIZE, SIZE)), 1.0)
    else:
        t = ndimage.gaussian_filter(rng.normal(size=(SIZE, SIZE)), 1.0 if kind == "grainy" else 2.5)
    return spread * (t - t.mean()) / t.std()


def bar_inside(kind, tx, ty, hw):
    """The signed distance (px, positive inside) of a bar hw px wide either side running down (+y)
    from its tip at (tx, ty), the tip a half disc or a 90-degree point."""
    def inside(x, y):
        side = hw - np.abs(x - tx)
        if kind == "round":
            return np.where(y >= ty + hw, side, hw - np.hypot(x - tx, y - ty - hw))
        return np.minimum((y - ty - np.abs(x - tx)) / math.sqrt(2), side)
    return inside


# kind: the tip's shape; hw: half the bar's width; ground: the texture beside the bar, of a
# spread of a tenth of the bar's contrast.  The calipers (5 px wide, auto mode) cross 20 px
# of ground before they reach the tip: their first edges lie on the ground, the bar's outline
# beyond them.
@pytest.mark.parametrize("kind", ["round", "pointed"])
@pytest.mark.parametrize("hw", [5.0, 12.0, 26.0])
@pytest.mark.parametrize("ground_kind", ["grainy", "mottled"])
def test_a_tip_on_textured_ground(kind, hw, ground_kind):
    tx, ty, contrast = 80.3, 60.6, 120.0
    inside = bar_inside(kind, tx, ty, hw)
    for seed in range(3):
        rng = np.random.default_rng([7, int(hw), seed, len(ground_kind), len(kind)])
        lighter = seed % 2 == 0
        cover = 0.5 * (1 + np.vectorize(math.erf)(inside(XX, YY) / (1.5 * math.sqrt(2))))
        v = (128 - 60 * (1 if lighter else -1) + (1 if lighter else -1) * contrast * cover +
             ground(ground_kind, rng, contrast / 10) * (1 - cover) + rng.normal(0, 3, cover.shape))
        img = mat_from(np.clip(np.rint(v), 0, 255).astype(np.uint8))
        tip = pyovix.TipPosition()
        assert tip.set_roi(rect(tx, ty + 10, max(60.0, 5 * hw), 60.0))
        res = pyovix.TipPositionResults()
        assert tip.execute(img, res) is True, (kind, hw, ground_kind, seed)
        # The tip's place along the search direction: the outline at the middle line of the
        # caliper nearest the apex (at most half a pitch from it), or of one the blurred outline
        # reaches at its side.
        p = res.edge_pts[res.min_offset_idx]
        assert abs(p.x - tx) < hw + 4, (kind, hw, ground_kind, seed, p.x, p.y)
        assert ty - 1.5 < p.y < ty + 4, (kind, hw, ground_kind, seed, p.x, p.y)
