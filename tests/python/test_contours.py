"""Contours, point sets, connected components, flood fill and selections against scipy, skimage and
numpy computed in the test."""

import ctypes
import math

import numpy as np
import pytest

import pyovix as P
from conftest import array_of, mat_from, overload_text, raises_text

ndimage = pytest.importorskip("scipy.ndimage")

CROSS = np.array([[0, 1, 0], [1, 1, 1], [0, 1, 0]], bool)
SQUARE = np.ones((3, 3), bool)


def blobs(seed, shape=(40, 50), density=0.45, smooth=True):
    rng = np.random.default_rng(seed)
    a = rng.random(shape)
    if smooth:
        a = ndimage.uniform_filter(a, 3)
        return (a > np.quantile(a, 1 - density)).astype(np.uint8) * 255
    return (a < density).astype(np.uint8)


def find(a, mode, method=P.kChainApproxNone, *offset):
    cs, h = P.Point2iVecVec(), P.OvVec4iVec()
    P.find_contours(mat_from(a), cs, h, mode, method, *offset)
    return [[(p.x, p.y) for p in c] for c in cs], [tuple(h[i][j] for j in range(4)) for i in range(len(h))]


def float_at(pointer):
    """The float a float * pointer object points to."""
    return ctypes.c_float.from_address(int(pointer)).value


def points_mat(pts, dtype=np.int32):
    return mat_from(np.asarray(pts, dtype).reshape(-1, 1, 2))


def rings_of(mp):
    return [[[(p.x, p.y) for p in poly.outer]] + [[(p.x, p.y) for p in r] for r in poly.inners] for poly in mp]


def shoelace(ring):
    return sum(x1 * y2 - x2 * y1 for (x1, y1), (x2, y2) in zip(ring, ring[1:] + ring[:1])) / 2


def raster(rings, shape):
    """Pixels whose centres lie inside the rings (even-odd)."""
    yy, xx = np.mgrid[0:shape[0], 0:shape[1]] + 0.5
    inside = np.zeros(shape, bool)
    for ring in rings:
        for (x1, y1), (x2, y2) in zip(ring, ring[1:] + ring[:1]):
            if y1 != y2:
                inside ^= ((y1 > yy) != (y2 > yy)) & (xx < x1 + (yy - y1) * (x2 - x1) / (y2 - y1))
    return inside


# ---- connected components --------------------------------------------------------------------

@pytest.mark.parametrize("connectivity", [4, 8])
@pytest.mark.parametrize("seed,shape,density", [(1, (37, 53), 0.3), (2, (64, 64), 0.5), (3, (200, 9), 0.6),
                                                (4, (1, 40), 0.5), (5, (300, 300), 0.45)])
def test_components_match_ndimage_with_exact_stats(connectivity, seed, shape, density):
    a = blobs(seed, shape, density, smooth=False)
    theirs, n = ndimage.label(a, CROSS if connectivity == 4 else SQUARE)
    labels, stats, centroids = P.Mat(), P.Mat(), P.Mat()
    count = P.connected_components_with_stats(mat_from(a), labels, P._OutputArray(stats), P._OutputArray(centroids),
                                              connectivity)
    ours = array_of(labels)
    assert count == n + 1 and ours.dtype == np.int32
    # The same partition, numbered in the raster order of first pixels.
    first = np.unique(ours.ravel(), return_index=True)[1]
    assert [v for v in ours.ravel()[np.sort(first)] if v] == list(range(1, count))
    pairs = np.unique(np.stack([ours.ravel(), theirs.ravel()]), axis=1)
    assert pairs.shape[1] == count
    st, ce = array_of(stats), array_of(centroids)
    ys, xs = np.mgrid[0:shape[0], 0:shape[1]]
    for lab in range(count):
        sel = ours == lab
        y, x = ys[sel], xs[sel]
        assert list(st[lab]) == [x.min(), y.min(), x.max() - x.min() + 1, y.max() - y.min() + 1, sel.sum()]
        assert ce[lab, 0] == x.sum() / sel.sum() and ce[lab, 1] == y.sum() / sel.sum()


def test_components_forms_types_and_threads():
    a = blobs(7, (400, 130), 0.5, smooth=False)
    ref = P.Mat()
    assert P.connected_components(mat_from(a), ref) == ndimage.label(a, SQUARE)[1] + 1
    saved = P.get_thread_num()
    try:
        P.set_thread_num(1)
        one = P.Mat()
        P.connected_components(mat_from(a), one, 8, 4, P.kCCLDefault)
    finally:
        P.set_thread_num(saved)
    np.testing.assert_array_equal(array_of(one), array_of(ref))
    small = P.Mat()
    assert P.connected_components(mat_from(a), small, 8, 2) == ndimage.label(a, SQUARE)[1] + 1
    assert small.depth() == 2
    np.testing.assert_array_equal(array_of(small), array_of(ref))
    m = mat_from(a)  # the image may be the labels
    P.connected_components(m, m)
    np.testing.assert_array_equal(array_of(m), array_of(ref))
    full = P.Mat()
    stats, cents = P.Mat(), P.Mat()
    assert P.connected_components_with_stats(mat_from(np.ones((3, 4), np.uint8)), full, P._OutputArray(stats),
                                             P._OutputArray(cents)) == 2
    assert list(array_of(stats)[0]) == [0, 0, 0, 0, 0] and np.isnan(array_of(cents)[0]).all()
    for bad in ((mat_from(a), P.Mat(), 6), (mat_from(a), P.Mat(), 8, 5), (mat_from(a.astype(np.int16)), P.Mat())):
        with pytest.raises(Exception):
            P.connected_components(*bad)
    checker = (np.indices((300, 300)).sum(0) % 2).astype(np.uint8)
    assert P.connected_components(mat_from(checker), P.Mat(), 4, 2) == 45001  # fits 16 bits
    big = np.zeros((600, 600), np.uint8)
    big[::2, ::2] = 1
    with pytest.raises(Exception):
        P.connected_components(mat_from(big), P.Mat(), 8, 2)  # 90000 labels do not fit 16 bits


def test_components_dispatch():
    protos = ["ovix::connected_components_with_stats(ovix::Mat const &,ovix::Mat &,ovix::OutputArray,"
              "ovix::OutputArray,int,int,ovix::ConnectedComponentsAlgorithmsTypes)",
              "ovix::connected_components_with_stats(ovix::Mat const &,ovix::Mat &,ovix::OutputArray,"
              "ovix::OutputArray,int,int)",
              "ovix::connected_components_with_stats(ovix::Mat const &,ovix::Mat &,ovix::OutputArray,"
              "ovix::OutputArray,int)",
              "ovix::connected_components_with_stats(ovix::Mat const &,ovix::Mat &,ovix::OutputArray,"
              "ovix::OutputArray)"]
    img = mat_from(np.ones((2, 2), np.uint8))
    raises_text(TypeError, overload_text("connected_components_with_stats", protos),
                P.connected_components_with_stats, img, P.Mat(), P.Mat(), P._OutputArray(P.Mat()))
    with pytest.raises(TypeError):
        P.connected_components(img, P.Mat(), 8.0)


# ---- contours --------------------------------------------------------------------------------

def nested():
    a = np.zeros((20, 24), np.uint8)
    a[1:19, 1:15] = 1   # 0: outer
    a[3:17, 3:13] = 0   # 1: its hole
    a[5:15, 5:11] = 1   # 2: object in the hole
    a[7:9, 7:9] = 0     # 3: hole of that object
    a[2:5, 17:22] = 1   # 4: a second outer
    return a


def test_hierarchy_of_nested_shapes_in_every_mode():
    a = nested()
    cs, h = find(a, P.kRetrievalTree)
    # Found in the raster order of their first pixels: outer, second outer, hole, inner object, its hole.
    assert [c[0] for c in cs] == [(1, 1), (17, 2), (2, 3), (5, 5), (6, 7)]
    assert h == [(1, -1, 2, -1), (-1, 0, -1, -1), (-1, -1, 3, 0), (-1, -1, 4, 2), (-1, -1, -1, 3)]
    assert cs[4] == [(6, 7), (6, 8), (7, 9), (8, 9), (9, 8), (9, 7), (8, 6), (7, 6)]
    cs, h = find(a, P.kRetrievalConnectedComponent)
    assert h == [(1, -1, 2, -1), (3, 0, -1, -1), (-1, -1, -1, 0), (-1, 1, 4, -1), (-1, -1, -1, 3)]
    cs, h = find(a, P.kRetrievalExternal)
    assert [c[0] for c in cs] == [(1, 1), (17, 2)] and h == [(1, -1, -1, -1), (-1, 0, -1, -1)]
    cs, h = find(a, P.kRetrievalList)
    assert len(cs) == 5 and h == [(1, -1, -1, -1), (2, 0, -1, -1), (3, 1, -1, -1), (4, 2, -1, -1), (-1, 3, -1, -1)]
    cs, _ = find(a, P.kRetrievalExternal, P.kChainApproxSimple, P.OvPoint(10, -3))
    assert cs == [[(11, -2), (24, -2), (24, 15), (11, 15)], [(27, -1), (31, -1), (31, 1), (27, 1)]]


@pytest.mark.parametrize("seed", range(6))
def test_contours_cover_the_border_pixels_and_count_components(seed):
    a = blobs(seed, (45, 60), 0.4 + 0.05 * seed)
    fg = a != 0
    border = fg & ~ndimage.binary_erosion(fg, CROSS, border_value=0)
    cs, h = find(a, P.kRetrievalList)
    assert {p for c in cs for p in c} == set(zip(*np.nonzero(border.T)))
    objects = ndimage.label(fg, SQUARE)[1]
    holes_lab, nholes = ndimage.label(~fg, CROSS)
    touching = set(np.unique(np.concatenate([holes_lab[0], holes_lab[-1], holes_lab[:, 0], holes_lab[:, -1]])))
    holes = nholes - len(touching - {0})
    assert len(cs) == objects + holes
    _, h2 = find(a, P.kRetrievalConnectedComponent)
    assert sum(1 for e in h2 if e[3] < 0) == objects
    _, tree = find(a, P.kRetrievalTree)
    for i, (nxt, prv, child, parent) in enumerate(tree):  # links agree both ways
        assert nxt < 0 or tree[nxt][1] == i
        assert child < 0 or tree[child][3] == i
        assert parent < 0 or tree[parent][2] >= 0


@pytest.mark.parametrize("method", [P.kChainApproxSimple, P.kChainApproxTC89L1, P.kChainApproxTC89Kcos])
def test_approximations_keep_border_points(method):
    rect = np.zeros((12, 16), np.uint8)
    rect[2:9, 3:13] = 1
    assert find(rect, P.kRetrievalExternal, method)[0] == [[(3, 2), (12, 2), (12, 8), (3, 8)]]
    yy, xx = np.mgrid[0:80, 0:80]
    disc = (((xx - 40) ** 2 + (yy - 38) ** 2) < 30 ** 2).astype(np.uint8)
    full = find(disc, P.kRetrievalExternal)[0][0]
    simple = find(disc, P.kRetrievalExternal, P.kChainApproxSimple)[0][0]
    ours = find(disc, P.kRetrievalExternal, method)[0][0]
    assert set(ours) <= set(full) and 8 <= len(ours) <= len(simple)
    order = [full.index(p) for p in ours]
    assert order == sorted(order)


def test_label_images_and_array_outputs():
    lab = np.zeros((10, 12), np.int32)
    lab[1:5, 1:6] = 7
    lab[2:4, 2:4] = 3   # inside label 7: a hole of 7 and a region of its own
    lab[6:9, 2:11] = -2
    cs, h = find(lab, P.kRetrievalConnectedComponent, P.kChainApproxSimple)
    assert cs == [[(1, 1), (5, 1), (5, 4), (1, 4)], [(1, 2), (1, 3), (2, 4), (3, 4), (4, 3), (4, 2), (3, 1), (2, 1)],
                  [(2, 2), (3, 2), (3, 3), (2, 3)], [(2, 6), (10, 6), (10, 8), (2, 8)]]
    assert h == [(2, -1, 1, -1), (-1, -1, -1, 0), (3, 0, -1, -1), (-1, 2, -1, -1)]
    with pytest.raises(Exception):
        find(lab, P.kRetrievalTree)
    vec, hier = P.OvMatVec(), P.Mat()
    P.find_contours(mat_from(nested()), P._OutputArray(vec), P._OutputArray(hier), P.kRetrievalTree,
                    P.kChainApproxSimple)
    assert len(vec) == 5 and hier.channels() == 4 and hier.cols == 5
    assert array_of(vec[0]).reshape(-1, 2).tolist() == [[1, 1], [14, 1], [14, 18], [1, 18]]
    assert array_of(hier).reshape(-1, 4).tolist()[0] == [1, -1, 2, -1]
    P.find_contours(mat_from(nested()), P._OutputArray(vec), P.no_array(), P.kRetrievalExternal, P.kChainApproxNone)
    assert len(vec) == 2


def ring2i(points):
    ring = P.Ring2i()
    for x, y in points:
        ring.append(P.Point2i(x, y))
    return ring


def disc(shape, cx, cy, r):
    yy, xx = np.mgrid[0:shape[0], 0:shape[1]]
    return (((xx - cx) ** 2 + (yy - cy) ** 2) < r * r).astype(np.uint8)


@pytest.mark.parametrize("image", [nested(), disc((40, 50), 20, 18, 13), 1 - disc((30, 30), 14, 15, 9)],
                         ids=["nested", "disc", "hole"])
@pytest.mark.parametrize("box", [(0, 0, 60, 60), (3, 2, 12, 11), (9, 5, 30, 16), (14, 0, 15, 40)])
def test_contours_are_polygons_for_set_operations(image, box):
    """Outer contours and their holes make valid polygons whose clipped area is the pixel count of
    the cells between pixel centres: a cell with four object pixels at its corners is inside, one
    with three is cut in half by the border's diagonal step."""
    cs, h = find(image, P.kRetrievalConnectedComponent)
    x0, y0, x1, y1 = box
    clip = ring2i([(x0, y0), (x1, y0), (x1, y1), (x0, y1)])
    got = 0.0
    for i, (_, _, child, parent) in enumerate(h):
        if parent >= 0:
            continue
        poly = P.Polygon2i()
        poly.outer = ring2i(cs[i])
        assert shoelace(cs[i]) > 0
        while child >= 0:
            assert shoelace(cs[child]) < 0
            poly.inners.append(ring2i(cs[child]))
            child = h[child][0]
        assert P.return_is_valid(poly) == 0
        out = P.MultiPolygon2i()
        P.intersection(poly, clip, out)
        got += sum(P.area(p) for p in out)
    fg = (image != 0).astype(int)
    corners = fg[:-1, :-1] + fg[:-1, 1:] + fg[1:, :-1] + fg[1:, 1:]  # cell (x, y) spans x..x+1, y..y+1
    inside = np.zeros_like(corners, bool)
    inside[max(y0, 0):max(y1, 0), max(x0, 0):max(x1, 0)] = True
    want = (corners == 4)[inside].sum() + 0.5 * (corners == 3)[inside].sum()
    assert got == want


@pytest.mark.parametrize("seed", range(4))
def test_regions_cover_exactly_their_pixels(seed):
    a = blobs(seed + 10, (30, 41), 0.5)
    mp = P.MultiPolygon2i()
    P.find_contours(mat_from(a), mp)
    polys = rings_of(mp)
    labels, n = ndimage.label(a, SQUARE)
    assert len(polys) == n
    for k, rings in enumerate(polys):
        assert shoelace(rings[0]) > 0 and all(shoelace(r) < 0 for r in rings[1:])
        assert sum(shoelace(r) for r in rings) == (labels == k + 1).sum()
        np.testing.assert_array_equal(raster(rings, a.shape), labels == k + 1)
    P.find_contours(mat_from(a), mp, True)
    outers = rings_of(mp)
    assert all(len(rings) == 1 for rings in outers)
    union = np.any([raster(rings, a.shape) for rings in outers], axis=0)
    np.testing.assert_array_equal(union, ndimage.binary_fill_holes(a != 0, CROSS))


def test_contour_dispatch_errors():
    img = mat_from(nested())
    with pytest.raises(TypeError, match="Wrong number or type of arguments for overloaded function 'find_contours'"):
        P.find_contours(img, [], P.kRetrievalList, P.kChainApproxNone)
    with pytest.raises(TypeError, match="Wrong number or type"):
        P.find_contours(img, P.MultiPolygon2i(), 1)
    with pytest.raises(TypeError, match="^find_contours expected at most 6 arguments, got 7"):
        P.find_contours(img, 1, 2, 3, 4, 5, 6)
    raises_text(TypeError, "in method 'bounding_rect', argument 1 of type 'ovix::InputArray'", P.bounding_rect, img)
    raises_text(TypeError, "in method 'point_polygon_test', argument 3 of type 'bool'", P.point_polygon_test,
                P._InputArray(points_mat([(0, 0), (4, 0), (4, 4)])), P.OvPoint2f(1, 1), 1)


# ---- point sets --------------------------------------------------------------------------------

def test_convex_hull_against_scipy():
    spatial = pytest.importorskip("scipy.spatial")
    rng = np.random.default_rng(3)
    for dtype in (np.int32, np.float32):
        pts = (rng.normal(size=(300, 2)) * 50).astype(dtype)
        pts = np.concatenate([pts, pts[:20]])  # duplicates
        ref = spatial.ConvexHull(pts.astype(float))
        for clockwise in (False, True):
            hull, idx = P.Mat(), P.Mat()
            P.points_convex_hull(P._InputArray(points_mat(pts, dtype)), P._OutputArray(hull), clockwise)
            P.points_convex_hull(P._InputArray(points_mat(pts, dtype)), P._OutputArray(idx), clockwise, False)
            h = array_of(hull).reshape(-1, 2)
            assert h.dtype == dtype
            assert {tuple(p) for p in h} == {tuple(p) for p in pts[ref.vertices]}
            assert len(h) == len(ref.vertices)
            np.testing.assert_array_equal(pts[array_of(idx).ravel()], h)
            area = shoelace([tuple(map(float, p)) for p in h])
            assert (area < 0) == clockwise and abs(abs(area) - ref.volume) < 1e-3 * ref.volume
    # A grid: most points lie on the hull's sides or inside, each twice; the corners alone are
    # vertices, each given by its first copy.
    grid = np.array([(x, y) for y in range(-20, 21) for x in range(-30, 31)], np.int32)
    both = np.concatenate([grid, grid])
    idx = P.Mat()
    P.points_convex_hull(P._InputArray(points_mat(both, np.int32)), P._OutputArray(idx), False, False)
    assert array_of(idx).ravel().tolist() == [0, 60, len(grid) - 1, len(grid) - 61]
    with pytest.raises(Exception):
        P.points_convex_hull(P._InputArray(points_mat([(0, 0), (np.nan, 1), (3, 3)], np.float32)),
                             P._OutputArray(P.Mat()))
    m = points_mat([(0, 0), (5, 0), (5, 5), (0, 5), (2, 2)])
    P.points_convex_hull(P._InputArray(m), P._OutputArray(m))  # in place
    assert array_of(m).reshape(-1, 2).tolist() == [[0, 0], [5, 0], [5, 5], [0, 5]]


def test_enclosing_and_inscribed_circles():
    rng = np.random.default_rng(5)
    for n in (1, 2, 3, 10, 200):
        pts = rng.normal(size=(n, 2)).astype(np.float32) * 20
        c, r = P.OvPoint2f(), P.OvMatx11f()
        assert P.min_enclosing_circle(P._InputArray(points_mat(pts, np.float32)), c, r.val)
        radius = float_at(r.val)
        p64 = pts.astype(float)
        d = np.hypot(p64[:, 0] - c.x, p64[:, 1] - c.y)
        assert d.max() <= radius
        # Optimal: no smaller circle through pairs or triples holds the points.
        best = d.max() if n == 1 else min(
            np.hypot(*(pts[i] - pts[j]).astype(float)) / 2 for i in range(n) for j in range(n)
            if np.hypot(*((pts - (pts[i] + pts[j]) / 2).astype(float)).T).max()
            <= np.hypot(*(pts[i] - pts[j]).astype(float)) / 2 + 1e-4) if n <= 3 else None
        if best is not None and n > 1:
            assert radius <= best + 1e-3
        assert radius <= d.max() * (1 + 1e-5) + 1e-5
    circle = P.Circle2f()
    poly = P.Polygon2i()
    poly.outer = P.Ring2i([P.Point2i(0, 0), P.Point2i(10, 0), P.Point2i(10, 10), P.Point2i(0, 10)])
    assert P.min_enclosing_circle(poly, circle)
    assert abs(circle.radius - math.sqrt(50)) < 1e-4 and abs(circle.center.x - 5) < 1e-4
    assert not P.min_enclosing_circle(P.Radian(1.0), circle)
    # The inscribed circle of an L shape against a fine distance transform.
    ring = [(0, 0), (60, 0), (60, 20), (25, 20), (25, 50), (0, 50)]
    c, r = P.OvPoint2f(), P.OvMatx11f()
    assert P.max_inscribed_circle(P._InputArray(points_mat(ring, np.float32)), c, r.val)
    scale = 8
    inside = raster([[(x * scale, y * scale) for x, y in ring]], (50 * scale, 60 * scale))
    edt = ndimage.distance_transform_edt(np.pad(inside, 1)) / scale
    radius = float_at(r.val)
    assert abs(radius - edt.max()) < 0.2
    assert P.point_polygon_test(P._InputArray(points_mat(ring)), c, True) >= radius - 1e-3
    assert P.max_inscribed_circle(P.Rect2f(P.Point2f(0, 0), P.Size2f(10, 4)), circle)
    assert abs(circle.radius - 2) < 1e-3


def test_point_polygon_test_approx_length_area_and_box():
    square = [(0, 0), (10, 0), (10, 10), (0, 10)]
    m = P._InputArray(points_mat(square))
    for (x, y), sign, dist in [((5, 5), 1, 5), ((10, 3), 0, 0), ((12, 5), -1, -2), ((0, 0), 0, 0), ((3, 1), 1, 1)]:
        assert P.point_polygon_test(m, P.OvPoint2f(x, y), False) == sign
        assert abs(P.point_polygon_test(m, P.OvPoint2f(x, y), True) - dist) < 1e-6
    assert P.arc_length(m, True) == 40 and P.arc_length(m, False) == 30
    assert P.contour_area(m) == 100 and P.contour_area(m, True) == 100
    assert P.contour_area(P._InputArray(points_mat(square[::-1])), True) == -100
    t = np.linspace(0, 2 * np.pi, 400, endpoint=False)
    curve = np.stack([100 + 60 * np.cos(t), 100 + 40 * np.sin(t)], 1).round().astype(np.int32)
    out = P.Mat()
    P.approx_poly_dp(P._InputArray(points_mat(curve)), P._OutputArray(out), 2.0, True)
    approx = array_of(out).reshape(-1, 2)
    assert approx.dtype == np.int32 and 8 < len(approx) < 60
    closed = np.concatenate([approx, approx[:1]]).astype(float)
    for p in curve.astype(float):  # every point within epsilon of the approximation
        d = min(np.hypot(*(p - a)) if np.all(a == b) else
                np.hypot(*(p - (a + np.clip(np.dot(p - a, b - a) / np.dot(b - a, b - a), 0, 1) * (b - a))))
                for a, b in zip(closed[:-1], closed[1:]))
        assert d <= 2.0 + 1e-9
    line = P.Ring2i([P.Point2i(0, 0), P.Point2i(5, 1), P.Point2i(10, 0), P.Point2i(20, 0)])
    res = P.Point2iVec()
    P.approx_poly_dp(line, res, 0.5, False)
    assert [(p.x, p.y) for p in res] == [(0, 0), (5, 1), (10, 0), (20, 0)]
    P.approx_poly_dp(line, res, 1.5, False)
    assert [(p.x, p.y) for p in res] == [(0, 0), (20, 0)]
    img = np.zeros((9, 7), np.uint8)
    img[2, 3] = img[6, 1] = 9
    r = P.bounding_rect(P._InputArray(mat_from(img)))
    assert (r.x, r.y, r.width, r.height) == (1, 2, 3, 5)
    r = P.bounding_rect(P._InputArray(points_mat([(2.5, -1.5), (7.2, 3.9)], np.float32)))
    assert (r.x, r.y, r.width, r.height) == (2, -2, 6, 6)


def test_corner_refinement_finds_a_subpixel_corner():
    yy, xx = np.mgrid[0:40, 0:40].astype(float)
    cx, cy = 20.3, 19.6
    img = (np.tanh((xx - cx) / 1.5) * np.tanh((yy - cy) / 1.5) * 100 + 128).astype(np.float32)
    corners = P.Point2fVec()
    corners.push_back(P.Point2f(19, 21))
    P.corner_sub_pix(mat_from(img), corners, P.OvSize(5, 5), P.OvSize(-1, -1), P.TermCriteria(3, 50, 1e-4))
    assert abs(corners[0].x - cx) < 0.02 and abs(corners[0].y - cy) < 0.02


# ---- flood fill and selections -----------------------------------------------------------------

@pytest.mark.parametrize("seed", range(4))
@pytest.mark.parametrize("connectivity", [4, 8])
def test_fixed_range_fill_matches_skimage(seed, connectivity):
    segmentation = pytest.importorskip("skimage.segmentation")
    rng = np.random.default_rng(seed)
    a = ndimage.uniform_filter(rng.integers(0, 256, (60, 70)).astype(float), 5).astype(np.uint8)
    sp = (int(rng.integers(0, 60)), int(rng.integers(0, 70)))
    tol = 6
    ref = segmentation.flood(a, sp, tolerance=tol, connectivity=1 if connectivity == 4 else 2)
    img, mask, rect = mat_from(a), P.Mat(), P.OvRect()
    area = P.flood_fill(img, mask, P.OvPoint(sp[1], sp[0]), P.OvScalar(0, 0, 0, 0), rect,
                        P.OvScalar(tol, 0, 0, 0), P.OvScalar(tol, 0, 0, 0),
                        connectivity | (200 << 8) | P.kFloodfillFixedRange)
    m = array_of(mask)
    assert m.shape == (62, 72) and (m[0] == 1).all() and (m[:, -1] == 1).all()
    np.testing.assert_array_equal(m[1:-1, 1:-1] == 200, ref)
    np.testing.assert_array_equal(array_of(img), np.where(ref, 0, a))
    ys, xs = np.nonzero(ref)
    assert (rect.x, rect.y, rect.width, rect.height) == (xs.min(), ys.min(), np.ptp(xs) + 1, np.ptp(ys) + 1)
    assert area == rect.width * rect.height


def floating_reference(a, seed, lo, up, eight):
    """Pixels reachable from seed by steps whose value lies in [prev - lo, prev + up]."""
    h, w = a.shape
    seen = np.zeros(a.shape, bool)
    seen[seed] = True
    stack = [seed]
    steps = [(1, 0), (-1, 0), (0, 1), (0, -1)] + ([(1, 1), (1, -1), (-1, 1), (-1, -1)] if eight else [])
    while stack:
        y, x = stack.pop()
        for dy, dx in steps:
            ny, nx = y + dy, x + dx
            if 0 <= ny < h and 0 <= nx < w and not seen[ny, nx] and a[y, x] - lo <= a[ny, nx] <= a[y, x] + up:
                seen[ny, nx] = True
                stack.append((ny, nx))
    return seen


@pytest.mark.parametrize("eight", [False, True])
def test_floating_range_fill_of_colour_and_float_images(eight):
    rng = np.random.default_rng(11)
    g = ndimage.uniform_filter(rng.random((50, 40)), 4) * 100
    ref = floating_reference(g, (25, 20), 0.8, 0.5, eight)
    img = mat_from(g.astype(np.float64))
    P.flood_fill(img, P.OvPoint(20, 25), P.OvScalar(-1, 0, 0, 0), None, P.OvScalar(0.8, 0, 0, 0),
                 P.OvScalar(0.5, 0, 0, 0), 8 if eight else 4)
    np.testing.assert_array_equal(array_of(img) == -1, ref)
    # Rows wider than the fill's windows, grey levels, a new value the range could join (the fill
    # needs a working mask then); each fill leaves nothing behind for the next one.
    wide = (ndimage.uniform_filter(rng.random((70, 300)), 15) * 255).astype(np.uint8)
    changed = 0
    for sp in ((35, 150), (0, 299), (35, 150)):
        want = floating_reference(wide.astype(int), sp, 2, 1, eight)
        value = int(wide[sp]) + 1
        filled = mat_from(wide)
        P.flood_fill(filled, P.OvPoint(sp[1], sp[0]), P.OvScalar(value, 0, 0, 0), None, P.OvScalar(2, 0, 0, 0),
                     P.OvScalar(1, 0, 0, 0), 8 if eight else 4)
        np.testing.assert_array_equal(array_of(filled), np.where(want, value, wide))
        changed += (want & (wide != value)).sum()
    assert changed > 500
    rgb = np.stack([np.where(ref, 10, 200), np.full(ref.shape, 5), np.where(ref, 7, 9)], 2).astype(np.uint8)
    img = mat_from(rgb)
    P.flood_fill(img, P.OvPoint(20, 25), P.OvScalar(1, 2, 3, 0))
    np.testing.assert_array_equal((array_of(img) == [1, 2, 3]).all(2), ndimage.label(ref, CROSS)[0] ==
                                  ndimage.label(ref, CROSS)[0][25, 20])


def test_fill_mask_rules():
    a = np.zeros((8, 10), np.uint8)
    mask = np.zeros((10, 12), np.uint8)
    mask[1:-1, 6] = 1  # a wall at image column 5
    img, m = mat_from(a), mat_from(mask)
    assert P.flood_fill(img, m, P.OvPoint(1, 1), P.OvScalar(9, 0, 0, 0), None, P.OvScalar(0, 0, 0, 0),
                        P.OvScalar(0, 0, 0, 0), 4 | P.kFloodfillMaskOnly) == 5 * 8
    assert (array_of(img) == 0).all() and (array_of(m)[1:-1, 1:6] == 1).all() and (array_of(m)[1:-1, 7:11] == 0).all()
    # A second fill cannot enter the first one's pixels; a seed on a marked pixel fills nothing.
    assert P.flood_fill(img, m, P.OvPoint(1, 1), P.OvScalar(9, 0, 0, 0)) == 0
    assert P.flood_fill(img, m, P.OvPoint(8, 1), P.OvScalar(9, 0, 0, 0)) == 4 * 8
    assert (array_of(img)[:, 6:] == 9).all() and (array_of(img)[:, :6] == 0).all()
    # Fills without a mask leave nothing behind for the next one.
    stripes = mat_from(np.tile(np.array([0, 0, 5], np.uint8), (8, 4))[:, :10])
    for value in (1, 2, 3):
        assert P.flood_fill(stripes, P.OvPoint(0, 0), P.OvScalar(value, 0, 0, 0)) == 2 * 8
        assert (array_of(stripes)[:, :2] == value).all() and (array_of(stripes)[:, 2] == 5).all()
    with pytest.raises(Exception):
        P.flood_fill(stripes, P.OvPoint(0, 9), P.OvScalar(1, 0, 0, 0))
    assert P.flood_fill(stripes, P.OvPoint(3, 0), P.OvScalar(9, 0, 0, 0), None, P.OvScalar(), P.OvScalar(), 8) == 2 * 8
    for bad in ((mat_from(a), P.Mat(), P.OvPoint(10, 0), P.OvScalar(1, 0, 0, 0)),
                (mat_from(a), mat_from(np.zeros((8, 10), np.uint8)), P.OvPoint(0, 0), P.OvScalar(1, 0, 0, 0))):
        with pytest.raises(Exception):
            P.flood_fill(*bad)
    with pytest.raises(TypeError, match="Wrong number or type of arguments for overloaded function 'flood_fill'"):
        P.flood_fill(mat_from(a), P.OvPoint(0, 0), None, None, P.OvScalar(), P.OvScalar(), 4)


def test_magic_wand_and_scribbles():
    segmentation = pytest.importorskip("skimage.segmentation")
    rng = np.random.default_rng(2)
    a = ndimage.uniform_filter(rng.integers(0, 256, (40, 50)).astype(float), 7).astype(np.uint8)
    res = P.Mat()
    assert P.magic_wand_select(mat_from(a), P.Point2i(25, 20), 5, res)
    ref = segmentation.flood(a, (20, 25), tolerance=5, connectivity=1)
    np.testing.assert_array_equal(array_of(res), ref * 255)
    region = P.MultiPolygon2i()
    assert P.magic_wand_select(mat_from(a), P.Point2i(25, 20), 5, region)
    assert sum(shoelace(r) for rings in rings_of(region) for r in rings) == ref.sum()
    roi = P.MultiPolygon2i()
    P.find_contours(mat_from(np.pad(np.ones((20, 20), np.uint8), ((10, 10), (15, 15)))), roi)
    assert P.magic_wand_select(mat_from(a), P.Point2i(25, 20), 5, region, roi)
    inside = raster(rings_of(roi)[0], a.shape)
    ref_roi = segmentation.flood(np.where(inside, a, 255 if a[20, 25] < 128 else 0), (20, 25), tolerance=5,
                                 connectivity=1) & inside
    np.testing.assert_array_equal(raster([r for rings in rings_of(region) for r in rings], a.shape), ref_roi)
    assert not P.magic_wand_select(mat_from(a), P.Point2i(50, 0), 5, res)
    with pytest.raises(TypeError):
        P.magic_wand_select(mat_from(a), P.Point2i(1, 1), -1, res)
    # Two noisy halves split by a strong edge; the scribbles pick them.
    b = np.where(np.arange(60)[None, :] < 35, 60, 180) + rng.integers(-15, 16, (30, 60))
    fg, bg = P.Point2iVec(), P.Ring2i([P.Point2i(55, 5), P.Point2i(50, 25)])
    fg.push_back(P.Point2i(5, 15))
    out = P.Mat()
    assert P.scribble_selection(mat_from(b.astype(np.uint8)), fg, bg, out)
    np.testing.assert_array_equal(array_of(out), np.where(np.arange(60)[None, :] < 35, 255, 0) * np.ones((30, 1)))
    assert not P.scribble_selection(mat_from(b.astype(np.uint8)), fg, P.Point2iVec(), out)
    with pytest.raises(TypeError):
        P.scribble_selection(mat_from(b.astype(np.uint8)), [P.Point2i(1, 1)], bg, out)


def test_region_morphology_against_ndimage():
    a = np.zeros((30, 34), np.uint8)
    a[5:20, 6:14] = 1
    a[9:13, 9:11] = 0
    a[22:26, 20:30] = 1
    src = P.MultiPolygon2i()
    P.find_contours(mat_from(a), src)
    ops = {P.kMorphologyDilate: ndimage.binary_dilation, P.kMorphologyErode: ndimage.binary_erosion,
           P.kMorphologyOpen: ndimage.binary_opening, P.kMorphologyClose: ndimage.binary_closing}
    for shape, footprint in ((P.kMorphologyRect, np.ones((3, 5), bool)),
                             (P.kMorphologyCircle, array_of(P.get_structuring_element(P.kMorphologyCircle,
                                                                                      P.OvSize(5, 5))) != 0)):
        ksize = P.OvSize(footprint.shape[1], footprint.shape[0])
        for op, theirs in ops.items():
            res = P.MultiPolygon2i()
            P.morphology(src, res, op, ksize, shape)
            padded = np.pad(a, 8) != 0
            expected = theirs(padded, footprint) if op != P.kMorphologyClose else \
                ndimage.binary_erosion(ndimage.binary_dilation(padded, footprint), footprint, border_value=0)
            got = raster([[(x + 8, y + 8) for x, y in r] for rings in rings_of(res) for r in rings], padded.shape)
            np.testing.assert_array_equal(got, expected, err_msg=f"op {op} shape {shape}")
    with pytest.raises(Exception):
        P.morphology(src, P.MultiPolygon2i(), P.kMorphologyGradient, P.OvSize(3, 3))
    with pytest.raises(Exception):
        P.morphology(src, P.MultiPolygon2i(), P.kMorphologyDilate, P.OvSize(4, 3))


def test_binding_conversions_and_choices():
    square = P._InputArray(points_mat([(0, 0), (4, 0), (4, 4), (0, 4)]))
    raises_text(TypeError, "invalid null reference in method 'bounding_rect', argument 1 of type 'ovix::InputArray'",
                P.bounding_rect, None)
    raises_text(TypeError, "invalid null reference in method 'point_polygon_test', argument 2 of type 'ovix::Point2f'",
                P.point_polygon_test, square, None, True)
    for call, args in ((P.arc_length, (square, 1)), (P.corner_sub_pix, (P.Mat(), P.Point2fVec(), P.OvSize(), P.OvSize())),
                       (P.approx_poly_dp, (P.Ring2i(), P.Point2iVec(), 1.0)),
                       (P.min_enclosing_circle, (P.Point2fVec(), P.OvPoint2f(), P.OvMatx11f().val)),
                       (P.magic_wand_select, (P.Mat(), P.Point2i(0, 0), 4294967296, P.Mat()))):
        with pytest.raises(TypeError, match="Wrong number or type of arguments for overloaded function"):
            call(*args)
    assert isinstance(P.arc_length(square, True), float) and isinstance(P.contour_area(square), float)
    r = P.bounding_rect(square)
    assert (r.x, r.y, r.width, r.height) == (0, 0, 5, 5)
    # Geometry point sequences serve as point lists, read and written in place.
    ring = P.Ring2f([P.Point2f(0, 0), P.Point2f(3, 0), P.Point2f(0, 4)])
    centre, radius = P.Point2f(), P.OvMatx11f()
    assert P.min_enclosing_circle(ring, centre, radius.val) is True
    assert (centre.x, centre.y, float_at(radius.val)) == (1.5, 2.0, 2.5)
    result = P.LineString2i()
    P.approx_poly_dp(P.Ring2i([P.Point2i(0, 0), P.Point2i(1, 0), P.Point2i(2, 0)]), result, 0.1, False)
    assert [(p.x, p.y) for p in result] == [(0, 0), (2, 0)]
    assert P.find_contours.__doc__.startswith("\n Finds contours in a binary image.")
    assert P.flood_fill.__doc__.startswith("\n Fills a connected component with the given color.")
    assert "*Overload 3:*\nselect regions with scribble points" in P.scribble_selection.__doc__
