"""3-D shapes, poses, transforms, distances and intersections, the fit models and the RANSAC
drivers, against numpy formulas and scipy's rotations."""

import ctypes
import math
import subprocess
import sys

import numpy as np
import pytest
from scipy.spatial.transform import Rotation

from conftest import array_of, count_text, mat_from, overload_text, raises_text
import pyovix as m

c = m._pyovix

P3, V3 = m.OvPoint3d, m.OvVec3d
INF = float("inf")


def p3(p):
    return (p.x, p.y, p.z)


def v3(v):
    return (v[0], v[1], v[2])


def pose_of(rt):
    return m.Pose3DRT(mat_from(np.asarray(rt, dtype=np.float64)))


def rt_of(pose):
    return array_of(pose.get_rt_matrix())


def random_pose(rng):
    rt = np.eye(4)
    rt[:3, :3] = Rotation.random(random_state=rng).as_matrix()
    rt[:3, 3] = rng.normal(size=3) * 5
    return rt


# ---- shapes: the documented oracles ----

def test_plane_oracles():
    plane = m.Plane3D()
    assert plane.geometry_type() == 1 and plane.valid()
    assert plane.distance(P3(1, 2, 3)) == 3.0 and plane.distance(P3(1, 2, -3)) == -3.0
    assert p3(plane.perpendicular_foot(P3(1, 2, 3))) == (1, 2, 0)
    assert plane.tilt().radian == 0 and plane.offset() == 0
    assert v3(plane.axis_aligned_distance(P3(1, 2, 3)))[:2] == (INF, INF)
    before = plane.norm()
    plane.reverse_norm()
    assert v3(plane.norm()) == (0, 0, -1) and plane.distance(P3(1, 2, 3)) == -3.0
    assert plane.tilt().radian == pytest.approx(math.pi)
    assert v3(before) == (0, 0, 1)
    assert m.Plane3D(P3(0, 0, 0), P3(0, 1, 0), P3(1, 0, 0)).tilt().radian == pytest.approx(math.pi)
    assert m.Plane3D.plane_angle(plane, plane).radian == 0
    plane.update(P3(0, 0, 0), V3(0, 0, 0))
    assert not plane.valid()
    assert c.Geometry3DBase_geometry_type(m.Geometry3DBase()) == 0
    raises_text(TypeError, "in method 'Plane3D_distance', argument 1 of type 'ovix::Plane3D const *'",
                c.Plane3D_distance, m.Sphere3D(), P3(0, 0, 0))
    raises_text(TypeError, "invalid null reference in method 'Plane3D_distance', argument 2 of type "
                "'ovix::Point3d const &'", c.Plane3D_distance, m.Plane3D(), None)
    prototypes = ["ovix::Plane3D::Plane3D()", "ovix::Plane3D::Plane3D(ovix::Point3d const &,ovix::Vec3d const &)",
                  "ovix::Plane3D::Plane3D(ovix::Point3d const &,ovix::Point3d const &,ovix::Point3d const &)"]
    raises_text(TypeError, overload_text("new_Plane3D", prototypes), m.Plane3D, P3(0, 0, 0), P3(0, 0, 1))
    raises_text(TypeError, count_text("new_Plane3D", 3, 4, prototypes), m.Plane3D, *[P3()] * 4)


def test_sphere_line_segment_circle_box_oracles():
    s = m.Sphere3D()
    assert (s.geometry_type(), s.radius()) == (2, 1.0)
    assert (s.distance(P3(0, 0, 3)), s.distance(P3(0, 0, 0)), s.distance(P3(1, 0, 0))) == (2.0, -1.0, 0.0)
    assert v3(s.axis_aligned_distance(P3(5, 5, 5))) == (INF, INF, INF)
    assert m.Sphere3D(P3(), 2).radius() == 2.0 and not m.Sphere3D(P3(), -1).valid()
    line = m.Line3D()
    assert line.distance(P3(3, 4, 7)) == 5.0 and p3(line.perpendicular_foot(P3(3, 4, 7))) == (0, 0, 7)
    seg = m.LineSeg3D()
    first = seg.point1()
    seg.update(P3(1, 2, 3), P3(4, 6, 3))
    assert (p3(seg.point1()), p3(seg.point2()), seg.length()) == ((1, 2, 3), (4, 6, 3), 5.0)
    assert p3(first) == (0, 0, 0)
    assert m.LineSeg3D(P3(0, 0, 0), V3(0, 0, 2), 3).length() == 3.0
    assert not m.Circle3D(P3(), V3(0, 0, 0), 1).valid() and m.Circle3D(P3(), V3(0, 0, 1), 2).radius() == 2.0
    assert [c.Geometry3DBase_geometry_type(x) for x in (m.AlignedBox3D(), m.Box3D(), m.Cylinder3D())] == [6, 7, 8]
    cyl = m.Cylinder3D(m.Pose3DRT(), 2, 5)
    assert (cyl.radius(), cyl.height()) == (2.0, 5.0)
    assert not m.AlignedBox3D(P3(), V3(1, 0, 1)).valid()
    assert p3(m.AlignedBox3D(P3(0, 0, 0), P3(2, 4, 6)).center()) == (1, 2, 3)
    with pytest.raises(TypeError):
        m.AlignedBox3D(V3(1, 1, 1), P3())
    with pytest.raises(TypeError):
        m.Box3D(m.AlignedBox3D(), V3(1, 1, 1))


def test_box_pose_is_a_copy():
    pose = m.Pose3DRT()
    box = m.Box3D(pose, V3(1, 2, 3))
    got = box.pose()
    got.translate(1, 2, 3)
    assert p3(box.center()) == (0, 0, 0)
    centre = box.center()
    box.update(got, V3(1, 1, 1))
    assert p3(box.center()) == (1, 2, 3) and p3(centre) == (0, 0, 0)


# ---- poses against scipy ----

def test_pose_algebra_against_numpy_and_scipy():
    rng = np.random.default_rng(5)
    for _ in range(20):
        a_rt, b_rt = random_pose(rng), random_pose(rng)
        a, b = pose_of(a_rt), pose_of(b_rt)
        assert np.allclose(rt_of(a.return_compose_with(b)), a_rt @ b_rt, atol=1e-12)
        assert np.allclose(rt_of(a.return_invert()), np.linalg.inv(a_rt), atol=1e-10)
        view = a.transform(b)
        assert view is not a and np.allclose(rt_of(a), b_rt @ a_rt, atol=1e-12)
        # Euler form: R = Rz Ry Rx about a centre.
        x, y, z = rng.uniform(-3, 3, 3)
        c = rng.normal(size=3)
        p = m.Pose3DRT()
        p.rotate(P3(*c), m.Radian(x), m.Radian(y), m.Radian(z))
        r = Rotation.from_euler("ZYX", [np.float32(z), np.float32(y), np.float32(x)]).as_matrix()
        expected = np.eye(4)
        expected[:3, :3] = r
        expected[:3, 3] = c - r @ c
        assert np.allclose(rt_of(p), expected, atol=1e-12)
        # Axis form: Rodrigues.
        axis, angle = rng.normal(size=3), np.float32(rng.uniform(-3, 3))
        q = m.Pose3DRT()
        q.rotate(P3(0, 0, 0), V3(*axis), m.Radian(float(angle)))
        rv = Rotation.from_rotvec(axis / np.linalg.norm(axis) * float(angle)).as_matrix()
        assert np.allclose(rt_of(q)[:3, :3], rv, atol=1e-12)
        # Points move to R p + t.
        pt = rng.normal(size=3)
        out = P3()
        assert m.transform_3d(P3(*pt), a, out)
        assert np.allclose(p3(out), rt_of(a)[:3, :3] @ pt + rt_of(a)[:3, 3], atol=1e-12)


def test_pose_views_and_forms():
    pose = m.Pose3DRT()
    view = pose.invert()
    view.translate(1, 2, 3)
    assert rt_of(pose)[0, 3] == 1
    chained = pose.translate(V3(1, 0, 0)).rotate(P3(), V3(0, 0, 1), m.Radian(math.pi / 2))
    assert np.allclose(rt_of(pose), rt_of(chained))
    assert not pose.set_rotation(mat_from(np.eye(3, dtype=np.float32)))
    assert not pose.set_translation_mat(mat_from(np.zeros((1, 3))))
    assert pose.set_rotation(mat_from(np.array([[0, -1, 0], [1, 0, 0], [0, 0, 1.0]])))
    out = P3()
    pose.set_translation(0, 0, 0)
    m.transform_3d(P3(1, 0, 0), pose, out)
    assert np.allclose(p3(out), (0, 1, 0))
    shift = m.Pose3DRT()
    shift.set_translation(10, 0, 0)
    src = P3(1, 2, 3)
    assert m.transform_3d(src, shift, out) is True and p3(out) == (11, 2, 3) and p3(src) == (1, 2, 3)
    assert np.array_equal(array_of(c.Pose3DBase_get_rt_matrix(pose)), rt_of(pose))
    with pytest.raises(TypeError):
        m.Pose3DRT(None)
    with pytest.raises(TypeError):
        pose.rotate(P3(), 0.1, 0.2, 0.3)
    with pytest.raises(TypeError):
        pose.translate((1, 2, 3))
    copy = m.Pose3DRT(pose)
    copy.translate(5, 5, 5)
    assert rt_of(pose)[0, 3] == 0
    assert c.delete_Pose3DRT(None) is None


def test_transform_distance_intersection():
    rng = np.random.default_rng(9)
    rt = random_pose(rng)
    pose = pose_of(rt)
    r, t = rt[:3, :3], rt[:3, 3]
    plane = m.Plane3D(P3(1, 2, 3), V3(1, -1, 2))
    moved = m.Plane3D()
    assert m.transform_3d(plane, pose, moved)
    for _ in range(5):
        q = rng.normal(size=3) * 4
        assert moved.distance(P3(*(r @ q + t))) == pytest.approx(plane.distance(P3(*q)), abs=1e-12)
    sphere = m.Sphere3D()
    assert m.transform_3d(m.Sphere3D(P3(1, 1, 1), 3), pose, sphere) and sphere.radius() == 3
    box = m.Box3D()
    assert m.transform_3d(m.AlignedBox3D(P3(1, 2, 3), V3(4, 5, 6)), pose, box)
    assert np.allclose(p3(box.center()), r @ [1, 2, 3] + t) and v3(box.size()) == (4, 5, 6)
    with pytest.raises(TypeError) as err:
        m.transform_3d(m.AlignedBox3D(), pose, m.AlignedBox3D())
    assert "ovix::transform_3d(ovix::Cylinder3D const &,ovix::Pose3DRT const &,ovix::Cylinder3D &)" in str(err.value)

    # Point-line and line-line distances against numpy.
    for _ in range(10):
        a, da, b, db, q = (rng.normal(size=3) for _ in range(5))
        la, lb = m.Line3D(P3(*a), V3(*da)), m.Line3D(P3(*b), V3(*db))
        u = da / np.linalg.norm(da)
        assert m.distance_3d(P3(*q), la) == pytest.approx(np.linalg.norm(np.cross(q - a, u)), abs=1e-12)
        n = np.cross(da, db)
        assert m.distance_3d(la, lb) == pytest.approx(abs((b - a) @ n) / np.linalg.norm(n), abs=1e-9)
    assert m.distance_3d(m.OvPoint3(1, 2, 3), m.OvPoint3(1, 2, 3)) == 0.0
    assert m.distance_3d(m.OvPoint3f(1, 2, 3), m.OvPoint3f(1, 2, 3)) == 0.0
    with pytest.raises(TypeError):
        m.distance_3d(m.OvPoint3(1, 2, 3), P3(1, 2, 3))

    out = m.Line3D(P3(7, 7, 7), V3(1, 0, 0))
    assert m.intersection_3d(m.Plane3D(), m.Plane3D(P3(0, 0, 1), V3(0, 0, 1)), out) is False
    assert p3(out.point()) == (7, 7, 7)
    assert m.intersection_3d(m.Plane3D(), m.Plane3D(P3(2, 0, 0), V3(1, 0, 0)), out) is True
    assert out.distance(P3(2, 5, 0)) == pytest.approx(0)
    cross = P3()
    assert m.intersection_3d(m.Line3D(P3(0, 0, 5), V3(0, 0, 1)), m.Plane3D(), cross) and p3(cross) == (0, 0, 0)


# ---- fit models and RANSAC ----

def cloud(kind, n, share, sigma, seed):
    rng = np.random.default_rng(seed)
    k = int(n * (1 - share))
    if kind == "plane":
        xy = rng.uniform(-40, 40, (k, 2))
        inl = np.column_stack([xy, 5 + 0.2 * xy[:, 0] - 0.1 * xy[:, 1]])
        out = rng.uniform(-50, 50, (n - k, 3))
    elif kind == "sphere":
        d = rng.normal(size=(k, 3))
        inl = np.array([1, -2, 3]) + 10 * d / np.linalg.norm(d, axis=1, keepdims=True)
        out = rng.uniform(-30, 30, (n - k, 3))
    elif kind == "circle":
        a = rng.uniform(0, 2 * np.pi, k)
        inl = np.column_stack([4 + 12 * np.cos(a), -1 + 12 * np.sin(a)])
        out = rng.uniform(-30, 30, (n - k, 2))
    elif kind == "ellipse":
        a = rng.uniform(0, 2 * np.pi, k)
        u, v = 15 * np.cos(a), 7 * np.sin(a)
        c, s = np.cos(0.4), np.sin(0.4)
        inl = np.column_stack([2 + c * u - s * v, 1 + s * u + c * v])
        out = rng.uniform(-30, 30, (n - k, 2))
    else:
        t = rng.uniform(-40, 40, k)
        inl = np.column_stack([3 + 0.6 * t, -2 + 0.8 * t])
        out = rng.uniform(-50, 50, (n - k, 2))
    pts = np.vstack([inl + rng.normal(0, sigma, inl.shape), out])
    return pts, k


DRIVERS = [("line", m.RansacFitLine, 60), ("circle", m.RansacFitCircle, 60), ("ellipse", m.RansacFitEllipse, 300),
           ("plane", m.RansacFitPlane, 60), ("sphere", m.RansacFitSphere, 100)]


@pytest.mark.parametrize("kind,driver_class,iters", DRIVERS)
def test_ransac_recovers_models_among_outliers(kind, driver_class, iters):
    # The drivers draw their seeds from the C runtime's rand(): start it where a fresh process
    # does, so the figures do not depend on which tests ran before.
    ctypes.CDLL(None).srand(1)
    sigma = 0.05
    pts, k = cloud(kind, 1500, 0.4, sigma, 17)
    driver = driver_class()
    assert driver.set_iter_num(iters) and driver.set_inner_thresh(3 * sigma)
    assert driver.execute(mat_from(pts))
    model = driver.get_fitted_model()
    dist = m.Mat()
    assert model.distance(mat_from(pts), dist)
    d = array_of(dist)[:, 0]
    inside = np.abs(d) < 3 * sigma
    recall = inside[:k].mean()
    precision = inside[:k].sum() / inside.sum()
    assert recall >= 0.95 and precision >= 0.95
    if kind == "plane":
        n = v3(model.get_result().norm())
        assert -n[0] / n[2] == pytest.approx(0.2, abs=1e-3) and -n[1] / n[2] == pytest.approx(-0.1, abs=1e-3)
    elif kind == "sphere":
        assert model.get_result().radius() == pytest.approx(10, abs=0.01)
    elif kind == "circle":
        assert model.get_result().radius == pytest.approx(12, abs=0.02)
    elif kind == "ellipse":
        e = model.get_ellipse()
        assert (e.axis.w, e.axis.h) == (pytest.approx(15, abs=0.05), pytest.approx(7, abs=0.05))
    else:
        v = model.get_line_vector()
        assert abs(v.x * 0.8 - v.y * 0.6) < 2e-3


def test_ransac_repeats_in_a_fresh_process():
    code = ("import sys; sys.path[:0] = %r\n"
            "import numpy as np, pyovix as m\n"
            "from conftest import mat_from\n"
            "rng = np.random.default_rng(3)\n"
            "pts = np.vstack([np.column_stack([rng.uniform(-9, 9, (300, 2)), np.zeros(300)]),"
            " rng.uniform(-9, 9, (200, 3))])\n"
            "d = m.RansacFitPlane(); d.set_iter_num(20); d.set_inner_thresh(0.1)\n"
            "assert d.execute(mat_from(pts))\n"
            "r = d.get_fitted_model().get_result(); print(repr(r.norm()[2]), repr(r.plane_point().x))\n") % (sys.path[:],)
    runs = {subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True,
                           cwd=__import__("os").path.dirname(__file__)).stdout for _ in range(2)}
    assert len(runs) == 1


def test_ransac_settings_and_refusals():
    d = m.RansacFitLine()
    assert (d.get_iter_num(), d.get_inner_thresh()) == (10, 0.5)
    assert d.set_inner_thresh(-0.1) is False and d.get_inner_thresh() == 0.5
    assert d.set_inner_thresh(0) and d.set_inner_thresh(2) and d.get_inner_thresh() == 2.0
    assert d.set_iter_num(-1) is False and d.set_iter_num(0)
    pts = mat_from(np.arange(20, dtype=np.float64).reshape(10, 2))
    assert d.execute(pts) is False
    d.set_iter_num(5)
    assert d.execute(m.Mat()) is False
    assert d.execute(mat_from(np.zeros((1, 2)))) is False
    assert d.execute(mat_from(np.zeros((4, 2, 2)))) is False
    d.set_inner_thresh(float("nan"))
    assert d.execute(pts) is False
    with pytest.raises(TypeError, match="in method 'RansacFitLine_set_fit_model', argument 2 of type "
                                        "'ovix::LineFitModel const &'"):
        d.set_fit_model(m.CircleFitModel())
    with pytest.raises(OverflowError, match="argument 2 of type 'int'"):
        d.set_iter_num(2**31)
    model = m.LineFitModel()
    model.set_fit_mode(m.kTukey)
    d.set_fit_model(model)
    model.set_fit_mode(m.kHuber)
    assert d.get_fitted_model().get_fit_mode() == m.kTukey


def test_fit_model_calls():
    assert [c().get_min_sample_num() for c in (m.LineFitModel, m.CircleFitModel, m.EllipseFitModel,
                                                m.PlaneFitModel, m.SphereFitModel)] == [2, 3, 5, 3, 4]
    pts, _ = cloud("plane", 10, 0, 0, 1)
    mat = mat_from(pts)
    plane = m.PlaneFitModel()
    result = plane.get_result()
    for idxs in ([0, 1, 2], (0, 1, 2), m.IntVec([0, 1, 2])):
        assert c.FitModelBase_init_model(plane, mat, idxs)
    assert plane.fit(mat) and plane.fit(mat, [])
    assert v3(result.norm()) == v3(plane.get_result().norm())
    d = m.Mat()
    assert plane.distance(mat, d, [4, 0]) and d.rows == 2
    full = m.Mat()
    assert plane.distance(mat, full) and full.rows == 10
    assert array_of(d)[0, 0] == array_of(full)[4, 0]
    vec = m.OvPoint3dVec([P3(*p) for p in pts])
    assert plane.fit(vec)
    prototypes = ["ovix::PlaneFitModel::fit(ovix::Mat const &,std::vector< int,std::allocator< int > > const &)",
                  "ovix::PlaneFitModel::fit(ovix::Mat const &)",
                  "ovix::PlaneFitModel::fit(std::vector< ovix::Point3d,std::allocator< ovix::Point3d > > const &)"]
    for wrong in ([P3(*p) for p in pts], None, pts):
        raises_text(TypeError, overload_text("PlaneFitModel_fit", prototypes), plane.fit, wrong)
    raises_text(TypeError, count_text("PlaneFitModel_fit", 3, 4, prototypes), plane.fit, mat, [], 1)
    # A view of the result shows the next fit, and writing through it changes the model.
    view = plane.get_result()
    assert plane.init_model(mat, [3, 4, 5])
    assert v3(view.norm()) == v3(plane.get_result().norm())
    view.update(P3(0, 0, 0), V3(1, 0, 0))
    assert v3(plane.get_result().norm()) == (1, 0, 0)
    raises_text(TypeError, "invalid null reference in method 'PlaneFitModel_fit', argument 3 of type "
                "'std::vector< int,std::allocator< int > > const &'", plane.fit, mat, None)
    with pytest.raises(TypeError):
        plane.distance(mat, None)
    with pytest.raises(TypeError):
        plane.init_model(mat, [0, "1", 2])
    assert plane.init_model(mat, [0, 1]) is False
    assert plane.init_model(mat_from(pts.astype(np.float32)), [0, 1, 2]) is False
    line = m.LineFitModel()
    pt = line.get_line_pt()
    xy = np.column_stack([np.arange(10.0), 2 * np.arange(10.0) + 1])
    assert line.fit(mat_from(xy))
    assert (pt.x, pt.y) == pytest.approx((4.5, 10))
    assert line.set_clip_factor(2) and line.get_clip_factor() == 2.0
    assert line.fit(m.MultiPoint2f([m.Point2f(float(x), float(y)) for x, y in xy]))
    assert m.EllipseFitModel().fit(mat_from(cloud("ellipse", 50, 0, 0, 2)[0]))


def test_archives_of_shapes():
    ar = m.BinaryOutputArchive()
    ar.write(m.Plane3D())
    assert ar.pop_buffer().byte_size() == 64
    ar.write(m.Plane3D()).write(m.Plane3D())
    assert ar.pop_buffer().byte_size() == 116
    pose = pose_of(random_pose(np.random.default_rng(1)))
    values = [m.Plane3D(P3(1, 2, 3), V3(0, 0, 2)), m.Sphere3D(P3(1, 2, 3), 4), m.Line3D(P3(1, 1, 1), V3(0, 1, 0)),
              m.LineSeg3D(P3(1, 1, 1), P3(1, 1, 1)), m.Circle3D(P3(), V3(1, 0, 0), 3),
              m.AlignedBox3D(P3(1, 2, 3), V3(4, 5, 6)), m.Box3D(pose, V3(1, 2, 3)), m.Cylinder3D(pose, 2, 5), pose]
    for v in values:
        ar & v
    targets = [type(v)() for v in values]
    ia = m.BinaryInputArchive(ar.pop_buffer())
    for t in targets:
        ia & t
    again = m.BinaryOutputArchive()
    for v in values:
        again & v
    check = m.BinaryOutputArchive()
    for t in targets:
        check & t
    assert check.pop_buffer().byte_size() == again.pop_buffer().byte_size()
    assert np.allclose(rt_of(targets[-1]), rt_of(pose))
    assert targets[7].radius() == 2 and targets[7].height() == 5


TRANSFORM_PROTOTYPES = [
    "ovix::transform_3d(ovix::%s const &,ovix::Pose3DRT const &,ovix::%s &)" % pair for pair in
    [("Point3d", "Point3d"), ("Line3D", "Line3D"), ("LineSeg3D", "LineSeg3D"), ("Plane3D", "Plane3D"),
     ("Sphere3D", "Sphere3D"), ("Circle3D", "Circle3D"), ("AlignedBox3D", "Box3D"), ("Box3D", "Box3D"),
     ("Cylinder3D", "Cylinder3D")]]


def test_argument_errors():
    pose = m.Pose3DRT()
    raises_text(TypeError, overload_text("transform_3d", TRANSFORM_PROTOTYPES), m.transform_3d, P3(), pose)
    raises_text(TypeError, count_text("transform_3d", 3, 4, TRANSFORM_PROTOTYPES),
                m.transform_3d, P3(), pose, P3(), P3())
    raises_text(TypeError, overload_text("transform_3d", TRANSFORM_PROTOTYPES),
                m.transform_3d, m.Sphere3D(), pose, m.Plane3D())
    raises_text(TypeError, "in method 'Box3D_update', argument 1 of type 'ovix::Box3D *'",
                c.Box3D_update, m.AlignedBox3D(), pose, V3(1, 1, 1))
    raises_text(TypeError, "invalid null reference in method 'Box3D_update', argument 2 of type "
                "'ovix::Pose3DRT const &'", c.Box3D_update, m.Box3D(), None, V3(1, 1, 1))
    raises_text(TypeError, "in method 'Cylinder3D_update', argument 3 of type 'double'",
                c.Cylinder3D_update, m.Cylinder3D(), pose, "2", 1)
    with pytest.raises(TypeError, match="at most 2 arguments, got 3"):
        m.distance_3d(P3(), P3(), P3())
    with pytest.raises(TypeError, match="in method 'LineFitModel_set_fit_mode', argument 2 of type 'ovix::FitMode'"):
        m.LineFitModel().set_fit_mode(1.0)
    with pytest.raises(OverflowError, match="in method 'LineFitModel_set_fit_mode', argument 2 of type 'ovix::FitMode'"):
        m.LineFitModel().set_fit_mode(2**40)
    model = m.LineFitModel()
    model.set_fit_mode(5)
    assert model.get_fit_mode() == 5
    with pytest.raises(TypeError):
        c.FitModelBase_fit(model, m.Mat())
    raises_text(TypeError, "invalid null reference in method 'FitModelBase_init_model', argument 3 of type "
                "'std::vector< int,std::allocator< int > > const &'", c.FitModelBase_init_model, model, m.Mat(), None)
    with pytest.raises(TypeError, match="in method 'RansacFitLine_execute', argument 2 of type 'ovix::Mat const &'"):
        m.RansacFitLine().execute(np.zeros((3, 2)))


def test_views_follow_their_owner():
    driver = m.RansacFitPlane()
    first, second = driver.get_fitted_model(), driver.get_fitted_model()
    result = first.get_result()
    pts, _ = cloud("plane", 200, 0.2, 0.01, 4)
    assert driver.execute(mat_from(pts))
    assert v3(second.get_result().norm()) == v3(result.norm())
    del driver  # the views keep the driver alive
    assert abs(result.norm()[2]) > 0.9
