"""The fixed-size column matrices OvMatx{1-4}1{d,f}: construction in its 21 forms, element access,
rows, columns and transposes, factories, element-wise and dot products, inversion and solving,
checked against numpy; and the sound forms of the element pointers and of deletion."""

import ctypes
import gc
import math

import numpy as np
import pytest

import pyovix
from conftest import _pyovix, raises_text

CLASSES = [(f"OvMatx{m}1{t}", m, t) for t in "df" for m in (1, 2, 3, 4)]
IDS = [c[0] for c in CLASSES]
DTYPE = {"d": np.float64, "f": np.float32}
CTYPE = {"d": ctypes.c_double, "f": ctypes.c_float}
TYPENAME = {"d": "double", "f": "float"}
LINALG = [c for c in CLASSES if c[0] != "OvMatx41d"]


def values(x, m, t):
    """The elements of a matrix (or of an opaque row matrix) as a numpy array, read in place."""
    address = int(x.this) if hasattr(x, "this") else int(x)
    return np.ctypeslib.as_array((CTYPE[t] * m).from_address(address)).astype(DTYPE[t]).copy()


def make(name, *v):
    return getattr(pyovix, name)(*v)


def vector(m, t, v):
    """A vector of the class that passes for the m x 1 matrix, holding v."""
    return getattr(pyovix, f"OvVec{m}{t}")(*v)


def sample(m, t, seed=0):
    return np.random.default_rng(seed + m).uniform(-4, 4, m).astype(DTYPE[t])


@pytest.mark.parametrize("name, m, t", CLASSES, ids=IDS)
def test_value_lists_fill_in_order_and_zero_the_rest(name, m, t):
    for k in range(m + 1):
        v = [1.5 * (i + 1) for i in range(k)]
        np.testing.assert_array_equal(values(make(name, *v), m, t), np.array(v + [0.0] * (m - k), DTYPE[t]))


@pytest.mark.parametrize("name, m, t", CLASSES, ids=IDS)
def test_more_values_than_elements_fail_the_count_check(name, m, t, capfd):
    lines = {2: 456, 3: 464, 4: 472, 5: 480, 6: 488, 7: 497, 8: 506, 9: 515, 10: 525, 12: 535, 14: 545, 16: 556}
    for k, line in lines.items():
        if k <= m:
            continue
        with pytest.raises(pyovix.GeneralOvixAssertException) as err:
            make(name, *range(k))
        info = err.value.get_info()
        assert info.msg == f"CHECK channels >= {k} FAIL"
        assert info.func == f"ovix::Matx<{TYPENAME[t]},{m},1>::Matx"
        assert info.line == line and info.err_code == -20007
        assert f"({line})]: CHECK channels >= {k} FAIL." in capfd.readouterr().err


@pytest.mark.parametrize("name, m, t", CLASSES, ids=IDS)
def test_no_match_for_other_counts_and_kinds(name, m, t):
    for args in ([0] * 11, [0] * 13, [0] * 15, [[1, 2]], ["1"], [make(name)], [1e400 if t == "d" else 1e39],
                 [make(name), make(name), pyovix.Matx_ScaleOp()], [make(name), make(name), None]):
        if t == "d" and args == [1e400]:
            continue
        with pytest.raises(TypeError) as err:
            make(name, *args)
        assert str(err.value).startswith(f"Wrong number or type of arguments for overloaded function 'new_{name}'.")
    with pytest.raises(TypeError) as err:
        make(name, *range(17))
    assert str(err.value).startswith(f"new_{name} expected at most 16 arguments, got 17\nAdditional information:\n")


def test_constructor_prototypes_and_help_text():
    with pytest.raises(TypeError) as err:
        pyovix.OvMatx21f("x")
    text = str(err.value)
    assert text.endswith(
        "    ovix::Matx< float,2,1 >::Matx(float const *)\n"
        "    ovix::Matx< float,2,1 >::Matx(std::initializer_list< float >)\n"
        "    ovix::Matx< float,2,1 >::Matx(ovix::Matx< float,2,1 > const &,ovix::Matx< float,2,1 > const &,ovix::Matx_AddOp)\n"
        "    ovix::Matx< float,2,1 >::Matx(ovix::Matx< float,2,1 > const &,ovix::Matx< float,2,1 > const &,ovix::Matx_SubOp)\n"
        "    ovix::Matx< float,2,1 >::Matx(ovix::Matx< float,2,1 > const &,ovix::Matx< float,2,1 > const &,ovix::Matx_MulOp)\n"
        "    ovix::Matx< float,2,1 >::Matx(ovix::Matx< float,2,1 > const &,ovix::Matx< float,2,1 > const &,ovix::Matx_DivOp)\n"
        "    ovix::Matx< float,2,1 >::Matx(ovix::Matx< float,1,2 > const &,ovix::Matx_TOp)\n")
    assert text.count("\n    ") == 21
    doc = _pyovix.new_OvMatx41d.__doc__
    assert len(doc) == 690 and doc.startswith("\n*Overload 1:*\ndefault constructor\n\n|\n\n*Overload 2:*\n1x1 matrix")
    assert doc.endswith("*Overload 16:*\ninitialize from an initializer list\n")
    assert _pyovix.OvMatx21f_dot.__doc__ == "dot product computed with the default precision"
    assert _pyovix.OvMatx21f_inv.__doc__ == "invert the matrix"
    assert _pyovix.OvMatx31d___call__.__doc__ == "\n*Overload 1:*\nelement access\n\n|\n\n*Overload 2:*\n1D element access\n"


def test_number_conversion():
    assert values(pyovix.OvMatx11f(16777217), 1, "f")[0] == 16777216
    assert values(pyovix.OvMatx11f(0.1), 1, "f")[0] == np.float32(0.1)
    assert values(pyovix.OvMatx21d(True, False), 2, "d").tolist() == [1.0, 0.0]
    assert values(pyovix.OvMatx21d(1e39), 2, "d")[0] == 1e39
    x = values(pyovix.OvMatx21f(float("inf"), float("nan")), 2, "f")
    assert np.isinf(x[0]) and np.isnan(x[1])
    assert np.signbit(values(pyovix.OvMatx21f(-0.0), 2, "f")).tolist() == [True, False]
    for bad in (np.float32(1), 3.4028235e38, 2 ** 128):
        with pytest.raises(TypeError):
            pyovix.OvMatx11f(bad)


@pytest.mark.parametrize("name, m, t", CLASSES, ids=IDS)
def test_operation_forms_and_element_products_round_once(name, m, t):
    a, b = sample(m, t, 1), sample(m, t, 2)
    ma, mb = make(name, *a.tolist()), make(name, *b.tolist())
    for tag, expected in ((pyovix.Matx_AddOp, a + b), (pyovix.Matx_SubOp, a - b),
                          (pyovix.Matx_MulOp, a * b), (pyovix.Matx_DivOp, a / b)):
        np.testing.assert_array_equal(values(make(name, ma, mb, tag()), m, t), expected)
    np.testing.assert_array_equal(values(ma.mul(mb), m, t), a * b)
    np.testing.assert_array_equal(values(ma.div(mb), m, t), a / b)
    np.testing.assert_array_equal(values(ma, m, t), a)  # operands untouched


def test_operation_edge_values():
    assert values(pyovix.OvMatx21f(pyovix.OvMatx21f(1, 2), pyovix.OvMatx21f(3, 5), pyovix.Matx_SubOp()), 2, "f").tolist() == [-2, -3]
    with np.errstate(all="ignore"):
        q = values(pyovix.OvMatx21d(pyovix.OvMatx21d(1, 0), pyovix.OvMatx21d(0, 0), pyovix.Matx_DivOp()), 2, "d")
    assert np.isposinf(q[0]) and np.isnan(q[1])
    assert np.isneginf(values(pyovix.OvMatx11d(pyovix.OvMatx11d(1), pyovix.OvMatx11d(-0.0), pyovix.Matx_DivOp()), 1, "d")[0])
    assert np.isinf(values(pyovix.OvMatx11f(pyovix.OvMatx11f(3e38), pyovix.OvMatx11f(3e38), pyovix.Matx_AddOp()), 1, "f")[0])
    assert values(pyovix.OvMatx11d(pyovix.OvMatx11d(3e38), pyovix.OvMatx11d(3e38), pyovix.Matx_AddOp()), 1, "d")[0] == 6e38
    assert float(values(pyovix.OvMatx11f(1).div(pyovix.OvMatx11f(3)), 1, "f")[0]) == 0.3333333432674408
    a = pyovix.OvMatx21f(1, 2)
    with pytest.raises(TypeError, match=r"^in method 'OvMatx21f_mul', argument 2 of type 'ovix::Matx< float,2,1 > const &'$"):
        a.mul(pyovix.OvMatx21d(1, 2))
    with pytest.raises(TypeError, match=r"^invalid null reference in method 'OvMatx21f_mul', argument 2"):
        a.mul(None)
    with pytest.raises(TypeError, match=r"^OvMatx21f_mul expected 2 arguments, got 1$"):
        _pyovix.OvMatx21f_mul(a)
    with pytest.raises(TypeError):
        _pyovix.OvMatx21f_mul(None, a)


@pytest.mark.parametrize("name, m, t", LINALG, ids=[c[0] for c in LINALG])
def test_dot_products_match_sequential_sums(name, m, t):
    a, b = sample(m, t, 3), sample(m, t, 4)
    ma, mb = make(name, *a.tolist()), make(name, *b.tolist())
    s = DTYPE[t](0)
    for x, y in zip(a, b):
        s = DTYPE[t](s + DTYPE[t](x * y))
    assert ma.dot(mb) == float(s)
    assert ma.ddot(mb) == float(sum(float(x) * float(y) for x, y in zip(a, b)))


def test_dot_order_and_rounding():
    # A reordered or fused float sum would give 1.0 here.
    assert pyovix.OvMatx31f(1e8, 1, -1e8).dot(pyovix.OvMatx31f(1, 1, 1)) == 0.0
    assert pyovix.OvMatx31f(1e8, 1, -1e8).ddot(pyovix.OvMatx31f(1, 1, 1)) == 1.0
    big = pyovix.OvMatx21f(1e20, 0)
    assert big.dot(big) == float("inf") and big.ddot(big) == 1.0000000400817551e+40
    assert str(pyovix.OvMatx11f(-0.0).dot(pyovix.OvMatx11f(1.0))) == "0.0"
    # A fused multiply-add keeps the exact product: differs from the separately rounded one.
    p, q = pyovix.OvMatx21f(1.1, -1.0), pyovix.OvMatx21f(1.1, 1.21)
    assert p.dot(q) == float(np.float32(np.float32(1.1) * np.float32(1.1)) - np.float32(1.21))
    assert pyovix.OvMatx21d(0.1, 0.2).dot(pyovix.OvMatx21d(0.3, 0.4)) == 0.1 * 0.3 + 0.2 * 0.4
    with pytest.raises(TypeError, match=r"^in method 'OvMatx21f_dot', argument 2 of type 'ovix::Matx< float,2,1 > const &'$"):
        pyovix.OvMatx21f(1, 2).dot(pyovix.OvMatx21d(1, 2))
    with pytest.raises(TypeError, match="invalid null reference"):
        pyovix.OvMatx21f(1, 2).dot(None)
    assert not hasattr(pyovix.OvMatx41d, "dot") and not hasattr(pyovix.OvMatx41d, "inv")


@pytest.mark.parametrize("name, m, t", CLASSES, ids=IDS)
def test_element_access_and_its_checks(name, m, t):
    x = make(name, *range(1, m + 1))
    base = int(x.val)
    size = ctypes.sizeof(CTYPE[t])
    for i in range(m):
        assert int(x(i)) == int(x(i, 0)) == base + i * size
    for call, line in (((m,), 714), ((-1,), 714), ((0, 1), 698), ((m, 0), 698), ((-1, 0), 698)):
        with pytest.raises(pyovix.GeneralOvixAssertException) as err:
            x(*call)
        info = err.value.get_info()
        assert info.line == line and info.func == f"ovix::Matx<{TYPENAME[t]},{m},1>::operator ()"
    for bad in ((1.0,), ("0",), (2 ** 31,), ()):
        with pytest.raises(TypeError, match=f"overloaded function '{name}___call__'"):
            x(*bad)
    with pytest.raises(TypeError, match=f"^{name}___call__ expected at most 3 arguments, got 4\nAdditional"):
        x(0, 0, 0)


@pytest.mark.parametrize("name, m, t", LINALG, ids=[c[0] for c in LINALG])
def test_rows_columns_transposes(name, m, t):
    a = sample(m, t, 5)
    x = make(name, *a.tolist())
    for i in range(m):
        r = x.row(i)
        assert type(r).__name__ == f"OvMatx11{t}" and values(r, 1, t)[0] == a[i]
    with pytest.raises(pyovix.GeneralOvixAssertException) as err:
        x.row(m)
    assert err.value.get_info().line == 665
    c = x.col(0)
    assert type(c) is type(x)
    np.testing.assert_array_equal(values(c, m, t), a)
    with pytest.raises(pyovix.GeneralOvixAssertException) as err:
        x.col(1)
    assert err.value.get_info().line == 672
    with pytest.raises(OverflowError, match=f"in method '{name}_row', argument 2 of type 'int'"):
        x.row(2 ** 31)
    tr = x.t()
    np.testing.assert_array_equal(values(tr, m, t), a)
    back = make(name, tr, pyovix.Matx_TOp())
    np.testing.assert_array_equal(values(back, m, t), a)
    if m == 1:
        assert type(tr) is type(x)
    else:
        assert "ovix::Matx< %s,1,%d > *" % (TYPENAME[t], m) in repr(tr)


@pytest.mark.parametrize("name, m, t", CLASSES, ids=IDS)
def test_factories(name, m, t):
    cls = getattr(pyovix, name)
    np.testing.assert_array_equal(values(cls.zeros(), m, t), np.zeros(m))
    np.testing.assert_array_equal(values(cls.ones(), m, t), np.ones(m))
    np.testing.assert_array_equal(values(cls.eye(), m, t), np.eye(m, 1).ravel())
    np.testing.assert_array_equal(values(cls.all(0.1), m, t), np.full(m, 0.1, DTYPE[t]))
    d = make(name, *range(5, 5 + m)).diag()
    assert type(d).__name__ == "SwigPyObject"
    np.testing.assert_array_equal(values(cls.diag(d), m, t), np.eye(m, 1).ravel() * 5)
    other = "OvMatx21f" if name != "OvMatx21f" else "OvMatx31f"
    with pytest.raises(TypeError, match=f"overloaded function '{other}_diag'"):
        getattr(pyovix, other).diag(d)
    with pytest.raises(OverflowError if t == "f" else TypeError):
        cls.all(1e39 if t == "f" else 10 ** 400)


@pytest.mark.parametrize("name, m, t", LINALG, ids=[c[0] for c in LINALG])
@pytest.mark.parametrize("method", [pyovix.kDecompSVD, pyovix.kDecompQR, pyovix.kDecompNormal,
                                    pyovix.kDecompNormal | pyovix.kDecompCholeshy])
def test_least_squares_inverse_and_solve_match_numpy(name, m, t, method):
    a = sample(m, t, 6)
    x = make(name, *a.tolist())
    inverse = x.inv(method)
    tolerance = 1e-6 if t == "f" else 1e-13
    np.testing.assert_allclose(values(inverse, m, t), np.linalg.pinv(a.astype(np.float64).reshape(m, 1)).ravel(),
                               rtol=tolerance, atol=tolerance)
    rhs = sample(m, t, 7)
    sol = x.solve(vector(m, t, rhs.tolist()), method)
    expected = np.linalg.lstsq(a.astype(np.float64).reshape(m, 1), rhs.astype(np.float64), rcond=None)[0]
    assert type(sol).__name__ == f"OvVec1{t}"
    np.testing.assert_allclose(values(sol, 1, t), expected, rtol=tolerance * 10)


@pytest.mark.parametrize("name, m, t", LINALG, ids=[c[0] for c in LINALG])
def test_inverse_failures_give_zeros_and_a_flag(name, m, t):
    zero = make(name)
    for method in (0, 1, 2, 3, 4, 16):
        r = zero.inv(method)
        assert values(r, m, t).tolist() == [0.0] * m and not np.signbit(values(r, m, t)).any()
        assert values(zero.solve(getattr(pyovix, f"OvVec{m}{t}")(), method), 1, t)[0] == 0.0
    if m > 1:  # a column is not square: the square-only methods fail
        for method in (pyovix.kDecompLU, pyovix.kDecompCholeshy, pyovix.kDecompEIG):
            assert values(make(name, *sample(m, t).tolist()).inv(method), m, t).tolist() == [0.0] * m


@pytest.mark.parametrize("t", "df")
def test_one_by_one_inverse_and_solve(t):
    cls = getattr(pyovix, f"OvMatx11{t}")
    vec1 = getattr(pyovix, f"OvVec1{t}")
    for value, method, expected in ((4.0, 0, 0.25), (4.0, 3, 0.25), (0.0, 0, 0.0), (-2.0, 3, 0.0), (-2.0, 0, -0.5),
                                    (-2.0, 1, -0.5), (-2.0, 2, -0.5), (-2.0, 4, -0.5), (2.0, 16, 0.5)):
        r = cls(value).inv(method)
        assert type(r) is cls and values(r, 1, t)[0] == expected, (value, method)
        s = cls(value).solve(vec1(), method)
        assert values(s, 1, t)[0] == 0.0
    assert values(cls(4.0).solve(vector(1, t, [2.0]), 0), 1, t)[0] == 0.5
    assert values(cls(4.0).solve(vector(1, t, [2.0]), 3), 1, t)[0] == 0.5
    assert values(cls(0.0).solve(vector(1, t, [2.0]), 0), 1, t)[0] == 0.0


def test_inverse_dispatch_and_solve_messages():
    x = pyovix.OvMatx21f(3, 4)
    assert values(x.inv(), 2, "f").tolist() == [0.0, 0.0]  # LU on a column fails
    assert values(x.inv(0, None), 2, "f").tolist() == [0.0, 0.0]
    np.testing.assert_allclose(values(x.inv(True), 2, "f"), [0.12, 0.16], rtol=1e-6)
    for args in ((1.0,), (2 ** 31,), (1, True)):
        with pytest.raises(TypeError, match="overloaded function 'OvMatx21f_inv'"):
            x.inv(*args)
    with pytest.raises(TypeError, match=r"^OvMatx21f_inv expected at most 3 arguments, got 4\nAdditional"):
        x.inv(1, None, None)
    with pytest.raises(TypeError, match=r"^OvMatx21f_solve expected 3 arguments, got 2$"):
        _pyovix.OvMatx21f_solve(x, pyovix.OvVec2f())
    with pytest.raises(TypeError, match=r"^invalid null reference in method 'OvMatx21f_solve', argument 2 of type 'ovix::Vec< float,2 > const &'$"):
        x.solve(None, 1)
    with pytest.raises(OverflowError, match=r"^in method 'OvMatx21f_solve', argument 3 of type 'int'$"):
        x.solve(pyovix.OvVec2f(), 2 ** 31)


@pytest.fixture
def exception_switch():
    before = pyovix.exception_enabled()
    yield pyovix.enable_exception
    pyovix.enable_exception(before)


def test_unknown_methods_raise_with_exceptions_on_and_fail_quietly_with_them_off(exception_switch):
    for method in (7, -1, 5 | 16):
        exception_switch(True)
        with pytest.raises(pyovix.ArgumentsError):
            pyovix.OvMatx21d(3, 4).inv(method)
        with pytest.raises(pyovix.ArgumentsError):
            pyovix.OvMatx11f(2).solve(vector(1, "f", [1.0]), method)
        exception_switch(False)
        assert values(pyovix.OvMatx11d(2).inv(method), 1, "d")[0] == 0.0
        assert values(pyovix.OvMatx21f(3, 4).solve(vector(2, "f", [1.0, 1.0]), method), 1, "f")[0] == 0.0


def test_vectors_pass_for_their_matrices():
    v = pyovix.OvVec2f()
    assert pyovix.OvMatx21f(1, 2).dot(v) == 0.0
    assert values(pyovix.OvMatx21f(v, v, pyovix.Matx_AddOp()), 2, "f").tolist() == [0, 0]


def test_val_copies_and_is_refused_when_short_or_foreign():
    a, b = pyovix.OvMatx31d(1, 2, 3), pyovix.OvMatx31d()
    b.val = a.val
    a.val = pyovix.OvMatx31d(7, 8, 9).val
    assert values(b, 3, "d").tolist() == [1, 2, 3] and values(a, 3, "d").tolist() == [7, 8, 9]
    assert values(pyovix.OvMatx31d(a.val), 3, "d").tolist() == [7, 8, 9]
    with pytest.raises(TypeError, match=r"^in method 'OvMatx31f_val_set', argument 2 of type 'float \[3\*1\]'$"):
        pyovix.OvMatx31f().val = a.val
    with pytest.raises(TypeError, match=r"^in method 'OvMatx21f_val_set', argument 2 of type 'float \[2\*1\]'$"):
        pyovix.OvMatx21f().val = [1, 2]
    with pytest.raises(TypeError, match=r"^invalid null reference in variable 'val' of type 'float \[2\*1\]'$"):
        pyovix.OvMatx21f().val = None
    # A pointer reaching fewer elements than are read is refused, also an element reference.
    with pytest.raises(ValueError, match="fewer elements"):
        pyovix.OvMatx41f(pyovix.OvMatx11f(3).val)
    with pytest.raises(ValueError, match="fewer elements"):
        pyovix.OvMatx31d().val = pyovix.OvMatx31d(1, 2, 3)(1)
    assert values(pyovix.OvMatx21d(pyovix.OvMatx31d(1, 2, 3)(1)), 2, "d").tolist() == [2, 3]
    with pytest.raises(TypeError, match="invalid null reference in method 'new_OvMatx21f'"):
        pyovix.OvMatx21f(None)
    with pytest.raises(TypeError, match="overloaded function 'new_OvMatx31d'"):
        pyovix.OvMatx31d(pyovix.OvMatx31f().val)


def test_views_keep_their_matrix_alive_and_deleted_objects_are_not_read():
    ref = pyovix.OvMatx21f(5, 6)(1)
    gc.collect()
    assert values(pyovix.OvMatx11f(ref), 1, "f")[0] == 6
    x = pyovix.OvMatx21f(1, 2)
    p = x.val
    _pyovix.delete_OvMatx21f(x)
    with pytest.raises(TypeError):
        x.dot(x)
    # the object went to a hidden owner held by the view, so the view still reads live memory
    assert values(pyovix.OvMatx21f(p), 2, "f").tolist() == [1, 2]
    bare = _pyovix.new_OvMatx21f(3, 4)
    q = _pyovix.OvMatx21f_val_get(bare)
    _pyovix.delete_OvMatx21f(bare)
    with pytest.raises(ValueError, match="deleted"):
        pyovix.OvMatx21f(q)
    assert _pyovix.delete_OvMatx21f(None) is None


@pytest.mark.parametrize("name, m, t", CLASSES, ids=IDS)
def test_none_as_the_matrix(name, m, t):
    f = lambda member: getattr(_pyovix, f"{name}_{member}")
    assert f("val_get")(None) is None
    for member, args in (("__call__", (0,)), ("__call__", (0, 0)), ("inv", ()), ("inv", (0,))):
        if member == "inv" and name == "OvMatx41d":
            continue
        with pytest.raises(TypeError) as err:
            f(member)(None, *args)
        assert str(err.value).startswith(f"Wrong number or type of arguments for overloaded function '{name}_{member}'.")
    if name == "OvMatx41d":
        return
    matrix = f"ovix::Matx< {TYPENAME[t]},{m},1 > const *"
    for member, args in (("row", (0,)), ("col", (0,)), ("t", ()), ("solve", (vector(m, t, [0] * m), 0))):
        raises_text(TypeError, f"in method '{name}_{member}', argument 1 of type '{matrix}'", f(member), None, *args)


def test_tags():
    t = _pyovix.new_Matx_TOp()
    assert "ovix::Matx_TOp *" in repr(t)
    assert int(_pyovix.new_Matx_TOp(t)) != int(t)
    for bad in (None, pyovix.Matx_SubOp(), 0):
        with pytest.raises(TypeError) as err:
            pyovix.Matx_AddOp(bad)
        assert str(err.value) == (
            "Wrong number or type of arguments for overloaded function 'new_Matx_AddOp'.\n"
            "  Possible C/C++ prototypes are:\n"
            "    ovix::Matx_AddOp::Matx_AddOp()\n"
            "    ovix::Matx_AddOp::Matx_AddOp(ovix::Matx_AddOp const &)\n")
    with pytest.raises(TypeError, match=r"^in method 'delete_Matx_DivOp', argument 1 of type 'ovix::Matx_DivOp \*'$"):
        _pyovix.delete_Matx_DivOp(pyovix.Matx_MulOp())
    pyovix.Matx_ScaleOp(), pyovix.Matx_MatMulOp()


def test_registered_constants():
    assert pyovix.OvMatx31f_shortdim == 1 and pyovix.OvMatx31f_channels == 3
    assert pyovix.OvMatx41d_channels == 4 and pyovix.OvMatx21f_rows == 2


@pytest.mark.parametrize("name, m, t", CLASSES, ids=IDS)
def test_random_fills(name, m, t):
    cls = getattr(pyovix, name)
    draws = np.concatenate([values(cls.randu(5, 1), m, t) for _ in range(2000)])
    assert draws.min() >= 1 and draws.max() < 5  # bounds in either order, the upper one excluded
    assert abs(draws.mean() - 3) < 0.1
    assert (values(cls.randu(2, 2), m, t) == 2).all()
    normal = np.concatenate([values(cls.randn(10, 2), m, t) for _ in range(2000)])
    assert abs(normal.mean() - 10) < 0.15 and abs(normal.std() - 2) < 0.15
    with pytest.raises(TypeError, match=f"^{name}_randu expected 2 arguments, got 1$"):
        getattr(_pyovix, f"{name}_randu")(1)
    with pytest.raises(TypeError, match=f"^in method '{name}_randn', argument 2 of type '{TYPENAME[t]}'$"):
        cls.randn(0, "1")


@pytest.mark.parametrize("name, m, t", CLASSES, ids=IDS)
def test_random_fills_of_unbounded_and_overwide_ranges_end(name, m, t):
    # These drew forever: every draw was infinite or NaN, never below the upper bound.
    cls = getattr(pyovix, name)
    for a, b in [(1.5, math.inf), (math.inf, 0), (-math.inf, math.inf)]:
        assert np.isnan(values(cls.randu(a, b), m, t)).all()
    wide = 3e38 if t == "f" else 1e308
    draws = values(cls.randu(-wide, wide), m, t)
    assert np.isfinite(draws).all() and (draws >= -wide).all() and (draws < wide).all()


def test_random_fill_follows_the_process_wide_generator():
    first = values(pyovix.OvMatx41f.randu(0, 1), 4, "f")
    second = values(pyovix.OvMatx41f.randu(0, 1), 4, "f")
    assert not np.array_equal(first, second)
