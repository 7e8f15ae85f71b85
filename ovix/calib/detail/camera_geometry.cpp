// Lens model, homographies and pose estimation for the calibration objects.

#include "calib/detail/camera_geometry.h"

#include <algorithm>
#include <cmath>

#include <Eigen/Dense>

#include "calib/detail/least_squares.h"

namespace ovix {
namespace calib {
namespace detail {
namespace {

using Eigen::Matrix3d;
using Eigen::Vector3d;

// Motion and the homographies are stored row by row, so element i goes to row i / 3, column i % 3:
// element 5 lands at (1, 2). Eigen stores column by column by default, so a plain block copy would
// transpose the matrix.
Matrix3d to_eigen(const std::array<double, 9>& a) {
  Matrix3d m;
  for (int i = 0; i < 9; ++i) m(i / 3, i % 3) = a[i];
  return m;
}

std::array<double, 9> from_eigen(const Matrix3d& m) {
  std::array<double, 9> a;
  for (int i = 0; i < 9; ++i) a[i] = m(i / 3, i % 3);
  return a;
}

// The closest rotation in the Frobenius sense.
Matrix3d nearest_rotation(const Matrix3d& m) {
  Eigen::JacobiSVD<Matrix3d> svd(m, Eigen::ComputeFullU | Eigen::ComputeFullV);
  Matrix3d d = Matrix3d::Identity();
  // With the singular values replaced by ones, U V^T can come out as a reflection. Flipping the
  // direction of the smallest singular value, which Eigen sorts last, restores determinant +1 at
  // the least cost in distance.
  d(2, 2) = (svd.matrixU() * svd.matrixV().transpose()).determinant() < 0 ? -1.0 : 1.0;
  return svd.matrixU() * d * svd.matrixV().transpose();
}

// Moves the centroid to the origin and the mean distance to sqrt(2) (Hartley's normalisation).
Matrix3d normalising_transform(const std::vector<Vec2>& pts) {
  double mx = 0, my = 0;
  for (const Vec2& p : pts) mx += p.x, my += p.y;
  mx /= pts.size(), my /= pts.size();
  double spread = 0;
  for (const Vec2& p : pts) spread += std::hypot(p.x - mx, p.y - my);
  spread /= pts.size();
  // Points that all coincide have no spread; a scale of 1 then keeps the transform finite, and the
  // rank test in fit_homography refuses them later.
  const double s = spread > 0 ? std::sqrt(2.0) / spread : 1.0;
  Matrix3d t;
  t << s, 0, -s * mx, 0, s, -s * my, 0, 0, 1;
  return t;
}

// Linear pose start for object points that do not lie in one plane. The twelve entries of P in n ~
// P (X, 1) are the null vector of two equations per point. The image points are already
// undistorted and normalised, so P is a multiple of [R | t] with no camera matrix left in it. Six
// points give 12 rows for the 11 ratios between the entries.
bool motion_from_dlt(const std::vector<Vec2>& n, const std::vector<Vec3>& obj, Motion& m) {
  const int count = static_cast<int>(obj.size());
  Vector3d c = Vector3d::Zero();
  for (const Vec3& p : obj) c += Vector3d(p.x, p.y, p.z);
  c /= count;
  double spread = 0;
  for (const Vec3& p : obj) spread += (Vector3d(p.x, p.y, p.z) - c).norm();
  spread /= count;
  if (!(spread > 0)) return false;
  // The 3-D counterpart of the image normalisation: the mean distance from the centroid becomes
  // sqrt(3).
  const double s3 = std::sqrt(3.0) / spread;
  const Matrix3d t2 = normalising_transform(n);
  Eigen::MatrixXd a(2 * count, 12);
  for (int i = 0; i < count; ++i) {
    const Vector3d p = (Vector3d(obj[i].x, obj[i].y, obj[i].z) - c) * s3;
    const Vector3d q = t2 * Vector3d(n[i].x, n[i].y, 1.0);
    const Eigen::Vector4d ph(p.x(), p.y(), p.z(), 1.0);
    a.row(2 * i) << ph.transpose(), Eigen::RowVector4d::Zero(), -q.x() * ph.transpose();
    a.row(2 * i + 1) << Eigen::RowVector4d::Zero(), ph.transpose(), -q.y() * ph.transpose();
  }
  Eigen::JacobiSVD<Eigen::MatrixXd> svd(a, Eigen::ComputeFullV);
  const Eigen::VectorXd v = svd.matrixV().col(11);
  Eigen::Matrix<double, 3, 4> pn;
  pn << v.segment<4>(0).transpose(), v.segment<4>(4).transpose(), v.segment<4>(8).transpose();
  // Undo both normalisations: P = T2^-1 Pn S with S the 3-D normalisation.
  Eigen::Matrix4d s = Eigen::Matrix4d::Identity() * s3;
  s(3, 3) = 1.0;
  // With this column S maps a point p to s3 (p - c), exactly the change applied to the points when
  // the rows were built.
  s.block<3, 1>(0, 3) = -s3 * c;
  Eigen::Matrix<double, 3, 4> p = t2.inverse() * pn * s;
  Matrix3d mm = p.leftCols<3>();
  // The sign of a null vector is arbitrary. A rotation times a positive scale has a positive
  // determinant, so a negative one means that the whole of P, translation included, has to be
  // negated.
  if (mm.determinant() < 0) {
    p = -p;
    mm = -mm;
  }
  Eigen::JacobiSVD<Matrix3d> msvd(mm);
  // An exact multiple s R has three singular values equal to s; under noise they differ and their
  // mean serves. The translation is divided by the same number, which brings it to the object's
  // units.
  const double scale = msvd.singularValues().mean();
  if (!(scale > 0)) return false;
  m.r = from_eigen(nearest_rotation(mm / scale));
  const Vector3d t = p.col(3) / scale;
  m.t = {t.x(), t.y(), t.z()};
  return true;
}

}  // namespace

// Follows from Ra (Rb x + tb) + ta: b acts first, so its translation is turned by a's rotation
// before a's own is added.
Motion compose(const Motion& a, const Motion& b) {
  const Matrix3d ra = to_eigen(a.r), rb = to_eigen(b.r);
  const Vector3d t = ra * Vector3d(b.t[0], b.t[1], b.t[2]) + Vector3d(a.t[0], a.t[1], a.t[2]);
  Motion m;
  m.r = from_eigen(ra * rb);
  m.t = {t.x(), t.y(), t.z()};
  return m;
}

// Takes the transpose for the inverse, which holds only while m.r is a true rotation.
Motion invert(const Motion& m) {
  const Matrix3d rt = to_eigen(m.r).transpose();
  const Vector3d t = -(rt * Vector3d(m.t[0], m.t[1], m.t[2]));
  Motion out;
  out.r = from_eigen(rt);
  out.t = {t.x(), t.y(), t.z()};
  return out;
}

std::array<double, 9> rotation_from_vector(const double* w) {
  const Vector3d v(w[0], w[1], w[2]);
  const double angle = v.norm();
  // The zero vector means no rotation and has no axis; dividing by its length would give NaN.
  if (angle < 1e-300) return {1, 0, 0, 0, 1, 0, 0, 0, 1};
  return from_eigen(Eigen::AngleAxisd(angle, v / angle).toRotationMatrix());
}

std::array<double, 3> vector_from_rotation(const std::array<double, 9>& r) {
  const Eigen::AngleAxisd aa(to_eigen(r));
  const Vector3d v = aa.axis() * aa.angle();
  return {v.x(), v.y(), v.z()};
}

Vec2 distort(const Lens& l, const Vec2& n) {
  const double r2 = n.x * n.x + n.y * n.y;
  // Radial factor in nested form. With only k1 = -0.2 set and n = (0.5, 0), r2 is 0.25, the factor
  // 0.95 and the distorted x 0.475.
  const double radial = 1.0 + r2 * (l.k1 + r2 * (l.k2 + r2 * l.k3));
  return {n.x * radial + 2.0 * l.p1 * n.x * n.y + l.p2 * (r2 + 2.0 * n.x * n.x),
          n.y * radial + l.p1 * (r2 + 2.0 * n.y * n.y) + 2.0 * l.p2 * n.x * n.y};
}

// Solves distort(l, x) = d by Newton steps that start at d itself. With all lens terms zero the
// first pass already matches and d comes back unchanged. n is written only on success.
bool undistort(const Lens& l, const Vec2& d, Vec2& n) {
  Vec2 x = d;
  for (int it = 0; it < 50; ++it) {
    const Vec2 f = distort(l, x);
    const double ex = f.x - d.x, ey = f.y - d.y;
    if (std::abs(ex) < 1e-14 && std::abs(ey) < 1e-14) {
      n = x;
      return true;
    }
    const double r2 = x.x * x.x + x.y * x.y;
    const double radial = 1.0 + r2 * (l.k1 + r2 * (l.k2 + r2 * l.k3));
    // Derivative of the radial factor by r2, not by r; the chain rule adds the factors 2 x and 2 y
    // in the Jacobian [a b; c e] below. A change to the terms in distort has to be repeated in
    // these entries.
    const double dradial = l.k1 + r2 * (2.0 * l.k2 + 3.0 * r2 * l.k3);
    const double a = radial + 2.0 * x.x * x.x * dradial + 2.0 * l.p1 * x.y + 6.0 * l.p2 * x.x;
    const double b = 2.0 * x.x * x.y * dradial + 2.0 * l.p1 * x.x + 2.0 * l.p2 * x.y;
    const double c = 2.0 * x.x * x.y * dradial + 2.0 * l.p1 * x.x + 2.0 * l.p2 * x.y;
    const double e = radial + 2.0 * x.y * x.y * dradial + 6.0 * l.p1 * x.y + 2.0 * l.p2 * x.x;
    const double det = a * e - b * c;
    // Past the fold of the lens polynomial the mapping stops being invertible.
    if (!(det > 1e-12) || !std::isfinite(det)) return false;
    // The inverse of the 2 x 2 Jacobian written out and applied to the error. ex and ey were
    // computed before either coordinate moves, so the order of the two updates does not matter.
    x.x -= (e * ex - b * ey) / det;
    x.y -= (a * ey - c * ex) / det;
  }
  // Rounding can hold the error just above 1e-14 for all 50 passes, so the last point is judged
  // once more against a looser bound that grows with the size of d.
  const Vec2 f = distort(l, x);
  if (std::hypot(f.x - d.x, f.y - d.y) > 1e-9 * (1.0 + std::hypot(d.x, d.y))) return false;
  n = x;
  return true;
}

Vec2 to_pixel(const Lens& l, const Vec2& d) { return {l.fx * d.x + l.cx, l.fy * d.y + l.cy}; }

Vec2 from_pixel(const Lens& l, const Vec2& px) { return {(px.x - l.cx) / l.fx, (px.y - l.cy) / l.fy}; }

bool project(const Lens& lens, const Vec3& p, Vec2& px) {
  // The negated comparison also turns away a NaN depth, which p.z <= 1e-12 would let through.
  if (!(p.z > 1e-12)) return false;
  px = to_pixel(lens, distort(lens, {p.x / p.z, p.y / p.z}));
  return std::isfinite(px.x) && std::isfinite(px.y);
}

bool image_to_plane(const Lens& lens, const Motion& plane, const Vec2& px, Vec2& on_plane) {
  Vec2 n;
  if (!undistort(lens, from_pixel(lens, px), n)) return false;
  // Ray s (n, 1) in the camera frame; the plane is {R (u, v, 0) + t}.  Solve in the plane frame:
  // R^T (s d - t) has zero z.
  const Matrix3d r = to_eigen(plane.r);
  // In the plane's frame d is the ray's direction and o the camera centre. For a plane squarely 2
  // in front of the camera (R identity, t = (0, 0, 2)) o is (0, 0, -2), s becomes 2, and n = (0.1,
  // 0) meets the plane at (0.2, 0).
  const Vector3d d = r.transpose() * Vector3d(n.x, n.y, 1.0);
  const Vector3d o = -(r.transpose() * Vector3d(plane.t[0], plane.t[1], plane.t[2]));
  if (std::abs(d.z()) < 1e-12) return false;
  const double s = -o.z() / d.z();
  if (!(s > 0)) return false;
  on_plane = {o.x() + s * d.x(), o.y() + s * d.y()};
  return std::isfinite(on_plane.x) && std::isfinite(on_plane.y);
}

void null_vector(const std::vector<double>& a, int rows, int cols, std::vector<double>& singular_values,
                 std::vector<double>& v) {
  const Eigen::MatrixXd m = Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(
      a.data(), rows, cols);
  // The full V is needed because the system may have fewer rows than columns. Two views in the
  // calibration give 5 rows for 6 unknowns: five singular values come back, while the null vector
  // is the sixth column of V.
  Eigen::JacobiSVD<Eigen::MatrixXd> svd(m, Eigen::ComputeFullV);
  const Eigen::VectorXd& sv = svd.singularValues();
  singular_values.assign(sv.data(), sv.data() + sv.size());
  const Eigen::VectorXd last = svd.matrixV().col(cols - 1);
  v.assign(last.data(), last.data() + cols);
}

bool fit_homography(const std::vector<Vec2>& src, const std::vector<Vec2>& dst, std::array<double, 9>& h) {
  const int n = static_cast<int>(src.size());
  if (n < 4 || dst.size() != src.size()) return false;
  const Matrix3d ts = normalising_transform(src), td = normalising_transform(dst);
  Eigen::MatrixXd a(2 * n, 9);
  for (int i = 0; i < n; ++i) {
    const Vector3d p = ts * Vector3d(src[i].x, src[i].y, 1.0);
    const Vector3d q = td * Vector3d(dst[i].x, dst[i].y, 1.0);
    // Each pair states q.x (h3 . p) = h1 . p and q.y (h3 . p) = h2 . p, with h1 to h3 the rows of
    // H, so the unknown scale of the projection drops out.
    a.row(2 * i) << p.transpose(), 0, 0, 0, -q.x() * p.transpose();
    a.row(2 * i + 1) << 0, 0, 0, p.transpose(), -q.y() * p.transpose();
  }
  Eigen::JacobiSVD<Eigen::MatrixXd> svd(a, Eigen::ComputeFullV);
  // Four pairs make an 8 x 9 system with eight singular values, so index 7 is valid even for the
  // smallest input.
  const Eigen::VectorXd& sv = svd.singularValues();
  // A second null direction (collinear points, too few distinct points) leaves H undetermined.
  if (!(sv(7) > 1e-10 * sv(0))) return false;
  const Eigen::VectorXd v = svd.matrixV().col(8);
  Matrix3d hn;
  hn << v(0), v(1), v(2), v(3), v(4), v(5), v(6), v(7), v(8);
  Matrix3d hm = td.inverse() * hn * ts;
  // H is defined only up to scale. When H[8] is almost zero, dividing by it would blow the matrix
  // up, so the scale is left as it is.
  if (std::abs(hm(2, 2)) > 1e-12 * hm.norm()) hm /= hm(2, 2);
  if (!hm.allFinite() || std::abs(hm.determinant()) < 1e-300) return false;
  h = from_eigen(hm);
  return true;
}

bool motion_from_homography(const std::array<double, 9>& h, Motion& m) {
  const Matrix3d hm = to_eigen(h);
  const double n1 = hm.col(0).norm(), n2 = hm.col(1).norm();
  if (!(n1 > 0) || !(n2 > 0)) return false;
  // For normalised image points the first two columns are scaled rotation columns, so their
  // average length gives the scale. Lengths 0.4 and 0.6 give lambda 2, and columns of length 0.8
  // and 1.2 that nearest_rotation then evens out.
  double lambda = 2.0 / (n1 + n2);
  if (hm(2, 2) < 0) lambda = -lambda;  // the plane lies in front of the camera
  const Vector3d r1 = lambda * hm.col(0), r2 = lambda * hm.col(1);
  Matrix3d r;
  r << r1, r2, r1.cross(r2);
  const Vector3d t = lambda * hm.col(2);
  if (!r.allFinite() || !t.allFinite()) return false;
  m.r = from_eigen(nearest_rotation(r));
  m.t = {t.x(), t.y(), t.z()};
  return true;
}

// The given pose is the starting point and must already put every point in front of the camera,
// since the solver gives up when its start cannot be evaluated. On failure pose keeps its value.
bool refine_pose(const Lens& lens, const std::vector<Vec2>& px, const std::vector<Vec3>& obj, Motion& pose) {
  const int n = static_cast<int>(obj.size());
  if (n < 3 || px.size() != obj.size()) return false;
  const std::array<double, 3> w = vector_from_rotation(pose.r);
  std::vector<double> x = {w[0], w[1], w[2], pose.t[0], pose.t[1], pose.t[2]};
  LeastSquaresProblem problem;
  problem.parameter_count = 6;
  problem.residual_count = 2 * n;
  problem.residuals = [&](const double* p, double* r) {
    Motion m;
    m.r = rotation_from_vector(p);
    m.t = {p[3], p[4], p[5]};
    for (int i = 0; i < n; ++i) {
      Vec2 q;
      if (!project(lens, m.apply(obj[i]), q)) return false;
      r[2 * i] = q.x - px[i].x;
      r[2 * i + 1] = q.y - px[i].y;
    }
    return true;
  };
  if (!solve_least_squares(problem, x, 100).usable) return false;
  pose.r = rotation_from_vector(x.data());
  pose.t = {x[3], x[4], x[5]};
  return true;
}

bool estimate_pose(const Lens& lens, const std::vector<Vec2>& px, const std::vector<Vec3>& obj, Motion& pose) {
  const int n = static_cast<int>(obj.size());
  if (n < 4 || px.size() != obj.size()) return false;
  std::vector<Vec2> normalised(n);
  for (int i = 0; i < n; ++i)
    if (!undistort(lens, from_pixel(lens, px[i]), normalised[i])) return false;

  // The object's own frame from its principal axes decides between the planar and the general start.
  Vector3d c = Vector3d::Zero();
  for (const Vec3& p : obj) c += Vector3d(p.x, p.y, p.z);
  c /= n;
  Eigen::MatrixXd centred(n, 3);
  for (int i = 0; i < n; ++i) centred.row(i) = (Vector3d(obj[i].x, obj[i].y, obj[i].z) - c).transpose();
  Eigen::JacobiSVD<Eigen::MatrixXd> svd(centred, Eigen::ComputeFullV);
  const Vector3d sv = svd.singularValues();
  if (!(sv(1) > 1e-9 * sv(0))) return false;  // one point or a line: the pose is not determined
  Motion start;
  // Flat objects need the homography, because the general linear system has more than one solution
  // for coplanar points.
  if (sv(2) <= 1e-6 * sv(0)) {
    Matrix3d basis = svd.matrixV();
    // Turning the third axis, the plane's normal, makes the basis a proper rotation without
    // changing the in-plane coordinates used for the fit.
    if (basis.determinant() < 0) basis.col(2) = -basis.col(2);
    std::vector<Vec2> in_plane(n);
    for (int i = 0; i < n; ++i) {
      const Vector3d q = basis.transpose() * centred.row(i).transpose();
      in_plane[i] = {q.x(), q.y()};
    }
    std::array<double, 9> h;
    Motion plane;
    if (!fit_homography(in_plane, normalised, h) || !motion_from_homography(h, plane)) return false;
    // object -> plane frame: q = B^T (p - c)
    Motion to_plane;
    to_plane.r = from_eigen(basis.transpose());
    const Vector3d t = -(basis.transpose() * c);
    to_plane.t = {t.x(), t.y(), t.z()};
    // plane maps the principal-axis frame to the camera, so the object has to be moved into that
    // frame first.
    start = compose(plane, to_plane);
  } else {
    if (n < 6 || !motion_from_dlt(normalised, obj, start)) return false;
  }
  if (!refine_pose(lens, px, obj, start)) return false;
  for (const Vec3& p : obj)
    if (!(start.apply(p).z > 0)) return false;
  pose = start;
  return true;
}

Motion motion_from_vector(const double* p) {
  Motion m;
  m.r = rotation_from_vector(p);
  m.t = {p[3], p[4], p[5]};
  return m;
}

void vector_from_motion(const Motion& m, double* p) {
  const std::array<double, 3> w = vector_from_rotation(m.r);
  std::copy(w.begin(), w.end(), p);
  std::copy(m.t.begin(), m.t.end(), p + 3);
}

std::array<double, 9> mean_rotation(const std::vector<std::array<double, 9>>& rotations) {
  Matrix3d sum = Matrix3d::Zero();
  for (const std::array<double, 9>& r : rotations) sum += to_eigen(r);
  if (rotations.empty()) return from_eigen(Matrix3d::Identity());
  // The sum is not divided by the count, as a positive scale does not change the nearest rotation.
  return from_eigen(nearest_rotation(sum));
}

}  // namespace detail
}  // namespace calib
}  // namespace ovix
