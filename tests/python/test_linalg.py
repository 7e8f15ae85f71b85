"""Decompositions and matrix algebra on image matrices (SVD, PCA, LDA, gemm ... mahalanobis,
k-means, raw-array solvers and norms), checked against numpy.linalg."""

import numpy as np
import pytest

import pyovix
from conftest import _pyovix, count_text, overload_text, raises_text
from numerics_support import arr, ia, ioa, mat, oa, shape

RNG = np.random.default_rng(7)
FLOATS = [np.float32, np.float64]
TOL = {np.float32: 2e-4, np.float64: 1e-10}


def close(a, b, dtype, scale=1.0):
    np.testing.assert_allclose(a, b, rtol=0, atol=TOL[dtype] * max(1.0, scale))


def scalar(*values):
    return pyovix.OvScalar(*values)


def largest_entry_positive(rows):
    for r in rows:
        assert r[np.argmax(np.abs(r))] > 0


# ---------------------------------------------------------------------------------------------
# SVD


@pytest.mark.parametrize("dtype", FLOATS)
@pytest.mark.parametrize("rows, cols", [(1, 1), (3, 3), (5, 3), (3, 5), (40, 24), (24, 40)])
@pytest.mark.parametrize("flags", [pyovix.SVD_kDefault, pyovix.SVD_kFullUV, pyovix.SVD_kModifyA])
def test_svd_factors_match_numpy(dtype, rows, cols, flags):
    a = RNG.standard_normal((rows, cols)).astype(dtype)
    s = pyovix.SVD(mat(a, dtype), flags)
    k = min(rows, cols)
    full = flags == pyovix.SVD_kFullUV
    u, w, vt = arr(s.u), arr(s.w), arr(s.vt)
    assert w.dtype == u.dtype == vt.dtype == dtype
    assert shape(s.w) == (k, 1)
    assert shape(s.u) == ((rows, rows) if full else (rows, k))
    assert shape(s.vt) == ((cols, cols) if full else (k, cols))
    close(w[:, 0], np.linalg.svd(a.astype(np.float64), compute_uv=False), dtype)
    assert np.all(np.diff(w[:, 0]) <= 0)
    close(u[:, :k] @ np.diag(w[:, 0]) @ vt[:k], a, dtype)
    close(u.T @ u, np.eye(u.shape[1]), dtype)
    close(vt @ vt.T, np.eye(vt.shape[0]), dtype)
    largest_entry_positive(vt[:k])


@pytest.mark.parametrize("dtype", FLOATS)
def test_svd_no_uv_and_the_two_matrix_compute(dtype):
    a = RNG.standard_normal((6, 4)).astype(dtype)
    s = pyovix.SVD(mat(a, dtype), pyovix.SVD_kNoUV)
    assert s.u.empty() and s.vt.empty()
    w = pyovix.Mat()
    assert pyovix.SVD.compute(mat(a, dtype), w) is None
    close(arr(w)[:, 0], np.linalg.svd(a.astype(np.float64), compute_uv=False), dtype)
    np.testing.assert_array_equal(arr(w), arr(s.w))


def test_svd_compute_and_svd_decomp_fill_the_callers_matrices():
    a = RNG.standard_normal((4, 6))
    w, u, vt = pyovix.Mat(), pyovix.Mat(), pyovix.Mat()
    assert pyovix.svd_decomp(mat(a), w, u, vt) is None
    close(arr(u) @ np.diag(arr(w)[:, 0]) @ arr(vt), a, np.float64)
    w2, u2, vt2 = pyovix.Mat(), pyovix.Mat(), pyovix.Mat()
    pyovix.SVD.compute(mat(a), w2, u2, vt2, pyovix.SVD_kFullUV)
    assert shape(u2) == (4, 4) and shape(vt2) == (6, 6)


def test_svd_refuses_integer_and_multichannel_sources():
    for m in (pyovix.Mat(3, 3, pyovix.OV_8UC1), pyovix.Mat(3, 3, pyovix.OV_64FC2)):
        with pytest.raises(pyovix.ArgumentsError):
            pyovix.SVD(m)


def test_empty_svd_and_field_views():
    s = pyovix.SVD()
    assert s.u.empty() and s.w.empty() and s.vt.empty()
    a = RNG.standard_normal((3, 3))
    view = s(mat(a))
    assert view is not s and view.this.own() is False and s.this.own() is True
    np.testing.assert_array_equal(arr(view.w), arr(s.w))
    m = mat(np.eye(2))
    s.u = m
    pyovix.set_identity(m, scalar(3.0))  # the field shares m's data
    assert arr(s.u).tolist() == [[3.0, 0.0], [0.0, 3.0]]


@pytest.mark.parametrize("flags, ok", [(True, True), (3, True), (4.0, False), (2**40, False)])
def test_svd_flags_are_32_bit_ints(flags, ok):
    src = mat(np.eye(3))
    if ok:
        pyovix.SVD(src, flags)
    else:
        with pytest.raises(TypeError, match="Wrong number or type of arguments for overloaded function 'new_SVD'"):
            pyovix.SVD(src, flags)


def test_svd_overload_and_count_messages():
    protos = ["ovix::SVD::compute(ovix::Mat const &,ovix::Mat &,ovix::Mat &,ovix::Mat &,ovix::SVD::Flags)",
              "ovix::SVD::compute(ovix::Mat const &,ovix::Mat &,ovix::Mat &,ovix::Mat &)",
              "ovix::SVD::compute(ovix::Mat const &,ovix::Mat &,ovix::SVD::Flags)",
              "ovix::SVD::compute(ovix::Mat const &,ovix::Mat &)"]
    m = pyovix.Mat()
    with pytest.raises(TypeError) as err:
        _pyovix.SVD_compute(m, m, m)
    assert str(err.value) == overload_text("SVD_compute", protos)
    with pytest.raises(TypeError) as err:
        _pyovix.SVD_compute(m, m, m, m, 0, 0)
    assert str(err.value) == count_text("SVD_compute", 5, 6, protos)
    with pytest.raises(TypeError, match=r"^invalid null reference in method 'SVD_solve_z', argument 2 of type 'ovix::Mat &'$"):
        _pyovix.SVD_solve_z(m, None)
    with pytest.raises(TypeError, match=r"^in method 'SVD_solve_z', argument 1 of type 'ovix::Mat const &'$"):
        _pyovix.SVD_solve_z(1, m)


@pytest.mark.parametrize("rows, cols", [(2, 3), (3, 3), (3, 2), (8, 5)])
@pytest.mark.parametrize("dtype", FLOATS)
def test_solve_z_is_the_last_right_singular_vector(rows, cols, dtype):
    a = RNG.standard_normal((rows, cols)).astype(dtype)
    dst = mat(np.zeros((7, 7)), np.uint8)  # replaced whatever it held
    assert pyovix.SVD.solve_z(mat(a, dtype), dst) is None
    assert shape(dst) == (cols, 1) and arr(dst).dtype == dtype
    x = arr(dst)[:, 0].astype(np.float64)
    close(np.linalg.norm(x), 1.0, dtype)
    sv = np.linalg.svd(a.astype(np.float64), compute_uv=False)
    smallest = 0.0 if rows < cols else sv[-1]
    close(np.linalg.norm(a @ x), smallest, dtype, 10)


@pytest.mark.parametrize("rows, cols", [(6, 4), (4, 4), (4, 6)])
def test_back_substitution_is_the_minimum_norm_least_squares_answer(rows, cols):
    a = RNG.standard_normal((rows, cols))
    b = RNG.standard_normal((rows, 2))
    expected = np.linalg.lstsq(a, b, rcond=None)[0]
    s = pyovix.SVD(mat(a))
    x1, x2, x3 = pyovix.Mat(), pyovix.Mat(), pyovix.Mat()
    assert s.back_subst(mat(b), x1) is None
    pyovix.SVD.back_subst(s.u, s.w, s.vt, mat(b), x2)
    pyovix.svd_back_subst(s.u, s.w, s.vt, mat(b), x3)
    for x in (x1, x2, x3):
        close(arr(x), expected, np.float64, 10)
    with pytest.raises(TypeError, match="Wrong number or type of arguments for overloaded function 'SVD_back_subst'"):
        _pyovix.SVD_back_subst(s, mat(b), x1, x1)


def test_back_substitution_drops_zero_singular_values():
    a = np.array([[1.0, 2.0], [2.0, 4.0], [3.0, 6.0]])  # rank 1
    b = np.array([[1.0], [2.0], [3.0]])
    x = pyovix.Mat()
    pyovix.SVD(mat(a)).back_subst(mat(b), x)
    close(arr(x), np.linalg.pinv(a) @ b, np.float64, 10)


# ---------------------------------------------------------------------------------------------
# PCA


def numpy_pca(x):
    mean = x.mean(axis=0)
    values, vectors = np.linalg.eigh(np.cov(x, rowvar=False, bias=True))
    order = np.argsort(values)[::-1]
    return mean, values[order], vectors[:, order].T


@pytest.mark.parametrize("dtype", FLOATS)
@pytest.mark.parametrize("n, d", [(200, 5), (50, 12), (6, 20)])
def test_pca_matches_the_covariance_eigen_decomposition(dtype, n, d):
    x = (RNG.standard_normal((n, d)) * np.arange(1, d + 1)).astype(dtype)
    pca = pyovix.PCA(mat(x, dtype), pyovix.Mat(), pyovix.PCA_kDataAsRow)
    mean, values, vectors = numpy_pca(x.astype(np.float64))
    k = min(n, d)
    assert shape(pca.eigenvalues) == (k, 1) and shape(pca.eigenvectors) == (k, d) and shape(pca.mean) == (1, d)
    assert arr(pca.eigenvectors).dtype == dtype
    scale = values[0]
    close(arr(pca.mean)[0], mean, dtype, np.abs(mean).max())
    close(arr(pca.eigenvalues)[:, 0], values[:k], dtype, scale)
    ev = arr(pca.eigenvectors).astype(np.float64)
    keep = values[:k] > 1e-6 * scale
    signs = np.sign(np.sum(ev * vectors[:k], axis=1))
    close((ev * signs[:, None])[keep], vectors[:k][keep], dtype, 100)
    largest_entry_positive(ev)


def test_pca_by_columns_and_the_given_mean():
    x = RNG.standard_normal((100, 4)) * [4, 3, 2, 1]
    by_rows = pyovix.PCA(mat(x), pyovix.Mat(), pyovix.PCA_kDataAsRow)
    by_cols = pyovix.PCA(mat(x.T), pyovix.Mat(), pyovix.PCA_kDataAsCol)
    assert shape(by_cols.mean) == (4, 1)
    close(arr(by_cols.eigenvectors), arr(by_rows.eigenvectors), np.float64)
    given = pyovix.PCA(mat(x), mat(np.zeros((1, 4))), pyovix.PCA_kUseAge)
    close(arr(given.mean), np.zeros((1, 4)), np.float64)
    expected = np.linalg.eigvalsh(x.T @ x / 100)[::-1]
    close(arr(given.eigenvalues)[:, 0], expected, np.float64, 10)


def test_pca_keeps_components_by_count_or_by_variance():
    x = RNG.standard_normal((500, 6)) * [10, 5, 2, 1, 0.5, 0.1]
    _, values, _ = numpy_pca(x)
    for count, kept in [(0, 6), (2, 2), (6, 6), (9, 6), (-1, 6), (True, 1)]:
        assert pyovix.PCA(mat(x), pyovix.Mat(), 0, count).eigenvectors.rows == kept
    cumulative = np.cumsum(values) / values.sum()
    for share in (0.5, 0.9, 0.99, 0.999999):
        expected = int(np.searchsorted(cumulative, share) + 1)
        assert pyovix.PCA(mat(x), pyovix.Mat(), 0, share).eigenvectors.rows == expected
    assert pyovix.PCA(mat(x), pyovix.Mat(), 0, 1.0).eigenvectors.rows == 6
    # An int beyond 32 bits takes the double form: every component is kept.
    assert pyovix.PCA(mat(x), pyovix.Mat(), 0, 2**40).eigenvectors.rows == 6


@pytest.mark.parametrize("layout", [pyovix.PCA_kDataAsRow, pyovix.PCA_kDataAsCol])
def test_pca_projection_and_back_projection(layout):
    x = RNG.standard_normal((80, 5)) * [5, 4, 3, 0.01, 0.01]
    data = x if layout == pyovix.PCA_kDataAsRow else x.T
    pca = pyovix.PCA(mat(data), pyovix.Mat(), layout, 3)
    mean, _, vectors = numpy_pca(x)
    ev = arr(pca.eigenvectors)
    y = arr(pca.project(mat(data)))
    expected = (x - mean) @ ev.T
    close(y if layout == pyovix.PCA_kDataAsRow else y.T, expected, np.float64, 10)
    result = pyovix.Mat()
    assert pca.project(mat(data), result) is None
    np.testing.assert_array_equal(arr(result), y)
    back = arr(pca.back_project(mat(y)))
    np.testing.assert_allclose(back, data, atol=0.1)
    first, second = pca.project(mat(data)), pca.project(mat(data))
    assert first.this.own() and first is not second


def test_pca_call_is_a_view_and_refuses_bad_vectors():
    pca = pyovix.PCA()
    with pytest.raises(pyovix.ArgumentsError):
        pca.project(mat(np.ones((1, 3))))
    view = pca(mat(RNG.standard_normal((10, 3))), pyovix.Mat(), 0)
    assert view.this.own() is False and pca.this.own() is True
    assert view.eigenvectors.rows == 3
    with pytest.raises(pyovix.ArgumentsError):
        pca.project(mat(np.ones((1, 4))))
    del view
    assert pca.eigenvalues.rows == 3


def test_pca_compute_forms():
    x = RNG.standard_normal((60, 4)) * [3, 2, 1, 0.5]
    mean, vectors, values = pyovix.Mat(), pyovix.Mat(), pyovix.Mat()
    assert pyovix.pca_compute(mat(x), mean, vectors, values) is None
    ref = pyovix.PCA(mat(x), pyovix.Mat(), 0)
    np.testing.assert_array_equal(arr(values), arr(ref.eigenvalues))
    np.testing.assert_array_equal(arr(vectors), arr(ref.eigenvectors))
    for fourth, rows in [(2, 2), (0.999999, 4)]:
        mean2, vectors2 = pyovix.Mat(), pyovix.Mat()
        pyovix.pca_compute(mat(x), mean2, vectors2, fourth)
        assert vectors2.rows == rows
    mean3, vectors3, values3 = pyovix.Mat(), pyovix.Mat(), pyovix.Mat()
    pyovix.pca_compute(mat(x), mean3, vectors3, values3, 1)
    assert shape(values3) == (1, 1)
    y, back = pyovix.Mat(), pyovix.Mat()
    pyovix.pca_project(mat(x), mean, vectors, y)
    pyovix.pca_back_project(y, mean, vectors, back)
    close(arr(back), x, np.float64, 10)
    with pytest.raises(TypeError, match="Wrong number or type of arguments for overloaded function 'pca_compute'"):
        pyovix.pca_compute(mat(x), mean, vectors, "2")


# ---------------------------------------------------------------------------------------------
# LDA


def samples(n_per_class, centres):
    xs, labels = [], []
    for label, c in enumerate(centres):
        xs.append(RNG.standard_normal((n_per_class, len(c))) * [1.0, 0.3, 0.5][:len(c)] + c)
        labels += [label] * n_per_class
    return np.vstack(xs), np.array(labels, np.int32)


def numpy_fisher(x, labels):
    mean = x.mean(axis=0)
    sw = np.zeros((x.shape[1],) * 2)
    sb = np.zeros_like(sw)
    for c in np.unique(labels):
        xc = x[labels == c]
        mc = xc.mean(axis=0)
        sw += (xc - mc).T @ (xc - mc)
        sb += len(xc) * np.outer(mc - mean, mc - mean)
    values, vectors = np.linalg.eig(np.linalg.pinv(sw) @ sb)
    order = np.argsort(values.real)[::-1]
    return values.real[order], vectors.real[:, order]


def as_matvec(x):
    v = pyovix.OvMatVec()
    for row in x:
        v.push_back(mat(row.reshape(1, -1)))
    return v


@pytest.mark.parametrize("components, kept", [(0, 2), (1, 1), (5, 2), (-3, 2)])
def test_lda_matches_fishers_criterion(components, kept):
    x, labels = samples(40, [(0, 0, 0), (4, 1, 0), (0, 3, 2)])
    lda = pyovix.LDA(as_matvec(x), mat(labels, np.int32), components)
    values, vectors = numpy_fisher(x, labels)
    w = arr(lda.eigenvectors())
    assert w.shape == (3, kept) and arr(lda.eigenvalues()).shape == (1, kept)
    close(arr(lda.eigenvalues())[0], values[:kept], np.float64, 100)
    for k in range(kept):
        v = vectors[:, k] / np.linalg.norm(vectors[:, k])
        close(np.abs(w[:, k] @ v), 1.0, np.float32)
    largest_entry_positive(w.T)
    y = arr(lda.project(mat(x)))
    close(y, x @ w, np.float64, 10)
    close(arr(lda.reconstruct(mat(y))), y @ w.T, np.float64, 10)
    close(arr(pyovix.LDA.subspace_project(mat(w), mat(x.mean(axis=0)), mat(x))), (x - x.mean(axis=0)) @ w, np.float64, 10)


def test_lda_forms_and_refusals():
    x, labels = samples(10, [(0, 0), (3, 3)])
    for args in [(), (0,), (True,)]:
        lda = pyovix.LDA(*args)
        assert lda.eigenvectors().empty() and lda.eigenvalues().empty()
    for args in [(2**31,), (2.0,), (list(as_matvec(x)), mat(labels, np.int32))]:
        with pytest.raises(TypeError, match="Wrong number or type of arguments for overloaded function 'new_LDA'"):
            pyovix.LDA(*args)
    lda = pyovix.LDA()
    assert lda.compute(as_matvec(x), mat(labels, np.int32)) is None
    first, second = lda.eigenvectors(), lda.eigenvectors()
    assert first is not second and first.this.own()
    with pytest.raises(pyovix.ArgumentsError):
        lda.compute(as_matvec(x), mat(np.zeros(20), np.int32))  # one class
    with pytest.raises(pyovix.ArgumentsError):
        lda.compute(as_matvec(x), mat(labels[:5], np.int32))
    # The adaptor forms: a matrix of row samples or a list of samples, the same analysis.
    by_rows = pyovix.LDA(ia(mat(x)), ia(mat(labels, np.int32)))
    by_list = pyovix.LDA()
    by_list.compute(ia(as_matvec(x)), ia(mat(labels, np.int32)))
    np.testing.assert_array_equal(arr(by_rows.eigenvectors()), arr(lda.eigenvectors()))
    np.testing.assert_array_equal(arr(by_list.eigenvectors()), arr(lda.eigenvectors()))
    np.testing.assert_array_equal(arr(by_rows.project(ia(mat(x)))), arr(lda.project(mat(x))))
    np.testing.assert_array_equal(arr(by_rows.reconstruct(ia(mat(x[:, :1])))), arr(lda.reconstruct(mat(x[:, :1]))))
    w, mean = mat(arr(lda.eigenvectors())), mat(x.mean(axis=0))
    np.testing.assert_array_equal(arr(pyovix.LDA.subspace_project(ia(w), ia(mean), ia(mat(x)))),
                                  arr(pyovix.LDA.subspace_project(w, mean, mat(x))))
    np.testing.assert_array_equal(arr(pyovix.LDA.subspace_reconstruct(ia(w), ia(mean), ia(mat(x[:, :1])))),
                                  arr(pyovix.LDA.subspace_reconstruct(w, mean, mat(x[:, :1]))))
    protos = ["ovix::LDA::project(ovix::InputArray)", "ovix::LDA::project(ovix::Mat const &)"]
    for bad in [None, list(as_matvec(x))]:
        with pytest.raises(TypeError) as err:
            lda.project(bad)
        assert str(err.value) == overload_text("LDA_project", protos)
    with pytest.raises(TypeError, match="Wrong number or type of arguments for overloaded function 'LDA_subspace_project'"):
        pyovix.LDA.subspace_project(ia(w), mean, ia(mat(x)))  # mixed forms


# ---------------------------------------------------------------------------------------------
# Matrix algebra


@pytest.mark.parametrize("dtype", FLOATS)
@pytest.mark.parametrize("flags", range(8))
def test_gemm_matches_numpy_for_every_transposition(dtype, flags):
    m, k, n = 5, 4, 3
    a = RNG.standard_normal((k, m) if flags & 1 else (m, k)).astype(dtype)
    b = RNG.standard_normal((n, k) if flags & 2 else (k, n)).astype(dtype)
    c = RNG.standard_normal((n, m) if flags & 4 else (m, n)).astype(dtype)
    op = lambda x, t: x.T if t else x
    expected = 1.5 * op(a, flags & 1) @ op(b, flags & 2) - 0.5 * op(c, flags & 4)
    dst = pyovix.Mat()
    assert pyovix.gemm(ia(mat(a, dtype)), ia(mat(b, dtype)), 1.5, ia(mat(c, dtype)), -0.5, oa(dst), flags) is None
    assert arr(dst).dtype == dtype
    close(arr(dst), expected, dtype, 10)


def test_gemm_complex_empty_third_operand_and_aliasing():
    a = RNG.standard_normal((3, 4)) + 1j * RNG.standard_normal((3, 4))
    b = RNG.standard_normal((4, 2)) + 1j * RNG.standard_normal((4, 2))
    pair = lambda z: np.stack([z.real, z.imag], axis=2)
    dst = pyovix.Mat()
    pyovix.gemm(ia(mat(pair(a))), ia(mat(pair(b))), 2.0, pyovix.no_array(), 0.0, oa(dst))
    got = arr(dst)
    close(got[:, :, 0] + 1j * got[:, :, 1], 2 * a @ b, np.float64, 10)
    x = RNG.standard_normal((4, 4))
    mx = mat(x)
    pyovix.gemm(ia(mx), ia(mx), 1.0, ia(mx), 1.0, oa(mx))
    close(arr(mx), x @ x + x, np.float64, 10)
    with pytest.raises(pyovix.ArgumentsError):
        pyovix.gemm(ia(mat(np.ones((2, 3)))), ia(mat(np.ones((2, 3)))), 1.0, pyovix.no_array(), 0.0, oa(dst))


def test_gemm_messages():
    protos = ["ovix::gemm(ovix::InputArray,ovix::InputArray,double,ovix::InputArray,double,ovix::OutputArray,ovix::GemmFlags)",
              "ovix::gemm(ovix::InputArray,ovix::InputArray,double,ovix::InputArray,double,ovix::OutputArray)"]
    m = oa(pyovix.Mat())
    with pytest.raises(TypeError) as err:
        pyovix.gemm(m, m, 1.0, m, 1.0)
    assert str(err.value) == overload_text("gemm", protos)
    with pytest.raises(TypeError) as err:
        pyovix.gemm(m, m, 1.0, m, 1.0, m, 0, 0)
    assert str(err.value) == count_text("gemm", 7, 8, protos)
    bare = pyovix.Mat()  # a bare Mat is no adaptor
    with pytest.raises(TypeError) as err:
        pyovix.gemm(bare, bare, 1.0, bare, 1.0, bare)
    assert str(err.value) == overload_text("gemm", protos)


@pytest.mark.parametrize("aTa", [True, False])
def test_mul_transposed_with_delta_scale_and_type(aTa):
    x = RNG.standard_normal((5, 3))
    row = x.mean(axis=0, keepdims=True)
    for delta, d in [(None, 0), (x * 0.5, x * 0.5), (row if aTa else x.mean(axis=1, keepdims=True), None)]:
        dst = pyovix.Mat()
        if delta is None:
            pyovix.mul_transposed(mat(x), dst, aTa)
            y = x
        else:
            pyovix.mul_transposed(mat(x), dst, aTa, mat(delta), 0.5, pyovix.OV_32F)
            y = x - delta
        expected = (y.T @ y if aTa else y @ y.T) * (1 if delta is None else 0.5)
        close(arr(dst), expected, np.float32 if delta is not None else np.float64, 10)
    with pytest.raises(TypeError):
        pyovix.mul_transposed(mat(x), pyovix.Mat(), 1)


def test_complete_symm_set_identity_and_trace():
    x = RNG.standard_normal((4, 4))
    for lower_to_upper in (True, False):
        m = mat(x)
        pyovix.complete_symm(m, lower_to_upper)
        t = np.tril(x) + np.tril(x, -1).T if lower_to_upper else np.triu(x) + np.triu(x, 1).T
        np.testing.assert_array_equal(arr(m), t)
    m = mat(x)
    pyovix.complete_symm(m)
    np.testing.assert_array_equal(arr(m), np.triu(x) + np.triu(x, 1).T)
    m = mat(np.full((2, 3), 7), np.uint8)
    pyovix.set_identity(m)
    np.testing.assert_array_equal(arr(m), np.eye(2, 3))
    m = mat(np.ones((3, 3, 2)), np.uint8)
    pyovix.set_identity(m, scalar(300.0, 2.0))
    np.testing.assert_array_equal(arr(m)[:, :, 0], np.eye(3) * 255)
    np.testing.assert_array_equal(arr(m)[:, :, 1], np.eye(3) * 2)
    t = pyovix.trace(mat(x))
    assert isinstance(t, pyovix.OvScalar) and t.this.own()
    assert [t[k] for k in range(4)] == pytest.approx([np.trace(x), 0, 0, 0])
    t = pyovix.trace(mat(np.dstack([x, 2 * x])))
    assert [t[k] for k in range(4)] == pytest.approx([np.trace(x), 2 * np.trace(x), 0, 0])
    with pytest.raises(TypeError, match=r"^invalid null reference in method 'trace', argument 1 of type 'ovix::Mat const &'$"):
        pyovix.trace(None)
    with pytest.raises(TypeError, match=r"^in method 'trace', argument 1 of type 'ovix::Mat const &'$"):
        pyovix.trace(5)


@pytest.mark.parametrize("dtype", FLOATS)
@pytest.mark.parametrize("n", [1, 2, 3, 4, 9])
def test_determinant(dtype, n):
    x = RNG.standard_normal((n, n)).astype(dtype)
    d = pyovix.determinant(mat(x, dtype))
    assert isinstance(d, float)
    assert d == pytest.approx(np.linalg.det(x.astype(np.float64)), rel=1e-4 if dtype == np.float32 else 1e-10)


@pytest.mark.parametrize("method", [pyovix.kDecompLU, pyovix.kDecompSVD, pyovix.kDecompEIG, pyovix.kDecompCholeshy,
                                    pyovix.kDecompQR, pyovix.kDecompLU + pyovix.kDecompNormal])
def test_invert_and_solve_by_method(method):
    a = RNG.standard_normal((4, 4))
    spd = a @ a.T + 4 * np.eye(4)
    dst = pyovix.Mat()
    answer = pyovix.invert(mat(spd), dst, method)
    assert answer > 0
    close(arr(dst), np.linalg.inv(spd), np.float64, 100)
    b = RNG.standard_normal((4, 2))
    x = pyovix.Mat()
    assert pyovix.solve(mat(spd), mat(b), x, method) is True
    close(arr(x), np.linalg.solve(spd, b), np.float64, 100)


def test_invert_and_solve_failures_and_least_squares():
    dst = pyovix.Mat()
    assert pyovix.invert(mat(np.ones((3, 3))), dst) == 0.0
    np.testing.assert_array_equal(arr(dst), np.zeros((3, 3)))
    tall = RNG.standard_normal((6, 3))
    assert pyovix.invert(mat(tall), dst, pyovix.kDecompSVD) > 0
    close(arr(dst), np.linalg.pinv(tall), np.float64, 100)
    b = RNG.standard_normal((6, 1))
    x = pyovix.Mat()
    assert pyovix.solve(mat(tall), mat(b), x, pyovix.kDecompQR)
    close(arr(x), np.linalg.lstsq(tall, b, rcond=None)[0], np.float64, 100)
    assert pyovix.solve(mat(np.ones((2, 2))), mat(np.ones((2, 1))), x) is False


@pytest.mark.parametrize("coeffs, expected", [
    ([1, -6, 11, -6], [1, 2, 3]),
    ([2, 0, 0, -16], [2]),
    ([-6, 11, -6], [1, 2, 3]),
    ([1, -3, 3, -1], [1, 1, 1]),
    ([0, 1, -3, 2], [1, 2]),
    ([0, 0, 2, -4], [2]),
    ([0, 1, 0, 1], []),
    ([0, 0, 0, 1], []),
])
@pytest.mark.parametrize("dtype", FLOATS)
def test_solve_cubic(coeffs, expected, dtype):
    roots = pyovix.Mat()
    n = pyovix.solve_cubic(ia(mat(coeffs, dtype)), oa(roots))
    assert n == len(expected)
    got = sorted(arr(roots).ravel()) if n > 0 else []
    np.testing.assert_allclose(got, expected, atol=1e-3 if dtype == np.float32 else 1e-6)
    assert pyovix.solve_cubic(ia(mat([0, 0, 0, 0])), oa(roots)) == -1


@pytest.mark.parametrize("want, tolerance", [
    ([1, 2, 3, 4], 1e-9), ([1, 1, 1, 1], 1e-3), ([0, 0], 1e-9), ([1 + 2j, 1 - 2j, -3, 0.5, 4], 1e-9),
], ids=["simple", "fourfold", "double zero", "complex"])
def test_solve_poly_stops_polishing_once_nothing_changes(want, tolerance):
    roots = pyovix.Mat()
    pyovix.solve_poly(ia(mat(np.poly(want)[::-1].real)), oa(roots), 2**31 - 1)  # returns at convergence
    r = arr(roots)
    got = r[:, 0, 0] + 1j * r[:, 0, 1]
    for w in want:
        assert np.min(np.abs(got - w)) < tolerance


def test_kmeans_stops_attempting_once_no_attempt_can_do_better():
    labels = pyovix.Mat()
    criteria = pyovix.TermCriteria(pyovix.TermCriteria_kCount, 100, 0)
    x = np.arange(10, dtype=np.float32).reshape(5, 2)
    assert pyovix.kmeans(ia(mat(x, np.float32)), 5, ioa(labels), criteria, 2**31 - 1, 0) == 0


def test_solve_poly_finds_all_roots():
    want = np.array([1 + 2j, 1 - 2j, -3, 0.5, 4])
    coeffs = np.poly(want)[::-1].real  # coeffs[k] is the x^k coefficient
    roots = pyovix.Mat()
    change = pyovix.solve_poly(ia(mat(coeffs)), oa(roots))
    assert isinstance(change, float) and change < 1e-8
    r = arr(roots)
    got = r[:, 0, 0] + 1j * r[:, 0, 1]
    assert shape(roots) == (5, 1)
    for w in want:
        assert np.min(np.abs(got - w)) < 1e-8
    protos = ["ovix::solve_poly(ovix::InputArray,ovix::OutputArray,int)", "ovix::solve_poly(ovix::InputArray,ovix::OutputArray)"]
    with pytest.raises(TypeError) as err:
        pyovix.solve_poly(ia(mat(coeffs)))
    assert str(err.value) == overload_text("solve_poly", protos)


@pytest.mark.parametrize("dtype", FLOATS)
def test_symmetric_and_non_symmetric_eigen(dtype):
    a = RNG.standard_normal((5, 5))
    s = (a + a.T).astype(dtype)
    values, vectors = pyovix.Mat(), pyovix.Mat()
    assert pyovix.eigen(mat(s, dtype), values, oa(vectors)) is True
    expected = np.linalg.eigvalsh(s.astype(np.float64))[::-1]
    close(arr(values)[:, 0], expected, dtype, 10)
    v = arr(vectors).astype(np.float64)
    close(v @ s @ v.T, np.diag(expected), dtype, 100)
    largest_entry_positive(v)
    only = pyovix.Mat()
    assert pyovix.eigen(mat(s, dtype), only) is True
    np.testing.assert_array_equal(arr(only), arr(values))
    q = np.linalg.qr(RNG.standard_normal((4, 4)))[0]
    ns = (q @ np.diag([4.0, -2.0, 1.0, 0.5]) @ np.linalg.inv(q)).astype(dtype)
    pyovix.eigen_non_symmetric(mat(ns, dtype), values, oa(vectors))
    close(arr(values)[:, 0], [4, 1, 0.5, -2], dtype, 100)
    for lam, vec in zip(arr(values)[:, 0], arr(vectors)):
        close(ns.astype(np.float64) @ vec, lam * vec.astype(np.float64), dtype, 100)
    rotation = np.array([[0.0, -1.0], [1.0, 0.0]])
    with pytest.raises(pyovix.ArgumentsError):
        pyovix.eigen_non_symmetric(mat(rotation), values, oa(vectors))


@pytest.mark.parametrize("flags", [pyovix.kCovarNormal | pyovix.kCovarRows, pyovix.kCovarNormal | pyovix.kCovarCols,
                                   pyovix.kCovarScrambled | pyovix.kCovarRows,
                                   pyovix.kCovarNormal | pyovix.kCovarRows | pyovix.kCovarScale,
                                   pyovix.kCovarNormal | pyovix.kCovarRows | pyovix.kCovarUseAvg])
@pytest.mark.parametrize("ctype", [pyovix.OV_32F, pyovix.OV_64F])
def test_calc_covar_matrix_flags(flags, ctype):
    x = RNG.standard_normal((12, 3))
    samples = x.T if flags & pyovix.kCovarCols else x
    mean = mat(np.full((1, 3), 0.25)) if flags & pyovix.kCovarUseAvg else pyovix.Mat()
    covar = pyovix.Mat()
    pyovix.calc_covar_matrix(mat(samples), covar, mean, flags, ctype)
    m = np.full(3, 0.25) if flags & pyovix.kCovarUseAvg else x.mean(axis=0)
    xc = x - m
    expected = xc.T @ xc if flags & pyovix.kCovarNormal else xc @ xc.T
    if flags & pyovix.kCovarScale:
        expected = expected / 12
    dtype = np.float32 if ctype == pyovix.OV_32F else np.float64
    assert arr(covar).dtype == dtype
    close(arr(covar), expected, dtype, 100)
    close(arr(mean).ravel(), m, dtype)
    with pytest.raises(pyovix.ArgumentsError, match="use kCovarRows or kCovarCols"):
        pyovix.calc_covar_matrix(mat(x), covar, pyovix.Mat(), pyovix.kCovarNormal)


def test_mahalanobis():
    c = np.array([[2.0, 0.3], [0.3, 1.0]])
    ic = np.linalg.inv(c)
    v1, v2 = np.array([1.0, 2.0]), np.array([-0.5, 0.25])
    d = pyovix.mahalanobis(ia(mat(v1)), ia(mat(v2)), ia(mat(ic)))
    assert d == pytest.approx(np.sqrt((v1 - v2) @ ic @ (v1 - v2)), rel=1e-12)
    raises_text(TypeError, "invalid null reference in method 'mahalanobis', argument 3 of type 'ovix::InputArray'",
                pyovix.mahalanobis, ia(mat(v1)), ia(mat(v2)), None)


@pytest.mark.parametrize("name, args, position, declared", [
    ("solve_cubic", lambda m: (m, oa(pyovix.Mat())), 1, "ovix::InputArray"),
    ("solve_cubic", lambda m: (ia(m), m), 2, "ovix::OutputArray"),
    ("eigen_non_symmetric", lambda m: (m, pyovix.Mat(), m), 3, "ovix::OutputArray"),
    ("mahalanobis", lambda m: (ia(m), m, ia(m)), 2, "ovix::InputArray"),
])
def test_adaptor_positions_refuse_bare_matrices(name, args, position, declared):
    raises_text(TypeError, "in method '%s', argument %d of type '%s'" % (name, position, declared),
                getattr(pyovix, name), *args(mat(np.eye(2))))


# ---------------------------------------------------------------------------------------------
# k-means


def blobs(n_per, centres, spread=0.2):
    pts = np.vstack([RNG.standard_normal((n_per, 2)) * spread + c for c in centres])
    return pts.astype(np.float32)


@pytest.mark.parametrize("flags", [pyovix.kKmeansRandomCenters, pyovix.kKmeansPPCenters])
def test_kmeans_separates_blobs_and_reports_compactness(flags):
    centres = [(0, 0), (10, 0), (0, 10), (10, 10)]
    x = blobs(50, centres)
    labels, found = pyovix.Mat(), pyovix.Mat()
    pyovix.set_rng_seed(1)
    compactness = pyovix.kmeans(ia(mat(x, np.float32)), 4, ioa(labels), pyovix.TermCriteria(pyovix.TermCriteria_kEps + pyovix.TermCriteria_kCount, 100, 1e-4), 5, flags, oa(found))
    l = arr(labels)[:, 0]
    c = arr(found)
    assert shape(labels) == (200, 1) and arr(labels).dtype == np.int32 and shape(found) == (4, 2)
    for k in range(4):
        assert len(set(l[k * 50:(k + 1) * 50])) == 1
    assert len(set(l)) == 4
    assert compactness == pytest.approx(np.sum((x - c[l]) ** 2), rel=1e-4)
    for k in range(4):
        np.testing.assert_allclose(c[k], x[l == k].mean(axis=0), atol=1e-4)


def test_kmeans_is_reproducible_from_the_seed_and_uses_initial_labels():
    x = blobs(100, [(0, 0), (3, 0), (0, 3)], spread=1.0)
    runs = []
    for _ in range(2):
        pyovix.set_rng_seed(42)
        labels = pyovix.Mat()
        runs.append((pyovix.kmeans(ia(mat(x, np.float32)), 3, ioa(labels), pyovix.TermCriteria(pyovix.TermCriteria_kCount, 30, 0), 3, 0), arr(labels).copy()))
    assert runs[0][0] == runs[1][0]
    np.testing.assert_array_equal(runs[0][1], runs[1][1])
    init = mat((np.arange(300) // 100).reshape(-1, 1), np.int32)
    c = pyovix.Mat()
    pyovix.kmeans(ia(mat(x, np.float32)), 3, ioa(init), pyovix.TermCriteria(pyovix.TermCriteria_kCount, 1, 0), 1, pyovix.kKmeansUseInitialLabels, oa(c))
    expected = np.array([x[k * 100:(k + 1) * 100].mean(axis=0) for k in range(3)])
    # One step from the given labels: the centres of those labels, then a new assignment.
    np.testing.assert_allclose(arr(c)[np.argsort(arr(c)[:, 0] + 10 * arr(c)[:, 1])],
                               expected[np.argsort(expected[:, 0] + 10 * expected[:, 1])], atol=0.5)


def test_kmeans_arguments():
    x = ia(mat(blobs(5, [(0, 0)]), np.float32))
    protos = ["ovix::kmeans(ovix::InputArray,int,ovix::InputOutputArray,ovix::TermCriteria,int,ovix::KmeansFlags,ovix::OutputArray)",
              "ovix::kmeans(ovix::InputArray,int,ovix::InputOutputArray,ovix::TermCriteria,int,ovix::KmeansFlags)"]
    labels = ioa(pyovix.Mat())
    for bad in [(x, 2, oa(pyovix.Mat()), pyovix.TermCriteria(1, 2, 0.0), 1, 0), (x, 2**31, labels, pyovix.TermCriteria(1, 2, 0.0), 1, 0), (x, 2, labels, (1, 2, 0.0), 1, 0), (x, 2, None, pyovix.TermCriteria(1, 2, 0.0), 1, 0)]:
        with pytest.raises(TypeError) as err:
            pyovix.kmeans(*bad)
        assert str(err.value) == overload_text("kmeans", protos)
    criteria = pyovix.TermCriteria(1, 2, 0.5)
    assert isinstance(pyovix.kmeans(x, True, labels, criteria, True, False), float)
    assert (criteria.type, criteria.max_count, criteria.epsilon) == (1, 2, 0.5)  # passed by value
    for bad in [(x, 0, labels, pyovix.TermCriteria(1, 2, 0.0), 1, 0), (x, 6, labels, pyovix.TermCriteria(1, 2, 0.0), 1, 0), (x, 2, labels, pyovix.TermCriteria(1, 2, 0.0), 0, 0)]:
        with pytest.raises(pyovix.ArgumentsError):
            pyovix.kmeans(*bad)


# ---------------------------------------------------------------------------------------------
# Raw arrays


def test_norms_over_element_views():
    a, z = pyovix.OvVec4f(1, 2, 3, 4), pyovix.OvVec4f()
    assert pyovix.norm_l2_sqr(a(0), z(0), 4) == 30.0
    assert pyovix.norm_l1(a(0), z(0), 4) == 10.0
    assert pyovix.norm_l1(a(1), z(0), 3) == 9.0
    for n in (0, -3):
        assert pyovix.norm_l2_sqr(None, None, n) == 0.0
        assert pyovix.norm_l1(None, None, n) == 0.0
    b0 = mat(np.array([[0, 255]]), np.uint8)
    b1 = mat(np.array([[255, 0]]), np.uint8)
    assert pyovix.norm_l1(b0.ptr(0), b1.ptr(0), 2) == 510
    with pytest.raises(ValueError):
        pyovix.norm_l2_sqr(a(0), z(0), 5)  # reads past the vector
    with pytest.raises(TypeError, match=r"^in method 'norm_l2_sqr', argument 1 of type 'float const \*'$"):
        pyovix.norm_l2_sqr(b0.ptr(0), z(0), 1)


@pytest.mark.parametrize("kind, step", [("d", 8), ("f", 4)])
def test_raw_lu_and_cholesky_solve_in_place(kind, step):
    vec = lambda n, *v: getattr(pyovix, f"OvVec{n}{kind}")(*v)
    for solver, answer in [(pyovix.LU, 1), (pyovix.Cholesky, True)]:
        a, b = vec(4, 4.0, 1.0, 1.0, 3.0), vec(2, 1.0, 2.0)
        assert solver(a(0), 2 * step, 2, b(0), step, 1) == answer
        np.testing.assert_allclose([b[0], b[1]], np.linalg.solve([[4.0, 1.0], [1.0, 3.0]], [1.0, 2.0]), rtol=1e-6)
    singular, b = vec(4, 1.0, 2.0, 2.0, 4.0), vec(2, 1.0, 1.0)
    assert pyovix.LU(singular(0), 2 * step, 2, b(0), step, 1) == 0
    assert pyovix.Cholesky(vec(4, -1.0, 0.0, 0.0, 1.0)(0), 2 * step, 2, b(0), step, 1) is False
    s, t = vec(4, 4.0, 1.0, 1.0, 3.0), vec(2, 1.0, 2.0)
    with pytest.raises(ValueError):
        pyovix.LU(s(0), 16, 3, t(0), 8, 1)  # a 3 x 3 matrix does not fit four elements
    with pytest.raises(ValueError):
        pyovix.LU(s(0), 16, -1, t(0), 8, 1)


@pytest.mark.parametrize("name, summary", [
    ("gemm", "Performs generalized matrix multiplication."),
    ("mul_transposed", "Calculates the product of a matrix and its transposition."),
    ("complete_symm", "Copies the lower or the upper half of a square matrix to its another half."),
    ("set_identity", "Initializes a scaled identity matrix."),
    ("determinant", "Returns the determinant of a square floating-point matrix."),
    ("trace", "Returns the trace of a matrix."),
    ("invert", "Finds the inverse or pseudo-inverse of a matrix."),
    ("solve", "Solves one or more linear systems or least-squares problems."),
    ("solve_cubic", "Finds the real roots of a cubic equation."),
    ("solve_poly", "Finds the real or complex roots of a polynomial equation."),
    ("eigen", "Calculates eigenvalues and eigenvectors of a symmetric matrix."),
    ("eigen_non_symmetric", "Calculates eigenvalues and eigenvectors of a non-symmetric matrix (real eigenvalues only)."),
    ("calc_covar_matrix", "Calculates the covariance matrix of a set of vectors."),
    ("mahalanobis", "Calculates the mahalanobis distance between two vectors."),
])
def test_matrix_algebra_help_opens_with_its_summary(name, summary):
    assert getattr(_pyovix, name).__doc__.startswith("\n " + summary + "\n")


def test_decomposition_help_texts():
    assert _pyovix.LDA_compute.__doc__.strip() == "Compute the discriminants for data in src (row aligned) and labels."
    assert _pyovix.LDA_project.__doc__ == "\nProjects samples into the LDA subspace.\nsrc may be one or more row aligned samples.\n"
    assert _pyovix.new_LDA.__doc__.startswith("\n*Overload 1:*\nconstructor\nInitializes a LDA with num_components (default 0).\n\n|\n\n*Overload 2:*\n")
    assert _pyovix.delete_LDA.__doc__.strip().split("\n")[-1] == "destructor"
    assert _pyovix.svd_decomp.__doc__.strip() == "wrap SVD::compute"
    assert _pyovix.SVD_back_subst.__doc__.startswith("\n*Overload 1:*\nperforms back substitution\n\n|\n\n*Overload 2:*\nperforms a singular value back substitution.")


@pytest.mark.parametrize("call", [
    lambda e: pyovix.gemm(ia(e), ia(e), 1.0, ia(e), 1.0, oa(pyovix.Mat())),
    lambda e: pyovix.mul_transposed(e, pyovix.Mat(), True),
    lambda e: pyovix.determinant(e),
    lambda e: pyovix.invert(e, pyovix.Mat()),
    lambda e: pyovix.solve(e, e, pyovix.Mat()),
    lambda e: pyovix.solve_cubic(ia(e), oa(pyovix.Mat())),
    lambda e: pyovix.solve_poly(ia(e), oa(pyovix.Mat())),
    lambda e: pyovix.eigen(e, pyovix.Mat()),
    lambda e: pyovix.calc_covar_matrix(e, pyovix.Mat(), pyovix.Mat(), pyovix.kCovarRows),
    lambda e: pyovix.mahalanobis(ia(e), ia(e), ia(e)),
    lambda e: pyovix.kmeans(ia(e), 1, ioa(pyovix.Mat()), pyovix.TermCriteria(1, 1, 0.0), 1, 0),
    lambda e: pyovix.PCA(e, e, 0),
    lambda e: pyovix.SVD.back_subst(e, e, e, e, pyovix.Mat()),
    lambda e: pyovix.LDA().project(e),
    lambda e: pyovix.gemm(ia(pyovix.Mat([2, 2, 2], pyovix.OV_64FC1)), ia(mat(np.eye(2))), 1.0, ia(e), 0.0, oa(pyovix.Mat())),
])
def test_empty_and_unfit_matrices_are_argument_errors(call):
    with pytest.raises(pyovix.ArgumentsError):
        call(pyovix.Mat())


def test_empty_matrices_that_have_nothing_to_do():
    e = pyovix.Mat()
    pyovix.complete_symm(e)
    pyovix.set_identity(e)
    s = pyovix.SVD(e)
    assert s.w.empty() and s.u.empty() and s.vt.empty()


def test_pca_function_messages_and_help():
    m = pyovix.Mat()
    protos = ["ovix::pca_compute(ovix::Mat const &,ovix::Mat &,ovix::Mat &,int)",
              "ovix::pca_compute(ovix::Mat const &,ovix::Mat &,ovix::Mat &)",
              "ovix::pca_compute(ovix::Mat const &,ovix::Mat &,ovix::Mat &,ovix::Mat &,int)",
              "ovix::pca_compute(ovix::Mat const &,ovix::Mat &,ovix::Mat &,ovix::Mat &)",
              "ovix::pca_compute(ovix::Mat const &,ovix::Mat &,ovix::Mat &,double)",
              "ovix::pca_compute(ovix::Mat const &,ovix::Mat &,ovix::Mat &,ovix::Mat &,double)"]
    for args in [(m, m, None), (m, m)]:
        with pytest.raises(TypeError) as err:
            pyovix.pca_compute(*args)
        assert str(err.value) == overload_text("pca_compute", protos)
    with pytest.raises(TypeError) as err:
        pyovix.pca_compute(m, m, m, m, 1, 2)
    assert str(err.value) == count_text("pca_compute", 5, 6, protos)
    with pytest.raises(TypeError, match=r"^pca_project expected 4 arguments, got 3$"):
        pyovix.pca_project(m, m, m)
    with pytest.raises(TypeError, match=r"^invalid null reference in method 'pca_back_project', argument 3 of type 'ovix::Mat const &'$"):
        pyovix.pca_back_project(m, m, None, m)
    with pytest.raises(TypeError, match=r"^in method 'pca_back_project', argument 3 of type 'ovix::Mat const &'$"):
        pyovix.pca_back_project(m, m, 7, m)
    assert _pyovix.pca_compute.__doc__.count("|") == 4
    assert _pyovix.pca_project.__doc__.strip() == "wrap PCA::project"
    assert _pyovix.pca_back_project.__doc__.strip() == "wrap PCA::back_project"


@pytest.mark.parametrize("name, args", [
    ("mul_transposed", lambda m: (m, m, 1)),
    ("complete_symm", lambda m: (m, 0)),
    ("set_identity", lambda m: (m, (1.0, 0.0))),
    ("set_identity", lambda m: (m, 2.0)),
    ("invert", lambda m: (m, m, 2**40)),
    ("invert", lambda m: (m, m, 1.0)),
    ("calc_covar_matrix", lambda m: (m, m, m, 1.5)),
])
def test_matrix_algebra_forms_refuse_unfit_arguments(name, args):
    with pytest.raises(TypeError, match=f"^Wrong number or type of arguments for overloaded function '{name}'"):
        getattr(pyovix, name)(*args(pyovix.Mat()))


def test_matrix_algebra_counts_and_plain_numbers():
    m = pyovix.Mat()
    with pytest.raises(TypeError, match=r"^solve_cubic expected 2 arguments, got 1$"):
        pyovix.solve_cubic(m)
    with pytest.raises(TypeError, match=r"^eigen_non_symmetric expected 3 arguments, got 2$"):
        pyovix.eigen_non_symmetric(m, m)
    x = RNG.standard_normal((3, 3))
    dst = pyovix.Mat()
    pyovix.gemm(ia(mat(x)), ia(mat(x)), 1, ia(mat(x)), 0, oa(dst))  # ints for alpha and beta
    close(arr(dst), x @ x, np.float64, 10)
    switch = pyovix.exception_enabled()
    try:
        pyovix.enable_exception(True)
        with pytest.raises(pyovix.ArgumentsError):
            pyovix.invert(mat(x), dst, 99)  # reaches the library, which refuses the method
        pyovix.enable_exception(False)
        assert pyovix.invert(mat(x), dst, 99) == 0.0
    finally:
        pyovix.enable_exception(switch)


def test_pca_and_lda_constructor_counts():
    m = mat(np.eye(3))
    with pytest.raises(TypeError) as err:
        pyovix.PCA(m)
    assert str(err.value).startswith("Wrong number or type of arguments for overloaded function 'new_PCA'.\n")
    with pytest.raises(TypeError) as err:
        pyovix.PCA(m, m, 0, 1, 2)
    assert str(err.value).startswith("new_PCA expected at most 4 arguments, got 5\nAdditional information:\n"
                                     "Wrong number or type of arguments for overloaded function 'new_PCA'.\n")
    with pytest.raises(TypeError) as err:
        pyovix.PCA(m, m, 2**31)
    assert "Possible C/C++ prototypes are:\n    ovix::PCA::PCA()\n" in str(err.value)
    with pytest.raises(TypeError) as err:
        pyovix.LDA(pyovix.OvMatVec(), m, 3, 4)
    assert str(err.value).startswith("new_LDA expected at most 3 arguments, got 4\nAdditional information:\n")
    pca = pyovix.PCA()
    assert pca(m, pyovix.Mat(), 5).eigenvectors.rows == 3  # flags outside the enumerators reach the library
