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


README = os.path.join(os.path.dirname(__file__), "..", "..", "README.md")


def readme_python_blocks():
    """The indented code blocks of the README's section for Python users that import pyovix."""
    text = open(README, encoding="utf-8").read()
    section = text.split("## Using the Python module", 1)[1].split("\n## ", 1)[0]
    blocks, block = [], []
    for line in section.splitlines() + [""]:
        if line.startswith("    ") or (block and not line.strip()):
            block.append(line[4:])
        elif block:
            blocks.append("\n".join(block).strip())
            block = []
    return [b for b in blocks if b.startswith("import")]


def test_readme_python_example_runs(capsys):
    blocks = readme_python_blocks()
    assert blocks, "the README's section for Python users has no example"
    for code in blocks:
        exec(compile(code, "README.md", "exec"), {})
    printed = capsys.readouterr().out.split()
    x, y, r = (float(v) for v in printed)
    assert abs(x - 101.5) < 0.05 and abs(y - 98.25) < 0.05 and abs(r - 60) < 0.05
    # The comment beside the print says what it prints.
    said = [line.split("#", 1)[1].split() for code in blocks for line in code.splitlines()
            if line.strip().startswith("print(") and "#" in line]
    assert said == [printed]
