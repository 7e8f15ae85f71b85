"""Shape matching from Python against scikit-image's template matching, in one run.

Run with the module on the path: PYTHONPATH=build/python /usr/bin/python3 bench/template_match_py_bench.py

A 640 x 480 scene holds one plate (an L shape with a round hole, 100 x 80 pixels) at an arbitrary
angle over an illumination gradient with noise.  TemplateMatchRuntime.execute searches the whole
turn with a model trained on the upright plate; the peer is what a user without a shape matcher
would write: skimage.feature.match_template run once for each of 72 copies of the template
rotated in 5-degree steps (skimage.transform.rotate with resize), taking the best peak.  Both
report the plate's centre and angle; the errors against the drawn pose are printed with the
times.

A second scene holds four instances of another part (polygons and a circle, shape_scenes.PARTS)
at any rotation and scales 0.9 to 1.1 among clutter, one with a fifth of its outline hidden;
its model is trained with the origin at the training image's corner, far from the part, and
searched over the whole turn and the scales; the peer runs its 72 rotated templates at scale 1.
The worst position and angle errors of the instances found are printed.
"""

import math
import os
import sys
import timeit

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.append(os.path.join(HERE, "..", "build", "oracles", "usr", "lib", "python3", "dist-packages"))
sys.path.append(os.path.join(HERE, "..", "tests", "python"))

import skimage.feature  # noqa: E402
import skimage.transform  # noqa: E402

import pyovix as m  # noqa: E402
from conftest import array_of  # noqa: E402
from shape_scenes import PARTS, render  # noqa: E402

REPEAT = 5
POSE = (331.4, 228.7, math.radians(37.3), 1.0)
CROWD = [(130.6, 120.2, 2.1, 0.93), (470.3, 110.8, -0.7, 1.06), (160.1, 360.4, -2.6, 1.0), (480.7, 350.5, 1.2, 0.91)]


def as_mat(a):
    mat = m.Mat()
    assert mat.from_chars(a.tobytes(), a.shape[0], a.shape[1], 0, 1)
    return mat


def main():
    template = render(100, 120, [(60, 50, 0.0, 1.0)])
    scene = render(480, 640, [POSE], noise=4.0, gradient=0.3, seed=3)

    model = m.TemplateMatchModel()
    assert model.train(as_mat(template), m.RotateRect2f(m.Point2f(60, 50), m.Size2f(100, 80)), 60, 50)
    rt = m.TemplateMatchRuntime()
    dof = m.TemplateMatchDof()
    assert dof.set_zone_rotate(m.Radian(-math.pi), m.Radian(math.pi))
    assert rt.set_model(model) and rt.set_dof(dof)
    image = as_mat(scene)
    roi = m.Rect2f(m.Point2f(0, 0), 640, 480)

    def ours():
        assert rt.execute(image, roi)
        r = rt.get_result_set().get_result(0)
        p = r.get_auxiliary_model_origin1()
        return p.x, p.y, r.get_rotation().radian

    scene_f = scene.astype(np.float32) / 255
    template_f = template.astype(np.float32) / 255
    rotated = [skimage.transform.rotate(template_f, -5 * k, resize=True, mode="edge").astype(np.float32)
               for k in range(72)]

    def peer():
        best = (-2.0, 0, 0, 0)
        for k, t in enumerate(rotated):
            score = skimage.feature.match_template(scene_f, t)
            y, x = np.unravel_index(np.argmax(score), score.shape)
            if score[y, x] > best[0]:
                best = (score[y, x], x + (t.shape[1] - 1) / 2, y + (t.shape[0] - 1) / 2, math.radians(5 * k))
        return best[1], best[2], best[3]

    ours_time = min(timeit.repeat(ours, number=1, repeat=REPEAT))
    peer_time = min(timeit.repeat(peer, number=1, repeat=2))

    def error(found):
        x, y, a = found
        return math.hypot(x - POSE[0], y - POSE[1]), abs(math.degrees(math.remainder(a - POSE[2], 2 * math.pi)))

    e_ours, e_peer = error(ours()), error(peer())
    print("threads: " + os.environ.get("OMP_NUM_THREADS", f"the library default, one per core ({os.cpu_count()})"))
    print(f"full-turn search, 640x480: TemplateMatchRuntime {ours_time * 1e3:8.2f} ms  "
          f"(position error {e_ours[0]:.3f} px, angle error {e_ours[1]:.3f} deg)")
    print(f"72 x skimage.feature.match_template     {peer_time * 1e3:8.2f} ms  "
          f"(position error {e_peer[0]:.3f} px, angle error {e_peer[1]:.3f} deg)")
    print(f"ratio ours / peer: {ours_time / peer_time:.4f}")
    crowd(peer_time)


def crowd(peer_single):
    part = PARTS["key"]
    template = render(220, 220, [(110, 110, 0.0, 1.0)], part=part)
    x, y, a, s = CROWD[2]
    occluder = (x + math.cos(a) * 40 * s, y + math.sin(a) * 40 * s, 12, 60.0)
    rng = np.random.default_rng(7)
    clutter = [(rng.uniform(0, 640), rng.uniform(0, 480), rng.uniform(3, 8), rng.uniform(100, 200)) for _ in range(20)]
    clutter = [c for c in clutter if min(math.hypot(c[0] - p[0], c[1] - p[1]) for p in CROWD) > 70]
    scene = render(480, 640, CROWD, clutter, [occluder], noise=4.0, gradient=0.4, seed=5, part=part)
    model = m.TemplateMatchModel()
    side = 2 * part.reach + 6
    assert model.train(as_mat(template), m.RotateRect2f(m.Point2f(110, 110), m.Size2f(side, side)), 0, 0)
    rt = m.TemplateMatchRuntime()
    dof = m.TemplateMatchDof()
    assert dof.set_zone_rotate(m.Radian(-math.pi), m.Radian(math.pi)) and dof.set_zone_size(0.9, 1.1)
    assert rt.set_model(model) and rt.set_dof(dof) and rt.set_num_to_find(10)
    image = as_mat(scene)
    roi = m.Rect2f(m.Point2f(0, 0), 640, 480)

    def ours():
        assert rt.execute(image, roi)

    ours_time = min(timeit.repeat(ours, number=1, repeat=REPEAT))
    found, worst = 0, [0.0, 0.0]
    for r in rt.get_result_set().get_results():
        t = array_of(r.get_transform())
        px, py = t @ [110, 110, 1]
        for x, y, a, s in CROWD:
            if math.hypot(px - x, py - y) < 3:
                found += 1
                worst[0] = max(worst[0], math.hypot(px - x, py - y))
                worst[1] = max(worst[1], abs(math.degrees(math.remainder(r.get_rotation().radian - a, 2 * math.pi))))
    print(f"four parts, origin far from the part, scales 0.9-1.1: TemplateMatchRuntime {ours_time * 1e3:8.2f} ms, "
          f"{found} of 4 found of {rt.get_result_set().get_results_num()} results "
          f"(worst position error {worst[0]:.3f} px, angle error {worst[1]:.3f} deg); "
          f"ratio to the 72 templates above: {ours_time / peer_single:.4f}")


if __name__ == "__main__":
    main()
