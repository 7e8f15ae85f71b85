"""Shape search on seeded 640x480 scenes of parts built from polygons and circles, trained with the
model origin at the training image's corner, far from the part: parts near every border, two
instances side by side with one occluded, full-turn searches at many phases of the rotation grid,
and scenes of one to five instances with clutter, occlusion and noise.  Every instance must be
found, and nothing else at the default accept; the worst errors are printed.  Then the time
limit."""

import math
import os
import statistics
import time

import numpy as np
import pytest

import pyovix
from conftest import array_of, mat_from
from shape_scenes import (COLS, PARTS, ROWS, TRAIN, Part, border_scene, crowd_scene, occluded_scene, pair_scene,
                          render, search, trained_model, trained_models)


@pytest.fixture(scope="module")
def models():
    return trained_models()


class Errors:
    """The worst errors over the scenes of one test, printed at its end."""

    def __init__(self):
        self.position = self.angle = self.scale = 0.0
        self.count = 0

    def check(self, label, results, poses):
        assert len(results) == len(poses), (label, [r[:3] for r in results], poses)
        for x, y, a, s in poses:
            near = [r for r in results if math.hypot(r[0] - x, r[1] - y) < 3]
            assert len(near) == 1, (label, (x, y, a, s), [r[:3] for r in results])
            rx, ry, ra, rs, _ = near[0]
            self.position = max(self.position, math.hypot(rx - x, ry - y))
            self.angle = max(self.angle, abs(math.degrees(math.remainder(ra - a, 2 * math.pi))))
            self.scale = max(self.scale, abs(rs / s - 1))
            self.count += 1

    def report(self, capsys, what):
        with capsys.disabled():
            print(f"\n{what}: {self.count} instances, worst position error {self.position:.3f} px, "
                  f"angle {self.angle:.3f} deg, scale {self.scale * 100:.3f} %")
        assert self.position < 0.3 and self.angle < 0.3 and self.scale < 0.005


# Occluded scenes, each a case the search once lost or misplaced an instance in.
OCCLUDED = [14, 125, 165, 298, 357, 1271,
            147, 196, 330, 1689, 2210, 2408,  # the part's own pose far down a place's list on the top level
            102, 1821, 3143]  # a thin strip of the part beside an occluder


@pytest.mark.parametrize("scenes, make", [(range(16), border_scene), (range(10), pair_scene),
                                          (range(14), crowd_scene), (OCCLUDED, occluded_scene)],
                         ids=["borders", "pairs", "crowds", "occluded"])
def test_every_instance_is_found(models, capsys, scenes, make):
    """The occluded scenes are searched over a whole turn from the angle they draw: a hidden
    stretch of the outline, a nearly symmetric part and scales at the ends of the range, where
    the coarse levels favour a wrong angle or a smaller model beside the part, and a weak wrong
    pose found first must not take the part's edges from the places after it.  On the top level
    a place holds many poses of wrong angles scoring above the part's own (a nearly symmetric
    part, a hidden stretch), and the part's own must still be among those it keeps.  Where an
    occluder leaves a thin strip of the part, the strip's far side must not pull the fit of its
    visible edge."""
    errors = Errors()
    for seed in scenes:
        name, img, poses, *phase = make(seed)
        start = -math.pi + (phase[0] if phase else 0.0)
        errors.check((make.__name__, seed), search(models[name], img, (start, start + 2 * math.pi)), poses)
    errors.report(capsys, make.__name__)


def test_full_turns_at_every_phase_of_the_rotation_grid(models, capsys):
    """A clean instance searched over a whole turn that starts at 21 different angles, with
    duplicate distances of 0.2 rad and 0.05 in scale, an accept of 0.6, in the fine mode."""
    errors = Errors()
    rng = np.random.default_rng(5)
    for k in range(21):
        name = list(PARTS)[k % 3]
        pose = (rng.uniform(150, COLS - 150), rng.uniform(130, ROWS - 130), rng.uniform(-math.pi, math.pi),
                rng.uniform(0.9, 1.1))
        img = render(ROWS, COLS, [pose], noise=2.0, seed=k, part=PARTS[name])
        phase = 0.2 * k / 21
        found = search(models[name], img, (-math.pi + phase, math.pi + phase), 0.2, (0.9, 1.1, 0.05), 0.6,
                       pyovix.TemplateMatchRuntime_kFine)
        errors.check(("phase", k), found, [pose])
    errors.report(capsys, "full turns")


def test_a_nearly_symmetric_part_is_found_at_its_own_angle(capsys):
    """A rectangle with a small hole off its centre: turned half a turn it still scores about 0.9,
    and the blurred top level cannot tell the two apart, so either may head the place's list.  A
    strong result of the pose at the head must not settle the place while the other scores as
    well there."""
    part = Part([([(-50, -30), (50, -30), (50, 30), (-50, 30)], 190.0), ((33, 0, 6), 80.0)])
    model = trained_model(part)
    errors = Errors()
    rng = np.random.default_rng(3)
    for k in range(12):
        pose = (rng.uniform(120, 200), rng.uniform(110, 190), rng.uniform(-math.pi, math.pi), 1.0)
        errors.check(("symmetric", k), search(model, render(300, 320, [pose], noise=3.0, seed=k, part=part)), [pose])
    errors.report(capsys, "nearly symmetric")


def test_parts_are_found_where_the_region_bounds_them(models):
    """The region bounds where the part lies, wherever its origin falls: a part whose origin maps
    outside the region (and outside the image) is found inside it, a part outside it is not."""
    part = PARTS["plate"]
    poses = [(200.3, 60.6, 0.3, 1.0), (470.2, 330.7, -0.4, 1.0)]
    img = mat_from(render(ROWS, COLS, poses, noise=2.0, part=part))
    rt = pyovix.TemplateMatchRuntime()
    assert rt.set_model(models["plate"]) and rt.set_dof() and rt.set_num_to_find(5)
    dof = pyovix.TemplateMatchDof()
    assert dof.set_zone_rotate(pyovix.Radian(-math.pi), pyovix.Radian(math.pi)) and rt.set_dof(dof)
    for (x, y, _, _), roi in zip(poses, [(130, 0, 140, 130), (400, 260, 140, 140)]):
        assert rt.execute(img, pyovix.Rect2f(pyovix.Point2f(roi[0], roi[1]), roi[2], roi[3]))
        results = rt.get_result_set().get_results()
        assert len(results) == 1
        t = array_of(results[0].get_transform())
        assert np.hypot(*(t @ [TRAIN / 2, TRAIN / 2, 1] - [x, y])) < 0.3
    assert rt.execute(img, pyovix.Rect2f(pyovix.Point2f(300, 20), 60, 60))
    assert rt.get_result_set().get_results_num() == 0


@pytest.mark.skipif("libasan" in os.environ.get("LD_PRELOAD", ""),
                    reason="the sanitizers' instrumentation stretches the work between two polls of the limit")
@pytest.mark.parametrize("limit", [5, 40])
def test_the_time_limit_holds(models, limit):
    """A search that cannot finish in time (free scales along both axes) stops within the limit
    and two milliseconds, on one thread: the median of five calls in processor time, so that a
    loaded machine taking the core away does not decide it, and the quickest in wall time within
    a generous bound."""
    name, img, poses = crowd_scene(4)
    rt = pyovix.TemplateMatchRuntime()
    dof = pyovix.TemplateMatchDof()
    assert dof.set_zone_rotate(pyovix.Radian(-math.pi), pyovix.Radian(math.pi)) and dof.set_zone_size(0.5, 2.0)
    assert dof.set_zone_size_x(0.8, 1.25) and dof.set_zone_size_y(0.8, 1.25)
    assert rt.set_model(models[name]) and rt.set_dof(dof) and rt.set_num_to_find(10) and rt.set_time_limit(limit)
    image = mat_from(img)
    roi = pyovix.Rect2f(pyovix.Point2f(0, 0), COLS, ROWS)
    threads = pyovix.get_thread_num()
    pyovix.set_thread_num(1)
    try:
        wall, cpu = [], []
        for _ in range(5):
            start, start_cpu = time.perf_counter(), time.process_time()
            complete = rt.execute(image, roi)
            wall.append((time.perf_counter() - start) * 1e3)
            cpu.append((time.process_time() - start_cpu) * 1e3)
            assert not complete
    finally:
        pyovix.set_thread_num(threads)
    assert statistics.median(cpu) <= limit + 2 and min(wall) <= 2 * limit + 10, (wall, cpu)


def area_sampled_plate(rows, cols, x, y):
    """The L-shaped plate upright at (x, y), each pixel the exact share of its area the plate
    covers (no supersampling grid to lock onto)."""
    def cover(lo, hi, n):
        j = np.arange(n)
        return np.clip(np.minimum(j + 0.5, hi) - np.maximum(j - 0.5, lo), 0, 1)

    inside = np.outer(cover(y - 30, y, rows), cover(x - 40, x + 40, cols)) + \
        np.outer(cover(y, y + 30, rows), cover(x - 40, x + 10, cols))
    return np.rint(60 + 140 * inside).astype(np.uint8)


def test_positions_do_not_follow_the_pixel_grid():
    """The fit of an upright part is as good at every sub-pixel phase: no locking onto the grid."""
    model = pyovix.TemplateMatchModel()
    assert model.train(mat_from(area_sampled_plate(160, 200, 100, 80)),
                       pyovix.RotateRect2f(pyovix.Point2f(100, 80), pyovix.Size2f(100, 80)), 100, 80)
    rt = pyovix.TemplateMatchRuntime()
    dof = pyovix.TemplateMatchDof()
    assert dof.set_zone_rotate(pyovix.Radian(-0.2), pyovix.Radian(0.2)) and rt.set_model(model) and rt.set_dof(dof)
    errors = []
    for k in range(10):
        x, y = 160.0 + 0.1 * k, 120.35 - 0.07 * k
        assert rt.execute(mat_from(area_sampled_plate(240, 320, x, y)), pyovix.Rect2f(pyovix.Point2f(0, 0), 320, 240))
        p = rt.get_result_set().get_result(0).get_auxiliary_model_origin1()
        errors.append((p.x - x, p.y - y))
    assert np.abs(errors).max() < 0.02, errors


# A part with straight, cornered and round edges (a polygon with a round hole), for the fine stage's
# accuracy on edges blurred by a Gaussian of a known width.
BLURRED_PART = np.array([(-30.0, -22.0), (27.0, -22.0), (33.0, 4.0), (9.0, 25.0), (-30.0, 17.0)])
BLURRED_HOLE = (-9.0, 0.0, 8.0)
_erfc = np.vectorize(math.erfc)


def blurred_part(size, x, y, angle, blur, level=78.0, contrast=100.0):
    """The part at (x, y, angle) as floats: level + contrast * Phi(-d / blur), d the signed distance
    to its outline, averaged over 4 x 4 points of each pixel's area."""
    sub = (np.arange(4) + 0.5) / 4 - 0.5
    py, px = np.meshgrid(np.arange(size, dtype=float), np.arange(size, dtype=float), indexing="ij")
    px, py = np.broadcast_arrays(px[..., None, None] + sub[None, None, None, :], py[..., None, None] + sub[:, None])
    px, py = px.ravel(), py.ravel()
    c, s = math.cos(angle), math.sin(angle)
    u, v = c * (px - x) + s * (py - y), -s * (px - x) + c * (py - y)
    best = np.full(u.shape, np.inf)
    inside = np.zeros(u.shape, bool)
    for (x1, y1), (x2, y2) in zip(BLURRED_PART, np.roll(BLURRED_PART, -1, axis=0)):
        ex, ey = x2 - x1, y2 - y1
        t = np.clip(((u - x1) * ex + (v - y1) * ey) / (ex * ex + ey * ey), 0, 1)
        best = np.minimum(best, np.hypot(u - x1 - t * ex, v - y1 - t * ey))
        if y1 != y2:
            inside ^= ((y1 > v) != (y2 > v)) & (u < ex * (v - y1) / ey + x1)
    d = np.maximum(np.where(inside, -best, best), BLURRED_HOLE[2] - np.hypot(u - BLURRED_HOLE[0], v - BLURRED_HOLE[1]))
    near = np.abs(d) < 6 * blur + 1
    share = (d < 0).astype(float)
    share[near] = 0.5 * _erfc(d[near] / (blur * math.sqrt(2)))
    return (level + contrast * share.reshape(size, size, 16).mean(axis=2)).astype(np.float32)


def float_mat(a):
    m = pyovix.Mat()
    assert m.from_chars(np.ascontiguousarray(a, np.float32).tobytes(), a.shape[0], a.shape[1], pyovix.OV_32F, 1)
    return m


@pytest.mark.parametrize("blur", [0.7, 1.5])
def test_fine_stage_sits_on_blurred_edges(blur):
    """Blurred edges at sub-pixel places and at any angle: without noise the fitted pose has no
    systematic error (a fine stage locked to a grid of the pixels, or reading the edges off their
    gradient peaks, errs by 0.02 to 0.05 pixels), and with 8-bit rounding and noise (contrast 100,
    sigma 3; the statistical limit is about 0.005 pixels) a few seeded scenes stay near the limit."""
    size, centre = 112, 56.0
    model = pyovix.TemplateMatchModel()
    train = np.rint(blurred_part(size, centre, centre, 0.0, blur)).astype(np.uint8)
    assert model.train(mat_from(train), pyovix.RotateRect2f(pyovix.Point2f(centre, centre), pyovix.Size2f(84, 84)),
                       centre, centre)
    rt = pyovix.TemplateMatchRuntime()
    dof = pyovix.TemplateMatchDof()
    assert dof.set_zone_rotate(pyovix.Radian(-math.pi), pyovix.Radian(math.pi)) and rt.set_model(model) and rt.set_dof(dof)
    roi = pyovix.Rect2f(pyovix.Point2f(0, 0), size, size)
    rng = np.random.default_rng(7)

    def error(image, x, y, angle):
        assert rt.execute(image, roi) and rt.get_result_set().get_results_num() >= 1
        r = rt.get_result_set().get_result(0)
        p = r.get_auxiliary_model_origin1()
        return p.x - x, p.y - y, math.remainder(r.get_rotation().radian - angle, 2 * math.pi)

    clean, noisy = [], []
    for k in range(6):
        x, y = centre + rng.uniform(-0.5, 0.5, 2)
        angle = 0.0 if k < 2 else rng.uniform(-math.pi, math.pi)
        image = blurred_part(size, x, y, angle, blur)
        clean.append(error(float_mat(image), x, y, angle))
        rounded = np.clip(np.rint(image + rng.normal(0, 3, image.shape)), 0, 255).astype(np.uint8)
        noisy.append(error(mat_from(rounded), x, y, angle))
    clean, noisy = np.array(clean), np.array(noisy)
    assert np.abs(clean[:, :2]).max() < 0.004 and np.abs(clean[:, 2]).max() < 1e-4, clean
    assert np.sqrt(np.mean(noisy[:, :2] ** 2)) < 0.012 and np.sqrt(np.mean(noisy[:, 2] ** 2)) < 1.2e-3, noisy
