"""Random operations on the wrapped containers, interleaved: pushes, erases, inserts, element
views, iterators, deletes and reassignments, checked against a plain Python model.  A view or an
iterator may raise when its element or its container changed, but never reads anything else
than the model says; the run is seeded and repeatable.  Run in a child interpreter so that a
crash fails the test."""

import os
import subprocess
import sys

import pyovix

SCRIPT = r'''
import random
import sys
import pyovix as m
import _pyovix

seed, steps = int(sys.argv[1]), int(sys.argv[2])
rng = random.Random(seed)
P = m.Point2f
KINDS = [m.Point2fVec, m.Ring2f, m.LineString2f, m.Point2fList]

def xy(p):
    return (p.x, p.y)

def fresh():
    cls = rng.choice(KINDS)
    model = [(float(rng.randint(-50, 50)), float(k)) for k in range(rng.randint(0, 6))]
    return [cls([P(*q) for q in model]), model]

slots = [fresh() for _ in range(4)]
views, iterators = [], []           # (slot, container, index) and (slot, container, iterator, index, changed)

def changed(slot):
    for entry in iterators:
        if entry[0] == slot:
            entry[4] = True

for step in range(steps):
    s = rng.randrange(len(slots))
    c, model = slots[s]
    op = rng.randrange(14)
    q = (float(rng.randint(-99, 99)), float(step))
    if op == 0:
        c.push_back(P(*q)); model.append(q); changed(s)
    elif op == 1 and model:
        c.pop_back(); model.pop(); changed(s)
    elif op == 2:
        k = rng.randint(0, len(model))
        it = c.begin()
        if k:
            it.incr(k)
        c.insert(it, P(*q)); model.insert(k, q); changed(s)
    elif op == 3 and model:
        k = rng.randrange(len(model))
        it = c.begin()
        if k:
            it.incr(k)
        c.erase(it); del model[k]; changed(s)
    elif op == 4 and model:
        k = rng.randrange(len(model))
        views.append((s, c, k, rng.choice(["index", "front", "back"])))
        kind = views[-1][3]
        view = c[k] if kind == "index" else c.front() if kind == "front" else c.back()
        k = k if kind == "index" else 0 if kind == "front" else len(model) - 1
        views[-1] = (s, c, k, view)
    elif op == 5:
        iterators.append([s, c, c.begin(), 0, False])
    elif op == 6 and iterators:
        entry = rng.choice(iterators)
        _, ic, it, k, dirty = entry
        try:
            value = xy(it.value())
            if not dirty and ic is slots[entry[0]][0]:
                assert value == slots[entry[0]][1][k], (value, k)
            it.incr()
            entry[3] = k + 1
        except (RuntimeError, StopIteration):
            pass
    elif op == 7 and views:
        vs, vc, k, view = rng.choice(views)
        try:
            value = xy(view)
        except (IndexError, TypeError):
            assert vc is not slots[vs][0] or k >= len(slots[vs][1])
        else:
            if vc is slots[vs][0]:
                assert value == slots[vs][1][k], (value, k)
    elif op == 8 and views:
        vs, vc, k, view = rng.choice(views)
        try:
            view.x = q[0]
        except (IndexError, TypeError):
            pass
        else:
            if vc is slots[vs][0]:
                slots[vs][1][k] = (q[0], slots[vs][1][k][1])
    elif op == 9:
        if rng.random() < 0.5:
            try:
                getattr(_pyovix, "delete_" + type(c).__name__)(c)
            except TypeError:
                pass
        slots[s] = fresh(); changed(s)
    elif op == 10 and model:
        c.clear(); model.clear(); changed(s)
    elif op == 11:
        for k in range(rng.randint(1, 40)):
            q = (float(k), float(-k))
            c.push_back(P(*q)); model.append(q)
        changed(s)
    elif op == 12 and len(views) > 30:
        del views[: rng.randint(1, 20)]
    elif op == 13 and len(iterators) > 20:
        del iterators[: rng.randint(1, 15)]
    if step % 97 == 0:
        for (c2, model2) in slots:
            assert [xy(p) for p in c2] == model2
print("ok")
'''


def test_random_operations_on_containers():
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join(p for p in [os.path.dirname(os.path.abspath(pyovix.__file__)),
                                                     env.get("PYTHONPATH", "")] if p)
    for seed in (1, 2, 3):
        run = subprocess.run([sys.executable, "-c", SCRIPT, str(seed), "6000"],
                             capture_output=True, text=True, env=env, timeout=600)
        assert run.returncode == 0 and run.stdout == "ok\n", (seed, run.stdout, run.stderr)
