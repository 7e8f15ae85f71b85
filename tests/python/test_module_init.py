"""Module start-up: registered constants in their order, the read-only variables, the shared type
table and the numpy interface."""

import os
import re
import subprocess
import sys

import numpy as np
import pytest

import pyovix
from conftest import _pyovix, probe_module

# The table the module's constants are generated from; the C++ test generated from the same table
# checks its values against the libraries' constants.
TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "python", "constants.tsv")


def registered_constants():
    with open(TABLE, encoding="utf-8") as f:
        rows = [line.rstrip("\n").split("\t") for line in f if line.strip()][1:]
    return [(name, int(value) if kind == "int" else float(value)) for name, value, kind, _ in rows]


CONSTANTS = registered_constants()


def test_every_constant_has_its_value_and_kind():
    assert len(CONSTANTS) == 974
    for name, value in CONSTANTS:
        got = getattr(_pyovix, name)
        assert (type(got), got) == (type(value), value), name
        assert getattr(pyovix, name) == value, name


def test_constants_are_registered_in_order_with_cvar_before_the_geometry_group():
    names = {name for name, _ in CONSTANTS} | {"cvar"}
    order = [key for key in vars(_pyovix) if key in names]
    expected = [name for name, _ in CONSTANTS]
    split = expected.index("IGeometry_kRadian")
    assert order == expected[:split] + ["cvar"] + expected[split:]


def test_module_holds_only_functions_constants_and_cvar():
    names = {name for name, _ in CONSTANTS}
    for key, value in vars(_pyovix).items():
        if key.startswith("__") and key.endswith("__") and key not in names:
            continue
        assert key in names or key == "cvar" or callable(value), key


@pytest.mark.parametrize("name, value", [
    ("__cplusplus", 201103), ("SHARED_PTR_DISOWN", 0), ("OV_8UC3", 16), ("Matrix3f_kSide", 3),
    ("_InputArray_kFixedType", -2147483648), ("kCannyL2Gradient", -2147483648),
])
def test_notable_constants(name, value):
    assert getattr(_pyovix, name) == value


def test_cvar_variables_are_read_only():
    cvar = _pyovix.cvar
    assert cvar.kPi == 3.1415927410125732
    assert cvar.kEpsilon == 9.999999747378752e-06
    assert str(cvar) == "(kEpsilon, kPi)"
    assert repr(cvar) == "<Swig global variables>"
    with pytest.raises(AttributeError, match="^Variable kEpsilon is read-only.$"):
        cvar.kEpsilon = 0.1
    assert cvar.kEpsilon == 9.999999747378752e-06
    with pytest.raises(AttributeError, match="^Unknown C global variable 'kTau'$"):
        cvar.kTau


def test_modules_of_one_runtime_share_the_type_table():
    probe = probe_module()
    assert "type_pointer_capsule" in vars(sys.modules["swig_runtime_data4"])
    mat = pyovix.from_numpy(np.zeros((2, 3), np.uint8))
    assert (probe.mat_rows(mat), probe.mat_cols(mat)) == (2, 3)


def import_without(*blocked):
    code = ("import sys\n"
            + "".join(f"sys.modules[{name!r}] = None\n" for name in blocked)
            + "import pyovix\n")
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=os.environ.copy())


def test_import_fails_cleanly_without_numpy():
    run = import_without("numpy._core._multiarray_umath", "numpy.core._multiarray_umath")
    assert run.returncode != 0
    assert "ImportError: numpy._core.multiarray failed to import" in run.stderr
    assert "ModuleNotFoundError" in run.stderr


def test_import_falls_back_to_the_older_numpy_module_name():
    run = import_without("numpy._core._multiarray_umath")
    assert run.returncode == 0, run.stderr


def method_help_rows():
    """The `method` rows of the help-text tables: texts written into the method table at start-up."""
    python_dir = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "python")
    unescape = {"n": "\n", "t": "\t", '"': '"', "\\": "\\"}
    rows = []
    for area_dir, _, files in os.walk(python_dir):
        for name in sorted(f for f in files if f.endswith("_help.tsv")):
            with open(os.path.join(area_dir, name), encoding="utf-8") as f:
                lines = [line.rstrip("\n").split("\t") for line in f if line.strip() and not line.startswith("#")]
            rows += [(target, re.sub(r"\\(.)", lambda m: unescape[m.group(1)], text))
                     for placement, target, text in lines[1:] if placement == "method"]
    return rows


@pytest.mark.parametrize("name, text", method_help_rows())
def test_start_up_help_texts_reach_their_functions(name, text):
    # The start-up writer skips a name the method table does not hold, so a renamed function
    # would lose its text silently.
    assert getattr(_pyovix, name).__doc__ == text
