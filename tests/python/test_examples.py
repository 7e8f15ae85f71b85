"""The README's example pipeline runs and writes its picture."""

import os
import runpy
import sys

EXAMPLE = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "pipeline.py")


def test_pipeline_writes_its_result(tmp_path, capsys, monkeypatch):
    monkeypatch.setattr(sys, "argv", [EXAMPLE, str(tmp_path)])
    runpy.run_path(EXAMPLE, run_name="__main__")
    out = capsys.readouterr().out
    assert "6 object(s)" in out and "outer contours drawn: 6" in out
    assert (tmp_path / "pipeline_result.png").stat().st_size > 0
