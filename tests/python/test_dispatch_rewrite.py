"""The dispatcher rewriting refuses wrappers it does not understand instead of
leaving a dispatcher slow or half-rewritten."""

import pathlib
import subprocess
import sys

import pytest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "python" / "dispatch" / "add_dispatch_cache.py"

CLASS_CHECK = """\
    void *vptr = 0;
    int res = SWIG_ConvertPtr(argv[0], &vptr, SWIGTYPE_p_A, 0);
    _v = SWIG_CheckState(res);
"""

WRAPPER = """\
#ifdef __cplusplus
extern "C" {
#endif
SWIGINTERN PyObject *_wrap_f__SWIG_0(PyObject *self, Py_ssize_t nobjs, PyObject **swig_obj) {
  return 0;
}
SWIGINTERN PyObject *_wrap_f__SWIG_1(PyObject *self, Py_ssize_t nobjs, PyObject **swig_obj) {
  return 0;
}
SWIGINTERN PyObject *_wrap_f(PyObject *self, PyObject *args) {
  Py_ssize_t argc;
  PyObject *argv[2] = {
    0
  };
  
  if (!(argc = SWIG_Python_UnpackTuple(args, "f", 0, 1, argv))) SWIG_fail;
  --argc;
  if (argc == 0) {
    return _wrap_f__SWIG_1(self, argc, argv);
  }
  if (argc == 1) {
    int _v = 0;
@CHECK@    if (_v) {
      return _wrap_f__SWIG_0(self, argc, argv);
    }
  }
@BETWEEN@
fail:
  SWIG_Python_RaiseOrModifyTypeError("Wrong number or type of arguments for overloaded function 'f'.\\n");
  return 0;
}
static PyMethodDef SwigMethods[] = {
};
SWIG_init(void) {
  SWIG_InitializeModule(0);
}
"""


def rewrite(tmp_path, text):
    source = tmp_path / "wrap.cxx"
    target = tmp_path / "out.cxx"
    source.write_text(text)
    target.write_text("stale")
    run = subprocess.run([sys.executable, str(SCRIPT), str(source), str(target)],
                         capture_output=True, text=True)
    return run, (target.read_text() if target.exists() else None)


def wrapper(check=CLASS_CHECK, between=""):
    return WRAPPER.replace("@CHECK@", check).replace("@BETWEEN@", between)


def test_a_known_dispatcher_is_rewritten(tmp_path):
    run, out = rewrite(tmp_path, wrapper())
    assert run.returncode == 0, run.stderr
    assert "{ dispatch_variant = 0; goto dispatch_chosen; }" in out
    assert "case 1: return _wrap_f__SWIG_1(self, argc, argv);" in out
    assert "dispatch_pure = false;" not in out
    assert "dispatch_cache::install(m, dispatch_cache_dispatchers)" in out
    assert out.index('#include "dispatch_cache.h"') < out.index('extern "C" {')


def test_an_unknown_check_makes_the_trial_uncacheable(tmp_path):
    run, out = rewrite(tmp_path, wrapper(check="    _v = PyTuple_Check(argv[0]) ? 1 : 0;\n"))
    assert run.returncode == 0, run.stderr
    assert "dispatch_pure = false;\n    _v = PyTuple_Check(argv[0]) ? 1 : 0;" in out


UNKNOWN_SHAPES = [
    ("statement between variants", wrapper(between="  f_helper();\n"), "between variants"),
    # SWIG's -castmode ranks the variants in blocks of its own.
    ("ranked dispatch", wrapper(between="  {\n    unsigned long _index = 0;\n  }\n"), "between variants"),
    ("statement after the gate", wrapper().replace(
        "      return _wrap_f__SWIG_0(self, argc, argv);\n    }\n",
        "      return _wrap_f__SWIG_0(self, argc, argv);\n    }\n    g();\n"), "after the"),
    ("variant of another function", wrapper().replace("return _wrap_f__SWIG_0", "return _wrap_g__SWIG_0"),
     "another function"),
    ("dispatcher not found", wrapper().replace("_wrap_f(PyObject *self, PyObject *args)",
                                               "_wrap_f(PyObject *self, PyObject *args, int extra)"),
     "no recognised dispatcher for: f"),
    ("no initialisation anchor", wrapper().replace("SWIG_InitializeModule(0);", ""), "initialisation"),
]


@pytest.mark.parametrize("text,message", [c[1:] for c in UNKNOWN_SHAPES], ids=[c[0] for c in UNKNOWN_SHAPES])
def test_an_unknown_shape_fails_and_leaves_no_output(tmp_path, text, message):
    run, out = rewrite(tmp_path, text)
    assert run.returncode == 1
    assert out is None
    assert message in run.stderr
