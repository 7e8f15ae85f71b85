"""The calling conventions every wrapper of the module shares: argument conversion and counts,
None and deleted objects, views and ownership, operators and library exceptions.

Each convention is pinned once, on the wrappers of this frame and on the purpose-made types of the
probe module; wrappers added later inherit the same typemaps."""

import gc
import math

import numpy as np
import pytest

import pyovix
from conftest import _pyovix, mat_from, probe_module, raises_on_ctrl_c

fp = probe_module()
P = fp._frame_probe


# --- argument counts and overload messages -------------------------------------------------

def test_fixed_count_message():
    with pytest.raises(TypeError) as err:
        _pyovix.new_UnknownError("m", "f", "x.cpp")
    assert str(err.value) == "new_UnknownError expected 4 arguments, got 3"


def test_overload_count_message_carries_the_prototypes():
    with pytest.raises(TypeError) as err:
        _pyovix.enable_exception(True, 1)
    assert str(err.value) == (
        "enable_exception expected at most 1 arguments, got 2\n"
        "Additional information:\n"
        "Wrong number or type of arguments for overloaded function 'enable_exception'.\n"
        "  Possible C/C++ prototypes are:\n"
        "    ovix::exceptions::enable_exception(bool)\n"
        "    ovix::exceptions::enable_exception()\n")


# --- number, bool and string conversions ----------------------------------------------------

@pytest.mark.parametrize("func, value, error", [
    (fp.echo_int, 2**31, OverflowError),
    (fp.echo_int, -2**31 - 1, OverflowError),
    (fp.echo_int, 1.0, TypeError),
    (fp.echo_int, "1", TypeError),
    (fp.echo_float, 1e39, OverflowError),
    (fp.echo_float, "1", TypeError),
    (fp.echo_bool, 1, TypeError),
    (fp.echo_bool, None, TypeError),
])
def test_refused_values_name_the_argument(func, value, error):
    with pytest.raises(error) as err:
        func(value)
    declared = {"echo_int": "int", "echo_float": "float", "echo_bool": "bool"}[func.__name__]
    assert str(err.value) == f"in method '{func.__name__}', argument 1 of type '{declared}'"


@pytest.mark.parametrize("func, value, result", [
    (fp.echo_int, -2**31, -2**31),
    (fp.echo_int, True, 1),
    (fp.echo_float, 2, 2.0),
    (fp.echo_float, math.inf, math.inf),
    (fp.echo_float, 0.1, 0.10000000149011612),
    (fp.echo_bool, False, False),
])
def test_accepted_values(func, value, result):
    assert func(value) == result


def test_string_results_keep_undecodable_bytes():
    assert fp.not_utf8() == "\udcffA"


# --- None for references, self and fields (null-reference code is a TypeError) --------------

@pytest.mark.parametrize("call, message", [
    (lambda: _pyovix.new_UnknownError(None, "f", "x", 1),
     "invalid null reference in method 'new_UnknownError', argument 1 of type 'std::string const &'"),
    (lambda: _pyovix.handle_error(None),
     "invalid null reference in method 'handle_error', argument 1 of type 'ovix::exceptions::Exception &'"),
    (lambda: fp.sum_ints(None),
     "invalid null reference in method 'sum_ints', argument 1 of type "
     "'std::vector< int,std::allocator< int > > const &'"),
    (lambda: P.Outer_inner_set(fp.Outer(), None),
     "invalid null reference in method 'Outer_inner_set', argument 2 of type 'probe::Inner *'"),
])
def test_none_for_a_reference_is_a_type_error(call, message):
    with pytest.raises(TypeError) as err:
        call()
    assert str(err.value) == message


def deleted_matrix():
    m = pyovix.Mat(2, 2, pyovix.OV_8UC1)
    _pyovix.delete_Mat(m)
    return m


@pytest.mark.parametrize("call, text", [
    (lambda: _pyovix.Exception_what(None), "in method 'Exception_what', argument 1 of type 'ovix::exceptions::Exception const *'"),
    (lambda: _pyovix.OvExceptionInfo_msg_get(None),
     "in method 'OvExceptionInfo_msg_get', argument 1 of type 'ovix::exceptions::Exception::ExceptionInfo *'"),
    (lambda: _pyovix.MD5_get_hash(None), "in method 'MD5_get_hash', argument 1 of type 'ovix::hash::MD5 *'"),
    (lambda: _pyovix.MD5_add(None, "abc", 3), "in method 'MD5_add', argument 1 of type 'ovix::hash::MD5 *'"),
    (lambda: P.Outer_inner_ref(None), "in method 'Outer_inner_ref', argument 1 of type 'probe::Outer *'"),
    (lambda: P.Outer_inner_get(None), "in method 'Outer_inner_get', argument 1 of type 'probe::Outer *'"),
    (lambda: P.Outer___iadd__(None, fp.Outer()), "in method 'Outer___iadd__', argument 1 of type 'probe::Outer *'"),
    (lambda: deleted_matrix().total(), "in method 'Mat_total', argument 1 of type 'ovix::Mat const *'"),
])
def test_none_self_never_reaches_the_library(call, text):
    with pytest.raises(TypeError) as err:
        call()
    assert str(err.value) == text


def test_setters_given_none_self_convert_their_value_then_do_nothing():
    assert _pyovix.OvExceptionInfo_msg_set(None, "x") is None
    assert P.Outer_inner_set(None, fp.Inner()) is None
    with pytest.raises(TypeError):
        _pyovix.OvExceptionInfo_line_set(None, "not a number")


def test_class_field_keeps_its_value_when_none_is_refused():
    outer = fp.Outer()
    outer.inner.v = 3
    with pytest.raises(TypeError):
        outer.inner = None
    assert outer.inner.v == 3


# --- views keep their owner alive -----------------------------------------------------------

@pytest.mark.parametrize("make_view", [lambda o: o.inner, lambda o: o.inner_ref()],
                         ids=["field getter", "reference result"])
def test_view_keeps_owner_alive(make_view):
    owner = fp.Outer()
    owner.inner.v = 11
    view = make_view(owner)
    assert view.this.own() is False
    assert view.__swig_container is owner
    live = fp.live_inners()
    del owner
    gc.collect()
    assert fp.live_inners() == live
    assert view.v == 11


def test_exception_record_view_keeps_the_exception_alive():
    e = pyovix.UnknownError("m", "f", "x.cpp", 3)
    info = e.get_info()
    del e
    gc.collect()
    assert info.msg == "m" and info.err_code == -20000


def test_view_of_an_object_of_no_proxy_keeps_nothing():
    assert not hasattr(fp.global_inner(), "__swig_container")


def test_owning_results_are_not_views():
    a, b = fp.Outer(), fp.Outer()
    total = a + b
    assert total.this.own() is True
    assert not hasattr(total, "__swig_container")


# --- in-place operators ---------------------------------------------------------------------

def test_in_place_operator_answers_the_same_proxy():
    left, right = fp.Outer(), fp.Outer()
    left.count, right.count = 3, 4
    alias = left
    left += right
    assert left is alias
    assert alias.count == 7
    assert left.this.own() is True
    assert right.this.own() is True


def test_in_place_operator_refusing_its_operand_changes_nothing():
    left = fp.Outer()
    left.count = 3
    with pytest.raises(TypeError):
        left += 5
    assert left.count == 3 and left.this.own() is True


# --- binary operators: NotImplemented only for unfit arguments ------------------------------

@pytest.mark.parametrize("call", [
    lambda o: P.Outer___add__(o, 5),
    lambda o: P.Outer___add__(o),
    lambda o: P.Outer___add__(None, o),
    lambda o: P.Outer___sub__(o, "x"),
])
def test_unfit_operands_answer_not_implemented(call):
    assert call(fp.Outer()) is NotImplemented


@pytest.mark.parametrize("call, error", [
    (lambda o: o - 1e39, OverflowError),
    (lambda o: o * 2**31, OverflowError),
    (lambda o: o * -1, ValueError),
])
def test_other_operator_errors_are_raised(call, error):
    with pytest.raises(error):
        call(fp.Outer())


def test_unfit_operands_fall_back_to_python():
    with pytest.raises(TypeError, match="unsupported operand"):
        fp.Outer() + 5


# --- delete functions -----------------------------------------------------------------------

def test_delete_of_a_view_frees_nothing():
    owner = fp.Outer()
    owner.inner.v = 5
    view = owner.inner
    live = fp.live_inners()
    assert P.delete_Inner(view) is None
    assert fp.live_inners() == live
    assert view.v == 5 and owner.inner.v == 5


def test_deleted_proxy_holds_no_address():
    inner = fp.Inner()
    live = fp.live_inners()
    P.delete_Inner(inner)
    assert fp.live_inners() == live - 1
    assert int(inner.this) == 0 and inner.this.own() is False
    with pytest.raises(TypeError, match="argument 1 of type 'probe::Inner \\*'"):
        inner.v
    P.delete_Inner(inner)
    del inner
    gc.collect()
    assert fp.live_inners() == live - 1


def test_delete_refuses_other_types_and_ignores_none():
    assert _pyovix.delete_MD5(None) is None
    with pytest.raises(TypeError) as err:
        _pyovix.delete_MD5(pyovix.SHA1())
    assert str(err.value) == "in method 'delete_MD5', argument 1 of type 'ovix::hash::MD5 *'"


def test_release_frees_an_owned_object_once():
    live = fp.live_inners()
    inner = fp.Inner()
    assert fp.live_inners() == live + 1
    del inner
    gc.collect()
    assert fp.live_inners() == live


# --- proxy comparison -----------------------------------------------------------------------

def test_proxy_objects_compare_by_address_only_with_proxy_objects():
    owner = fp.Outer()
    first, second = owner.inner.this, owner.inner.this
    assert first is not second and first == second
    assert (first == 5) is False and (first != "x") is True
    with pytest.raises(TypeError):
        first < second


# --- library exceptions ---------------------------------------------------------------------

@pytest.mark.parametrize("kind, error, message", [
    (2, OverflowError, "bad numeric conversion: positive overflow: a coordinate does not fit the 32-bit integer range"),
    (3, OverflowError, "bad numeric conversion: negative overflow: a coordinate does not fit the 32-bit integer range"),
    (4, OverflowError, "integer division overflow"),
    (5, ZeroDivisionError, "integer division by zero"),
    (6, IndexError, "index 9 out of range"),
    (7, ValueError, "bad argument"),
    (8, MemoryError, ""),
    (9, ValueError, "semi-axes must be positive"),
    (11, RuntimeError, "runtime trouble"),
    (12, RuntimeError, "unknown C++ exception"),
])
def test_cxx_exceptions_become_python_exceptions(kind, error, message):
    with pytest.raises(error) as err:
        fp.throw_kind(kind)
    assert type(err.value) is error
    assert str(err.value) == message


def test_vision_exception_is_raised_as_its_own_class():
    with pytest.raises(pyovix.MathError) as err:
        fp.throw_kind(10)
    e = err.value
    assert isinstance(e, pyovix.Exception)
    assert (e.what(), e.err_code(), e.name()) == ("math failed", -20005, e.name())
    assert e.get_info().line == 10 and str(e) == "math failed"


@pytest.mark.parametrize("kind, cls, name", [
    (0, "GeometryException", "class meridex::geometry::Exception"),
    (1, "WktReadError", "class meridex::geometry::WktReadError"),
])
def test_geometry_exception_is_raised_as_its_own_class(kind, cls, name):
    with pytest.raises(pyovix.GeometryException) as err:
        fp.throw_kind(kind)
    assert type(err.value) is getattr(pyovix, cls)
    assert err.value.name() == name
    assert err.value.err_code() == -20000
    assert str(err.value) in ("geometry failed", "bad text")


def test_library_exception_from_a_constructor():
    with pytest.raises(pyovix.ArgumentsError):
        pyovix.SHA3(300)


# --- sequences ------------------------------------------------------------------------------

def test_sequences_convert_to_wrapped_containers():
    assert fp.sum_ints([1, 2, 3]) == 6 and fp.sum_ints((4, 5)) == 9
    with pytest.raises(TypeError):
        fp.sum_ints([1, "x"])


@pytest.mark.parametrize("call", [
    lambda: fp.sum_doubles([1.0, 2.0]),
    lambda: fp.sum_doubles((1.0,)),
    lambda: fp.count_inners([fp.Inner()]),
    lambda: fp.count_inners(()),
])
def test_proxy_only_containers_refuse_python_sequences(call):
    with pytest.raises(TypeError, match="argument 1 of type"):
        call()


def test_proxy_only_container_takes_its_own_objects():
    assert fp.sum_doubles(fp.ProbeDoubleVec([1.0, 2.5])) == 3.5


def test_explicit_delete_of_a_viewed_owner_frees_it_after_its_views():
    owner = fp.Outer()
    owner.inner.v = 9
    view = owner.inner
    live = fp.live_inners()
    assert P.delete_Outer(owner) is None
    assert int(owner.this) == 0
    with pytest.raises(TypeError, match="argument 1 of type"):
        owner.get_count()
    assert view.v == 9 and fp.live_inners() == live
    del owner
    gc.collect()
    assert view.v == 9
    del view
    gc.collect()
    assert fp.live_inners() == live - 1


def test_explicit_delete_of_an_unviewed_owner_frees_at_once():
    e = pyovix.MathError("m", "f", "x.cpp", 3)
    _pyovix.delete_Exception(e)
    assert int(e.this) == 0 and not hasattr(e, "__swig_released")


def test_views_into_a_freed_object_are_refused():
    owner = fp.Outer()
    view = P.Outer_inner_get(owner.this)
    P.delete_Outer(owner.this)
    with pytest.raises(TypeError, match="the object it lies in was deleted"):
        view.v


def shuffle_for_ages():
    m = pyovix.Mat(3, 3, pyovix.OV_32SC1, pyovix.OvScalar(1))
    pyovix.rand_shuffle(pyovix._InputOutputArray(m), 1e9)


def cluster_for_ages():
    points = pyovix.Mat(40, 2, pyovix.OV_32FC1)
    pyovix.randu(pyovix._InputOutputArray(points), pyovix._InputArray(pyovix.Mat(1, 1, pyovix.OV_64FC1, pyovix.OvScalar(0))),
                 pyovix._InputArray(pyovix.Mat(1, 1, pyovix.OV_64FC1, pyovix.OvScalar(10))))
    pyovix.kmeans(pyovix._InputArray(points), 3, pyovix._InputOutputArray(pyovix.Mat()),
                  pyovix.TermCriteria(pyovix.TermCriteria_kCount, 100, 0), 2**31 - 1, 0)


def fit_for_ages():
    # No point lies strictly within a threshold of 0, so no consensus ends the run early.
    driver = pyovix.RansacFitLine()
    driver.set_inner_thresh(0.0)
    driver.set_iter_num(2**31 - 1)
    driver.execute(pyovix.Mat(100, 2, pyovix.OV_64FC1, pyovix.OvScalar(1)))


def find_circle_for_ages():
    # Calipers side by side from the centre of a small image out to radius 2^20: every one of the
    # hundreds of thousands crosses the image.
    finder = pyovix.FindCircle()
    finder.set_roi(pyovix.Point2f(100, 100), 0, 2**20, pyovix.Radian(0), pyovix.Radian(2 * math.pi))
    finder.set_caliper_auto(False)
    finder.set_caliper_space(0)
    finder.execute(pyovix.Mat(200, 200, pyovix.OV_8UC1, pyovix.OvScalar(0)), pyovix.Arc2f())


def inner_rectangle_for_ages():
    # Each row of the search crosses every edge of the many holes.
    noise = (np.random.default_rng(3).random((1000, 1000)) < 0.5).astype(np.uint8)
    pyovix.Region(mat_from(noise), 1).inner_rectangle()


@pytest.mark.parametrize("call", [shuffle_for_ages, cluster_for_ages, fit_for_ages, find_circle_for_ages,
                                  inner_rectangle_for_ages],
                         ids=["rand_shuffle", "kmeans", "ransac", "find_circle", "inner_rectangle"])
def test_ctrl_c_ends_a_long_call_with_keyboard_interrupt(call):
    raises_on_ctrl_c(call)
    assert pyovix.Mat(2, 2, pyovix.OV_8UC1).rows == 2  # and the module goes on working
