#!/usr/bin/python3
"""Cost of an overloaded call by the position of the variant that fits, with the
dispatch cache on and off, on the test module _dispatch_probe (its `pick` has
196 two-argument variants over proxy classes, tried in declaration order).

Usage: PYTHONPATH=build/python /usr/bin/python3 bench/dispatch_bench.py
"""

import timeit

import _dispatch_probe
import dispatch_probe as probe  # the proxy classes

NUMBER = 200_000
REPEAT = 5
ROUNDS = 3


def per_call_ns(stmt, names):
    times = timeit.repeat(stmt, globals=names, number=NUMBER, repeat=REPEAT)
    return min(times) / NUMBER * 1e9


def main():
    cases = {
        "first  pick(K00, K00)": (probe.K00(), probe.K00()),
        "middle pick(K07, K00)": (probe.K07(), probe.K00()),
        "last   pick(K13, K13)": (probe.K13(), probe.K13()),
        "derived pick(D13, D13)": (probe.D13(), probe.D13()),
    }
    pick = _dispatch_probe.pick
    # Rounds over all cases, keeping each case's best, so that a busy moment of
    # the machine does not fall on one case only.
    results = {}
    for _ in range(ROUNDS):
        for cached in (True, False):
            _dispatch_probe._dispatch_cache_enable(cached)
            for label, (a, b) in cases.items():
                t = per_call_ns("pick(a, b)", {"pick": pick, "a": a, "b": b})
                results[label, cached] = min(t, results.get((label, cached), t))
    _dispatch_probe._dispatch_cache_enable(True)

    print("%-24s %12s %12s" % ("_dispatch_probe.pick", "cache on", "cache off"))
    for label in cases:
        print("%-24s %9.0f ns %9.0f ns" % (label, results[label, True], results[label, False]))
    first = results["first  pick(K00, K00)", True]
    worst = max(results[label, True] for label in cases)
    print("slowest / first variant with the cache: %.2f" % (worst / first))

    try:
        from shapely.geometry import box
    except ImportError:
        return
    a, b = box(0, 0, 2, 2), box(1, 1, 3, 3)
    print("%-24s %9.0f ns" % ("shapely a.intersects(b)", per_call_ns("a.intersects(b)", {"a": a, "b": b})))


if __name__ == "__main__":
    main()
