#!/usr/bin/python3
"""The geometry benchmarks of two builds side by side, in one run: each program of each build in
turn, several rounds, the median time per benchmark. Every `<Name>_Library` is set against the
raw Boost.Geometry run of the same program (`<Name>_Boost`, or `<Name>_BoostAdapted` on the
library's own types), so the ratios of the two builds share one reference.

The benchmarks are single-threaded (one thread). glibc's allocator returns the top of the heap to
the system when more than 128 KiB lie free there; Boost's relate on 1,000-point polygons frees
that much on every call, so the timings then measure the kernel's page handling more than the
algorithm. --steady-heap runs the programs with the trimming and memory mapping thresholds
raised, as a long-running program's heap behaves after its first large block is freed.

Usage: bench/compare_builds.py OLD_BUILD NEW_BUILD [--rounds N] [--steady-heap] [--filter REGEX]
"""

import argparse
import json
import os
import re
import statistics
import subprocess

PROGRAMS = ["predicates_bench", "integer_bench", "within_distance_bench", "set_operations_bench"]
STEADY_HEAP = "glibc.malloc.trim_threshold=268435456:glibc.malloc.mmap_threshold=268435456"


def run(binary, env, filter_regex):
    out = subprocess.run(
        [binary, "--benchmark_format=json", "--benchmark_min_time=0.2", "--benchmark_filter=" + filter_regex],
        env=env, check=False, capture_output=True, text=True).stdout
    result = {}
    if not out.strip():  # nothing matched the filter
        return result
    for b in json.loads(out)["benchmarks"]:
        scale = {"ns": 1.0, "us": 1e3, "ms": 1e6}[b["time_unit"]]
        result[b["name"]] = b["real_time"] * scale
    return result


def reference_of(name, names):
    if not name.endswith("_Library"):
        return None
    stem = name[: -len("_Library")]
    for suffix in ("_BoostAdapted", "_Boost"):
        if stem + suffix in names:
            return stem + suffix
    return None


def fmt(ns):
    return f"{ns / 1e3:10.2f}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("old")
    parser.add_argument("new")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--steady-heap", action="store_true")
    parser.add_argument("--filter", default=".")
    args = parser.parse_args()

    env = dict(os.environ)
    if args.steady_heap:
        env["GLIBC_TUNABLES"] = STEADY_HEAP
    builds = {"old": args.old, "new": args.new}
    for program in PROGRAMS:
        times = {key: {} for key in builds}
        for _ in range(args.rounds):
            for key, build in builds.items():
                binary = os.path.join(build, "bin", program)
                for name, t in run(binary, env, args.filter).items():
                    times[key].setdefault(name, []).append(t)
        median = {key: {n: statistics.median(v) for n, v in times[key].items()} for key in builds}
        names = list(median["new"])
        print(f"\n{program} (1 thread, median of {args.rounds} rounds, microseconds)")
        print(f"{'benchmark':<44}{'old lib':>10}{'new lib':>10}{'Boost':>10}{'old x':>8}{'new x':>8}")
        for name in names:
            ref = reference_of(name, names)
            if ref is None:
                continue
            boost = statistics.median([median["old"][ref], median["new"][ref]])
            old = median["old"].get(name)
            new = median["new"][name]
            stem = re.sub(r"^BM_", "", name[: -len("_Library")])
            old_text = fmt(old) if old is not None else f"{'-':>10}"
            old_ratio = f"{old / boost:8.2f}" if old is not None else f"{'-':>8}"
            print(f"{stem:<44}{old_text}{fmt(new)}{fmt(boost)}{old_ratio}{new / boost:8.2f}")


if __name__ == "__main__":
    main()
