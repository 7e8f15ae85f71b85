"""The overload dispatch cache must choose exactly what SWIG's ordered trial chooses.

Every extension module built with the cache exports three private functions:
_dispatch_cache_enable(flag), _dispatch_cache_dispatchers() (each dispatcher's
variants in trial order with the kind of each argument's check) and
_dispatch_cache_choose(name, args, fakes) (a dispatcher run that reports the
variant it would call, and whether the cache answered, without calling it).
The generic tests below run over every such module that can be imported; the
probe module's own tests call real functions with real proxies.
"""

import importlib
import itertools
import os
import random
import subprocess
import sys

import pytest

import _dispatch_probe as _probe
import dispatch_probe as probe

CANDIDATE_MODULES = ["_dispatch_probe", "_pyovix", "_frame_probe"]

# Representative values for the checks that are not class checks.
VALUES = {
    "object": object(),
    "any": 0,
    "bool": True,
    "char": "c",
    "string": "text",
    "wstring": "text",
    "wchar": "text",
    "float": 1.5,
    "double": 1.5,
    "sequence": [],
    "slice": slice(0, 1),
}
INTEGER_KINDS = {"signed_SS_char", "unsigned_SS_char", "short", "unsigned_SS_short", "int",
                 "unsigned_SS_int", "long", "unsigned_SS_long", "long_SS_long",
                 "unsigned_SS_long_SS_long", "size_t", "ptrdiff_t"}
# Checks that may read the object behind a proxy: fake proxies must never reach them.
READING_KINDS = {"other", "marked"}

MAX_COMBINATIONS = 400


def _import(name):
    try:
        module = importlib.import_module(name)
    except ImportError:
        return None
    return module if hasattr(module, "_dispatch_cache_dispatchers") else None


MODULES = [m for m in (_import(n) for n in CANDIDATE_MODULES) if m is not None]
MODULE_IDS = [m.__name__ for m in MODULES]


@pytest.fixture(params=MODULES, ids=MODULE_IDS)
def module(request):
    previous = request.param._dispatch_cache_enable(True)
    yield request.param
    request.param._dispatch_cache_enable(previous)


def _choose(module, name, args, fakes, cached):
    module._dispatch_cache_enable(cached)
    try:
        return module._dispatch_cache_choose(name, args, fakes)
    except Exception as e:  # the same error either way is fine; keep its text
        return ("error", type(e).__name__, str(e))


def _compare(module, name, args, fakes):
    """Ordered trial, then the cached path twice (fill, then hit). Answers the
    cached path's second result."""
    ordered = _choose(module, name, args, fakes, False)
    first = _choose(module, name, args, fakes, True)
    second = _choose(module, name, args, fakes, True)
    assert ordered[:1] == first[:1] == second[:1], (name, fakes, args, ordered, first, second)
    if ordered[0] == "error":
        assert ordered == first == second
    return second


def _reading_positions(variants):
    return {(argc, i) for _, argc, params in variants for i, (kind, _) in enumerate(params)
            if kind in READING_KINDS}


def _representative(variant, reading):
    """(args, fakes, all_classes) for one variant, or None when it cannot be built
    without handing a fake proxy to a check that reads objects."""
    _, argc, params = variant
    args, fakes = [], []
    for i, (kind, desc) in enumerate(params):
        if kind == "class":
            if (argc, i) in reading:
                return None
            args.append(None)
            fakes.append(desc)
        elif kind in INTEGER_KINDS:
            args.append(1)
            fakes.append(None)
        elif kind in VALUES:
            args.append(VALUES[kind])
            fakes.append(None)
        else:
            return None
    all_classes = bool(params) and all(kind == "class" for kind, _ in params)
    return tuple(args), tuple(fakes), all_classes


def test_every_variant_is_chosen_as_by_the_ordered_trial(module):
    tried = 0
    for name, variants in module._dispatch_cache_dispatchers().items():
        reading = _reading_positions(variants)
        for variant in variants:
            built = _representative(variant, reading)
            if built is None:
                continue
            args, fakes, all_classes = built
            result = _compare(module, name, args, fakes)
            tried += 1
            impure = any(argc == variant[1] for argc, _ in reading)
            if all_classes and not impure and result[0] != "error":
                # Arguments that are all proxies take the cached path.
                assert result[1] is True, (name, fakes)
    assert tried > 0


def test_all_type_combinations_are_chosen_as_by_the_ordered_trial(module):
    """Cross products of the class types a dispatcher names, so that base and
    derived types meet variants other than their own."""
    dispatchers = module._dispatch_cache_dispatchers()
    for name, variants in dispatchers.items():
        reading = _reading_positions(variants)
        by_argc = {}
        for _, argc, params in variants:
            if argc == 0:
                continue
            positions = by_argc.setdefault(argc, [set() for _ in range(argc)])
            for i, (kind, desc) in enumerate(params):
                if kind == "class" and (argc, i) not in reading:
                    positions[i].add(desc)
        for argc, positions in by_argc.items():
            if any(not p for p in positions):
                continue
            combos = list(itertools.product(*(sorted(p) for p in positions)))
            if len(combos) > MAX_COMBINATIONS:
                combos = random.Random(name).sample(combos, MAX_COMBINATIONS)
            for fakes in combos:
                _compare(module, name, (None,) * argc, tuple(fakes))


def test_the_switch_answers_its_previous_setting(module):
    assert module._dispatch_cache_enable(False) is True
    assert module._dispatch_cache_enable(True) is False
    assert module._dispatch_cache_enable(True) is True


# ---------------------------------------------------------------------------
# The probe module: real calls with real proxies.



@pytest.fixture
def both_paths():
    """Runs a call with the ordered trial and twice with the cache; answers the
    outcome (result or error class and text), the same for all three."""
    def run(call):
        outcomes = []
        for cached in (False, True, True):
            _probe._dispatch_cache_enable(cached)
            try:
                outcomes.append(("ok", call()))
            except Exception as e:
                outcomes.append((type(e).__name__, str(e)))
        assert outcomes[0] == outcomes[1] == outcomes[2]
        return outcomes[0]
    yield run
    _probe._dispatch_cache_enable(True)


def _instances():
    names = ["K%02d" % i for i in range(14)] + ["D00", "DD00", "D01", "D05", "D13", "M23"]
    return {n: getattr(probe, n)() for n in names}


def test_pick_with_every_pair_of_classes(both_paths):
    objects = _instances()
    for a, b in itertools.product(objects, repeat=2):
        outcome = both_paths(lambda: probe.pick(objects[a], objects[b]))
        if a.startswith("K") and b.startswith("K"):
            assert outcome == ("ok", int(a[1:]) * 100 + int(b[1:]))


def test_subclasses_and_bare_proxy_objects(both_paths):
    class Sub(probe.K03):
        pass

    k07 = probe.K07()
    assert both_paths(lambda: probe.pick(Sub(), k07)) == ("ok", 307)
    assert both_paths(lambda: probe.pick(Sub().this, k07.this)) == ("ok", 307)
    assert both_paths(lambda: probe.pick(probe.DD00(), probe.M23())) in (("ok", 2), ("ok", 3))


CALLS = [
    ("class and int", lambda: probe.mixed(probe.K00(), 5), 1),
    ("class and float", lambda: probe.mixed(probe.K00(), 5.5), 2),
    ("class and None pointer", lambda: probe.mixed(probe.K00(), None), 3),
    ("class and pointer", lambda: probe.mixed(probe.K00(), probe.K01()), 3),
    ("derived for pointer", lambda: probe.mixed(probe.DD00(), probe.D01()), 3),
    ("two of a class", lambda: probe.mixed(probe.K00(), probe.K00()), 11),
    ("string", lambda: probe.mixed(probe.K01(), "s"), 4),
    ("any object", lambda: probe.mixed(3, probe.K02()), 5),
    ("any proxy", lambda: probe.mixed(probe.K09(), probe.K02()), 5),
    ("bool", lambda: probe.mixed(probe.K03(), True), 6),
    ("two pointers", lambda: probe.mixed(probe.K04(), probe.D05()), 7),
    ("float first", lambda: probe.mixed(2.5, probe.K06()), 8),
    ("char pointer", lambda: probe.mixed(probe.K07(), "x"), 9),
    ("sequence", lambda: probe.mixed([1, 2], probe.K08()), 10),
    ("vector proxy", lambda: probe.mixed(probe.IntVector([1]), probe.K08()), 10),
    ("unsigned", lambda: probe.mixed(4, probe.K09()), 12),
    ("one argument", lambda: probe.arity(probe.K00()), 1),
    ("four arguments", lambda: probe.arity(probe.K00(), probe.K01(), probe.K02(), probe.K03()), 4),
    ("default argument", lambda: probe.arity(probe.K04()), 507),
    ("given default", lambda: probe.arity(probe.K04(), 9), 509),
    ("no argument", lambda: probe.arity(), 0),
    ("operator", lambda: probe.Op() + probe.K01(), 2),
    ("operator with derived", lambda: probe.Op() + probe.DD00(), 1),
    ("operator with int", lambda: probe.Op() + 3, 4),
    ("member", lambda: probe.Op().member(probe.M23(), probe.M23()), 3),
    ("constructor", lambda: probe.Op(probe.D01()).made_by, 3),
    ("marked check", lambda: probe.tagged(probe.K31(), probe.K00()), 3),
]


@pytest.mark.parametrize("call,expected", [c[1:] for c in CALLS], ids=[c[0] for c in CALLS])
def test_calls_reach_their_variant(both_paths, call, expected):
    assert both_paths(call) == ("ok", expected)


FAILURES = [
    ("no variant fits", lambda: probe.pick(probe.K00(), probe.K20())),
    ("too many", lambda: probe.pick(probe.K00(), probe.K01(), probe.K02())),
    ("too few", lambda: probe.mixed(probe.K00())),
    ("None for a reference", lambda: probe.pick(probe.K00(), None)),
    ("reflected operator", lambda: probe.Op() + probe.K20()),
    ("constructor", lambda: probe.Op(probe.K20())),
    ("member", lambda: probe.Op().member(probe.K20())),
]


@pytest.mark.parametrize("call", [c[1] for c in FAILURES], ids=[c[0] for c in FAILURES])
def test_failures_keep_their_texts(both_paths, call):
    outcome = both_paths(call)
    assert outcome[0] != "ok"


# Arguments that never take the cached path: whatever the trial does with them.
UNCACHED = [
    ("None pointers", lambda: probe.mixed(None, None)),
    ("int out of range", lambda: probe.mixed(probe.K00(), 2 ** 40)),
    ("sequence of the wrong items", lambda: probe.mixed(["a"], probe.K08())),
]


@pytest.mark.parametrize("call", [c[1] for c in UNCACHED], ids=[c[0] for c in UNCACHED])
def test_values_take_the_ordered_trial(both_paths, call):
    both_paths(call)


def test_no_fitting_operator_falls_back_to_python(both_paths):
    op, k = probe.Op(), probe.K20()
    assert both_paths(lambda: op == k) == ("ok", False)
    assert both_paths(lambda: op != k) == ("ok", True)
    assert both_paths(lambda: op == probe.K00()) == ("ok", True)


def test_a_check_on_the_objects_value_is_not_cached(both_paths):
    accepting, refusing = probe.Tagged(), probe.Tagged()
    accepting.accept = True
    k = probe.K00()
    for _ in range(3):
        assert both_paths(lambda: probe.tagged(accepting, k)) == ("ok", 1)
        assert both_paths(lambda: probe.tagged(refusing, k)) == ("ok", 2)
    assert _probe._dispatch_cache_choose("tagged", (refusing, k))[1] is False


def test_proxies_that_the_cache_must_not_trust():
    k00, k01 = probe.K00(), probe.K01()
    chained = probe.K00()
    chained.this.append(probe.K05().this)
    cleared = probe.K00()
    probe.clear_address(cleared)
    for args in [(chained, k01), (cleared, k01), (k00, 1), (k00, None), ("s", k01)]:
        for _ in range(2):
            assert _probe._dispatch_cache_choose("mixed", args)[1] is False
    assert _probe._dispatch_cache_choose("mixed", (k00, k01)) == (2, True)


def test_fake_proxies_of_null_addresses_are_not_cached():
    fakes = ("null:_p_K00", "_p_K01")
    for _ in range(2):
        assert _probe._dispatch_cache_choose("pick", (None, None), fakes) == (1, False)


def test_many_python_types_start_the_cache_over(both_paths):
    # More distinct keys than one dispatcher's table holds.
    k13 = probe.K13()
    classes = [type("Sub%d" % i, (probe.K02,), {}) for i in range(1500)]
    for cls in classes:
        assert probe.pick(cls(), k13) == 213
    for cls in classes[:50]:
        assert both_paths(lambda: probe.pick(cls(), k13)) == ("ok", 213)


def test_a_module_joining_the_type_table_empties_the_caches():
    # The peer module declares the probe's K20 to derive from its K05, so once it
    # has joined, mixed(K04 *, K05 *) accepts a K20. Run apart: the joining lasts.
    code = "\n".join([
        "import _dispatch_probe as m, dispatch_probe as p",
        "k04, k20 = p.K04(), p.K20()",
        "before = [m._dispatch_cache_choose('mixed', (k04, k20)) for _ in range(2)]",
        "import _dispatch_probe_peer",
        "after = [m._dispatch_cache_choose('mixed', (k04, k20)) for _ in range(2)]",
        "print(before, after, p.mixed(k04, k20))",
    ])
    env = dict(os.environ, PYTHONPATH=os.path.dirname(_probe.__file__))
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=env)
    assert run.returncode == 0, run.stderr
    assert run.stdout.split() == "[(-1, False), (-1, True)] [(6, False), (6, True)] 7".split()
