"""One pixel frame and one fill rule across regions, blobs, masks from geometry, the region forms
of the array functions and the drawing fills: pixel (x, y) is centred on the point (x, y), a
geometry covers the pixels whose point lies inside it, and every position measured from pixels is
the mean of their indices."""

import math

import numpy as np
import pytest

from conftest import array_of, mat_from

import pyovix as ov

ndimage = pytest.importorskip("scipy.ndimage")

H, W = 96, 112
BLACK = ov.OvScalar()
SIZE = ov.OvSize(W, H)
WHOLE_TURN = ov.Radian(7.0)  # more than a full turn: the whole ellipse


def ring(cls, points):
    r = cls()
    for x, y in points:
        r.append(ov.Point2f(x, y) if cls is ov.Ring2f else ov.Point2i(x, y))
    return r


def polygon(outer, inners=(), integer=False):
    p = ov.Polygon2i() if integer else ov.Polygon2f()
    cls = ov.Ring2i if integer else ov.Ring2f
    p.outer = ring(cls, outer)
    holes = ov.Ring2iVec() if integer else ov.Ring2fVec()
    for h in inners:
        holes.append(ring(cls, h))
    p.inners = holes
    return p


def regular(cx, cy, r, n, phase=0.0):
    return [(cx + r * math.cos(phase + 2 * math.pi * k / n), cy + r * math.sin(phase + 2 * math.pi * k / n))
            for k in range(n)]


SHAPES = {
    "rect2f sub-pixel": lambda: ov.Rect2f(ov.Point2f(10.3, 8.7), ov.Point2f(47.6, 30.2)),
    "rect2f on pixel centres": lambda: ov.Rect2f(ov.Point2f(12, 9), ov.Point2f(40, 33)),
    "rect2i": lambda: ov.Rect2i(ov.Point2i(7, 11), ov.Point2i(61, 50)),
    "circle sub-pixel": lambda: ov.Circle2f(ov.Point2f(40.3, 37.7), 17.4),
    "circle through pixel centres": lambda: ov.Circle2f(ov.Point2f(50, 45), 13.0),
    "circle about a pixel": lambda: ov.Circle2f(ov.Point2f(60, 50), 10.5),
    "ellipse turned": lambda: ov.Ellipse2f(ov.Point2f(55.4, 44.6), 30.0, 12.5, ov.Radian(0.7)),
    "ellipse upright": lambda: ov.Ellipse2f(ov.Point2f(50.5, 40.25), 21.0, 9.0, ov.Radian(0.0)),
    "rotated rect": lambda: ov.RotateRect2f(ov.Point2f(52.2, 47.9), ov.Size2f(50, 21), ov.Radian(0.5)),
    "rotated rect 45 on centres": lambda: ov.RotateRect2f(ov.Point2f(48, 44), ov.Size2f(40, 40), ov.Radian(math.pi / 4)),
    "triangle": lambda: polygon([(3.2, 4.1), (90.7, 19.3), (22.5, 88.8)]),
    "integer diagonal polygon": lambda: polygon([(5, 5), (80, 20), (60, 85), (30, 60)], integer=True),
    "ring with a hole": lambda: polygon(regular(55.3, 47.6, 38.2, 23), [regular(55.3, 47.6, 16.1, 9, 0.3)]),
    "integer ring with a diamond hole": lambda: polygon([(6, 6), (90, 6), (90, 88), (6, 88)],
                                                        [[(48, 20), (76, 47), (48, 74), (20, 47)]], integer=True),
    # partly outside the image, above and left of it
    "circle over the corner": lambda: ov.Circle2f(ov.Point2f(-3.3, 5.7), 20.4),
    "ellipse over the top": lambda: ov.Ellipse2f(ov.Point2f(40.6, -2.2), 25.0, 9.5, ov.Radian(-0.4)),
    "triangle over the left side": lambda: polygon([(-20.5, 10.3), (30.2, 40.9), (-5.1, 70.7)]),
}


def mask(m):
    return array_of(m) != 0


def drawn(img):
    return array_of(img) == 0


def white():
    return ov.from_numpy(np.full((H, W), 255, np.uint8))


def draw_filled(shape):
    img = white()
    if isinstance(shape, ov.Ellipse2f):
        assert ov.draw(img, shape, ov.Radian(0.0), WHOLE_TURN, BLACK, -1)
    else:
        assert ov.draw(img, shape, BLACK, -1)
    return drawn(img)


def draw_outline_filled(outline):
    img = white()
    assert ov.draw(img, outline, BLACK, True)
    return drawn(img)


@pytest.mark.parametrize("name", list(SHAPES))
def test_region_mask_blob_and_drawing_cover_the_same_pixels(name):
    shape = SHAPES[name]()
    region = ov.Region(shape)
    pixels = mask(region.to_mat(SIZE))
    assert pixels.any()
    assert np.array_equal(mask(ov.Region(white(), 128, 255, False, shape).to_mat(SIZE)), pixels)
    assert np.array_equal(mask(ov.BlobExc(shape).to_mat(SIZE)), pixels)
    assert np.array_equal(draw_filled(shape), pixels)
    # the traced outline has integer corners bounding the pixel indices and fills back exactly
    outline = region.find_contours()[0]
    assert np.array_equal(mask(ov.Region(outline).to_mat(SIZE)), pixels)
    assert np.array_equal(draw_outline_filled(outline), pixels)
    # the mass centre is the mean of the pixel indices, as numpy, ndimage and the moments have it
    own = mask(region.to_mat())  # every pixel, the bounding box moved to the origin
    corner = region.bounding_box()[0].min_corner
    ys, xs = np.nonzero(own)
    xs, ys = xs + corner.x, ys + corner.y
    c = region.mass_center()[0]
    assert (c.x, c.y) == pytest.approx((xs.mean(), ys.mean()), abs=1e-4)
    cy, cx = ndimage.center_of_mass(own)
    assert (c.x, c.y) == pytest.approx((cx + corner.x, cy + corner.y), abs=1e-4)
    b = ov.BlobExc(shape).get_mass_center()
    assert (b.x, b.y) == pytest.approx((xs.mean(), ys.mean()), abs=1e-4)
    g = region.geom_center()[0]
    assert (g.x, g.y) == pytest.approx(((xs.min() + xs.max()) / 2, (ys.min() + ys.max()) / 2))


def test_a_traced_square_keeps_its_corners_and_gives_back_its_pixels():
    img = np.zeros((8, 8), np.uint8)
    img[2:5, 2:5] = 255  # pixels 2 .. 4
    region = ov.Region(mat_from(img))
    outline = region.find_contours()[0]
    corners = sorted((p.x, p.y) for p in outline[0].outer)
    assert corners == [(2, 2), (2, 5), (5, 2), (5, 5)]
    c = region.mass_center()[0]
    assert (c.x, c.y) == (3.0, 3.0)
    out = ov.from_numpy(np.full((8, 8), 255, np.uint8))
    assert ov.draw(out, outline, BLACK, True)
    assert np.array_equal(array_of(out) == 0, img != 0)  # 9 pixels, not 16


def test_a_disc_about_a_pixel_is_symmetric_about_it():
    pixels = mask(ov.Region(ov.Circle2f(ov.Point2f(60.0, 50.0), 10.5)).to_mat(SIZE))
    ys, xs = np.nonzero(pixels)
    assert set(zip(xs, ys)) == set(zip(120 - xs, ys)) == set(zip(xs, 100 - ys))
    yy, xx = np.mgrid[0:H, 0:W]
    assert np.array_equal(pixels, (xx - 60) ** 2 + (yy - 50) ** 2 < 10.5 ** 2)
    c = ov.Region(ov.Circle2f(ov.Point2f(60.0, 50.0), 10.5)).mass_center()[0]
    assert (c.x, c.y) == (60.0, 50.0)


@pytest.mark.parametrize("name, a, b", [
    ("rectangles side by side", ov.Rect2f(ov.Point2f(10.5, 10), ov.Point2f(30.25, 40)),
     ov.Rect2f(ov.Point2f(30.25, 10), ov.Point2f(52, 40))),
    ("triangles sharing a diagonal", polygon([(10, 10), (60, 10), (10, 70)]), polygon([(60, 10), (60, 70), (10, 70)])),
])
def test_shapes_sharing_an_edge_share_no_pixel(name, a, b):
    pa, pb = mask(ov.Region(a).to_mat(SIZE)), mask(ov.Region(b).to_mat(SIZE))
    assert not (pa & pb).any()
    both = pa | pb
    assert np.array_equal(draw_filled(a) | draw_filled(b), both)
    # the union has no gap along the shared edge: one connected piece without holes
    assert ndimage.label(both)[1] == 1 and np.array_equal(ndimage.binary_fill_holes(both), both)


def test_the_point_under_a_pixel():
    region = ov.Region(ov.Rect2i(ov.Point2i(4, 6), ov.Point2i(5, 7)))  # the one pixel (4, 6)
    inside = [(4.0, 6.0), (3.5, 5.5), (4.49, 6.49)]
    outside = [(4.5, 6.0), (4.0, 6.5), (3.49, 6.0)]
    assert [region.cover_point(ov.OvPoint2f(x, y)) for x, y in inside] == [True] * 3
    assert [region.cover_point(ov.OvPoint2f(x, y)) for x, y in outside] == [False] * 3


def blurred_image(fg, sigma=1.2):
    return np.clip(np.rint(ndimage.gaussian_filter(40.0 + 150.0 * fg, sigma)), 0, 255).astype(np.uint8)


@pytest.mark.parametrize("name, fg", [
    ("bar", lambda yy, xx: (xx >= 40) & (xx < 60) & (yy >= 20) & (yy < 76)),
    ("disc", lambda yy, xx: (xx - 57) ** 2 + (yy - 48) ** 2 < 15.5 ** 2),
])
def test_a_blob_centre_sits_between_its_edges(name, fg):
    yy, xx = np.mgrid[0:H, 0:W]
    img = mat_from(blurred_image(fg(yy, xx).astype(float)))
    tool = ov.ExtractBlobsExc()
    tool.set_segment_thresh(115)
    assert tool.execute(img) and tool.blob_count() == 1
    c = tool.get_blob(0).get_mass_center()
    caliper = ov.CaliperDualEdge()
    width = 20 if name == "bar" else 31
    assert caliper.set_edge_pair_width(width)
    rect = ov.RotateRect2f(ov.Point2f(c.x, c.y), ov.Size2f(50, 6), ov.Radian(0.0))
    assert caliper.execute(img, rect)
    r = ov.CaliperDualEdgeResult()
    assert caliper.get_caliper_result(0, r)
    # the two edges lie symmetric about the blob's centre
    assert r.center_point.x == pytest.approx(c.x, abs=0.05)
    assert r.two_edge_width == pytest.approx(width, abs=0.5)


@pytest.mark.parametrize("cx, cy, a, b, angle", [
    (55.4, 44.6, 50.0, 30.5, 0.7), (40.25, 50.5, 8.0, 3.5, -1.1), (60.0, 48.0, 45.0, 45.0, 0.0), (30.7, 20.2, 2.2, 1.3, 2.0),
])
def test_filled_ellipses_are_the_true_curve(cx, cy, a, b, angle):
    e = ov.Ellipse2f(ov.Point2f(cx, cy), a, b, ov.Radian(angle))
    got = draw_filled(e)
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float64)
    f = np.float32  # the ellipse's own float values
    c, s = math.cos(f(angle)), math.sin(f(angle))
    dx, dy = xx - f(cx), yy - f(cy)
    q = ((c * dx + s * dy) / f(a)) ** 2 + ((-s * dx + c * dy) / f(b)) ** 2
    clear = np.abs(q - 1) > 1e-6  # leave the points on the curve to the tie rule
    assert np.array_equal(got[clear], (q < 1)[clear])
    assert np.array_equal(mask(ov.Region(e).to_mat(SIZE)), got)


def test_every_position_a_blob_answers_is_in_the_frame():
    # a bar of columns 10 .. 29 and rows 5 .. 12, turned by no angle: every centre is (19.5, 8.5),
    # but the inscribed circle's, which has a row of equal positions to choose from
    img = np.zeros((24, 40), np.uint8)
    img[5:13, 10:30] = 255
    want = (19.5, 8.5)
    value = ov.BlobExc(mat_from(img))
    points = {
        "mass centre": value.get_mass_center(),
        "geometric centre": value.get_geom_center(),
        "minimum-area rectangle": value.get_min_area_rect().center,
        "enclosing circle": value.get_min_enclosing_circle().center,
    }
    tool = ov.ExtractBlobs()
    assert tool.execute(mat_from(img), ov.Rect2i(ov.Point2i(0, 0), 40, 24))
    blob = tool.get_blob_hierarchies().first_top()
    points["hierarchy mass centre"] = blob.get_mass_center()
    points["principal box"] = blob.get_principal_bbox().center
    points["minimum-area box"] = blob.get_min_area_bbox().center
    for name, p in points.items():
        assert (p.x, p.y) == pytest.approx(want, abs=1e-3), name
    # Of the equal inscribed circles along the bar the first in raster order: radius 4 from column 9.5.
    inscribed = value.get_max_inscribed_circle()
    assert (inscribed.center.x, inscribed.center.y, inscribed.radius) == pytest.approx((13.5, 8.5, 4), abs=1e-3)
    assert (blob.get_principal_bbox().size.w, blob.get_principal_bbox().size.h) == pytest.approx((20, 8), abs=1e-4)
    region = ov.Region(mat_from(img))
    features = region.region_features(ov.Region_kColumn), region.region_features(ov.Region_kRow)
    assert features == ((want[0],), (want[1],))
    e = region.elliptic_axis()[0].center
    assert (e.x, e.y) == pytest.approx(want, abs=1e-4)
    box = ov.ExtractBlobsExc()
    box.add_filter(ov.ExtractBlobsExc_kBBoxCenterX, 19.5, 19.5)
    box.add_filter(ov.ExtractBlobsExc_kMassCenterY, 8.5, 8.5)
    assert box.execute(mat_from(img)) and box.blob_count() == 1
