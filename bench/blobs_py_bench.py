"""Blob extraction from Python against scikit-image, in one run.

Run with the module on the path: PYTHONPATH=build/python /usr/bin/python3 bench/blobs_py_bench.py

A 4096 x 4096 8-bit image holding about 20,000 small ellipses: threshold, blob search and each
blob's area, centroid and bounding box, through ExtractBlobsExc against skimage.measure.label plus
regionprops (the same three properties read for every region).
"""

import os
import sys
import timeit

import numpy as np

sys.path.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "oracles", "usr", "lib",
                             "python3", "dist-packages"))

import skimage.measure  # noqa: E402

import pyovix as m  # noqa: E402

REPEAT = 3
SIDE = 4096


def scene(seed=7):
    rng = np.random.default_rng(seed)
    img = rng.integers(0, 100, (SIDE, SIDE), dtype=np.uint8)
    yy, xx = np.mgrid[-6:7, -6:7]
    for cx, cy in zip(rng.integers(8, SIDE - 8, 26000), rng.integers(8, SIDE - 8, 26000)):
        a, b = rng.uniform(2, 6), rng.uniform(1.5, 4)
        t = rng.uniform(0, np.pi)
        u = xx * np.cos(t) + yy * np.sin(t)
        v = -xx * np.sin(t) + yy * np.cos(t)
        window = img[cy - 6:cy + 7, cx - 6:cx + 7]
        window[(u / a) ** 2 + (v / b) ** 2 <= 1] = 200
    return img


def main():
    img = scene()
    mat = m.Mat()
    assert mat.from_chars(img.tobytes(), SIDE, SIDE, 0, 1)

    def ours():
        tool = m.ExtractBlobsExc()
        tool.set_segment_thresh(128)
        assert tool.execute(mat)
        out = []
        for b in tool.get_all_blobs():
            c = b.get_mass_center()
            r = b.get_bbox()
            out.append((b.area(), c.x, c.y, r.min_corner.x, r.min_corner.y, r.size.w, r.size.h))
        return out

    def peer():
        labels = skimage.measure.label(img >= 128, connectivity=2)
        return [(p.area, p.centroid, p.bbox) for p in skimage.measure.regionprops(labels)]

    n_ours, n_peer = len(ours()), len(peer())
    assert n_ours == n_peer, (n_ours, n_peer)
    t_ours = min(timeit.repeat(ours, number=1, repeat=REPEAT))
    t_peer = min(timeit.repeat(peer, number=1, repeat=REPEAT))
    print("blobs: %d, threads: %s" % (n_ours, os.environ.get("OMP_NUM_THREADS", "all cores")))
    print("ExtractBlobsExc + area/centroid/bbox: %8.1f ms" % (t_ours * 1e3))
    print("skimage label + regionprops:          %8.1f ms" % (t_peer * 1e3))
    print("ratio ours/peer: %.3f" % (t_ours / t_peer))


if __name__ == "__main__":
    main()
