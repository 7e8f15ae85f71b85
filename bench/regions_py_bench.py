"""Region morphology and set operations from Python against scipy.ndimage and numpy, in one run.

Run with the module on the path: PYTHONPATH=build/python /usr/bin/python3 bench/regions_py_bench.py

Two 4096 x 4096 regions of about 26,000 small ellipses each (the blob benchmark's scene): the dilation of one by a 15 x 15
rectangle against scipy.ndimage.binary_dilation, its dilation by a disc of radius 40 against the
Euclidean distance transform (scipy.ndimage.distance_transform_edt) thresholded, and their union and intersection against numpy's
boolean operators on the masks (the regions and masks are made once, outside the timings; the
answers are checked equal first).  Each case is timed twice: each side's calls in a row (its data
stays in the caches from call to call), and the two sides' calls alternated (each call finds what
the other side's last call left in the caches; the peers' masks are several times the regions'
runs, so ours then read their input from memory).
"""

import os
import sys
import timeit

import numpy as np

sys.path.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "oracles", "usr", "lib",
                             "python3", "dist-packages"))

import scipy.ndimage  # noqa: E402

import pyovix as m  # noqa: E402

sys.path.append(os.path.dirname(os.path.abspath(__file__)))
import blobs_py_bench  # noqa: E402

# Each side's best of several runs: the machines these run on are shared and noisy.
REPEAT = 7
SIDE = 4096


def scene(seed):
    """About 26,000 small ellipses (the scene of the blob benchmark)."""
    return blobs_py_bench.scene(seed) >= 128


def region_of(mask):
    mat = m.Mat()
    assert mat.from_chars((mask.astype(np.uint8) * 255).tobytes(), SIDE, SIDE, 0, 1)
    return m.Region(mat)


def mask_of(region, pad=0):
    out = region.transform_translate(pad, pad).to_mat(m.OvSize(SIDE + 2 * pad, SIDE + 2 * pad))
    buf = bytearray(out.total())
    out.to_chars(buf, len(buf))
    return np.frombuffer(bytes(buf), dtype=np.uint8).reshape(out.rows, out.cols) != 0


def main():
    mask_a, mask_b = scene(7), scene(8)
    a, b = region_of(mask_a), region_of(mask_b)
    k = m.OvSize(15, 15)
    se = np.ones((15, 15), dtype=bool)
    # the same two scenes dilated by the rectangle, cut to the image: longer runs, and more of them
    # (each ellipse reaches over 14 more rows)
    da, db = a.dilation_rectangle(k), b.dilation_rectangle(k)
    dmask_a, dmask_b = mask_of(da), mask_of(db)
    da, db = region_of(dmask_a), region_of(dmask_b)
    cases = [
        ("dilation 15x15", lambda: a.dilation_rectangle(k), lambda: scipy.ndimage.binary_dilation(mask_a, se),
         "scipy.ndimage.binary_dilation"),
        ("dilation disc 40", lambda: a.dilation_circle(40.0),
         lambda: scipy.ndimage.distance_transform_edt(~mask_a) <= 40.0, "scipy EDT <= 40"),
        ("union", lambda: a.union2(b), lambda: mask_a | mask_b, "numpy |"),
        ("intersection", lambda: a.intersection(b), lambda: mask_a & mask_b, "numpy &"),
        ("union, dilated", lambda: da.union2(db), lambda: dmask_a | dmask_b, "numpy |"),
        ("inters., dilated", lambda: da.intersection(db), lambda: dmask_a & dmask_b, "numpy &"),
    ]
    # The answers agree (the dilation compared inside a margin that holds what grows outside).
    pad = 7
    assert np.array_equal(mask_of(a.dilation_rectangle(k), pad),
                          scipy.ndimage.binary_dilation(np.pad(mask_a, pad), se))
    assert np.array_equal(mask_of(a.dilation_circle(40.0)), scipy.ndimage.distance_transform_edt(~mask_a) <= 40.0)
    assert np.array_equal(mask_of(a.union2(b)), mask_a | mask_b)
    assert np.array_equal(mask_of(a.intersection(b)), mask_a & mask_b)
    assert np.array_equal(mask_of(da.union2(db)), dmask_a | dmask_b)
    assert np.array_equal(mask_of(da.intersection(db)), dmask_a & dmask_b)
    print("pixels: %d and %d, threads: %s" % (int(sum(a.area())), int(sum(b.area())),
                                            os.environ.get("OMP_NUM_THREADS", "all cores")))
    for name, ours, peer, peer_name in cases:
        t_ours = min(timeit.repeat(ours, number=1, repeat=REPEAT))
        t_peer = min(timeit.repeat(peer, number=1, repeat=REPEAT))
        print("%-15s Region: %8.2f ms   %-30s %8.2f ms   ratio ours/peer: %.3f" %
              (name, t_ours * 1e3, peer_name + ":", t_peer * 1e3, t_ours / t_peer))
        alternated = [(timeit.timeit(ours, number=1), timeit.timeit(peer, number=1)) for _ in range(REPEAT)]
        a_ours, a_peer = min(t for t, _ in alternated), min(t for _, t in alternated)
        print("%-15s Region: %8.2f ms   %-30s %8.2f ms   ratio ours/peer: %.3f" %
              ("  alternated", a_ours * 1e3, peer_name + ":", a_peer * 1e3, a_ours / a_peer))


if __name__ == "__main__":
    main()
