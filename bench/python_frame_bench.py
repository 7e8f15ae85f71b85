"""Per-call cost of the module frame, measured against a built-in call.

Run with the module on the path: PYTHONPATH=build/python /usr/bin/python3 bench/python_frame_bench.py

The companion module binds functions and methods straight to the C wrappers, so a call through it
costs what the wrapper costs, with no Python frame in between.
"""

import timeit

import pyovix

_pyovix = pyovix._pyovix
info = pyovix.OvExceptionInfo()
error = pyovix.MathError("m", "f", "x.cpp", 1)

CASES = [
    ("builtin call: id(None)", "id(None)"),
    ("trivial wrapper: pyovix.exception_enabled()", "pyovix.exception_enabled()"),
    ("trivial wrapper, module level: _pyovix.exception_enabled()", "_pyovix.exception_enabled()"),
    ("overloaded dispatcher: pyovix.enable_exception(False)", "pyovix.enable_exception(False)"),
    ("field read: info.line", "info.line"),
    ("field read, module level: _pyovix.OvExceptionInfo_line_get(info)", "_pyovix.OvExceptionInfo_line_get(info)"),
    ("method without arguments: error.err_code()", "error.err_code()"),
]


def per_call_ns(statement, number=200_000, repeat=7):
    timer = timeit.Timer(statement, globals=globals())
    return min(timer.repeat(repeat=repeat, number=number)) / number * 1e9


def main():
    baseline = None
    for label, statement in CASES:
        ns = per_call_ns(statement)
        if baseline is None:
            baseline = ns
        print(f"{label:75s} {ns:7.1f} ns  ({ns / baseline:4.2f} x builtin)")


if __name__ == "__main__":
    main()
