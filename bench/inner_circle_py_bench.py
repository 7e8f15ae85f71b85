"""The inner circle of regions from Python: random masks (many holes), a filled square, a bar and
a ring, against scipy.ndimage.distance_transform_edt of the half-pixel lattice (the lattice
maximum alone, which the region refines between lattice points); then pieces whose bounding boxes
hold tens of millions of pixels (a filled rectangle, a thin diagonal band), too large for the
peer.  Peak memory: the growth of the process's peak resident set over one call (Linux).

Run with the module on the path: PYTHONPATH=build/python /usr/bin/python3 bench/inner_circle_py_bench.py
"""

import ctypes
import os
import sys
import timeit

import numpy as np

sys.path.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "oracles", "usr", "lib",
                             "python3", "dist-packages"))

import scipy.ndimage  # noqa: E402

import pyovix as m  # noqa: E402

REPEAT = 5


def region_of(mask):
    rows, cols = mask.shape
    mat = m.Mat()
    assert mat.from_chars((mask.astype(np.uint8) * 255).tobytes(), rows, cols, 0, 1)
    return m.Region(mat)


def lattice_max(mask):
    """The largest distance from a half-pixel lattice point to the outside pixel squares."""
    inside = np.pad(mask, 1)
    up = np.repeat(np.repeat(inside, 2, axis=0), 2, axis=1)[:-1, :-1]
    # A point between two centres touches both squares: free only where both are inside.
    free = up.copy()
    free[1::2, :] &= up[2::2, :]
    free[:, 1::2] &= free[:, 2::2]
    return scipy.ndimage.distance_transform_edt(free).max() / 2


def peak_growth_mb(call):
    """The growth of the peak resident set over call(), in MB (the peak reset first)."""
    def status(key):
        with open("/proc/self/status") as f:
            for line in f:
                if line.startswith(key):
                    return int(line.split()[1]) / 1024.0
        return 0.0

    ctypes.CDLL("libc.so.6").malloc_trim(0)  # what earlier calls freed leaves the resident set
    with open("/proc/self/clear_refs", "w") as f:
        f.write("5")
    base = status("VmRSS")
    call()
    return status("VmHWM") - base


def diagonal_band(side, across):
    ring = m.Ring2i([m.Point2i(x, y) for x, y in
                     [(0, 0), (across, 0), (side, side - across), (side, side), (side - across, side), (0, across)]])
    polygon = m.Polygon2i()
    polygon.outer = ring
    return m.Region(polygon)


def large_cases():
    return [("filled 9000x8000", m.Region(m.Rect2i(m.Point2i(0, 0), m.Point2i(9000, 8000)))),
            ("filled 3000x3000", m.Region(m.Rect2i(m.Point2i(0, 0), m.Point2i(3000, 3000)))),
            ("diagonal band 8 in 9000x9000", diagonal_band(9000, 8)),
            ("diagonal band 400 in 9000x9000", diagonal_band(9000, 400))]


def cases():
    rng = np.random.default_rng(5)
    out = []
    for n in (200, 300, 1000):
        out.append(("random 50%% %dx%d" % (n, n), rng.random((n, n)) < 0.5))
    out.append(("square 1000x1000", np.ones((1000, 1000), dtype=bool)))
    out.append(("bar 200x1000", np.ones((200, 1000), dtype=bool)))
    yy, xx = np.mgrid[0:2070, 0:2070]
    d = np.hypot(xx - 1035.3, yy - 1035.1)
    out.append(("ring radius 1000, width 30", (d < 1015) & (d > 985)))
    return out


def main():
    print("%-30s %12s %9s %10s %14s %10s" % ("region", "inner_circle", "peak MB", "radius", "scipy lattice", "max"))
    for name, mask in cases():
        region = region_of(mask)
        peak = peak_growth_mb(region.inner_circle)
        circle = region.inner_circle()[0]
        t_ours = min(timeit.repeat(region.inner_circle, number=1, repeat=REPEAT))
        t_peer = min(timeit.repeat(lambda: lattice_max(mask), number=1, repeat=REPEAT))
        print("%-30s %9.2f ms %9.1f %10.4f %11.2f ms %10.4f" % (name, t_ours * 1e3, peak, circle.radius, t_peer * 1e3,
                                                               lattice_max(mask)))
    for threads in (1, 6):
        m.set_thread_num(threads)
        print("\n%d thread%s" % (threads, "s" if threads > 1 else ""))
        for name, region in large_cases():
            peak = peak_growth_mb(region.inner_circle)
            circle = region.inner_circle()[0]
            t_ours = min(timeit.repeat(region.inner_circle, number=1, repeat=3))
            print("%-30s %9.2f ms %9.1f %10.4f" % (name, t_ours * 1e3, peak, circle.radius))


if __name__ == "__main__":
    main()
