#!/usr/bin/python3
"""Every answer of the edge tools over a fixed set of scenes, one line each, so that two builds'
answers can be set side by side (a change of speed must leave them as they were).

Scenes (seeded): discs and rings of radius 3-150 at sub-pixel places (blur 0.5-2, noise 0-8,
both polarities, full turns and arcs, auto and set calipers), hard-edged (area-sampled) discs
and steps, straight steps at angles, ellipses, stripes, wedges, noise and smooth texture, and the
coins of scikit-image's `coins` image.  Tools: FindCircle, FindLine, FindEllipse (answers, edge
points, inner masks), FindEdgePair, TipPosition, CaliperSingleEdge and CaliperDualEdge (every
result).

Usage: PYTHONPATH=<module folder>:<oracles> bench/finders_answers.py > answers.txt
       bench/finders_answers.py --compare A.txt B.txt   (the largest difference per tool, and
       every line whose found / not-found answer or point count differs)
"""

import math
import sys


def compare(a_path, b_path):
    def load(p):
        out = {}
        for line in open(p):
            key, _, vals = line.rstrip("\n").partition(": ")
            out[key] = vals.split()
        return out

    a, b = load(a_path), load(b_path)
    worst, same, differ, decisions = {}, 0, 0, []
    for key in a:
        tool = key.split()[0]
        va, vb = a[key], b.get(key)
        if vb is None or len(va) != len(vb):
            decisions.append(key)
            continue
        d = 0.0
        for x, y in zip(va, vb):
            if x == y:
                continue
            try:
                fx, fy = float(x), float(y)
            except ValueError:
                d = math.inf
                continue
            if math.isnan(fx) and math.isnan(fy):
                continue
            d = max(d, abs(fx - fy))
        if d == math.inf:
            decisions.append(key)
        same += d == 0
        differ += d > 0
        worst[tool] = max(worst.get(tool, 0.0), d)
    print("lines: %d, identical %d, differing %d, decisions or counts differing %d" %
          (len(a), same, differ, len(decisions)))
    for tool, d in sorted(worst.items()):
        print("  %-18s largest difference %.3g" % (tool, d))
    for key in decisions:
        print("  differs:", key)


def main():
    import numpy as np
    import scipy.special as special
    import pyovix as P

    def mat(a):
        a = np.ascontiguousarray(np.clip(np.round(a), 0, 255).astype(np.uint8))
        m = P.Mat()
        assert m.from_chars(a.tobytes(), a.shape[0], a.shape[1], 0, 1)
        return m

    def fmt(v):
        if isinstance(v, bool):
            return "T" if v else "F"
        if isinstance(v, int):
            return str(v)
        return repr(float(v))

    def emit(key, values):
        print("%s: %s" % (key, " ".join(fmt(v) for v in values)))

    def points(tool_points):
        out = []
        for p in tool_points:
            out += [p.x, p.y]
        return out

    rng = np.random.default_rng(20261230)

    def grid(h, w):
        return np.mgrid[0:h, 0:w].astype(np.float64)

    def noise(shape, sigma):
        return rng.normal(0, sigma, shape) if sigma > 0 else np.zeros(shape)

    def texture(shape, scale):
        from scipy import ndimage
        t = ndimage.gaussian_filter(rng.normal(0, 1, shape), scale)
        return 128 + 60 * t / t.std()

    def area_disc(size, cx, cy, r, lo, hi, sub=8):
        # Each pixel the share of its square inside the disc (sub x sub samples).
        yy, xx = grid(size * sub, size * sub)
        xx = (xx + 0.5) / sub - 0.5
        yy = (yy + 0.5) / sub - 0.5
        inside = (np.hypot(xx - cx, yy - cy) <= r).astype(float)
        share = inside.reshape(size, sub, size, sub).mean(axis=(1, 3))
        return lo + (hi - lo) * share

    def configure(f, auto, width, space, ew, pol, thr):
        f.set_caliper_auto(auto)
        if not auto:
            f.set_caliper_width(width)
            f.set_caliper_space(space)
        f.set_edge_width(ew)
        f.set_edge_polarity(pol)
        f.set_edge_threshold(thr)

    def find_circle(key, img, c, r0, r1, a0=0.0, span=2 * math.pi, auto=True, width=5, space=2, ew=2, pol=2,
                    thr=10.0):
        f = P.FindCircle()
        if not f.set_roi(P.Point2f(*c), r0, r1, P.Radian(a0), P.Radian(span)):
            emit("circle " + key, ["roi-refused"])
            return
        configure(f, auto, width, space, ew, pol, thr)
        arc = P.Arc2f()
        rms = P.OvVec1d()
        ok = f.execute(img, arc, rms(0))
        pts, mask = P.MultiPoint2f(), P.BoolVec()
        f.get_edge_points(pts, mask)
        vals = [ok, arc.center.x, arc.center.y, arc.radius] if ok else [ok]
        emit("circle " + key, vals + [len(pts)] + points(pts) + [bool(m) for m in mask])

    def find_line(key, img, roi, auto=True, width=5, space=2, ew=2, pol=2, thr=10.0, order=None):
        f = P.FindLine()
        f.set_roi(roi)
        configure(f, auto, width, space, ew, pol, thr)
        if order is not None:
            f.set_edge_order(order)
        seg = P.Segment2f()
        ok = f.execute(img, seg)
        pts, mask = P.MultiPoint2f(), P.BoolVec()
        f.get_edge_points(pts, mask)
        vals = [ok, seg.first.x, seg.first.y, seg.second.x, seg.second.y] if ok else [ok]
        emit("line " + key, vals + [len(pts)] + points(pts) + [bool(m) for m in mask])

    # ---- Discs ----
    k = 0
    for r in (3, 6, 12, 25, 40, 80, 150):
        for blur in (0.5, 1.0, 2.0):
            for sigma in (0, 2, 8):
                size = int(2 * r + 40)
                cx, cy = size / 2 + rng.uniform(-1, 1), size / 2 + rng.uniform(-1, 1)
                yy, xx = grid(size, size)
                lo, hi = (50, 170) if k % 2 == 0 else (200, 60)
                img = lo + (hi - lo) * special.ndtr((r - np.hypot(xx - cx, yy - cy)) / blur) + noise((size, size), sigma)
                m = mat(img)
                reach = max(3.0, 0.3 * r)
                c = (cx + rng.uniform(-1, 1), cy + rng.uniform(-1, 1))
                find_circle("disc%d r%g b%g n%g" % (k, r, blur, sigma), m, c, max(0.5, r - reach), r + reach)
                if r < 12:
                    find_circle("disc%d fine" % k, m, c, max(0.5, r - reach), r + reach, auto=False, width=1, space=0,
                                ew=1)
                else:
                    find_circle("disc%d arc" % k, m, c, r - reach, r + reach, a0=rng.uniform(0, 6), span=2.0)
                    find_circle("disc%d set" % k, m, c, r + reach, r - reach, auto=False, width=3, space=1, ew=3)
                k += 1
    for j in range(8):
        size, r = 90, 20 + 3 * j + rng.uniform(0, 1)
        cx, cy = 45 + rng.uniform(-1, 1), 45 + rng.uniform(-1, 1)
        m = mat(area_disc(size, cx, cy, r, 30, 220))
        find_circle("hard%d" % j, m, (45, 45), r - 8, r + 8)
    for j in range(6):
        m = mat(128 + noise((140, 140), 10) if j < 3 else texture((140, 140), 2 + j))
        find_circle("noise%d" % j, m, (70, 70), 20, 60)
        find_line("noise%d" % j, m, P.RotateRect2f(P.Point2f(70, 70), P.Size2f(100, 60), P.Radian(0.1 * j)))

    # ---- Lines ----
    k = 0
    for angle in (0.0, 0.05, 0.2, 0.7, 1.4, 2.5):
        for blur in (0.5, 1.0, 2.5):
            for sigma in (0, 2, 6):
                w, h = 320, 200
                x0, y0 = 160 + rng.uniform(-2, 2), 100 + rng.uniform(-2, 2)
                yy, xx = grid(h, w)
                d = (xx - x0) * -math.sin(angle) + (yy - y0) * math.cos(angle)
                lo, hi = (40, 190) if k % 3 else (210, 90)
                img = lo + (hi - lo) * special.ndtr(d / blur) + noise((h, w), sigma)
                m = mat(img)
                roi = P.RotateRect2f(P.Point2f(160, 100), P.Size2f(220, 60), P.Radian(angle))
                find_line("step%d a%g b%g n%g" % (k, angle, blur, sigma), m, roi)
                if k % 4 == 0:
                    find_line("step%d set" % k, m, roi, auto=False, width=8, space=3, ew=1, order=k % 3)
                k += 1
    for j in range(6):
        # Area-sampled hard step at a small slope.
        w, h, sub = 200, 80, 8
        yy, xx = grid(h * sub, w * sub)
        xx, yy = (xx + 0.5) / sub - 0.5, (yy + 0.5) / sub - 0.5
        slope = 0.02 * j
        share = (yy > 40.3 + slope * (xx - 100)).astype(float).reshape(h, sub, w, sub).mean(axis=(1, 3))
        m = mat(40 + 160 * share + noise((h, w), 1))
        find_line("hardstep%d" % j, m, P.RotateRect2f(P.Point2f(100, 40), P.Size2f(160, 40), P.Radian(0)))
    # Two steps close together (blends) and clutter.
    for j in range(6):
        w, h = 240, 120
        yy, xx = grid(h, w)
        gap = 2 + j
        img = 60 + 70 * special.ndtr((yy - 60.2) / 1.0) + 70 * special.ndtr((yy - 60.2 - gap) / 1.0) + noise((h, w), 2)
        find_line("pair%d" % j, mat(img), P.RotateRect2f(P.Point2f(120, 60), P.Size2f(200, 50), P.Radian(math.pi / 2)))

    # ---- Ellipses ----
    for j in range(10):
        size = 160
        cx, cy, a, b, t = 80 + rng.uniform(-2, 2), 80 + rng.uniform(-2, 2), 50 + 2 * j, 30 + j, rng.uniform(0, 3)
        yy, xx = grid(size, size)
        u = (xx - cx) * math.cos(t) + (yy - cy) * math.sin(t)
        v = -(xx - cx) * math.sin(t) + (yy - cy) * math.cos(t)
        rho = np.hypot(u / a, v / b)
        img = 50 + 140 * special.ndtr((1 - rho) * min(a, b) / 1.0) + noise((size, size), j % 3 * 2)
        f = P.FindEllipse()
        f.set_roi(P.Ellipse2f(P.Point2f(80, 80), P.Size2f(a, b), P.Radian(t)), P.Radian(0), P.Radian(2 * math.pi),
                  16.0, j % 2)
        e = P.Ellipse2f()
        ok = f.execute(mat(img), e)
        pts = P.MultiPoint2f()
        f.get_edge_points(pts)
        emit("ellipse %d" % j, ([ok, e.center.x, e.center.y, e.axis.w, e.axis.h, e.radian.radian] if ok else [ok]) +
             [len(pts)] + points(pts))

    # ---- Edge pairs and tips ----
    for j in range(8):
        w = 200
        yy, xx = grid(w, w)
        x1, x2 = 90.3 + rng.uniform(-1, 1), 90.3 + 6 + 3 * j
        inside = special.ndtr((xx - x1) / 1.0) * special.ndtr((x2 - xx) / 1.0)
        img = mat(40 + 150 * inside + noise((w, w), j % 4))
        s = P.LineProfileCaliperSet()
        s.set_lineseg(P.Segment2f(P.Point2f(100, 150), P.Point2f(100, 50)))
        s.set_caliper_height(80)
        s.set_caliper_width(5)
        s.set_caliper_space(1)
        f = P.FindEdgePair(s)
        ok = f.execute(img)
        a, b = P.Segment2f(), P.Segment2f()
        f.get_line_edge_pair(a, b)
        p1, m1, p2, m2 = P.MultiPoint2f(), P.BoolVec(), P.MultiPoint2f(), P.BoolVec()
        f.get_edge1_points(p1, m1)
        f.get_edge2_points(p2, m2)
        emit("edgepair %d" % j, [ok, a.first.x, a.first.y, a.second.x, a.second.y, b.first.x, b.first.y,
                                 b.second.x, b.second.y] + points(p1) + points(p2) + [bool(v) for v in m1] +
             [bool(v) for v in m2])
    for j in range(6):
        w = 200
        yy, xx = grid(w, w)
        v = 60 + (0.3 + 0.1 * j) * np.abs(xx - 101.5 - 0.3 * j) - yy
        img = mat(40 + 150 * special.ndtr(v / 1.0) + noise((w, w), j % 3))
        tip = P.TipPosition()
        tip.set_roi(P.RotateRect2f(P.Point2f(100, 80), P.Size2f(120, 60), P.Radian(math.pi)))
        res = P.TipPositionResults()
        ok = tip.execute(img, res)
        emit("tip %d" % j, [ok, len(res.edge_pts)] + points(res.edge_pts) + list(res.offsets) +
             [res.max_offset_idx, res.min_offset_idx])

    # ---- Single and dual calipers ----
    for j in range(24):
        w, h = 160, 40
        yy, xx = grid(h, w)
        img = np.full((h, w), 60.0)
        for e in range(1 + j % 4):
            x = 30 + 25 * e + rng.uniform(0, 1)
            img += (50 if e % 2 == 0 else -35) * special.ndtr((xx - x) / (0.5 + 0.25 * (j % 5)))
        img = mat(img + noise((h, w), j % 3 * 2))
        rect = P.RotateRect2f(P.Point2f(80, 20), P.Size2f(140, 10 + j % 3 * 5), P.Radian(0.01 * j))
        c = P.CaliperSingleEdge()
        c.set_max_result_num(6)
        c.set_filter_half_size(1 + j % 3)
        ok = c.execute(img, rect)
        vals = [ok, c.get_result_num()]
        r = P.CaliperSingleEdgeResult()
        for i in range(c.get_result_num()):
            c.get_caliper_result(i, r)
            vals += [r.edge_point.x, r.edge_point.y, r.offset, r.contrast, r.score, r.sensitivity, r.polarity]
        emit("single %d" % j, vals)
        d = P.CaliperDualEdge()
        d.set_edge_pair_width(25)
        ok = d.execute(img, rect)
        vals = [ok]
        dr = P.CaliperDualEdgeResult()
        i = 0
        while d.get_caliper_result(i, dr):
            vals += [dr.two_edge_width, dr.center_point.x, dr.center_point.y, dr.score]
            i += 1
        emit("dual %d" % j, vals)

    # ---- Coins ----
    try:
        import skimage.data as D
        from scipy import ndimage
        from skimage import filters, measure, morphology
    except ImportError:
        return
    coins = D.coins()
    bw = morphology.remove_small_objects(ndimage.binary_fill_holes(morphology.binary_opening(
        coins > filters.threshold_otsu(coins), morphology.disk(2))), 300)
    img = mat(coins.astype(float))
    for k, rp in enumerate(measure.regionprops(measure.label(bw))):
        cy, cx = rp.centroid
        r = rp.equivalent_diameter / 2
        if r < 12:
            continue
        find_circle("coin%d" % k, img, (cx + 1.3, cy - 0.7), 0.7 * r, 1.3 * r)
    cam = mat(D.camera().astype(float))
    for j in range(12):
        x, y, a = 60 + 35 * j, 80 + 30 * (j % 5), 0.4 * j
        find_line("camera%d" % j, cam, P.RotateRect2f(P.Point2f(x, y), P.Size2f(120, 50), P.Radian(a)))


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--compare":
        compare(sys.argv[2], sys.argv[3])
    else:
        main()
