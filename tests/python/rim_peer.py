"""The scikit-image way of measuring a rim, the peer the circle finder is judged against: sub-pixel
gradient peaks on rays from a rough centre, RANSAC and a least-squares circle.  Used by the tests
and by bench/finders_refusal_cases.py."""

import math

import numpy as np


def rim_peer(img, cx, cy, r0, r1, rays=180, trials=2000):
    """(x, y, r) of the rim between the radii r0 and r1 about (cx, cy)."""
    from scipy import ndimage
    from skimage import measure

    sm = ndimage.gaussian_filter(img.astype(float), 1.0)
    rs = np.arange(r0, r1, 0.25)
    ts = np.arange(rays) / rays * 2 * math.pi
    # Every ray's profile in one call: the spline's prefilter runs over the image once.
    profs = ndimage.map_coordinates(sm, [cy + np.outer(np.sin(ts), rs), cx + np.outer(np.cos(ts), rs)], order=3,
                                    mode="nearest")
    pts = []
    for t, prof in zip(ts, profs):
        g = np.abs(np.gradient(prof))
        k = int(np.argmax(g[2:-2])) + 2
        den = g[k - 1] - 2 * g[k] + g[k + 1]
        r = rs[k] + (0.5 * (g[k - 1] - g[k + 1]) / den if den else 0) * 0.25
        pts.append((cx + r * math.cos(t), cy + r * math.sin(t)))
    pts = np.array(pts)
    _, inl = measure.ransac(pts, measure.CircleModel, min_samples=3, residual_threshold=1.0, max_trials=trials,
                            random_state=0)
    m = measure.CircleModel()
    m.estimate(pts[inl])
    return tuple(m.params)
