"""StopWatch: states, time adding up over intervals, readers, help texts and argument errors."""

import time

import pytest

import pyovix
from conftest import _pyovix


def test_intervals_add_up_and_reset():
    s = pyovix.StopWatch()
    assert s.is_runing() is False and s.elapsed_miliseconds() == 0.0
    s.start()
    time.sleep(0.02)
    s.start()  # continues: no new interval
    assert s.is_runing() is True
    s.stop()
    first = s.elapsed_miliseconds()
    assert first >= 20.0 and s.is_runing() is False
    time.sleep(0.01)
    assert s.elapsed_miliseconds() == first  # stopped: nothing added
    s.start()
    time.sleep(0.01)
    assert s.elapsed_miliseconds() >= first + 10.0  # the running interval counts
    s.stop()
    ms, us = s.elapsed_miliseconds(), s.elapsed_microseconds()
    assert isinstance(ms, float) and isinstance(us, float) and us == pytest.approx(ms * 1000.0)
    s.restart()
    assert s.is_runing() is True and s.elapsed_miliseconds() < first
    s.reset()
    assert s.is_runing() is False and s.elapsed_microseconds() == 0.0


def test_help_texts():
    assert _pyovix.StopWatch_reset.__doc__ == (
        "stop Stop the time interval measurement and reset the running time to zero.")
    assert _pyovix.StopWatch_elapsed_miliseconds.__doc__ == (
        "Get the total run time (in milliseconds) measured for the current instance.")
    assert _pyovix.new_StopWatch.__doc__ is None and _pyovix.delete_StopWatch.__doc__ is None


def test_wrong_self():
    for name, declared in (("StopWatch_start", "ovix::StopWatch *"),
                           ("StopWatch_elapsed_miliseconds", "ovix::StopWatch const *")):
        with pytest.raises(TypeError) as err:
            getattr(_pyovix, name)(pyovix.ByteVec())
        assert str(err.value) == f"in method '{name}', argument 1 of type '{declared}'"
    with pytest.raises(TypeError):
        _pyovix.StopWatch_start(None)
    assert _pyovix.delete_StopWatch(None) is None
