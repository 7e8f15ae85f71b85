"""The vision library's exception classes, their error record and the exception switches."""

import pytest

import pyovix
from conftest import _pyovix

DERIVED = [
    ("UnknownError", -20000), ("MemoryError", -20001), ("IOError", -20002), ("ArgumentsError", -20003),
    ("LogicError", -20004), ("MathError", -20005), ("UnimplementedERROR", -20006),
    ("GeneralOvixAssertException", -20007), ("GeneralOvixErrorException", -20008),
    ("PlatformEnvironmentError", -20009),
]


@pytest.mark.parametrize("name, code", DERIVED)
def test_derived_classes_store_their_code_and_texts(name, code):
    e = getattr(pyovix, name)("m", "f", "x.cpp", 3)
    assert isinstance(e, pyovix.Exception) and isinstance(e, Exception)
    assert e.err_code() == code and e.what() == "m"
    info = e.get_info()
    assert (info.msg, info.func, info.file, info.line, info.err_code) == ("m", "f", "x.cpp", 3, code)
    # the base functions take every derived class through the cast list
    assert _pyovix.Exception_err_code(e) == code


def test_exception_constructors():
    e = pyovix.Exception(-20005, "m", "f", "x.cpp", 7)
    assert e.err_code() == -20005 and e.get_info().line == 7
    assert pyovix.Exception().get_info().err_code == -20000
    with pytest.raises(TypeError) as err:
        _pyovix.new_Exception(1, "m", "f", "x")
    assert str(err.value) == (
        "Wrong number or type of arguments for overloaded function 'new_Exception'.\n"
        "  Possible C/C++ prototypes are:\n"
        "    ovix::exceptions::Exception::Exception()\n"
        "    ovix::exceptions::Exception::Exception(int,std::string const &,std::string const &,"
        "std::string const &,int)\n")


@pytest.mark.parametrize("args, error, message", [
    (("m", "f", "x"), TypeError, "new_UnknownError expected 4 arguments, got 3"),
    ((None, "f", "x", 1), TypeError,
     "invalid null reference in method 'new_UnknownError', argument 1 of type 'std::string const &'"),
    ((5, "f", "x", 1), TypeError, "in method 'new_UnknownError', argument 1 of type 'std::string const &'"),
    (("m", "f", "x", 2**31), OverflowError, "in method 'new_UnknownError', argument 4 of type 'int'"),
])
def test_derived_constructor_argument_errors(args, error, message):
    with pytest.raises(error) as err:
        _pyovix.new_UnknownError(*args)
    assert str(err.value) == message


def test_default_record():
    info = pyovix.OvExceptionInfo()
    assert (info.msg, info.func, info.file, info.line, info.err_code) == ("", "", "", 0, -20000)


def test_record_of_an_exception_is_the_exception_s_own():
    e = pyovix.MathError("m", "f", "x.cpp", 3)
    e.get_info().msg = "changed"
    assert e.get_info().msg == "changed" and e.what() == "changed"


def test_switch_and_hook():
    try:
        _pyovix.enable_exception()
        assert _pyovix.exception_enabled() is True
        _pyovix.enable_exception(False)
        assert _pyovix.exception_enabled() is False
        with pytest.raises(TypeError, match="Wrong number or type of arguments for overloaded function 'enable_exception'"):
            _pyovix.enable_exception(0)
        assert _pyovix.handle_error(pyovix.MathError("m", "f", "x", 1)) is None
    finally:
        _pyovix.enable_exception(False)


def test_switched_off_only_calls_with_a_failure_value_of_their_own_answer_it():
    """Refused arguments raise whatever the switch says; the calls that have a failure value of
    their own raise with the switch on and answer that value with it off."""
    import numpy as np
    grey = pyovix.from_numpy(np.zeros((20, 20), np.uint8))
    always = [lambda: pyovix.gaussian_blur(grey, pyovix.Mat(), pyovix.OvSize(4, 4), 1.0),
              lambda: pyovix.Region(pyovix.Mat(10, 10, pyovix.OV_32FC1), 128, 255),
              lambda: pyovix.threshold(pyovix.Mat(), pyovix.Mat(), 10, 255, pyovix.kThresholdBinary),
              lambda: pyovix.resize(grey, pyovix.Mat(), pyovix.OvSize(0, 0))]
    own = [(lambda: pyovix.invert(pyovix.Mat(3, 3, pyovix.OV_64FC1), pyovix.Mat(), 99), 0.0),
           (lambda: pyovix.Mat().from_chars("abcd", 2, 2, pyovix.OV_8U, 0), False)]
    try:
        for state in (True, False):
            _pyovix.enable_exception(state)
            for call in always:
                with pytest.raises(pyovix.ArgumentsError):
                    call()
            for call, failure in own:
                if state:
                    with pytest.raises(pyovix.ArgumentsError):
                        call()
                else:
                    assert call() == failure
    finally:
        _pyovix.enable_exception(True)


def test_a_wrong_proxy_names_the_declared_type():
    with pytest.raises(TypeError) as err:
        _pyovix.Exception_what(pyovix.MD5())
    assert str(err.value) == "in method 'Exception_what', argument 1 of type 'ovix::exceptions::Exception const *'"


def test_exceptions_can_be_raised_and_caught_from_python():
    with pytest.raises(pyovix.Exception) as err:
        raise pyovix.IOError("cannot read", "f", "x.cpp", 1)
    assert str(err.value) == "cannot read" and err.value.err_code() == -20002


def test_docstrings():
    assert _pyovix.Exception_what.__doc__ == "\nget error message\n:rtype: string\n:return: error message.\n"
    assert _pyovix.Exception_get_info.__doc__ == "get original exception info See also: ExceptionInfo"
    assert _pyovix.OvExceptionInfo_func_get.__doc__ == "exception was throw in which function"
    assert _pyovix.exception_enabled.__doc__ == (
        "\ncheck whether exception is enabled.\n:rtype: boolean\n:return: bool true indicating exception is enabled.\n")
