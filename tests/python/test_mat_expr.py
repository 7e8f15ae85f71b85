"""Matrix expressions and the module-level operators, evaluated against numpy.

Integer results are numpy's exact value in a wider type, rounded half to even and clipped to the
element type (NaN to 0); the element-wise engine's rules beyond that are written out where they
apply: a scalar of + and - is first converted to the depth, 32-bit integer sums and differences
wrap, integer division by zero gives 0."""

import operator

import numpy as np
import pytest

from conftest import _pyovix, array_of, count_text, mat_from, overload_text, raises_text
import pyovix

DTYPES = [np.uint8, np.int8, np.uint16, np.int16, np.int32, np.float32, np.float64]
INTS = DTYPES[:5]


def sample(dtype, seed, shape=(5, 7)):
    rng = np.random.default_rng(seed)
    if np.issubdtype(dtype, np.integer):
        info = np.iinfo(dtype)
        a = rng.integers(info.min, info.max, size=shape, endpoint=True, dtype=np.int64)
        a[:, 0] = [info.min, info.max, 0, 1, -1 if info.min < 0 else 2][: shape[0]]
    else:
        a = rng.uniform(-1000, 1000, size=shape)
    a[rng.random(shape) < 0.15] = 0
    return a.astype(dtype)


def saturated(v, dtype):
    """Exact values (float64 or int64) rounded half to even and clipped to dtype."""
    if not np.issubdtype(dtype, np.integer):
        return np.asarray(v, np.float64).astype(dtype)
    info = np.iinfo(dtype)
    r = np.rint(np.asarray(v, np.float64))
    r = np.where(np.isnan(r), 0, r)
    return np.clip(r, info.min, info.max).astype(dtype)


def scalar_in(value, dtype):
    """A number as the engine converts a scalar operand to the depth."""
    return saturated(np.float64(value), dtype)[()]


def evaluated(e):
    assert isinstance(e, pyovix.MatExpr)
    m = pyovix.Mat()
    assert e.op.assign(e, m) is None
    return array_of(m)


def wide(a):
    return a.astype(np.float64)


def add(a, b, dtype):
    if dtype == np.int32:
        return (a.astype(np.int64) + b).astype(np.int32)  # 32-bit sums wrap
    return saturated(wide(a) + b, dtype)


def sub(a, b, dtype):
    if dtype == np.int32:
        return (np.asarray(a, np.int64) - b).astype(np.int32)
    return saturated(wide(np.asarray(a)) - b, dtype)


def div(a, b, dtype):
    if not np.issubdtype(dtype, np.integer):
        with np.errstate(divide="ignore", invalid="ignore"):
            return (wide(np.asarray(a)) / b).astype(dtype)
    with np.errstate(divide="ignore", invalid="ignore"):
        q = wide(np.asarray(a)) / b
    return np.where(np.asarray(b) == 0, 0, saturated(q, dtype)).astype(dtype)


def bits(a):
    return a.view(np.dtype("u%d" % a.itemsize))


def bitwise(fn, a, b):
    return fn(bits(a), bits(np.broadcast_to(np.asarray(b, a.dtype), a.shape))).view(a.dtype)


def as_operand(kind, x):
    m = mat_from(x)
    return m if kind == "Mat" else pyovix.MatExpr(m)


MASK = {operator.lt: "lt", operator.le: "le", operator.eq: "eq", operator.ne: "ne", operator.ge: "ge",
        operator.gt: "gt"}

# (name, module function, oracle on (a, b, dtype)) for two matrix operands.
MATRIX_PAIRS = [
    ("+", _pyovix.__add__, add),
    ("-", _pyovix.__sub__, sub),
    ("/", _pyovix.__truediv__, div),
]
KIND_PAIRS = [("Mat", "Mat"), ("Mat", "MatExpr"), ("MatExpr", "Mat"), ("MatExpr", "MatExpr")]


@pytest.mark.parametrize("dtype", DTYPES)
@pytest.mark.parametrize("kinds", KIND_PAIRS)
@pytest.mark.parametrize("name,function,oracle", MATRIX_PAIRS)
def test_matrix_operands_against_numpy(name, function, oracle, kinds, dtype):
    a, b = sample(dtype, 1), sample(dtype, 2)
    e = function(as_operand(kinds[0], a), as_operand(kinds[1], b))
    assert e.type() == mat_from(a).type()
    assert (e.size().width, e.size().height) == (7, 5)
    np.testing.assert_array_equal(evaluated(e), oracle(a, b, dtype))


@pytest.mark.parametrize("dtype", DTYPES)
@pytest.mark.parametrize("relation", list(MASK))
def test_comparisons_give_255_where_the_relation_holds(relation, dtype):
    a, b = sample(dtype, 3), sample(dtype, 4)
    b[1] = a[1]
    function = getattr(_pyovix, "__%s__" % MASK[relation])
    np.testing.assert_array_equal(evaluated(function(mat_from(a), mat_from(b))), np.where(relation(a, b), 255, 0))
    for k in (3, 2.5, True, -1e300):
        np.testing.assert_array_equal(evaluated(function(mat_from(a), k)), np.where(relation(wide(a), k), 255, 0))
        # the number on the left stays the left side of each comparison
        np.testing.assert_array_equal(evaluated(function(k, mat_from(a))), np.where(relation(k, wide(a)), 255, 0))


@pytest.mark.parametrize("dtype", DTYPES)
@pytest.mark.parametrize("side", ["left", "right"])
def test_scalar_operands_of_add_subtract_and_bitwise(side, dtype):
    a = sample(dtype, 5)
    s = pyovix.OvScalar(-7.5 if dtype != np.uint8 else 7.5)
    v = scalar_in(s[0], dtype)
    # the scalar is added exactly and the sum rounded once
    plus = saturated(wide(a) + s[0], dtype)
    minus = saturated(wide(a) - s[0], dtype)

    def call(function):
        return function(mat_from(a), s) if side == "right" else function(s, mat_from(a))

    np.testing.assert_array_equal(evaluated(call(_pyovix.__add__)), plus)
    expected_sub = minus if side == "right" else saturated(s[0] - wide(a), dtype)
    np.testing.assert_array_equal(evaluated(call(_pyovix.__sub__)), expected_sub)
    for name, fn in (("and", np.bitwise_and), ("or", np.bitwise_or), ("xor", np.bitwise_xor)):
        np.testing.assert_array_equal(evaluated(call(getattr(_pyovix, "__%s__" % name))), bitwise(fn, a, v))
    # expressions take scalars as well
    e = pyovix.MatExpr(mat_from(a))
    np.testing.assert_array_equal(evaluated(_pyovix.__add__(e, s) if side == "right" else _pyovix.__add__(s, e)), plus)


@pytest.mark.parametrize("dtype", DTYPES)
@pytest.mark.parametrize("kind", ["Mat", "MatExpr"])
def test_numbers_scale_and_divide(kind, dtype):
    a = sample(dtype, 6)
    for k in (0.5, 3, -2.25, True):
        got = evaluated(_pyovix.__mul__(as_operand(kind, a), k))
        np.testing.assert_array_equal(got, saturated(wide(a) * float(k), dtype))
        np.testing.assert_array_equal(evaluated(_pyovix.__mul__(k, as_operand(kind, a))), got)
        np.testing.assert_array_equal(evaluated(_pyovix.__truediv__(as_operand(kind, a), k)),
                                      saturated(wide(a) * (1.0 / float(k)), dtype))
        np.testing.assert_array_equal(evaluated(_pyovix.__truediv__(k, as_operand(kind, a))),
                                      div(np.full(a.shape, float(k)), a, dtype))


@pytest.mark.parametrize("dtype", DTYPES)
def test_bitwise_abs_negation_and_absolute_differences(dtype):
    a, b = sample(dtype, 7), sample(dtype, 8)
    m, n = mat_from(a), mat_from(b)
    np.testing.assert_array_equal(evaluated(_pyovix.__and__(m, n)), bitwise(np.bitwise_and, a, b))
    np.testing.assert_array_equal(evaluated(_pyovix.__or__(m, n)), bitwise(np.bitwise_or, a, b))
    np.testing.assert_array_equal(evaluated(_pyovix.__xor__(m, n)), bitwise(np.bitwise_xor, a, b))
    np.testing.assert_array_equal(evaluated(_pyovix.__invert__(m)), np.invert(bits(a)).view(dtype))
    np.testing.assert_array_equal(evaluated(_pyovix.abs(m)), saturated(np.abs(wide(a)), dtype))
    np.testing.assert_array_equal(evaluated(_pyovix.__sub__(m)), sub(np.zeros_like(a), a, dtype))
    # abs(a - b) is the absolute difference, not the absolute value of the saturated difference
    np.testing.assert_array_equal(evaluated(_pyovix.abs(_pyovix.__sub__(m, n))),
                                  saturated(np.abs(wide(a) - wide(b)), dtype))


def test_python_operators_reach_the_module_functions():
    a, b = sample(np.uint8, 9), sample(np.uint8, 10)
    m, n = mat_from(a), mat_from(b)
    np.testing.assert_array_equal(evaluated(m + n), add(a, b, np.uint8))
    np.testing.assert_array_equal(evaluated(2 * m - n), saturated(2 * wide(a) - b, np.uint8))
    np.testing.assert_array_equal(evaluated(100 < m), np.where(a > 100, 255, 0))
    np.testing.assert_array_equal(evaluated(abs(m - n)), np.abs(wide(a) - b).astype(np.uint8))
    np.testing.assert_array_equal(evaluated(~m), ~a)
    np.testing.assert_array_equal(evaluated(m & n), a & b)
    target = mat_from(a)
    same = target
    target += n
    assert target is same
    np.testing.assert_array_equal(array_of(target), add(a, b, np.uint8))


def test_float_products_against_numpy_matmul():
    rng = np.random.default_rng(11)
    for dtype in (np.float32, np.float64):
        a, b = rng.standard_normal((4, 6)).astype(dtype), rng.standard_normal((6, 3)).astype(dtype)
        tol = 1e-5 if dtype == np.float32 else 1e-12
        np.testing.assert_allclose(evaluated(mat_from(a) * mat_from(b)), a @ b, rtol=tol, atol=tol)
        np.testing.assert_allclose(evaluated(mat_from(a).t() * mat_from(a)), a.T @ a, rtol=tol, atol=tol)
        np.testing.assert_allclose(evaluated((mat_from(a) * 0.5) * mat_from(b)), 0.5 * a @ b, rtol=tol, atol=tol)
        target = mat_from(a)
        assert _pyovix.__imul__(target, mat_from(b)) is target  # the product reshapes the target
        np.testing.assert_allclose(array_of(target), a @ b, rtol=tol, atol=tol)


def test_in_place_operators_change_the_target_and_answer_it():
    a, b = sample(np.int16, 12), sample(np.int16, 13)
    with np.errstate(invalid="ignore"):
        by_zero = saturated(np.where(a == 0, np.nan, a * np.inf), np.int16)  # an infinite factor, 0 * inf is NaN
    cases = [
        (_pyovix.__iadd__, mat_from(b), add(a, b, np.int16)),
        (_pyovix.__isub__, mat_from(b), sub(a, b, np.int16)),
        (_pyovix.__isub__, pyovix.OvScalar(3), sub(a, 3, np.int16)),
        (_pyovix.__isub__, pyovix.OvScalar(-7.5), saturated(wide(a) + 7.5, np.int16)),  # the sum rounded once
        (_pyovix.__iadd__, pyovix.OvScalar(-2.5), saturated(wide(a) - 2.5, np.int16)),
        (_pyovix.__itruediv__, mat_from(b), div(a, b, np.int16)),
        (_pyovix.__imul__, 2, saturated(wide(a) * 2, np.int16)),
        (_pyovix.__itruediv__, 4, saturated(wide(a) * 0.25, np.int16)),
        (_pyovix.__itruediv__, 0, by_zero),
        (_pyovix.__iand__, mat_from(b), a & b),
        (_pyovix.__ior__, pyovix.OvScalar(6), a | 6),
        (_pyovix.__ixor__, mat_from(b), a ^ b),
        (_pyovix.__iadd__, _pyovix.__mul__(mat_from(b), 0.5), saturated(wide(a) + saturated(b * 0.5, np.int16), np.int16)),
        (_pyovix.__isub__, _pyovix.__sub__(mat_from(b)), saturated(wide(a) + b, np.int16)),
    ]
    for function, operand, expected in cases:
        t = mat_from(a)
        assert function(t, operand) is t
        np.testing.assert_array_equal(array_of(t), expected)


def test_in_place_flags_and_plain_int_logic():
    assert _pyovix.__and__(pyovix.kAccessRW, pyovix.kAccessRead) == 16777216
    assert _pyovix.__or__(pyovix._InputArray_kFixedType, pyovix._InputArray_kMat) == -2147418112
    assert _pyovix.__xor__(-1, 1) == -2
    assert _pyovix.__and__(True, 3) == 1 and type(_pyovix.__and__(True, 3)) is int
    assert _pyovix.__and__(2 ** 31, 1) is NotImplemented
    assert _pyovix.__invert__(0) == -1 and _pyovix.__invert__(pyovix.kAccessRead) == -16777217
    assert _pyovix.__eq__(3, 3) is True and _pyovix.__ne__(3, 3) is False and _pyovix.__eq__(True, 1) is True
    assert _pyovix.__eq__(2 ** 31, 2 ** 31) is NotImplemented
    assert _pyovix.__lt__(1, 2) is NotImplemented and _pyovix.__eq__(1.0, 1.0) is NotImplemented
    for value, magnitude in ((-128, 128), (-129, 129), (-32768, 32768), (200, 200), (4294967296, 4294967296),
                             (18446744073709551615, 18446744073709551615), (True, 1)):
        assert _pyovix.abs(value) == magnitude


ABS_PROTOTYPES = ["ovix::abs(schar)", "ovix::abs(short)", "ovix::abs(uchar)", "ovix::abs(ushort)",
                  "ovix::abs(unsigned int)", "ovix::abs(uint64)", "ovix::abs", "ovix::abs(ovix::Mat const &)",
                  "ovix::abs(ovix::MatExpr const &)"]
IADD_PROTOTYPES = ["ovix::operator +=(ovix::Mat &,ovix::MatExpr const &)",
                   "ovix::operator +=(ovix::Mat const &,ovix::MatExpr const &)",
                   "ovix::operator +=(ovix::Mat &,ovix::Mat const &)",
                   "ovix::operator +=(ovix::Mat const &,ovix::Mat const &)",
                   "ovix::operator +=(ovix::Mat &,ovix::Scalar const &)",
                   "ovix::operator +=(ovix::Mat const &,ovix::Scalar const &)"]
INVERT_PROTOTYPES = ["ovix::operator ~(ovix::AccessFlag const &)", "ovix::operator ~(ovix::_InputArray::KindFlag const &)",
                     "ovix::operator ~(ovix::Mat const &)"]


def test_operands_that_fit_nothing():
    m = mat_from(sample(np.uint8, 14))
    e = pyovix.MatExpr(m)
    s = pyovix.OvScalar(1)
    not_implemented = [
        (_pyovix.__add__, (m, 5)), (_pyovix.__add__, (m, 2.5)), (_pyovix.__add__, (m,)), (_pyovix.__add__, ()),
        (_pyovix.__sub__, (m, 5.0)), (_pyovix.__sub__, (s,)), (_pyovix.__sub__, ()),
        (_pyovix.__mul__, (m, s)), (_pyovix.__mul__, (m, 2 ** 1100)), (_pyovix.__truediv__, (m, s)),
        (_pyovix.__or__, (m, 1)), (_pyovix.__and__, (m, e)), (_pyovix.__and__, (m, None)), (_pyovix.__and__, (None, m)),
        (_pyovix.__eq__, (m, None)), (_pyovix.__eq__, (m, "x")), (_pyovix.__eq__, (e, m)), (_pyovix.__lt__, (m, s)),
        (_pyovix.__eq__, (m, 10 ** 400)), (_pyovix.__eq__, (pyovix.MatConstIterator(m), m)),
    ]
    for function, args in not_implemented:
        assert function(*args) is NotImplemented, (function, args)
    for name in ("__add__", "__sub__", "__mul__", "__truediv__", "__eq__", "__and__"):
        raises_text(TypeError, "%s expected at most 2 arguments, got 3" % name, getattr(_pyovix, name), m, m, m)
    for args in ((m, 5), (m, (1, 2, 3, 4)), (None, m), (m, None), (m,), (e, m)):
        raises_text(TypeError, overload_text("__iadd__", IADD_PROTOTYPES), _pyovix.__iadd__, *args)
    raises_text(TypeError, count_text("__iadd__", 2, 3, IADD_PROTOTYPES), _pyovix.__iadd__, m, m, m)
    for args in ((-32769,), (2 ** 64,), (-1.5,), ()):
        raises_text(TypeError, overload_text("abs", ABS_PROTOTYPES), _pyovix.abs, *args)
    raises_text(TypeError, overload_text("__invert__", INVERT_PROTOTYPES), _pyovix.__invert__, 1.0)
    raises_text(TypeError, overload_text("__invert__", INVERT_PROTOTYPES), _pyovix.__invert__, 2 ** 31)
    raises_text(TypeError, count_text("__invert__", 1, 2, INVERT_PROTOTYPES), _pyovix.__invert__, m, m)


def test_expression_fields_constructors_and_members():
    d = pyovix.MatExpr()
    assert d.op is None and d.flags == 0 and d.alpha == 0.0 and d.beta == 0.0 and [d.s[i] for i in range(4)] == [0, 0, 0, 0]
    assert d.a.empty() and d.b.empty() and d.c.empty()
    a = sample(np.float32, 15, (3, 3))
    m = mat_from(a)
    e = m * 2.0
    f = pyovix.MatExpr(e.op, e.flags)
    assert f.op.this == e.op.this and f.alpha == 1.0 and f.beta == 1.0 and f.a.empty()
    g = pyovix.MatExpr(None, True, m, m, m, 2, 0.5)
    assert g.op is None and g.flags == 1 and g.alpha == 2.0 and g.beta == 0.5
    view = g.a
    del g
    assert view.rows == 3  # the view keeps its expression alive
    e2 = m * 2.0
    np.testing.assert_array_equal(evaluated(e2.row(1)), (a * 2)[1:2])
    np.testing.assert_array_equal(evaluated(e2.col(2)), (a * 2)[:, 2:3])
    np.testing.assert_array_equal(evaluated(e2.t()), (a * 2).T)
    np.testing.assert_array_equal(evaluated(e2.diag()), np.diag(a * 2)[:, None])
    np.testing.assert_allclose(evaluated(e2.inv()), np.linalg.inv(a * 2), rtol=1e-4)
    np.testing.assert_array_equal(evaluated(e2.mul(m)), a * 2 * a)
    np.testing.assert_array_equal(evaluated(e2(pyovix.Range(0, 2), pyovix.Range(1, 3))), (a * 2)[0:2, 1:3])
    assert e2.dot(m) == pytest.approx(float(np.sum(wide(a) * 2 * a)))
    size = e2.op.size(e2)
    assert (size.width, size.height) == (3, 3) and e2.op.type(e2) == 5 and e2.op.element_wise(e2) is True
    r = pyovix.MatExpr()
    e2.op.transpose(e2, r)
    np.testing.assert_array_equal(evaluated(r), (a * 2).T)
    out = mat_from(a)
    e2.op.aug_assign_add(e2, out)
    np.testing.assert_array_equal(array_of(out), a * 3)
    with pytest.raises(TypeError, match=r"^in method 'MatOp_type', argument 1 of type 'ovix::MatOp const \*'"):
        _pyovix.MatOp_type(None, e2)
    assert _pyovix.delete_MatOp(e2.op) is None  # a library operation: nothing is freed
    np.testing.assert_array_equal(evaluated(m * 2.0), a * 2)


def test_field_setters_and_the_abs_help_text():
    e = pyovix.MatExpr()
    raises_text(TypeError, "in method 'MatExpr_a_set', argument 2 of type 'ovix::Mat *'", _pyovix.MatExpr_a_set, e, None)
    raises_text(TypeError, "in method 'MatExpr_s_set', argument 2 of type 'ovix::Scalar *'", _pyovix.MatExpr_s_set, e, None)
    raises_text(TypeError, "in method 'MatExpr_alpha_set', argument 2 of type 'double'", _pyovix.MatExpr_alpha_set,
                e, 10 ** 400)
    assert _pyovix.MatExpr_flags_set(None, 3) is None
    s = pyovix.OvScalar(1, 2, 3, 4)
    e.s = s
    s[0] = 9
    assert e.s[0] == 1  # the setter copies
    view = e.s
    view[1] = 7
    assert e.s[1] == 7  # the view writes the expression
    assert _pyovix.abs.__doc__ == (
        "\n Calculates an absolute value of each matrix element.\n\nabs is a meta-function that is expanded to one of "
        "absdiff or convert_scale_abs forms:\n- C = abs(A-B) is equivalent to `absdiff(A, B, C)`\n- C = abs(A) is "
        "equivalent to `absdiff(A, Scalar::all(0), C)`\n\nThe output matrix has the same size and the same type as the "
        "input one except for the last case,\nwhere C is depth=OV_8U .\n:type m: :py:class:`Mat`\n:param m: matrix.\n"
        "See also: 'MatrixExpressions', absdiff, convert_scale_abs\n")


def test_overloaded_members_refuse_none_as_the_expression():
    raises_text(TypeError, overload_text("MatExpr_diag", ["ovix::MatExpr::diag(int) const", "ovix::MatExpr::diag() const"]),
                _pyovix.MatExpr_diag, None)
    raises_text(TypeError, overload_text("MatExpr_mul", [
        "ovix::MatExpr::mul(ovix::MatExpr const &,double) const", "ovix::MatExpr::mul(ovix::MatExpr const &) const",
        "ovix::MatExpr::mul(ovix::Mat const &,double) const", "ovix::MatExpr::mul(ovix::Mat const &) const"]),
        _pyovix.MatExpr_mul, pyovix.MatExpr(pyovix.Mat()), 2.0)


def test_an_expression_without_an_operation_is_refused():
    m = mat_from(sample(np.uint8, 16))
    empty = pyovix.MatExpr()
    for call in (lambda: empty.size(), lambda: empty + m, lambda: m * empty, lambda: _pyovix.__iadd__(m, empty),
                 lambda: abs(empty)):
        with pytest.raises(pyovix.LogicError):
            call()
    e = m + m
    e.op = None
    with pytest.raises(pyovix.LogicError):
        _pyovix.__isub__(m, e)


def test_iterator_arithmetic():
    m = mat_from(np.arange(12, dtype=np.int32).reshape(3, 4))
    it = pyovix.MatConstIterator(m)
    j = _pyovix.__add__(it, 5)
    assert _pyovix.__sub__(j, it) == 5 and _pyovix.__sub__(it, j) == -5
    assert _pyovix.__eq__(_pyovix.__add__(5, it), j) is True
    assert _pyovix.__eq__(_pyovix.__sub__(j, 5), it) is True
    assert _pyovix.__lt__(it, j) is True and _pyovix.__ge__(it, j) is False
    assert _pyovix.__add__(it, 2.0) is NotImplemented and _pyovix.__add__(it, 2 ** 63) is NotImplemented
    other = pyovix.Mat(m)
    assert _pyovix.__sub__(pyovix.MatConstIterator(other), it) == 9223372036854775807
    with pytest.raises(pyovix.MathError):  # no element size: no distance
        _pyovix.__sub__(pyovix.MatConstIterator(), pyovix.MatConstIterator())
