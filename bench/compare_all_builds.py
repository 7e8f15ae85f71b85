#!/usr/bin/python3
"""Every benchmark that two source trees share, old and new build side by side in one run: each
Google Benchmark program (`*_bench.cpp`) and each Python benchmark (`bench/*.py`) present in both
trees runs once per round for each build in turn, and the table gives the median of the rounds
and the ratio new / old.  Running the two in turn, round after round, lets both see the same load.

C++ programs: every benchmark of the program, its real time.  Python benchmarks print tables of
their own; each printed line whose numbers change from run to run is one row, keyed by its text
with the numbers taken out (and its place among lines of the same text), and its value is our
time: the first number of the line, or the column named in OURS_COLUMN.  Lines whose value never
changes (thread counts, sizes) are left out.

On a shared machine the load changes the times of both builds alike, peers included; the last
column divides the ratio by that of the peer timed beside it (the next number on a Python line;
the `_Boost`, `_BoostAdapted` or `_BoostModel` run of a C++ `_Library` or `_Own` benchmark), which
the two builds share, so what is left is the change of our code.

A program that fails, prints nothing or runs past the time limit gives no rows; the reason goes
to the standard error output.  With --scripts-from new (or old) both builds run that tree's Python
benchmarks, for a benchmark whose printout changed after the old tree.

The sibling compare_builds.py sets the geometry programs against Boost.Geometry instead.

Usage: bench/compare_all_builds.py OLD_TREE NEW_TREE [--rounds N] [--only REGEX] [--markdown FILE]
                                   [--timeout SECONDS] [--scripts-from old|new]
(each tree with its build in TREE/build, built with -DCMAKE_BUILD_TYPE=Release -DMERIDEX_BUILD_BENCH=ON)
"""

import argparse
import collections
import glob
import json
import os
import re
import statistics
import subprocess
import sys
import time

# The index, among the numbers of a line, of our time where it is not the first (the lines of
# these benchmarks start with a point count or an image size).
OURS_COLUMN = {"fitting_py_bench.py": 1, "measures_py_bench.py": 1, "warp_py_bench.py": 1}
# Helper modules and drivers that are not benchmarks themselves.
NOT_BENCHMARKS = {"py_bench_support.py", "compare_builds.py", "compare_all_builds.py"}
# A number standing alone ("12.5", "3.1x"), not a part of a name ("15x15", "8-bit", "2^20").
NUMBER = re.compile(r"(?<![\w.^-])[-+]?\d+(?:\.\d+)?x?(?![\w.^-])")
TIMEOUT = 300  # seconds per program run; --timeout changes it


def note(tree, name, why):
    print(f"# {name} in {tree}: {why}", file=sys.stderr, flush=True)


def cpp_programs(tree):
    return {os.path.basename(p)[: -len(".cpp")] for p in glob.glob(os.path.join(tree, "bench", "*_bench.cpp"))}


def python_scripts(tree):
    return {os.path.basename(p) for p in glob.glob(os.path.join(tree, "bench", "*.py"))} - NOT_BENCHMARKS


def run_cpp(tree, program):
    binary = os.path.join(tree, "build", "bin", program)
    if not os.path.exists(binary):
        note(tree, program, "not built")
        return {}
    try:
        run = subprocess.run([binary, "--benchmark_format=json", "--benchmark_min_time=0.1"], check=False,
                             capture_output=True, text=True, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        note(tree, program, f"ran past {TIMEOUT} s")
        return {}
    out = run.stdout
    if run.returncode != 0 or not out.strip():
        note(tree, program, f"exit status {run.returncode}: {run.stderr.strip()[-300:]}")
        return {}
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
    times = {b["name"]: b["real_time"] * scale[b["time_unit"]] for b in json.loads(out)["benchmarks"]
             if b.get("run_type", "iteration") == "iteration"}
    rows = {}
    for name, t in times.items():
        stem = re.sub(r"_(Library|Own)(/real_time)?$", "", name)
        peers = [name.replace(stem + "_Library", stem + s).replace(stem + "_Own", stem + s)
                 for s in ("_BoostAdapted", "_Boost", "_BoostModel")] if stem != name else []
        peer = next((times[p] for p in peers if p in times and p != name), None)
        rows[name] = (t, peer)
    return rows


def run_python(tree, script, script_tree):
    # The module, and the test oracles that some benchmarks take as peers (scripts/setup-deps.sh).
    paths = [os.path.join(tree, "build", "python"), os.path.join(tree, "build", "oracles", "usr", "lib", "python3",
                                                                  "dist-packages")]
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(paths))
    try:
        run = subprocess.run([sys.executable, os.path.join(script_tree, "bench", script)], env=env, check=False,
                             capture_output=True, text=True, cwd=tree, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        note(tree, script, f"ran past {TIMEOUT} s")
        return {}
    out = run.stdout
    if run.returncode != 0:
        note(tree, script, f"exit status {run.returncode}: {run.stderr.strip()[-300:]}")
    column = OURS_COLUMN.get(script, 0)
    rows, seen = {}, collections.Counter()
    for line in out.splitlines():
        numbers = [n.rstrip("x") for n in NUMBER.findall(line)]
        if len(numbers) <= column:
            continue
        skeleton = " ".join(NUMBER.sub("#", line).split())
        seen[skeleton] += 1
        peer = float(numbers[column + 1]) if len(numbers) > column + 1 else None
        rows[f"{skeleton} [{seen[skeleton]}]" if seen[skeleton] > 1 else skeleton] = (float(numbers[column]), peer)
    return rows


def main():
    global TIMEOUT
    parser = argparse.ArgumentParser()
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--only", default=".", help="benchmarks (file names) to run")
    parser.add_argument("--markdown", help="also write the table to this file")
    parser.add_argument("--timeout", type=float, default=TIMEOUT, help="seconds per program run")
    parser.add_argument("--scripts-from", choices=("old", "new"),
                        help="run this tree's Python benchmarks against both builds")
    args = parser.parse_args()
    TIMEOUT = args.timeout
    only = re.compile(args.only)
    trees = {"old": args.old, "new": args.new}
    jobs = [("cpp", p) for p in sorted(cpp_programs(args.old) & cpp_programs(args.new))]
    jobs += [("py", s) for s in sorted(python_scripts(args.old) & python_scripts(args.new))]
    jobs = [j for j in jobs if only.search(j[1])]
    lines = ["| benchmark | case | old | new | new / old | against the peer |", "|---|---|---:|---:|---:|---:|"]
    for kind, name in jobs:
        start = time.time()
        samples = {key: collections.defaultdict(list) for key in trees}
        for _ in range(args.rounds):
            for key, tree in trees.items():
                script_tree = os.path.abspath(trees[args.scripts_from] if args.scripts_from else tree)
                rows = run_cpp(tree, name) if kind == "cpp" else run_python(tree, name, script_tree)
                for case, value in rows.items():
                    samples[key][case].append(value)
        for case, old_values in samples["old"].items():
            new_values = samples["new"].get(case)
            if not new_values or len({v[0] for v in old_values + new_values}) == 1:
                continue
            old, new = (statistics.median(v[0] for v in values) for values in (old_values, new_values))
            ratio = f"{new / old:.2f}" if old > 0 else "-"
            peers = [[v[1] for v in values if v[1]] for values in (old_values, new_values)]
            relative = "-"
            if all(peers) and old > 0:
                peer_old, peer_new = statistics.median(peers[0]), statistics.median(peers[1])
                if peer_old > 0 and peer_new > 0:
                    relative = f"{(new / old) / (peer_new / peer_old):.2f}"
            lines.append(f"| {name} | {case.replace('|', '/')} | {old:.4g} | {new:.4g} | {ratio} | {relative} |")
            print(lines[-1], flush=True)
        print(f"# {name}: {time.time() - start:.0f} s", file=sys.stderr, flush=True)
        # Written after every benchmark, so a long run can be read while it goes on.
        if args.markdown:
            with open(args.markdown, "w") as f:
                f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
