"""Random numbers, half floats, bit views and the runtime utilities."""

import math
import os
import struct
import subprocess
import sys

import numpy as np
import pytest

import pyovix
from conftest import _pyovix, overload_text
from numerics_support import arr, ia, ioa, mat, shape

CHECK = pyovix.GeneralOvixAssertException


# ---------------------------------------------------------------------------------------------
# RNG


def mwc(state):
    state = (state & 0xFFFFFFFF) * 4164903690 + (state >> 32)
    return state, state & 0xFFFFFFFF


def test_state_construction_and_the_documented_sequence():
    assert pyovix.RNG().state == 4294967295 and pyovix.RNG(0).state == 4294967295 and pyovix.RNG(5).state == 5
    r = pyovix.RNG()
    assert r.next() == 130063606 and r.state == 17888125135374818550
    assert r.next() == 3003295397
    r, state = pyovix.RNG(123456789), 123456789
    for _ in range(1000):
        state, word = mwc(state)
        assert r.next() == word
    assert r.state == state
    r.state = 0
    assert [r.next(), r(), r.state] == [0, 0, 0]


def test_bounded_and_uniform_draws():
    assert pyovix.RNG()(100) == 6 and pyovix.RNG().uniform(0, 10) == 6
    r = pyovix.RNG()
    assert r(0) == 0 and r.uniform(7, 7) == 7 and r.state == 4294967295
    assert all(pyovix.RNG(s).uniform(0, 1) == 0 for s in range(1, 20))
    assert pyovix.RNG().uniform(0.0, 1.0) == 0.030282793566584587
    # ints beyond 32 bits take the single-precision form: one step
    r = pyovix.RNG()
    v = r.uniform(0, 2**40)
    assert r.state == 17888125135374818550
    assert v == float(np.float32(np.float32(np.float32(130063606) * np.float32(2**-32)) * np.float32(2**40)))
    # beyond the float range: the double form, two steps
    r = pyovix.RNG()
    v = r.uniform(0.0, 1e300)
    w = (130063606 << 32) | 3003295397
    assert v == float(w) * 2.0**-64 * 1e300 and r.next() == mwc(mwc(mwc(4294967295)[0])[0])[1]
    # b < a wraps in 32 bits, and the int result wraps as well
    r = pyovix.RNG()
    assert r.uniform(10, 0) == (10 + 130063606 % ((0 - 10) & 0xFFFFFFFF)) - 2**32 * ((10 + 130063606 % ((0 - 10) & 0xFFFFFFFF)) >= 2**31)


def test_rng_argument_errors_and_equality():
    for bad in (2**64, -1, 1.0):
        with pytest.raises(TypeError, match="Wrong number or type of arguments for overloaded function 'new_RNG'"):
            pyovix.RNG(bad)
    with pytest.raises(OverflowError, match=r"^in method 'RNG_state_set', argument 2 of type 'uint64'$"):
        pyovix.RNG().state = -1
    assert pyovix.RNG(9) == pyovix.RNG(9) and not pyovix.RNG(9) == pyovix.RNG(8)
    assert _pyovix.RNG___eq__(pyovix.RNG(), None) is NotImplemented
    assert (pyovix.RNG() == 3) is False
    a, b = pyovix.the_rng(), pyovix.the_rng()
    assert a == b and a is not b and a.this.own() is False
    del a
    b.next()


def test_gaussian_draws_are_normal():
    r = pyovix.RNG(77)
    x = np.array([r.gaussian(2.5) for _ in range(20000)])
    assert abs(x.mean()) < 0.06 and abs(x.std() - 2.5) < 0.06
    assert pyovix.RNG(5).gaussian(1) == pyovix.RNG(5).gaussian(1.0)


@pytest.mark.parametrize("dtype", [np.uint8, np.int8, np.uint16, np.int16, np.int32, np.float32, np.float64])
@pytest.mark.parametrize("channels", [1, 3])
def test_fill_uniform_stays_in_range_and_covers_it(dtype, channels):
    m = mat(np.zeros((60, 50, channels)), dtype)
    lo, hi = ([2, -1, 5][:channels], [9, 3, 6][:channels]) if np.dtype(dtype).kind in "iu" else ([0.5] * channels, [1.5] * channels)
    if np.dtype(dtype).kind == "u":
        lo = [abs(v) for v in lo]
    r = pyovix.RNG(3)
    assert r.fill(m, pyovix.RNG_kUniform, mat(np.array([lo])), mat(np.array([hi]))) is None
    a = arr(m).reshape(60, 50, channels)
    for c in range(channels):
        assert a[..., c].min() >= lo[c] and a[..., c].max() < hi[c]
        if np.dtype(dtype).kind in "iu":
            assert set(np.unique(a[..., c])) == set(range(math.ceil(lo[c]), math.ceil(hi[c])))


def test_fill_normal_saturation_and_argument_checks():
    m = mat(np.zeros((100, 100)), np.float64)
    pyovix.RNG(1).fill(m, pyovix.RNG_kNormal, mat([[10.0]]), mat([[2.0]]))
    a = arr(m)
    assert abs(a.mean() - 10) < 0.05 and abs(a.std() - 2) < 0.05
    m8 = mat(np.zeros((50, 50)), np.uint8)
    pyovix.RNG(1).fill(m8, pyovix.RNG_kUniform, mat([[-100.0]]), mat([[400.0]]))
    v = arr(m8)
    assert (v == 0).mean() > 0.15 and (v == 255).mean() > 0.25  # drawn, then saturated
    pyovix.RNG(1).fill(m8, pyovix.RNG_kUniform, mat([[-100.0]]), mat([[400.0]]), True)
    v = arr(m8)
    assert (v == 0).mean() < 0.02 and v.max() == 255  # the range itself saturated first
    with pytest.raises(TypeError, match="Wrong number or type of arguments for overloaded function 'RNG_fill'"):
        pyovix.RNG().fill(m8, 0, mat([[0.0]]), mat([[1.0]]), 1)
    with pytest.raises(pyovix.ArgumentsError):
        pyovix.RNG().fill(m8, 0, mat([[0.0, 1.0]]), mat([[1.0]]))
    with pytest.raises(pyovix.ArgumentsError):
        pyovix.RNG().fill(mat(np.zeros((2, 2, 5)), np.uint8), 0, mat([[0.0]]), mat([[1.0]]))
    # The adaptor family draws the same values as the Mat family.
    a, b = mat(np.zeros((20, 20)), np.uint8), mat(np.zeros((20, 20)), np.uint8)
    pyovix.RNG(4).fill(a, pyovix.RNG_kUniform, mat([[-10.0]]), mat([[300.0]]), True)
    pyovix.RNG(4).fill(ioa(b), pyovix.RNG_kUniform, ia(mat([[-10.0]])), ia(mat([[300.0]])), True)
    np.testing.assert_array_equal(arr(a), arr(b))
    protos = ["ovix::RNG::fill(ovix::InputOutputArray,int,ovix::InputArray,ovix::InputArray,bool)",
              "ovix::RNG::fill(ovix::InputOutputArray,int,ovix::InputArray,ovix::InputArray)",
              "ovix::RNG::fill(ovix::Mat &,int,ovix::Mat const &,ovix::Mat const &,bool)",
              "ovix::RNG::fill(ovix::Mat &,int,ovix::Mat const &,ovix::Mat const &)"]
    for mixed in [(ioa(b), 0, mat([[0.0]]), mat([[1.0]])), (b, 0, ia(mat([[0.0]])), ia(mat([[1.0]]))), (ia(b), 0, ia(a), ia(a))]:
        with pytest.raises(TypeError) as err:
            pyovix.RNG().fill(*mixed)
        assert str(err.value) == overload_text("RNG_fill", protos)


def test_default_generator_seeding_randu_randn():
    pyovix.set_rng_seed(11)
    assert pyovix.the_rng().state == 11
    first = mat(np.zeros((4, 4)))
    pyovix.randu(ioa(first), ia(mat([[0.0]])), ia(mat([[1.0]])))
    pyovix.set_rng_seed(11)
    second = mat(np.zeros((4, 4)))
    pyovix.randu(ioa(second), ia(mat([[0.0]])), ia(mat([[1.0]])))
    np.testing.assert_array_equal(arr(first), arr(second))
    n = mat(np.zeros((200, 200)), np.float32)
    pyovix.randn(ioa(n), ia(mat([[-3.0]])), ia(mat([[0.5]])))
    assert abs(arr(n).mean() + 3) < 0.01 and abs(arr(n).std() - 0.5) < 0.01
    pyovix.set_rng_seed(0)
    assert pyovix.the_rng().state == 4294967295
    pyovix.set_rng_seed(-1)
    assert pyovix.the_rng().state == 2**64 - 1


def test_rand_shuffle_permutes_with_the_given_or_default_generator():
    values = np.arange(100, dtype=np.int32).reshape(10, 10)
    m = mat(values, np.int32)
    shuffle = ioa(m)
    r = pyovix.RNG(5)
    pyovix.rand_shuffle(shuffle, 2.0, r)
    shuffled = arr(m)
    assert sorted(shuffled.ravel()) == list(range(100)) and not np.array_equal(shuffled, values)
    # the documented swap count: rows * cols * iterFactor swaps of two draws each
    expected = pyovix.RNG(5)
    for _ in range(200 * 2):
        expected.next()
    assert r == expected
    pyovix.rand_shuffle(shuffle)
    pyovix.rand_shuffle(shuffle, 0.5, None)
    assert sorted(arr(m).ravel()) == list(range(100))
    with pytest.raises(TypeError, match="Wrong number or type of arguments for overloaded function 'rand_shuffle'"):
        pyovix.rand_shuffle(shuffle, 1.0, 5)
    with pytest.raises(TypeError, match="Wrong number or type of arguments for overloaded function 'rand_shuffle'"):
        pyovix.rand_shuffle(m)  # a bare Mat is no adaptor


# ---------------------------------------------------------------------------------------------
# float16_t and the bit views


def half_bits(x):
    return pyovix.float16_t(x).bits()


def test_every_half_round_trips_through_float():
    halves = np.arange(65536, dtype=np.uint32).astype(np.uint16)
    floats = halves.view(np.float16).astype(np.float32)
    for h, f in zip(halves.tolist(), floats.tolist()):
        b = half_bits(f)
        if math.isnan(f):
            assert b == (h & 0x8000) | 0x7E00
        else:
            assert b == h


def test_float_sweep_matches_numpy():
    rng = np.random.default_rng(3)
    patterns = np.concatenate([rng.integers(0, 2**32, 200000, dtype=np.uint64).astype(np.uint32),
                               np.arange(0x33000000, 0x33800000, 997, dtype=np.uint32),  # around 2^-25
                               np.arange(0x477F0000, 0x47800100, 13, dtype=np.uint32)])  # around 65520
    floats = patterns.view(np.float32)
    with np.errstate(over="ignore"):
        expected = floats.astype(np.float16).view(np.uint16)
    nan = np.isnan(floats)
    expected[nan] = (expected[nan] & 0x8000) | 0x7E00
    got = np.array([half_bits(f) for f in floats.tolist()], dtype=np.uint16)
    np.testing.assert_array_equal(got, expected)


@pytest.mark.parametrize("value, bits", [
    (1.0, 0x3C00), (65504.0, 0x7BFF), (65519.99, 0x7BFF), (65520.0, 0x7C00), (1e6, 0x7C00),
    (-math.inf, 0xFC00), (math.nan, 0x7E00), (-math.nan, 0xFE00), (-0.0, 0x8000), (2.0**-14, 0x0400),
    (2.0**-24, 0x0001), (2.0**-25, 0x0000), (3 * 2.0**-25, 0x0002), (0.1, 0x2E66), (1 / 3, 0x3555), (True, 0x3C00),
])
def test_half_conversion_cases(value, bits):
    assert half_bits(value) == bits


def test_half_construction_forms_and_errors():
    assert pyovix.float16_t().bits() == 0 and pyovix.float16_t.zero().bits() == 0
    assert pyovix.float16_t.fromBits(0).bits() == 0 and pyovix.float16_t.fromBits(65535).bits() == 65535
    protos = ["ovix::float16_t::float16_t()", "ovix::float16_t::float16_t(float)"]
    with pytest.raises(TypeError) as err:
        pyovix.float16_t(1e39)
    assert str(err.value) == overload_text("new_float16_t", protos)
    with pytest.raises(TypeError, match=r"^new_float16_t expected at most 1 arguments, got 2\nAdditional information:\n"):
        pyovix.float16_t(1.0, 2.0)
    for bad in (65536, -1):
        with pytest.raises(OverflowError, match=r"^in method 'float16_t_fromBits', argument 1 of type 'ushort'$"):
            pyovix.float16_t.fromBits(bad)
    with pytest.raises(TypeError, match=r"^in method 'float16_t_fromBits', argument 1 of type 'ushort'$"):
        pyovix.float16_t.fromBits(1.0)
    with pytest.raises(TypeError, match=r"^in method 'float16_t_bits', argument 1 of type 'ovix::float16_t const \*'$"):
        _pyovix.float16_t_bits(3)


def test_bit_views_share_their_storage():
    v = pyovix.ov32suf()
    assert (v.i, v.u, v.f) == (0, 0, 0.0)
    v.f = 1.0
    assert v.u == v.i == 1065353216
    v16 = pyovix.ov16suf()
    v16.i = -2
    assert v16.u == 65534
    v64 = pyovix.ov64suf()
    v64.f = -0.0
    assert v64.u == 2**63 and v64.i == -2**63
    v.f = math.inf
    assert v.u == 0x7F800000
    for obj, member, value, error in [(v16, "i", 32768, OverflowError), (v16, "u", -1, OverflowError),
                                      (v, "u", 2**32, OverflowError), (v, "f", 1e39, OverflowError),
                                      (v16, "i", 1.5, TypeError), (v64, "f", 10**400, TypeError)]:
        before = getattr(obj, member)
        with pytest.raises(error):
            setattr(obj, member, value)
        assert getattr(obj, member) == before
    with pytest.raises(TypeError, match=r"^in method 'ov32suf_f_get', argument 1 of type 'ov32suf \*'$"):
        _pyovix.ov32suf_f_get(v16)


def test_is_nan_and_is_inf():
    odd_nan = struct.unpack("<d", struct.pack("<Q", 0x7FF0000000000001))[0]
    cases = [(math.nan, 1, 0), (-math.nan, 1, 0), (odd_nan, 1, 0), (math.inf, 0, 1), (-math.inf, 0, 1),
             (1e308, 0, 0), (0.0, 0, 0), (3, 0, 0)]
    for value, nan, inf in cases:
        assert (pyovix.is_nan(value), pyovix.is_inf(value)) == (nan, inf)
    with pytest.raises(TypeError, match=r"^in method 'is_inf', argument 1 of type 'double'$"):
        pyovix.is_inf(10**400)


@pytest.mark.parametrize("factor", [math.inf, -math.inf, math.nan, -1.0, 1e300])
def test_rand_shuffle_refuses_a_factor_that_is_not_finite_and_non_negative(factor):
    values = np.arange(9, dtype=np.int32).reshape(3, 3)
    m = mat(values, np.int32)
    with pytest.raises(pyovix.ArgumentsError, match="iteration factor"):
        pyovix.rand_shuffle(ioa(m), factor)
    assert np.array_equal(arr(m), values)


# ---------------------------------------------------------------------------------------------
# Runtime and numeric utilities


@pytest.mark.parametrize("t, size", [(0, 1), (16, 3), (6, 8), (7, 2), (4088, 512), (4096, 1), (-1, 1024)])
def test_get_elem_size(t, size):
    assert pyovix.get_elem_size(t) == size


@pytest.mark.parametrize("call, expected", [
    (lambda: pyovix.div_up(7, 2), 4), (lambda: pyovix.div_up(0, 5), 0), (lambda: pyovix.div_up(2**31, 2), 1073741824),
    (lambda: pyovix.div_up(5, 2**32 - 1), 0), (lambda: pyovix.round_up(7, 4), 8), (lambda: pyovix.round_up(8, 4), 8),
    (lambda: pyovix.round_up(-5, 4), -4), (lambda: pyovix.round_up(-5, 3), -4),
    (lambda: pyovix.round_up(2**31 - 1, 2), -2147483648), (lambda: pyovix.round_up(2**40 + 1, 8), 2**40 + 8),
    (lambda: pyovix.align_size(10, 8), 16), (lambda: pyovix.align_size(16, 8), 16), (lambda: pyovix.align_size(5, 0), 0),
    # -2**31 passes the check in 32-bit arithmetic and is its own negation there.
    (lambda: pyovix.align_size(5, -2**31), 0xFFFFFFFF80000000),
])
def test_rounding_helpers(call, expected):
    assert call() == expected


def test_failed_checks_of_the_helpers():
    with pytest.raises(CHECK, match=r"^CHECK a >= 0 FAIL$"):
        pyovix.div_up(-1, 2)
    with pytest.raises(CHECK, match=r"^CHECK \(n & \(n - 1\)\) == 0 FAIL$"):
        pyovix.align_size(5, 3)


@pytest.mark.parametrize("call", [
    lambda: pyovix.div_up(3, 0), lambda: pyovix.div_up(2**31, 0),
    lambda: pyovix.round_up(3, 0), lambda: pyovix.round_up(2**40, 0),
], ids=["div_up int", "div_up size_t", "round_up int", "round_up size_t"])
def test_a_zero_divisor_is_refused(call):
    with pytest.raises(pyovix.ArgumentsError, match="divisor is zero"):
        call()


def test_cube_root_and_fast_atan2():
    assert pyovix.cube_root(27.0) == 3.0
    assert pyovix.cube_root(1e300) == pytest.approx(1e100, rel=1e-15)
    assert pyovix.cube_root(2.0) == float(np.float32(np.cbrt(np.float32(2.0))))
    for x, y in [(1, 0), (0, 1), (-1, 0), (0, -1), (1, 1), (-3, -4), (0.5, -2)]:
        expected = math.degrees(math.atan2(y, x)) % 360
        got = pyovix.fast_atan2(y, x)
        assert 0 <= got < 360 and min(abs(got - expected), 360 - abs(got - expected)) < 0.3


def test_thread_settings_act_on_the_pool():
    default = pyovix.get_thread_num()
    requested = os.environ.get("OMP_NUM_THREADS", "").split(",")[0]
    cap = int(requested) if requested.isdigit() and int(requested) > 0 else default
    assert default == min(pyovix.get_thread_maximum_num(), cap) >= 1
    try:
        pyovix.set_thread_num(3)
        assert pyovix.get_thread_num() == 3
        pyovix.set_thread_num(0)
        assert pyovix.get_thread_num() == 0
    finally:
        pyovix.set_thread_num(-1)
    assert pyovix.get_thread_num() == default and pyovix.get_thread_id() == 0
    assert pyovix.get_allow_nested_threads() is False
    with pytest.raises(TypeError, match=r"^in method 'set_allow_nested_threads', argument 1 of type 'bool'$"):
        pyovix.set_allow_nested_threads(1)
    pyovix.set_allow_nested_threads(True)
    assert pyovix.get_allow_nested_threads() is True
    pyovix.set_allow_nested_threads(False)
    assert pyovix.current_parallel_framework() == "openmp"


@pytest.mark.parametrize("value, expected", [("1", 1), ("2,1", 2), ("100000", None), ("0", None), ("many", None)])
def test_default_thread_count_follows_omp_num_threads(value, expected):
    # The environment's first entry caps the default; what is not a positive count is ignored.
    probe = "import pyovix; print(pyovix.get_thread_num(), pyovix.get_thread_maximum_num())"
    env = dict(os.environ, OMP_NUM_THREADS=value)
    out = subprocess.run([sys.executable, "-c", probe], env=env, capture_output=True, text=True, check=True).stdout
    default, maximum = map(int, out.split())
    assert default == min(maximum, expected or maximum)


def thread_cpus():
    """The allowed processors of every thread of the process but the calling one."""
    import os
    import threading
    own = threading.get_native_id()
    cpus = {}
    for tid in os.listdir("/proc/self/task"):
        if int(tid) != own:
            cpus[int(tid)] = os.sched_getaffinity(int(tid))
    return cpus


def test_cpu_affinity_pins_the_pool_workers_only():
    import os
    assert pyovix.get_cpu_affinity() == ()
    everything = os.sched_getaffinity(0)
    try:
        pyovix.set_cpu_affinity([0])
        assert pyovix.get_cpu_affinity() == (0,)
        x = mat(np.ones((300, 300)))
        pyovix.gemm(ia(x), ia(x), 1.0, pyovix.no_array(), 0.0, pyovix._OutputArray(pyovix.Mat()))  # runs on the pinned pool
        assert os.sched_getaffinity(0) == everything
        if pyovix.get_thread_num() > 1:
            assert {0} in thread_cpus().values()
        with pytest.raises(pyovix.ArgumentsError):
            pyovix.set_cpu_affinity([pyovix.get_thread_maximum_num()])
        with pytest.raises(TypeError, match=r"^invalid null reference in method 'set_cpu_affinity'"):
            pyovix.set_cpu_affinity(None)
    finally:
        pyovix.set_cpu_affinity(())
    assert pyovix.get_cpu_affinity() == ()
    assert {0} not in thread_cpus().values()


def test_version_ticks_and_cpu_features():
    s = pyovix.get_version_string()
    assert s.startswith(f"{pyovix.get_version_major()}.{pyovix.get_version_minor()}.{pyovix.get_version_revision()}")
    t0 = pyovix.get_tick_count()
    t1 = pyovix.get_tick_count()
    assert isinstance(t0, int) and t1 >= t0 and pyovix.get_tick_frequency() == 1e9
    with open("/proc/cpuinfo") as f:
        flags = next(line for line in f if line.startswith("flags")).split()
    assert pyovix.check_cpu_intrins() == all(f in flags for f in ("sse4_2", "avx2", "fma"))
    with pytest.raises(AttributeError):  # an interface: nothing makes one
        pyovix.BufferPoolController()
