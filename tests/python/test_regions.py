"""Regions against numpy masks, scipy.ndimage (exact) and skimage.measure.regionprops, plus the
calling forms of the binding."""

import math
import sys

import numpy as np
import pytest

from conftest import G, add_ellipses, array_of, count_text, mat_from, overload_text, raises_text, scene_image

import pyovix

_pyovix = pyovix._pyovix

ndimage = pytest.importorskip("scipy.ndimage")
measure = pytest.importorskip("skimage.measure")

EIGHT = np.ones((3, 3), dtype=bool)
DBL_MAX = sys.float_info.max
SHORTS = "std::vector< short,std::allocator< short > >"


def scene(seed, rows=90, cols=110):
    """Seeded ellipses, a ring around a dot and a few small squares."""
    rng = np.random.default_rng(seed)
    yy, xx = np.mgrid[0:rows, 0:cols]
    fg = np.zeros((rows, cols), dtype=bool)
    add_ellipses(fg, rng, 5, 12)
    r2 = (xx - 55) ** 2 + (yy - 45) ** 2
    fg |= (r2 <= 15 ** 2) & (r2 >= 10 ** 2)
    fg |= r2 <= 3 ** 2
    fg[2:5, 2:5] = True
    return fg, scene_image(fg, rng)


def region_of(mask):
    return pyovix.Region(mat_from(mask.astype(np.uint8) * 255))


def mask_of(region, shape):
    return array_of(region.to_mat(pyovix.OvSize(shape[1], shape[0]))) != 0


def parts(region, shape):
    return [mask_of(region.get_region(i), shape) for i in range(region.size())]


def test_construction_matches_numpy_thresholds():
    _, img = scene(1)
    m = mat_from(img)
    for args, expected in [((), img >= 128), ((50,), img >= 50), ((50, 140), (img >= 50) & (img <= 140)),
                           ((50, 140, True), (img < 50) | (img > 140))]:
        r = pyovix.Region(m, *args)
        assert r.size() == 1 and r.area() == (float(expected.sum()),)
        assert np.array_equal(mask_of(r, img.shape), expected)
    keep = np.zeros(img.shape, dtype=np.uint8)
    keep[10:40, 20:70] = 3
    r = pyovix.Region(m, 128, 255, False, mat_from(keep))
    assert np.array_equal(mask_of(r, img.shape), (img >= 128) & (keep != 0))
    inside = pyovix.Region(m, 128, 255, False, pyovix.Rect2i(pyovix.Point2i(20, 10), pyovix.Point2i(70, 40)))
    assert np.array_equal(mask_of(inside, img.shape), (img >= 128) & (keep != 0))
    copy = pyovix.Region(r)
    assert copy.area() == r.area() and r.size() == 1


def test_runs_geometry_and_quoted_answers():
    r = pyovix.Region([3, 1, 1], (2, 0, 4), [5, 1, 4])
    assert r.area() == (7.0,)
    row, b, e = pyovix.ShortVec(), pyovix.ShortVec(), pyovix.ShortVec()
    assert r.get_region_runs(row, b, e) is None
    assert list(row) == [1, 1, 3] and list(b) == [0, 4, 2] and list(e) == [1, 4, 5]
    assert pyovix.Region(row, b, e).area() == (7.0,)
    with pytest.raises(TypeError, match="argument 2"):
        r.get_region_runs([], [], [])
    with pytest.raises(pyovix.ArgumentsError):
        pyovix.Region([0, 1], [0, 0], [1])
    with pytest.raises(pyovix.ArgumentsError):
        pyovix.Region([0], [5], [4])
    prototypes = ["ovix::Region::Region()", "ovix::Region::Region(ovix::Region const &)",
                  "ovix::Region::Region(ovix::Region &&)",
                  "ovix::Region::Region(ovix::Mat const &,int,int,bool,ovix::Mat const &)",
                  "ovix::Region::Region(ovix::Mat const &,int,int,bool)", "ovix::Region::Region(ovix::Mat const &,int,int)",
                  "ovix::Region::Region(ovix::Mat const &,int)", "ovix::Region::Region(ovix::Mat const &)",
                  "ovix::Region::Region(ovix::Mat const &,int,int,bool," + G + "IGeometry const &)",
                  "ovix::Region::Region(" + G + "IGeometry const &)",
                  "ovix::Region::Region(%s const &,%s const &,%s const &)" % (SHORTS, SHORTS, SHORTS)]
    raises_text(TypeError, overload_text("new_Region", prototypes), pyovix.Region, [40000], [0], [1])
    raises_text(TypeError, overload_text("new_Region", prototypes), pyovix.Region, None)
    raises_text(TypeError, "invalid null reference in method 'new_Region', argument 2 of type '%s const &'" % SHORTS,
                pyovix.Region, [0], None, [1])
    img = mat_from(np.zeros((4, 4), dtype=np.uint8))
    for args in [(img, 1.5), (img, 0, 255, 1)]:
        with pytest.raises(TypeError, match="Wrong number or type"):
            pyovix.Region(*args)

    rect = pyovix.Region(pyovix.Rect2i(pyovix.Point2i(-10, -20), pyovix.Point2i(20, 10)))
    own = array_of(rect.to_mat())
    assert own.shape == (30, 30) and np.all(own == 255)
    fixed = array_of(rect.to_mat(pyovix.OvSize(100, 100)))
    expected = np.zeros((100, 100), dtype=np.uint8)
    expected[0:10, 0:20] = 255
    assert np.array_equal(fixed, expected)

    empty = pyovix.Region()
    assert empty.size() == 0 and empty.empty() and empty.empty(-1) and empty.empty(3)
    assert empty.to_mat().empty()
    both = empty.concat(pyovix.Region())
    assert both.size() == 1 and both.empty(0)
    two = rect.concat(rect)
    five = two.concat(two.concat(rect))
    assert five.size() == 5
    raises_text(OverflowError, "in method 'Region_get_region', argument 2 of type 'size_t'", rect.get_region, -1)
    with pytest.raises(pyovix.ArgumentsError):
        rect.get_region(1)
    with pytest.raises(pyovix.ArgumentsError):
        rect.empty(1)
    assert isinstance(rect.label(), int) and rect.label() == 1
    moved = rect.transform_translate(0, 0)
    assert moved.area() == rect.area() and moved.bounding_box()[0].min_corner.x == -10
    assert rect.transform_translate(5, 1).bounding_box()[0].min_corner.y == -19


def test_measures_against_regionprops():
    fg, img = scene(2)
    labels, n = ndimage.label(fg, structure=EIGHT)
    props = measure.regionprops(labels, intensity_image=img)
    r = region_of(fg).connection()
    assert r.size() == n
    assert all(np.array_equal(p, labels == k + 1) for k, p in enumerate(parts(r, fg.shape)))
    areas, centres, boxes = r.area(), r.mass_center(), r.bounding_box()
    assert isinstance(centres, pyovix.Point2fVec) and isinstance(boxes, pyovix.Rect2iVec)
    assert isinstance(r.orientation(), pyovix.RadianVec) and len(r.orientation()) == n
    assert isinstance(r.convex_hull(), pyovix.Ring2iVec) and isinstance(r.min_area_rect(), pyovix.RotateRect2fVec)
    xs, ys = r.x_second_moment(), r.y_second_moment()
    for k, p in enumerate(props):
        assert areas[k] == p.area
        assert centres[k].x == pytest.approx(p.centroid[1], abs=1e-4)
        assert centres[k].y == pytest.approx(p.centroid[0], abs=1e-4)
        box = boxes[k]
        assert (box.min_corner.y, box.min_corner.x, box.min_corner.y + box.size.h, box.min_corner.x + box.size.w) == \
            tuple(p.bbox)
        mu = p.moments_central
        assert xs[k] == pytest.approx(mu[0][2] / p.area, rel=1e-9, abs=1e-9)
        assert ys[k] == pytest.approx(mu[2][0] / p.area, rel=1e-9, abs=1e-9)
        assert r.convexity()[k] <= 1.0 + 1e-9
    mean, sd, lo, hi = pyovix.DoubleVec(), pyovix.DoubleVec(), pyovix.DoubleVec(), pyovix.DoubleVec()
    m = mat_from(img)
    assert r.mean_std_dev_gray(m, mean, sd) and r.min_max_gray(m, lo, hi)
    for k in range(n):
        values = img[labels == k + 1]
        assert lo[k] == values.min() and hi[k] == values.max()
        assert mean[k] == pytest.approx(values.mean(), rel=1e-12)
        assert sd[k] == pytest.approx(values.std(), rel=1e-9, abs=1e-9)
    centres_kept = r.mass_center()
    del r
    assert len(centres_kept) == n and centres_kept[0].x > 0


def test_gray_statistics_and_point_test_answers():
    r = pyovix.Region(pyovix.Rect2i(pyovix.Point2i(1, 1), pyovix.Point2i(3, 3)))
    img = mat_from(np.full((5, 5), 9, dtype=np.uint8))
    out = pyovix.DoubleVec()
    assert r.mean_gray(pyovix.Mat(), out) is False
    assert pyovix.Region().mean_gray(img, out) is False
    assert r.mean_gray(img, out) is True and list(out) == [9.0]
    raises_text(TypeError, "in method 'Region_mean_gray', argument 3 of type 'std::vector< double,std::allocator< double > > &'",
                r.mean_gray, img, [])
    with pytest.raises(TypeError, match="Region_min_max_gray expected 4 arguments, got 3"):
        _pyovix.Region_min_max_gray(r, img, out)
    # pixel (x, y) holds the points within half a pixel of (x, y), its left and top sides included
    assert r.cover_point(pyovix.OvPoint2f(2.4, 1.0)) is True
    assert r.cover_point(pyovix.OvPoint2f(0.5, 0.5)) is True
    assert r.cover_point(pyovix.OvPoint2f(2.5, 1.0)) is False
    raises_text(TypeError, "in method 'Region_cover_point', argument 2 of type 'ovix::Point2f const &'",
                r.cover_point, pyovix.Point2f(2, 2))
    assert len(r.concat(r).convex_hull()) == 2 and len(r.concat(r).bounding_box()) == 2
    circles = r.bounding_circle()
    assert len(circles) == 1 and circles[0].radius == pytest.approx(math.sqrt(2), abs=1e-4)
    ellipse = pyovix.Region(pyovix.Rect2i(pyovix.Point2i(0, 0), pyovix.Point2i(9, 1))).elliptic_axis()[0]
    assert ellipse.axis.h == 0.5
    assert len(r.inner_circle()) == 1 and len(r.find_contours()) == 1


def lattice_distance_max(mask, k):
    """The largest distance from a point of the lattice of 1/k pixel steps (k even: it holds the
    pixel centres and corners) to the pixel squares outside the mask, by scipy's exact distance
    transform: a lattice point is outside when any square touching it is."""
    inside = np.pad(mask.astype(bool), 1)
    rows, cols = inside.shape

    def touching(n):
        u = np.arange(k * (n - 1) + 1) / k
        return np.ceil(u - 0.5).astype(int), np.floor(u + 0.5).astype(int)

    (r0, r1), (c0, c1) = touching(rows), touching(cols)
    free = inside[np.ix_(r0, c0)] & inside[np.ix_(r0, c1)] & inside[np.ix_(r1, c0)] & inside[np.ix_(r1, c1)]
    return ndimage.distance_transform_edt(free, sampling=1.0 / k).max()


def nearest_outside_square(mask, x, y):
    """The distance from (x, y) to the nearest pixel square outside the mask (beyond it included)."""
    inside = np.pad(mask.astype(bool), 1)
    yy, xx = np.nonzero(~inside)
    dx = np.maximum(np.abs(xx - 1 - x) - 0.5, 0)
    dy = np.maximum(np.abs(yy - 1 - y) - 0.5, 0)
    return np.sqrt(dx ** 2 + dy ** 2).min()


@pytest.mark.parametrize("kind", ["Ring2i", "Ring2f", "Polygon2i", "Polygon2f", "Circle2f"])
def test_geometries_beyond_the_pixel_limit_are_refused_at_once(kind):
    """A triangle with corners at +-1e9 is refused as a circle of that size is, before anything
    is allocated."""
    corners = [(-10 ** 9, -10 ** 9), (10 ** 9, -10 ** 9), (0, 10 ** 9)]
    if kind == "Circle2f":
        shape = pyovix.Circle2f(pyovix.Point2f(0, 0), 1e9)
    else:
        point = pyovix.Point2i if kind.endswith("2i") else pyovix.Point2f
        ring = getattr(pyovix, "Ring" + kind[-2:])([point(x, y) for x, y in corners])
        shape = ring
        if kind.startswith("Polygon"):
            shape = getattr(pyovix, kind)()
            shape.outer = ring
    with pytest.raises(pyovix.ArgumentsError, match="the shape spans more than 1073741824 pixels"):
        pyovix.Region(shape)


def test_geometry_caps_say_what_they_refuse():
    """Exactly 2^30 pixels are made; coordinates beyond +-2^30 and NaN or infinite values are
    refused in their own words (3e38 as a coordinate, like any far one)."""
    P, F = pyovix.Point2i, pyovix.Point2f
    square = pyovix.Ring2i([P(0, 0), P(32768, 0), P(32768, 32768), P(0, 32768)])
    assert pyovix.Region(square).area() == (2.0 ** 30,)
    assert pyovix.Region(pyovix.Rect2i(P(0, 0), 32768, 32768)).area() == (2.0 ** 30,)
    nan, inf = float("nan"), float("inf")
    non_finite = "the shape has a NaN or infinite value"
    for shape in [pyovix.Ring2f([F(0, 0), F(nan, 0), F(5, 5)]), pyovix.Ring2f([F(0, 0), F(-inf, 0), F(5, 5)]),
                  pyovix.Circle2f(F(0, nan), 3), pyovix.Circle2f(F(0, 0), inf),
                  pyovix.Rect2f(F(0, 0), pyovix.Size2f(inf, 2))]:
        raises_text(pyovix.ArgumentsError, non_finite, pyovix.Region, shape)
    far = "the shape lies beyond the coordinates -2^30 .. 2^30"
    for shape in [pyovix.Ring2f([F(0, 0), F(3e38, 0), F(5, 5)]), pyovix.Rect2i(P(2 ** 30 - 4, 0), 5, 4)]:
        raises_text(pyovix.ArgumentsError, far, pyovix.Region, shape)
    assert pyovix.Region(pyovix.Rect2i(P(2 ** 30 - 4, -2 ** 30), 4, 4)).area() == (16.0,)


IMAX, IMIN = 2 ** 31 - 1, -2 ** 31


@pytest.mark.parametrize("dx, dy", [(IMAX - 20, IMAX - 20), (IMAX - 21, 0), (0, IMAX - 20), (IMIN, IMIN),
                                    (IMIN, IMAX - 20)])
def test_a_square_at_the_int_limits_measures_as_at_home(dx, dy):
    """A 20 x 20 square whose last pixel lies just before the largest int, or whose first lies on
    the smallest, answers the unmoved square's measures, moved."""
    square = pyovix.Region(pyovix.Rect2i(pyovix.Point2i(0, 0), 20, 20)).transform_translate(dx, dy)
    rect = square.inner_rectangle()[0]
    box = square.bounding_box()[0]
    assert (rect.min_corner.x, rect.min_corner.y, rect.size.w, rect.size.h) == (dx, dy, 20, 20)
    assert (box.min_corner.x, box.min_corner.y, box.size.w, box.size.h) == (dx, dy, 20, 20)
    assert square.inner_circle()[0].radius == 10
    assert square.area() == (400.0,)


def test_a_part_spanning_the_int_range_answers_its_true_box():
    """One pixel on the smallest column and one before the largest: the box is 2^32 - 1 wide, the
    pieces are measured one by one."""
    one = pyovix.Region(pyovix.Rect2i(pyovix.Point2i(0, 0), 1, 1))
    r = one.transform_translate(IMIN, 0).union2(one.transform_translate(IMAX - 1, 0))
    box = r.bounding_box()[0]
    assert (box.min_corner.x, box.size.w, box.size.h) == (IMIN, 2 ** 32 - 1, 1)
    rect = r.inner_rectangle()[0]
    assert (rect.size.w, rect.size.h) == (1, 1)
    assert r.inner_circle()[0].radius == 0.5
    assert r.region_features(pyovix.Region_kWidth) == (2.0 ** 32 - 1,)


def test_a_shape_of_too_many_rows_is_refused_before_anything_is_allocated():
    """A one-pixel-wide ring 2^30 rows tall lies within the pixel cap, yet each row costs runs: it
    is refused at once; 2^24 rows are made."""
    P = pyovix.Point2i
    ring = pyovix.Ring2i([P(0, 0), P(1, 0), P(1, 2 ** 30), P(0, 2 ** 30)])
    raises_text(pyovix.ArgumentsError, "the shape spans more than 16777216 rows", pyovix.Region, ring)
    raises_text(pyovix.ArgumentsError, "the shape spans more than 16777216 rows", pyovix.Region,
                pyovix.Rect2i(P(0, 0), 1, 2 ** 24 + 1))
    assert pyovix.Region(pyovix.Ring2i([P(0, 0), P(1, 0), P(1, 2 ** 24), P(0, 2 ** 24)])).area() == (2.0 ** 24,)


def test_inner_rectangle_refuses_a_piece_over_2_to_the_26_pixels_before_tracing():
    """Each piece's bounding box is checked on the runs first: an 8193 x 8193 square is refused at
    once by every call that searches the inner rectangle; pieces far apart are searched alone."""
    square = pyovix.Region(pyovix.Rect2i(pyovix.Point2i(0, 0), pyovix.Point2i(8193, 8193)))
    text = "a piece's bounding box holds more than 2^26 pixels"
    raises_text(pyovix.ArgumentsError, text, square.inner_rectangle)
    raises_text(pyovix.ArgumentsError, text, square.region_features, pyovix.Region_kInnerWidth)
    raises_text(pyovix.ArgumentsError, text, square.shape_transform, pyovix.Region_kInnerRectangle)
    apart = pyovix.Region([0, 1, 30000], [0, 0, 30000], [2, 2, 30001])
    rect = apart.inner_rectangle()[0]
    assert (rect.min_corner.x, rect.min_corner.y, rect.size.w, rect.size.h) == (0, 0, 3, 2)


def inner_circle_on_one_thread(region):
    """The region's first inner circle as (x, y, radius), computed on one thread."""
    before = pyovix.get_thread_num()
    try:
        pyovix.set_thread_num(1)
        circle = region.inner_circle()[0]
    finally:
        pyovix.set_thread_num(before)
    return circle.center.x, circle.center.y, circle.radius


# Bars (mask shape, rows, columns): of the equal circles along the ridge the first in raster
# order, at the ridge's left (or upper) end, on one thread as on many.  Those above 3536 pixels long are found to within more than a lattice cell, so the
# lattice's best alone stands.
BARS = {"bar": ((30, 400), (5, 25), (3, 397)), "bar 3000 long": ((44, 3000), (4, 34), (3, 2997)),
        "bar 5000 long": ((44, 5000), (4, 34), (3, 4997)), "column 5000 tall, 7 wide": ((5000, 12), (3, 4997), (2, 9))}


@pytest.mark.parametrize("case", ["ellipses", "ragged disc", "noise 50% 300x300"] + list(BARS))
def test_inner_circle_is_the_largest_distance_to_the_outside(case):
    """The inner circle lies inside the pixel squares and is the largest there: its radius reaches
    the best distance of a fine lattice and at most the reach of a lattice cell beyond it."""
    rng = np.random.default_rng(7)
    if case == "ellipses":
        mask, _ = scene(5)
    elif case == "ragged disc":
        yy, xx = np.mgrid[0:41, 0:47]
        mask = ((xx - 23.3) ** 2 / 19 ** 2 + (yy - 20.1) ** 2 / 16 ** 2 < 1) & (rng.random((41, 47)) > 0.04)
    elif case in BARS:
        shape, (top, bottom), (left, right) = BARS[case]
        mask = np.zeros(shape, dtype=bool)
        mask[top:bottom, left:right] = True
    else:
        # Many holes: the search must cost in proportion to the region.
        mask = rng.random((300, 300)) < 0.5
    region = region_of(mask)
    circle = region.inner_circle()[0]
    k = 2 if mask.size > 20000 else 8
    best = lattice_distance_max(mask, k)
    assert best - 1e-6 <= circle.radius <= best + math.sqrt(0.5) / k + 1e-3
    assert nearest_outside_square(mask, circle.center.x, circle.center.y) >= circle.radius
    assert region.region_features(pyovix.Region_kInnerRadius)[0] == pytest.approx(circle.radius)
    if case in BARS:
        _, (top, bottom), (left, right) = BARS[case]
        radius = min(bottom - top, right - left) / 2
        first = (left - 0.5 + radius, top - 0.5 + radius, radius)
        assert (circle.center.x, circle.center.y, circle.radius) == pytest.approx(first)
        assert inner_circle_on_one_thread(region) == (circle.center.x, circle.center.y, circle.radius)


def diagonal_band(side):
    """The pixels within 8 pixels across of the diagonal of a side x side box: the same rows all
    along, a square corner at each end."""
    ring = pyovix.Ring2i([pyovix.Point2i(x, y) for x, y in
                          [(0, 0), (8, 0), (side, side - 8), (side, side), (side - 8, side), (0, 8)]])
    polygon = pyovix.Polygon2i()
    polygon.outer = ring
    return pyovix.Region(polygon)


@pytest.mark.parametrize("case", ["filled 9000x8000", "diagonal band in 9000x9000"])
def test_inner_circle_of_a_piece_with_a_box_beyond_2_to_the_26_pixels(case):
    """A piece whose bounding box holds more than 2^26 pixels gets its circle: the filled
    rectangle's exactly (the first of its equal circles in raster order), the band's that of a short band of the same rows, on any number of
    threads; the circle lies inside the pixel squares about it."""
    if case.startswith("filled"):
        region = pyovix.Region(pyovix.Rect2i(pyovix.Point2i(0, 0), pyovix.Point2i(9000, 8000)))
        circle = region.inner_circle()[0]
        assert (circle.center.x, circle.center.y, circle.radius) == (3999.5, 3999.5, 4000.0)
    else:
        region = diagonal_band(9000)
        circle = region.inner_circle()[0]
        assert inner_circle_on_one_thread(region) == (circle.center.x, circle.center.y, circle.radius)
        best = lattice_distance_max(mask_of(diagonal_band(300), (301, 301)), 2)
        assert best - 1e-6 <= circle.radius <= best + math.sqrt(0.5) / 2 + 1e-3
    reach = int(circle.radius) + 3
    x0, y0 = int(circle.center.x) - reach, int(circle.center.y) - reach
    window = pyovix.Region(pyovix.Rect2i(pyovix.Point2i(x0, y0), pyovix.Point2i(x0 + 2 * reach, y0 + 2 * reach)))
    near = mask_of(region.intersection(window).transform_translate(-x0, -y0), (2 * reach, 2 * reach))
    assert nearest_outside_square(near, circle.center.x - x0, circle.center.y - y0) >= circle.radius


def moved_shapes():
    rng = np.random.default_rng(11)
    yy, xx = np.mgrid[0:41, 0:47]
    bar = np.zeros((12, 30), dtype=bool)
    bar[2:9, 3:27] = True
    return {"diagonal of 1000": np.eye(1000, dtype=bool), "bar": bar,
            "ragged disc": ((xx - 23.3) ** 2 / 19 ** 2 + (yy - 20.1) ** 2 / 16 ** 2 < 1) & (rng.random((41, 47)) > 0.04)}


@pytest.mark.parametrize("offset", [10 ** 4, 10 ** 8, 10 ** 9, -(10 ** 9)])
@pytest.mark.parametrize("case", ["diagonal of 1000", "bar", "ragged disc"])
def test_inner_circle_of_a_part_moved_far_out(case, offset):
    """A moved part answers the radius it answers at home and the centre moved, as a float holds
    it; where the float centre is that close, the circle as answered lies inside the pixels."""
    mask = moved_shapes()[case]
    region = region_of(mask)
    home = region.inner_circle()[0]
    far = region.transform_translate(offset, offset).inner_circle()[0]
    assert abs(far.radius - home.radius) <= 1e-3
    assert (far.center.x, far.center.y) == (np.float32(offset + home.center.x), np.float32(offset + home.center.y))
    for circle, shift in [(home, 0), (far, offset)]:
        x, y = circle.center.x - shift, circle.center.y - shift
        if max(abs(x - home.center.x), abs(y - home.center.y)) <= 1e-4:
            assert nearest_outside_square(mask, x, y) >= circle.radius
    if case == "diagonal of 1000":
        assert (home.center.x, home.center.y, home.radius, far.radius) == (0, 0, 0.5, 0.5)


@pytest.mark.parametrize("seed", [3, 4])
def test_morphology_and_set_operations_match_ndimage_and_numpy(seed):
    fg1, _ = scene(seed)
    fg2, _ = scene(seed + 10)
    a, b = region_of(fg1), region_of(fg2)
    pad = 12
    big = np.pad(fg1, pad)
    shifted = pyovix.Region(mat_from(big.astype(np.uint8) * 255)).transform_translate(-pad, -pad)

    def check(region, expected_padded):
        assert np.array_equal(mask_of(region.transform_translate(pad, pad), big.shape), expected_padded)

    for w, h in [(1, 1), (3, 3), (7, 3), (1, 5)]:
        se = np.ones((h, w), dtype=bool)
        k = pyovix.OvSize(w, h)
        check(a.dilation_rectangle(k), ndimage.binary_dilation(big, se))
        check(a.erosion_rectangle(k), ndimage.binary_erosion(big, se, border_value=0))
        check(a.opening_rectangle(k), ndimage.binary_dilation(ndimage.binary_erosion(big, se), se))
        check(a.closing_rectangle(k), ndimage.binary_erosion(ndimage.binary_dilation(big, se), se, border_value=1))
    for radius in [1.0, 2.5, 4]:
        rr = int(radius)
        yy, xx = np.mgrid[-rr:rr + 1, -rr:rr + 1]
        disc = xx * xx + yy * yy <= radius * radius
        check(a.dilation_circle(radius), ndimage.binary_dilation(big, disc))
        check(a.erosion_circle(radius), ndimage.binary_erosion(big, disc))
    assert shifted.area() == a.area()
    k = pyovix.OvSize(5, 3)
    assert a.morphology(pyovix.Region_kRegionMorphDilate, k).area() == \
        a.morphology(pyovix.Region_kRegionMorphDilate, k, pyovix.Region_kMorphRect).area()

    shape = fg1.shape
    assert np.array_equal(mask_of(a.intersection(b), shape), fg1 & fg2)
    assert np.array_equal(mask_of(a.union2(b), shape), fg1 | fg2)
    assert np.array_equal(mask_of(a.difference(b), shape), fg1 & ~fg2)
    assert np.array_equal(mask_of(a.symm_difference(b), shape), fg1 ^ fg2)
    three, two = a.concat(b).concat(a), b.concat(a)
    assert three.intersection(two).size() == 2 and three.size() == 3 and two.size() == 2
    assert np.array_equal(mask_of(a.concat(b).union_all(), shape), fg1 | fg2)
    assert a.concat(b).union_all().size() == 1
    whole = pyovix.Rect2i(pyovix.Point2i(0, 0), pyovix.Point2i(shape[1], shape[0]))
    assert np.array_equal(mask_of(a.complement(whole), shape), ~fg1)
    assert a.complement().area() == a.complement(pyovix.Rect2i()).area()
    filled = ndimage.binary_fill_holes(fg1)
    assert np.array_equal(mask_of(a.fill_up(), shape), filled)
    assert a.fill_up().area() == a.fill_up(0.0, DBL_MAX).area() == a.fill_up(0.0).area()


def test_set_operations_on_large_regions_match_numpy():
    """Regions of tens of thousands of runs (merged in bands on the pool), moved to negative
    coordinates and against an empty region, exactly as numpy's boolean operators."""
    rng = np.random.default_rng(11)
    shape = (500, 640)
    fg1 = rng.random(shape) < 0.3
    fg2 = rng.random(shape) < 0.45
    fg2[200:260] = False
    dx, dy = -700, -333
    a = region_of(fg1).transform_translate(dx, dy)
    b = region_of(fg2).transform_translate(dx, dy)
    empty = pyovix.Region(pyovix.Rect2i(pyovix.Point2i(0, 0), pyovix.Point2i(0, 0)))

    def back(region):
        return mask_of(region.transform_translate(-dx, -dy), shape)

    for name, got, expected in [("intersection", a.intersection(b), fg1 & fg2),
                                ("union", a.union2(b), fg1 | fg2),
                                ("difference", a.difference(b), fg1 & ~fg2),
                                ("symmetric difference", a.symm_difference(b), fg1 ^ fg2),
                                ("union with empty", a.union2(empty), fg1),
                                ("intersection with empty", a.intersection(empty), np.zeros(shape, dtype=bool)),
                                ("dilation 15x15", a.dilation_rectangle(pyovix.OvSize(15, 15)),
                                 ndimage.binary_dilation(fg1, np.ones((15, 15), dtype=bool)))]:
        assert np.array_equal(back(got), expected), name


@pytest.mark.parametrize("rows, cols, dx, dy", [(64, 4100, 0, 0),  # rows a little wider than 4096
                                                (40, 9000, -5000, -77),  # negative coordinates
                                                (3, 70000, 123, 0),  # rows wider than 65535
                                                (900, 40, 0, 10)])  # many short rows
def test_union_and_intersection_over_row_widths_match_numpy(rows, cols, dx, dy):
    """Union and intersection of dense scenes of small runs, exactly as numpy's boolean operators,
    and the same answer on one thread as on several."""
    rng = np.random.default_rng(rows + cols)
    shape = (rows, cols)
    fg1 = rng.random(shape) < 0.3
    fg2 = rng.random(shape) < 0.4
    fg2[:, cols // 3:cols // 2] = False  # columns of one operand only
    fg1[rows // 2] = True  # a row of one long run over many
    a = region_of(fg1).transform_translate(dx, dy)
    b = region_of(fg2).transform_translate(dx, dy)

    def back(region):
        return mask_of(region.transform_translate(-dx, -dy), shape)

    cases = [("union", lambda: a.union2(b), fg1 | fg2), ("union swapped", lambda: b.union2(a), fg1 | fg2),
             ("intersection", lambda: a.intersection(b), fg1 & fg2),
             ("intersection swapped", lambda: b.intersection(a), fg1 & fg2)]
    for name, op, expected in cases:
        got = op()
        assert np.array_equal(back(got), expected), name
        pyovix.set_thread_num(1)
        try:
            alone = op()
        finally:
            pyovix.set_thread_num(-1)
        assert alone.area() == got.area() and np.array_equal(back(alone), expected), name


def squared_distance_to(fg):
    """The exact squared distance of every pixel to the nearest pixel of fg."""
    iy, ix = ndimage.distance_transform_edt(~fg, return_distances=False, return_indices=True)
    yy, xx = np.mgrid[0:fg.shape[0], 0:fg.shape[1]]
    return (yy - iy) ** 2 + (xx - ix) ** 2


@pytest.mark.parametrize("size, density, radius", [(1000, 0.5, 400.0), (300, 0.02, 150.5), (400, 0.9, 60.0)])
def test_circle_morphology_of_large_regions_matches_the_distance_transform(size, density, radius):
    """Dilation by a disc reaches the pixels within the radius of the region, closing keeps those
    of the dilation no farther than the radius from its background; also for radii of hundreds
    of pixels over a million pixels of noise."""
    fg = np.random.default_rng(size).random((size, size)) < density
    pad = 2 * int(radius) + 2
    big = np.pad(fg, pad)
    region = region_of(big).transform_translate(-pad, -pad)
    dilated = squared_distance_to(big) <= radius * radius
    closed = squared_distance_to(~dilated) > radius * radius

    def back(r):
        return mask_of(r.transform_translate(pad, pad), big.shape)

    assert np.array_equal(back(region.dilation_circle(radius)), dilated)
    assert np.array_equal(back(region.closing_circle(radius)), closed)


def test_morphology_calling_forms():
    r = pyovix.Region(pyovix.Rect2i(pyovix.Point2i(0, 0), pyovix.Point2i(9, 9)))
    raises_text(TypeError, "in method 'Region_dilation_circle', argument 2 of type 'double'", r.dilation_circle, "1")
    raises_text(TypeError, "in method 'Region_dilation_circle', argument 2 of type 'double'", r.dilation_circle, 10 ** 400)
    with pytest.raises(pyovix.ArgumentsError):
        r.dilation_circle(600.0)
    with pytest.raises(pyovix.ArgumentsError):
        r.morphology(7, pyovix.OvSize(3, 3))
    prototypes = ["ovix::Region::morphology(ovix::Region::RegionMorphType,ovix::Size const &,ovix::Region::RegionMorphShape) const",
                  "ovix::Region::morphology(ovix::Region::RegionMorphType,ovix::Size const &) const"]
    raises_text(TypeError, overload_text("Region_morphology", prototypes), r.morphology, 1.0, pyovix.OvSize(3, 3))
    raises_text(TypeError, "invalid null reference in method 'Region_dilation_rectangle', argument 2 of type 'ovix::Size const &'",
                r.dilation_rectangle, None)
    with pytest.raises(pyovix.ArgumentsError):
        r.dilation_rectangle(pyovix.OvSize(4, 3))
    assert r.concat(r).concat(r).union_all().size() == 1
    box = r.shape_transform(pyovix.Region_kBoundingBox)
    assert box.area() == (81.0,)
    assert r.shape_transform(pyovix.Region_kInnerRectangle).area() == (81.0,)


def test_features_selection_and_sorting():
    fg, _ = scene(5)
    labels, n = ndimage.label(fg, structure=EIGHT)
    props = measure.regionprops(labels)
    r = region_of(fg).connection()
    areas = r.region_features(pyovix.Region_kArea)
    assert isinstance(areas, tuple) and areas == tuple(float(p.area) for p in props)
    assert r.region_features(pyovix.Region_kMaxArea) == (float(max(p.area for p in props)),)
    assert pyovix.Region().region_features(pyovix.Region_kArea) == (0.0,)
    widths = r.region_features(pyovix.Region_kWidth)
    assert widths == tuple(float(p.bbox[3] - p.bbox[1]) for p in props)
    rows = r.region_features(pyovix.Region_kMassCenterRow)
    assert rows == pytest.approx([p.centroid[0] for p in props], abs=1e-4)

    crit = pyovix.OvRegionSelectFeature()
    assert (crit.type, crit.min, crit.max, crit.invert) == (1, -1.7976931348623157e308, 1.7976931348623157e308, False)
    raises_text(TypeError, "in method 'OvRegionSelectFeature_invert_set', argument 2 of type 'bool'",
                _pyovix.OvRegionSelectFeature_invert_set, crit, 1)
    crit.type, crit.min, crit.max = pyovix.Region_kArea, 20, 200
    feats = pyovix.OvRegionSelectFeatureVec()
    feats.append(crit)
    crit.min = 1e9  # the vector holds a copy
    chosen = r.select_shape(feats)
    assert chosen.region_features(pyovix.Region_kArea) == tuple(a for a in areas if 20 <= a <= 200)
    wide = pyovix.OvRegionSelectFeature()
    wide.type, wide.min = pyovix.Region_kWidth, 15
    feats.append(wide)
    both = r.select_shape(feats).size()
    either = r.select_shape(feats, pyovix.Region_kOr).size()
    expected_both = sum(1 for a, w in zip(areas, widths) if 20 <= a <= 200 and w >= 15)
    expected_either = sum(1 for a, w in zip(areas, widths) if 20 <= a <= 200 or w >= 15)
    assert (both, either) == (expected_both, expected_either)
    with pytest.raises(TypeError, match="Wrong number or type"):
        r.select_shape([crit])

    ordered = r.sort_by_feature(pyovix.Region_kArea)
    assert ordered.region_features(pyovix.Region_kArea) == tuple(sorted(areas, reverse=True))
    assert r.sort_by_feature(pyovix.Region_kArea, True).region_features(pyovix.Region_kArea) == tuple(sorted(areas))
    by_rows = r.sort_region(pyovix.Region_kCharacter)
    assert by_rows.size() == n
    assert r.sort_region(pyovix.Region_kCharacter, 0, True, 1).size() == n
    with pytest.raises(TypeError, match="Wrong number or type"):
        r.sort_region(pyovix.Region_kCharacter, 0, 1)
    proto = ["ovix::Region::region_features(std::vector< ovix::Region::FeatureType,std::allocator< ovix::Region::FeatureType > > const &) const",
             "ovix::Region::region_features(ovix::Region::FeatureType) const"]
    raises_text(TypeError, overload_text("Region_region_features", proto), r.region_features, [2])
    raises_text(TypeError, count_text("Region_region_features", 2, 3, proto), _pyovix.Region_region_features, r, 2, 2)


def test_character_sort_reads_lines():
    text = np.zeros((8, 20), dtype=bool)
    for y, x, h in [(0, 4, 3), (1, 0, 2), (1, 9, 2), (2, 14, 1), (4, 1, 2), (4, 8, 2), (4, 13, 2)]:
        text[y:y + h, x:x + 2] = True
    r = region_of(text).connection()
    cols = r.sort_region(pyovix.Region_kCharacter).region_features(pyovix.Region_kColumn1)
    assert cols == (0.0, 4.0, 9.0, 14.0, 1.0, 8.0, 13.0)


def test_logic_operation_matches_shapely():
    shapely = pytest.importorskip("shapely.geometry")
    rng = np.random.default_rng(11)

    def rects(n):
        mp, shapes = pyovix.MultiPolygon2i(), []
        for _ in range(n):
            x, y = rng.integers(0, 60, 2)
            w, h = rng.integers(5, 30, 2)
            p = pyovix.Polygon2i()
            for px, py in [(x, y), (x + w, y), (x + w, y + h), (x, y + h)]:
                p.outer.append(pyovix.Point2i(int(px), int(py)))
            mp.append(p)
            shapes.append(shapely.box(x, y, x + w, y + h))
        return mp, shapely.MultiPolygon(shapes).buffer(0)

    a, sa = rects(4)
    b, sb = rects(3)
    op = pyovix.RegionLogicOperation()
    assert op.set_region1(a) is True and op.set_region2(b) is True
    src = mat_from(np.arange(100 * 100, dtype=np.uint32).astype(np.uint8).reshape(100, 100))
    for code, expected in [(pyovix.RegionLogicOperation_kUnion, sa.union(sb)),
                           (pyovix.RegionLogicOperation_kIntersection, sa.intersection(sb)),
                           (pyovix.RegionLogicOperation_kDifference, sa.difference(sb)),
                           (pyovix.RegionLogicOperation_kSymmetricDifference, sa.symmetric_difference(sb))]:
        op.set_operation(code)
        dst, region, affine = pyovix.Mat(), pyovix.MultiPolygon2i(), pyovix.Mat()
        assert op.execute(src, dst, region, affine) is True
        assert dst.empty()
        ours = shapely.MultiPolygon([shapely.Polygon([(q.x, q.y) for q in p.outer],
                                                     [[(q.x, q.y) for q in r] for r in p.inners])
                                     for p in region]).buffer(0)
        assert ours.symmetric_difference(expected).area <= 1e-6 * max(expected.area, 1.0)
    op.set_crop_image()
    op.set_keep_image_size(False)
    op.set_fill_color(pyovix.OvScalar(0))
    dst, region, affine = pyovix.Mat(), pyovix.MultiPolygon2i(), pyovix.Mat()
    assert op.execute(src, dst, region, affine) is True
    shift = array_of(affine)
    assert shift.shape == (2, 3) and shift[0, 0] == 1 and shift[1, 1] == 1 and shift[0, 1] == 0
    assert not dst.empty()

    raises_text(TypeError, overload_text("RegionLogicOperation_set_crop_image",
                                         ["ovix::RegionLogicOperation::set_crop_image(bool)",
                                          "ovix::RegionLogicOperation::set_crop_image()"]), op.set_crop_image, 0)
    raises_text(TypeError, overload_text("RegionLogicOperation_set_region1",
                                         ["ovix::RegionLogicOperation::set_region1(" + G + "MultiPolygon2i const &)",
                                          "ovix::RegionLogicOperation::set_region1(" + G + "MultiPolygon2f const &)"]),
                op.set_region1, None)
    assert op.set_region1(pyovix.MultiPolygon2f()) is False
    assert op.set_operation(7) is None
    raises_text(TypeError, "invalid null reference in method 'RegionLogicOperation_execute', argument 3 of type 'ovix::Mat &'",
                op.execute, src, None, region, affine)
    with pytest.raises(TypeError, match="RegionLogicOperation_execute expected 5 arguments, got 4"):
        _pyovix.RegionLogicOperation_execute(op, src, dst, region)
