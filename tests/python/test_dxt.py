"""Fourier and cosine transforms against numpy.fft and scipy.fft, and their Python bindings."""

import numpy as np
import pytest

import pyovix as P
from conftest import array_of, mat_from, overload_text

scipy_fft = pytest.importorskip("scipy.fft")

DFT_PROTOTYPES = [
    "ovix::%s(ovix::Mat const &,ovix::Mat &,ovix::DftFlags,int)",
    "ovix::%s(ovix::Mat const &,ovix::Mat &,ovix::DftFlags)",
    "ovix::%s(ovix::Mat const &,ovix::Mat &)",
]
MUL_PROTOTYPES = [
    "ovix::mul_spectrums(ovix::Mat const &,ovix::Mat const &,ovix::Mat &,ovix::DftFlags,bool)",
    "ovix::mul_spectrums(ovix::Mat const &,ovix::Mat const &,ovix::Mat &,ovix::DftFlags)",
]

# (rows, cols): single rows and columns of odd and even length, 2-D of every parity, primes
# beyond the direct radices (Bluestein), 1 x 1, and rows and columns by whole and partial groups
# of vector lanes over radices 2, 3, 4 and 5.
SHAPES = [(1, 1), (1, 8), (1, 7), (9, 1), (8, 1), (5, 6), (6, 5), (8, 8), (7, 9), (3, 257), (1, 1031), (2, 2),
          (19, 30), (24, 18), (10, 250), (40, 1)]
TOL = {np.float32: 2e-5, np.float64: 1e-12}


def rng(seed=0):
    return np.random.default_rng(seed)


def real(shape, dtype, seed=0):
    return rng(seed).standard_normal(shape).astype(dtype)


def complex_mat(z, dtype):
    return mat_from(np.stack([z.real, z.imag], axis=-1).astype(dtype))


def complex_of(m):
    a = array_of(m)
    return a[..., 0] + 1j * a[..., 1]


def packed_line(y):
    """The packed layout of the spectrum y of a real vector."""
    n = len(y)
    out = [y[0].real]
    for k in range(1, (n + 1) // 2):
        out += [y[k].real, y[k].imag]
    if n % 2 == 0 and n > 1:
        out.append(y[n // 2].real)
    return np.array(out)


def packed(x):
    """dft's packed spectrum of the real matrix x, written out from numpy's full spectrum."""
    rows, cols = x.shape
    if rows == 1 or cols == 1:
        return packed_line(np.fft.fft(x.ravel())).reshape(rows, cols)
    y = np.fft.fft2(x.astype(np.float64))
    out = np.zeros((rows, cols))
    inner = slice(1, cols - 1 if cols % 2 == 0 else cols)
    for j in range(rows):
        out[j, inner] = packed_line(y[j])[inner]
    out[:, 0] = packed_line(y[:, 0])
    if cols % 2 == 0:
        out[:, cols - 1] = packed_line(y[:, cols // 2])
    return out


def rel_err(got, expected):
    return np.abs(got - expected).max() / max(1.0, np.abs(expected).max())


def full_spectrum(x):
    rows, cols = x.shape
    return np.fft.fft(x.ravel()).reshape(rows, cols) if rows == 1 or cols == 1 else np.fft.fft2(x)


@pytest.mark.parametrize("dtype", [np.float32, np.float64])
@pytest.mark.parametrize("shape", SHAPES)
def test_real_forward_packed_and_complex_and_back(shape, dtype):
    x = real(shape, dtype)
    spec, full, back = P.Mat(), P.Mat(), P.Mat()
    P.dft(mat_from(x), spec)
    assert rel_err(array_of(spec).reshape(shape), packed(x)) < TOL[dtype]
    P.dft(mat_from(x), full, P.kDftComplexOutput)
    assert rel_err(complex_of(full).reshape(shape), full_spectrum(x)) < TOL[dtype]
    P.idft(spec, back, P.kDftScale)
    assert array_of(back).dtype == dtype
    assert rel_err(array_of(back).reshape(shape), x) < TOL[dtype]
    # the full spectrum of real data back to real data
    P.dft(full, back, P.kDftInverse | P.kDftRealOutput | P.kDftScale)
    assert rel_err(array_of(back).reshape(shape), x) < TOL[dtype]


@pytest.mark.parametrize("dtype", [np.float32, np.float64])
@pytest.mark.parametrize("shape", SHAPES)
def test_complex_forward_and_inverse(shape, dtype):
    r = rng(1)
    z = r.standard_normal(shape) + 1j * r.standard_normal(shape)
    out = P.Mat()
    P.dft(complex_mat(z, dtype), out)
    assert rel_err(complex_of(out).reshape(shape), full_spectrum(z)) < TOL[dtype]
    P.idft(complex_mat(z, dtype), out, P.kDftScale)
    expected = np.fft.ifft(z.ravel()).reshape(shape) if 1 in shape else np.fft.ifft2(z)
    assert rel_err(complex_of(out).reshape(shape), expected) < TOL[dtype]


@pytest.mark.parametrize("dtype", [np.float32, np.float64])
def test_rows_flag_transforms_every_row(dtype):
    x = real((5, 12), dtype)
    out = P.Mat()
    P.dft(mat_from(x), out, P.kDftRows)
    expected = np.stack([packed_line(np.fft.fft(row)) for row in x])
    assert rel_err(array_of(out), expected) < TOL[dtype]
    P.dft(mat_from(x), out, P.kDftRows | P.kDftComplexOutput | P.kDftScale)
    assert rel_err(complex_of(out), np.fft.fft(x, axis=1) / 12) < TOL[dtype]
    back = P.Mat()
    P.idft(mat_from(array_of(out).astype(dtype)), back, P.kDftRows)
    assert rel_err(complex_of(back), x) < TOL[dtype]


def test_long_prime_length():
    x = real((1, 100003), np.float32)
    out = P.Mat()
    P.dft(mat_from(x), out, P.kDftComplexOutput)
    assert rel_err(complex_of(out).ravel(), np.fft.fft(x.ravel().astype(np.float64))) < 1e-4


@pytest.mark.parametrize("dtype", [np.float32, np.float64])
def test_non_zero_rows(dtype):
    x = real((12, 10), dtype)
    x[4:] = 0
    out, expected = P.Mat(), P.Mat()
    P.dft(mat_from(x), expected)
    P.dft(mat_from(x), out, 0, 4)
    assert rel_err(array_of(out), array_of(expected)) < TOL[dtype]
    # inverse: the first rows are computed, the others are zero
    back = P.Mat()
    P.idft(expected, back, P.kDftScale, 3)
    b = array_of(back)
    assert rel_err(b[:3], x[:3]) < TOL[dtype]
    assert not b[3:].any()


@pytest.mark.parametrize("flags", [0, P.kDftComplexOutput, P.kDftRows])
def test_in_place(flags):
    x = real((6, 8), np.float64)
    m, expected = mat_from(x), P.Mat()
    P.dft(mat_from(x), expected, flags)
    P.dft(m, m, flags)
    assert np.array_equal(array_of(m), array_of(expected))


def test_convolution_through_spectrums():
    """The documented recipe: pad, transform, multiply, transform back."""
    a, b = real((5, 7), np.float64, 1), real((3, 4), np.float64, 2)
    rows = P.get_optimal_dft_size(a.shape[0] + b.shape[0] - 1)
    cols = P.get_optimal_dft_size(a.shape[1] + b.shape[1] - 1)
    ta, tb = np.zeros((rows, cols)), np.zeros((rows, cols))
    ta[:5, :7], tb[:3, :4] = a, b
    ma, mb = mat_from(ta), mat_from(tb)
    P.dft(ma, ma, 0, 5)
    P.dft(mb, mb, 0, 3)
    P.mul_spectrums(ma, mb, ma, 0)
    P.dft(ma, ma, P.kDftInverse + P.kDftScale, 7)
    expected = np.real(np.fft.ifft2(np.fft.fft2(ta) * np.fft.fft2(tb)))
    assert rel_err(array_of(ma)[:7, :10], expected[:7, :10]) < 1e-12


@pytest.mark.parametrize("shape", [(8, 8), (7, 9), (6, 5), (1, 10), (9, 1), (2, 2)])
@pytest.mark.parametrize("conj", [False, True])
def test_mul_spectrums_packed_and_complex(shape, conj):
    a, b = real(shape, np.float64, 1), real(shape, np.float64, 2)
    fa, fb = full_spectrum(a), full_spectrum(b)
    product = fa * (np.conj(fb) if conj else fb)
    sa, sb, c = P.Mat(), P.Mat(), P.Mat()
    P.dft(mat_from(a), sa)
    P.dft(mat_from(b), sb)
    P.mul_spectrums(sa, sb, c, 0, conj)
    assert rel_err(array_of(c).reshape(shape), packed(np.real(np.fft.ifft2(product)) if 1 not in shape
                                                       else np.real(np.fft.ifft(product.ravel())).reshape(shape))) < 1e-12
    P.mul_spectrums(complex_mat(fa, np.float64), complex_mat(fb, np.float64), c, 0, conj)
    assert rel_err(complex_of(c).reshape(shape), product) < 1e-12


def test_mul_spectrums_rows():
    a, b = real((4, 9), np.float32, 1), real((4, 9), np.float32, 2)
    sa, sb = P.Mat(), P.Mat()
    P.dft(mat_from(a), sa, P.kDftRows)
    P.dft(mat_from(b), sb, P.kDftRows)
    P.mul_spectrums(sa, sb, sa, P.kDftRows, True)
    out = P.Mat()
    P.idft(sa, out, P.kDftRows | P.kDftScale)
    expected = np.real(np.fft.ifft(np.fft.fft(a, axis=1) * np.conj(np.fft.fft(b, axis=1)), axis=1))
    assert rel_err(array_of(out), expected) < 2e-5


@pytest.mark.parametrize("dtype", [np.float32, np.float64])
@pytest.mark.parametrize("shape", [(1, 8), (1, 2), (6, 1), (6, 4), (10, 12), (2, 1002), (20, 30), (34, 250)])
def test_dct_is_scipys_orthonormal_type_two(shape, dtype):
    x = real(shape, dtype)
    out, back = P.Mat(), P.Mat()
    P.dct(mat_from(x), out)
    x64 = x.astype(np.float64)
    expected = (scipy_fft.dct(x64.ravel(), norm="ortho").reshape(shape) if 1 in shape
                else scipy_fft.dctn(x64, norm="ortho"))
    assert rel_err(array_of(out).reshape(shape), expected) < TOL[dtype]
    P.idct(out, back)
    assert rel_err(array_of(back).reshape(shape), x) < TOL[dtype]
    P.dct(mat_from(x), out, P.kDctInverse)
    expected = (scipy_fft.idct(x64.ravel(), norm="ortho").reshape(shape) if 1 in shape
                else scipy_fft.idctn(x64, norm="ortho"))
    assert rel_err(array_of(out).reshape(shape), expected) < TOL[dtype]


def test_dct_rows():
    x = real((5, 6), np.float64)
    out = P.Mat()
    P.dct(mat_from(x), out, P.kDctRows)
    assert rel_err(array_of(out), scipy_fft.dct(x, norm="ortho", axis=1)) < 1e-12


@pytest.mark.parametrize("call, args", [
    (P.dct, (real((4, 5), np.float32),)),          # odd size
    (P.dct, (real((5, 4), np.float32),)),
    (P.dft, (np.zeros((4, 4), np.uint8),)),         # integer data
    (P.dft, (np.zeros((4, 4, 3), np.float32),)),    # three channels
])
def test_refused_input(call, args):
    with pytest.raises(P.ArgumentsError):
        call(mat_from(args[0]), P.Mat())


def test_get_optimal_dft_size():
    smooth = sorted({2 ** p * 3 ** q * 5 ** r for p in range(12) for q in range(8) for r in range(6)})
    for n in range(0, 1200, 7):
        assert P.get_optimal_dft_size(n) == next(s for s in smooth if s >= max(n, 1))
    assert P.get_optimal_dft_size(299) == 300
    assert P.get_optimal_dft_size(2 ** 31 - 1) == -1
    for bad, error in ((10.0, TypeError), (2 ** 31, OverflowError)):
        with pytest.raises(error) as e:
            P.get_optimal_dft_size(bad)
        assert str(e.value) == "in method 'get_optimal_dft_size', argument 1 of type 'int'"


def test_binding_dispatch_errors():
    m = mat_from(real((4, 4), np.float32))
    with pytest.raises(TypeError) as e:
        P.dft(m)
    assert str(e.value) == overload_text("dft", [p % "dft" for p in DFT_PROTOTYPES])
    with pytest.raises(TypeError) as e:
        P.dft(m, P.Mat(), 0, 0, 0)
    assert str(e.value).startswith("dft expected at most 4 arguments, got 5\nAdditional information:\n")
    with pytest.raises(TypeError) as e:
        P.dct(m, P.Mat(), 0, 0)
    assert str(e.value).startswith("dct expected at most 3 arguments, got 4")
    for flags in (1.0, None):
        with pytest.raises(TypeError):
            P.idft(m, P.Mat(), flags)
    for args in ((m, m, P.Mat()), (m, m, P.Mat(), 0, 1)):
        with pytest.raises(TypeError) as e:
            P.mul_spectrums(*args)
        assert str(e.value) == overload_text("mul_spectrums", MUL_PROTOTYPES)
    out = P.Mat()
    P.dft(m, out, True)  # True is the int 1: an inverse transform of a packed spectrum
    assert array_of(out).shape == (4, 4)
