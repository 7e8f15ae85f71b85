"""The numerics from Python against numpy, in one run.

Run with the module on the path: PYTHONPATH=build/python /usr/bin/python3 bench/numerics_py_bench.py [THREADS]
(THREADS sets the library's pool first; by default it has one thread per core).

- gemm of two 512 x 512 float64 matrices against numpy's matmul (numpy's BLAS);
- the SVD of a 256 x 256 float64 matrix against numpy.linalg.svd (thin factors in both);
- PCA of 10000 x 64 float64 samples against numpy's covariance + eigh;
- k-means of 100000 2-D float32 points, k = 8, 20 Lloyd iterations from the same random samples
  as centres, one attempt, against a plain numpy Lloyd loop of the same iterations.
The matrices are made once; the timings cover the computations and the results' creation.  The
thread count of the library's pool is printed; numpy's BLAS uses its own threads.
"""

import sys
import timeit

import numpy as np

import pyovix


def mat(a):
    a = np.ascontiguousarray(a)
    depth = pyovix.OV_64F if a.dtype == np.float64 else pyovix.OV_32F
    m = pyovix.Mat()
    m.from_chars(a.tobytes(), a.shape[0], a.shape[1], depth, 1)
    return m


rng = np.random.default_rng(0)
A, B = rng.standard_normal((512, 512)), rng.standard_normal((512, 512))
mA, mB, dst = mat(A), mat(B), pyovix.Mat()
iA, iB, oDst = pyovix._InputArray(mA), pyovix._InputArray(mB), pyovix._OutputArray(dst)
S = rng.standard_normal((256, 256))
mS = mat(S)
X = rng.standard_normal((10000, 64)) * np.linspace(5, 0.1, 64)
mX = mat(X)
P = np.vstack([rng.standard_normal((12500, 2)) * 0.5 + c for c in rng.uniform(-10, 10, (8, 2))]).astype(np.float32)
mP = mat(P)
ITERS = 20
START = P[rng.choice(len(P), 8, replace=False)]


def numpy_pca():
    values, vectors = np.linalg.eigh(np.cov(X, rowvar=False))
    return values[::-1], vectors[:, ::-1].T


def numpy_lloyd():
    c = START.copy()
    for _ in range(ITERS):
        d = ((P[:, None, :] - c[None, :, :]) ** 2).sum(axis=2)
        labels = d.argmin(axis=1)
        c = np.array([P[labels == k].mean(axis=0) for k in range(8)])
    return labels, c


def ovix_kmeans():
    labels, centers = pyovix.Mat(), pyovix.Mat()
    pyovix.set_rng_seed(1)
    return pyovix.kmeans(pyovix._InputArray(mP), 8, pyovix._InputOutputArray(labels), pyovix.TermCriteria(pyovix.TermCriteria_kCount, ITERS, 0.0), 1, pyovix.kKmeansRandomCenters, pyovix._OutputArray(centers))


PAIRS = [
    ("gemm 512x512 f64 / numpy matmul", lambda: pyovix.gemm(iA, iB, 1.0, pyovix.no_array(), 0.0, oDst), lambda: A @ B),
    ("SVD 256x256 f64 / numpy.linalg.svd", lambda: pyovix.SVD(mS), lambda: np.linalg.svd(S, full_matrices=False)),
    ("PCA 10000x64 f64 / numpy cov + eigh", lambda: pyovix.PCA(mX, pyovix.Mat(), 0), numpy_pca),
    ("kmeans 100000x2 k=8, 20 iterations / numpy Lloyd loop", ovix_kmeans, numpy_lloyd),
]


def best(fn, number):
    return min(timeit.repeat(fn, number=number, repeat=5)) / number


def main():
    if len(sys.argv) > 1:
        pyovix.set_thread_num(int(sys.argv[1]))
    print(f"library threads: {pyovix.get_thread_num()}")
    for name, ours, theirs in PAIRS:
        ours()
        theirs()
        number = 3
        t_ours, t_numpy = best(ours, number), best(theirs, number)
        print(f"{name:58s} ovix {t_ours * 1e3:9.3f} ms   numpy {t_numpy * 1e3:9.3f} ms   ratio {t_ours / t_numpy:6.2f}")


if __name__ == "__main__":
    main()
