"""Connected components, contours and flood fill from Python against scipy.ndimage and skimage on
the same 4096x4096 images, in one run.

Run: PYTHONPATH=build/python:build/oracles/usr/lib/python3/dist-packages /usr/bin/python3 bench/contours_py_bench.py
"""

import os
import sys
import timeit

import numpy as np
import scipy.ndimage as ndimage
import skimage.measure
import skimage.segmentation

import pyovix as P

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "python"))
from conftest import mat_from  # noqa: E402


def best(f, repeat=5):
    return min(timeit.repeat(f, number=1, repeat=repeat))


rng = np.random.default_rng(0)
noise = (rng.random((4096, 4096)) < 0.5).astype(np.uint8)
smooth = ndimage.uniform_filter(rng.random((4096, 4096)).astype(np.float32), 15)
blobs = (smooth > np.median(smooth)).astype(np.uint8)
grey = (smooth * 255).astype(np.uint8)

m_noise, m_blobs = mat_from(noise), mat_from(blobs)
labels, stats, cents = P.Mat(), P.Mat(), P.Mat()
P.connected_components(m_blobs, labels)
contours, hierarchy = P.Point2iVecVec(), P.OvVec4iVec()
# The seed lies in the largest blob (the fill covers about a third of the image).
blob_labels, _ = ndimage.label(blobs)
largest = np.argmax(np.bincount(blob_labels.ravel())[1:]) + 1
seed = np.unravel_index(np.argmax(blob_labels == largest), blobs.shape)
seed = (int(seed[0]), int(seed[1]))


def scipy_stats():
    lab, n = ndimage.label(noise, np.ones((3, 3)))
    ndimage.find_objects(lab)
    ndimage.sum_labels(np.ones_like(lab), lab, np.arange(1, n + 1))


def fill_time(image=blobs, at=seed, diff=0, repeat=5):
    """One fill on a fresh copy of the image each time (the copy is not timed)."""
    times = []
    for _ in range(repeat):
        m = mat_from(image)
        t0 = timeit.default_timer()
        P.flood_fill(m, P.OvPoint(at[1], at[0]), P.OvScalar(7, 0, 0, 0), None, P.OvScalar(diff, 0, 0, 0),
                     P.OvScalar(diff, 0, 0, 0))
        times.append(timeit.default_timer() - t0)
    return min(times)


centre = (grey.shape[0] // 2, grey.shape[1] // 2)


def floating_fill_time():
    return fill_time(grey, centre, 2)


cases = [
    ("components+stats, 8-conn, random", lambda: P.connected_components_with_stats(
        m_noise, labels, P._OutputArray(stats), P._OutputArray(cents)), scipy_stats),
    ("find_contours list/none, blobs", lambda: P.find_contours(m_blobs, contours, hierarchy, P.kRetrievalList,
                                                               P.kChainApproxNone),
     lambda: skimage.measure.find_contours(blobs, 0.5)),
    ("find_contours tree/simple, blobs", lambda: P.find_contours(m_blobs, contours, hierarchy, P.kRetrievalTree,
                                                                 P.kChainApproxSimple),
     lambda: skimage.measure.find_contours(blobs, 0.5)),
    ("find_contours ccomp, label image", lambda: P.find_contours(labels, contours, hierarchy,
                                                                 P.kRetrievalConnectedComponent, P.kChainApproxSimple),
     lambda: skimage.measure.find_contours(blobs, 0.5)),
    ("flood_fill 4-conn", fill_time,
     lambda: skimage.segmentation.flood_fill(blobs, seed, 7, connectivity=1)),
    # Ours joins a pixel within 2 grey levels of a filled neighbour and covers 98% of the image;
    # the peer has no such rule: its tolerance is about the seed, 16 covering 97% of the image.
    ("flood_fill floating 2, grey (peer: fixed 16)", floating_fill_time,
     lambda: skimage.segmentation.flood_fill(grey, centre, 7, connectivity=1, tolerance=16)),
]
print(f"threads: {P.get_thread_num()}")
for name, ours, peer in cases:
    t_ours = ours() if ours in (fill_time, floating_fill_time) else best(ours)
    t_peer = best(peer, 1 if "find_contours" in name else 3)
    print(f"{name:45s} ovix {t_ours * 1e3:8.1f} ms   peer {t_peer * 1e3:8.1f} ms   ratio {t_peer / t_ours:5.1f}x")
