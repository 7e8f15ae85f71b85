"""Shared helpers of the frame tests: the module under test and the test-only probe module."""

import os
import sys

import pyovix

_pyovix = pyovix._pyovix


def probe_module():
    """The test-only module _frame_probe, built next to pyovix; it shares pyovix's type table."""
    probe_dir = os.path.join(os.path.dirname(os.path.abspath(pyovix.__file__)), "probe")
    if probe_dir not in sys.path:
        sys.path.insert(0, probe_dir)
    import frame_probe

    return frame_probe
