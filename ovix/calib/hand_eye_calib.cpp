// Hand-eye calibration.  Both set-ups are one problem: every board pose seen by the camera is
// C_i = X M_i Z, with M_i the robot pose (eye to hand: X base in camera, Z board in tool) or its
// inverse (eye in hand: X tool in camera, Z board in base).  Two views give A X = X B with
// A = C_i C_j^-1 and B = M_i M_j^-1; X starts from Park and Martin's rotation fit of the motions'
// rotation axes and a linear fit of its translation, Z from X, and both are refined together over
// all board poses.  A four-axis robot turns about one axis k only: the rotation of X is then fixed
// up to a turn about k, which the sideways moves resolve, and the shift of X and Z along k stays
// free (X T(d k) M_i T(-d k) Z = X M_i Z), which the ambiguity data fixes.

#include <algorithm>
#include <cmath>

#include <Eigen/Dense>

#include "calib/detail/camera_calibration.h"
#include "calib/detail/least_squares.h"
#include "calib/detail/values.h"

namespace ovix {

namespace {

using Eigen::Matrix3d;
using Eigen::Vector3d;

struct Rigid {
  Matrix3d r = Matrix3d::Identity();
  Vector3d t = Vector3d::Zero();

  Rigid operator*(const Rigid& b) const { return {r * b.r, r * b.t + t}; }
  Rigid inverse() const { return {r.transpose(), -(r.transpose() * t)}; }
};

constexpr double kPi = 3.14159265358979323846;
// Rotation axes whose scatter has a second eigenvalue below this share of the first lie within
// about one degree of one axis: a four-axis motion.
constexpr double kOneAxisSpread = 3e-4;
// Relative rotations smaller than this (radians) tell nothing about the axis; those close to half
// a turn have an axis whose sign noise can flip.
constexpr double kMinPairAngle = 1e-3;
constexpr double kMaxPairAngle = 2.9;
// Each view is paired with the next ones up to this distance: every pair for the usual 10 to 50
// poses, a linear cost for long recordings.
constexpr int kPairReach = 50;

Vector3d log_rotation(const Matrix3d& r) {
  const Eigen::AngleAxisd aa(r);
  return aa.axis() * aa.angle();
}

Matrix3d exp_rotation(const Vector3d& w) {
  const double angle = w.norm();
  if (angle < 1e-300) return Matrix3d::Identity();
  return Eigen::AngleAxisd(angle, w / angle).toRotationMatrix();
}

double angle_between(const Matrix3d& a, const Matrix3d& b) { return log_rotation(a.transpose() * b).norm(); }

// Every decomposition here is one dynamic symmetric eigen solver: a single instantiation keeps
// this unit's compile time down.  Eigenvalues ascending, vectors in the columns.
void symmetric_eigen(const Eigen::MatrixXd& a, Eigen::VectorXd& values, Eigen::MatrixXd& vectors) {
  const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eig(a);
  values = eig.eigenvalues();
  vectors = eig.eigenvectors();
}

// The rotation R maximising trace(R^T m), the closest to m in the Frobenius norm: the unit
// quaternion of the largest eigenvalue of Horn's 4x4 matrix.
Matrix3d nearest_rotation(const Matrix3d& m) {
  auto s = [&m](int i, int j) { return m(j, i); };  // m transposed
  Eigen::MatrixXd horn(4, 4);
  horn << s(0, 0) + s(1, 1) + s(2, 2), s(1, 2) - s(2, 1), s(2, 0) - s(0, 2), s(0, 1) - s(1, 0),  //
      s(1, 2) - s(2, 1), s(0, 0) - s(1, 1) - s(2, 2), s(0, 1) + s(1, 0), s(2, 0) + s(0, 2),      //
      s(2, 0) - s(0, 2), s(0, 1) + s(1, 0), -s(0, 0) + s(1, 1) - s(2, 2), s(1, 2) + s(2, 1),     //
      s(0, 1) - s(1, 0), s(2, 0) + s(0, 2), s(1, 2) + s(2, 1), -s(0, 0) - s(1, 1) + s(2, 2);
  Eigen::VectorXd values;
  Eigen::MatrixXd vectors;
  symmetric_eigen(horn, values, vectors);
  const Eigen::Quaterniond q(vectors(0, 3), vectors(1, 3), vectors(2, 3), vectors(3, 3));
  return q.normalized().toRotationMatrix();
}

// The shortest rotation taking the unit vector a onto the unit vector b.
Matrix3d rotation_between(const Vector3d& a, const Vector3d& b) {
  Vector3d axis = a.cross(b);
  const double sine = axis.norm(), cosine = a.dot(b);
  if (sine < 1e-12) {
    if (cosine > 0) return Matrix3d::Identity();
    axis = a.unitOrthogonal();
  } else {
    axis /= sine;
  }
  return Eigen::AngleAxisd(std::atan2(sine, cosine), axis).toRotationMatrix();
}

// False for a pose that is not finite or whose rotation is not orthonormal (robot controllers
// print a few decimals, hence the tolerance); the rotation is made exact.
bool to_rigid(const Pose3DRT& pose, Rigid& out) {
  const calib::detail::Motion m = calib::detail::to_motion(pose);
  for (int i = 0; i < 3; ++i) {
    out.t[i] = m.t[i];
    for (int j = 0; j < 3; ++j) out.r(i, j) = m.r[i * 3 + j];
  }
  if (!out.r.allFinite() || !out.t.allFinite()) return false;
  if ((out.r.transpose() * out.r - Matrix3d::Identity()).cwiseAbs().maxCoeff() > 1e-4 || out.r.determinant() <= 0)
    return false;
  out.r = nearest_rotation(out.r);
  return true;
}

Pose3DRT to_pose(const Rigid& g) {
  calib::detail::Motion m;
  for (int i = 0; i < 3; ++i) {
    m.t[i] = g.t[i];
    for (int j = 0; j < 3; ++j) m.r[i * 3 + j] = g.r(i, j);
  }
  return calib::detail::to_pose(m);
}

// Solves the normal equations h y = g; false when h is near singular.
bool solve_normal(const Eigen::MatrixXd& h, const Eigen::VectorXd& g, Eigen::VectorXd& y) {
  Eigen::VectorXd values;
  Eigen::MatrixXd vectors;
  symmetric_eigen(h, values, vectors);
  const Eigen::Index n = values.size();
  if (!(values(n - 1) > 0) || values(0) < 1e-10 * values(n - 1)) return false;
  y = vectors * ((vectors.transpose() * g).array() / values.array()).matrix();
  return y.allFinite();
}

struct Problem {
  std::vector<Rigid> m;  // robot side
  std::vector<Rigid> c;  // board in camera
  bool four_axis = false;
  // When every view comes from an image: its board points and where the camera saw them.
  std::vector<calib::detail::PlanarView> views;
  calib::detail::Lens lens;
};

struct Solution {
  Rigid x, z;
  Vector3d axis = Vector3d::UnitZ();  // four-axis: the robot's rotation axis
  calib::detail::Lens lens;           // refined with X and Z when the views come from images
};

template <class Visit>
void for_each_pair(int n, Visit visit) {
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n && j - i <= kPairReach; ++j) visit(i, j);
}

// X from A X = X B over the view pairs, Z from X; false for degenerate motions.
bool closed_form(const Problem& p, Solution& s) {
  const int n = static_cast<int>(p.m.size());
  struct Pair {
    Rigid a, b;
    Vector3d alpha, beta;  // rotation vectors of B and A
  };
  std::vector<Pair> pairs;
  Matrix3d scatter = Matrix3d::Zero();
  for_each_pair(n, [&](int i, int j) {
    Pair q;
    q.a = p.c[i] * p.c[j].inverse();
    q.b = p.m[i] * p.m[j].inverse();
    q.alpha = log_rotation(q.b.r);
    q.beta = log_rotation(q.a.r);
    const double angle = q.alpha.norm();
    if (angle > kMinPairAngle && angle < kMaxPairAngle) scatter += q.alpha * q.alpha.transpose();
    pairs.push_back(q);
  });
  Eigen::VectorXd spread;
  Eigen::MatrixXd axes;
  symmetric_eigen(scatter, spread, axes);
  if (!(spread(2) > 0)) return false;
  const bool one_axis = spread(1) < kOneAxisSpread * spread(2);
  if (one_axis != p.four_axis) return false;

  Matrix3d rx;
  if (!p.four_axis) {
    Matrix3d n_mat = Matrix3d::Zero();
    for (const Pair& q : pairs) {
      const double angle = q.alpha.norm();
      if (angle > kMinPairAngle && angle < kMaxPairAngle) n_mat += q.beta * q.alpha.transpose();
    }
    rx = nearest_rotation(n_mat);
  } else {
    // R_X k = k_A fixes R_X up to a turn phi about k; the translations of the pairs decide phi:
    // (R_A - I) t_X - R0 Rot(k, phi) t_B = -t_A is linear in t_X, cos phi and sin phi.
    Vector3d k = axes.col(2);
    if (k.z() < 0) k = -k;
    Vector3d k_a = Vector3d::Zero();
    for (const Pair& q : pairs) {
      const double angle = q.alpha.norm();
      if (angle > kMinPairAngle && angle < kMaxPairAngle) k_a += (q.alpha.dot(k) < 0 ? -1.0 : 1.0) * q.beta;
    }
    if (!(k_a.norm() > 0)) return false;
    k_a.normalize();
    const Matrix3d r0 = rotation_between(k, k_a);
    Eigen::MatrixXd h = Eigen::MatrixXd::Zero(5, 5);
    Eigen::VectorXd g = Eigen::VectorXd::Zero(5);
    for (const Pair& q : pairs) {
      const Vector3d v = q.b.t, along = k.dot(v) * k;
      Eigen::MatrixXd j(3, 5);
      j.leftCols(3) = q.a.r - Matrix3d::Identity();
      j.col(3) = -(r0 * (v - along));
      j.col(4) = -(r0 * k.cross(v));
      const Vector3d rhs = r0 * along - q.a.t;
      h += j.transpose() * j;
      g += j.transpose() * rhs;
    }
    // t_X along k_A is free here; pin it at 0 (the ambiguity data sets it later).
    Eigen::VectorXd gauge = Eigen::VectorXd::Zero(5);
    gauge.head(3) = k_a;
    h += gauge * gauge.transpose();
    Eigen::VectorXd y;
    if (!solve_normal(h, g, y) || !(std::hypot(y(3), y(4)) > 1e-3)) return false;
    rx = r0 * Eigen::AngleAxisd(std::atan2(y(4), y(3)), k).toRotationMatrix();
    s.axis = k;
  }

  // t_X with R_X fixed: (R_A - I) t_X = R_X t_B - t_A.
  Matrix3d h = Matrix3d::Zero();
  Vector3d g = Vector3d::Zero();
  for (const Pair& q : pairs) {
    const Matrix3d j = q.a.r - Matrix3d::Identity();
    h += j.transpose() * j;
    g += j.transpose() * (rx * q.b.t - q.a.t);
  }
  if (p.four_axis) {
    const Vector3d k_x = rx * s.axis;
    h += k_x * k_x.transpose();
  }
  Eigen::VectorXd tx;
  if (!solve_normal(h, g, tx)) return false;
  s.x = {rx, tx};

  Matrix3d rz_sum = Matrix3d::Zero();
  Vector3d tz_sum = Vector3d::Zero();
  for (int i = 0; i < n; ++i) {
    const Rigid zi = (s.x * p.m[i]).inverse() * p.c[i];
    rz_sum += zi.r;
    tz_sum += zi.t;
  }
  s.z = {nearest_rotation(rz_sum), tz_sum / n};
  return s.x.r.allFinite() && s.x.t.allFinite() && s.z.r.allFinite() && s.z.t.allFinite();
}

// X and Z refined over the image points where the views come from images, together with the
// lens (a board pose found in an image is far less certain in depth than across, and the robot
// poses tie the views together), otherwise over the board poses:
// translation differences (metres) and rotation differences scaled by the working distance, so
// that both count alike.
void refine(const Problem& p, Solution& s) {
  const int n = static_cast<int>(p.m.size());
  double distance = 0.0;
  for (const Rigid& c : p.c) distance += c.t.norm();
  distance = distance > 1e-9 * n ? distance / n : 1.0;
  const bool on_images = p.views.size() == p.m.size();
  int image_points = 0;
  for (const calib::detail::PlanarView& v : p.views) image_points += static_cast<int>(v.px.size());
  const Solution start = s;
  const Vector3d gauge_dir = start.x.r * start.axis;
  const auto unpack = [&start](const double* v, Rigid& x, Rigid& z) {
    x = {start.x.r * exp_rotation(Vector3d(v[0], v[1], v[2])), Vector3d(v[3], v[4], v[5])};
    z = {start.z.r * exp_rotation(Vector3d(v[6], v[7], v[8])), Vector3d(v[9], v[10], v[11])};
  };
  calib::detail::LeastSquaresProblem problem;
  problem.parameter_count = on_images ? 21 : 12;
  const auto lens_of = [](const double* v) {
    calib::detail::Lens l;
    l.fx = v[12], l.fy = v[13], l.cx = v[14], l.cy = v[15];
    l.k1 = v[16], l.k2 = v[17], l.p1 = v[18], l.p2 = v[19], l.k3 = v[20];
    return l;
  };
  const int fit_count = on_images ? 2 * image_points : 6 * n;
  problem.residual_count = fit_count + (p.four_axis ? 1 : 0);
  problem.residuals = [&](const double* v, double* r) {
    Rigid x, z;
    unpack(v, x, z);
    double* out = r;
    const calib::detail::Lens lens = on_images ? lens_of(v) : p.lens;
    for (int i = 0; i < n; ++i) {
      const Rigid predicted = x * p.m[i] * z;
      if (on_images) {
        const calib::detail::PlanarView& view = p.views[i];
        for (size_t k = 0; k < view.px.size(); ++k) {
          const Vector3d q = predicted.r * Vector3d(view.obj[k].x, view.obj[k].y, view.obj[k].z) + predicted.t;
          calib::detail::Vec2 px;
          if (!calib::detail::project(lens, {q.x(), q.y(), q.z()}, px)) return false;
          *out++ = px.x - view.px[k].x;
          *out++ = px.y - view.px[k].y;
        }
        continue;
      }
      const Vector3d dt = predicted.t - p.c[i].t;
      const Vector3d dr = distance * log_rotation(p.c[i].r.transpose() * predicted.r);
      for (int k = 0; k < 3; ++k) out[k] = dt[k], out[3 + k] = dr[k];
      out += 6;
    }
    // The shift along the axis leaves the fit unchanged: hold it where the start had it.
    if (p.four_axis) r[fit_count] = gauge_dir.dot(x.t - start.x.t);
    return true;
  };
  std::vector<double> v(problem.parameter_count, 0.0);
  for (int k = 0; k < 3; ++k) v[3 + k] = start.x.t[k], v[9 + k] = start.z.t[k];
  if (on_images) {
    const calib::detail::Lens& l = p.lens;
    const double lens_start[9] = {l.fx, l.fy, l.cx, l.cy, l.k1, l.k2, l.p1, l.p2, l.k3};
    std::copy(lens_start, lens_start + 9, v.begin() + 12);
  }
  s.lens = p.lens;
  if (!calib::detail::solve_least_squares(problem, v, 100).usable) return;
  unpack(v.data(), s.x, s.z);
  if (on_images) s.lens = lens_of(v.data());
}

// Moves X by d along the axis on the robot side and Z by -d: the fit stays the same.
void shift_along_axis(Solution& s, double d) {
  s.x.t += d * (s.x.r * s.axis);
  s.z.t -= d * s.axis;
}

}  // namespace

HandEyeCalib::HandEyeCalib(const HandEyeType& handeye_type) : handeye_type(handeye_type) {
  result.handeye_type = handeye_type;
}

void HandEyeCalib::set_calibboard(const CalibBoardModel& calib_board) { calibboard = calib_board; }

void HandEyeCalib::add_robot_camera_data(int idx, const Pose3DRT& robot_pose, const Mat& camera_view_image) {
  robot_poses[idx] = robot_pose;
  given_view_poses.erase(idx);
  image_views.erase(idx);
  ImageView view;
  if (camera_view_image.empty() || camera_view_image.dims != 2 ||
      !calibboard.detect(camera_view_image, view.features))
    return;
  view.image_size = Size(camera_view_image.cols, camera_view_image.rows);
  image_views[idx] = view;
}

void HandEyeCalib::add_robot_camera_data(int idx, const Pose3DRT& robot_pose, const Pose3DRT& camera_view_pose) {
  robot_poses[idx] = robot_pose;
  image_views.erase(idx);
  given_view_poses[idx] = camera_view_pose;
}

void HandEyeCalib::set_scara_fix_ambiguity_data_handtoeye(const Pose3DRT& ref_camera_view_pose_,
                                                          const Pose3DRT& ref_robot_pose_) {
  ambiguity = AmbiguityData::kHandToEye;
  ref_camera_view_pose = ref_camera_view_pose_;
  ref_robot_pose = ref_robot_pose_;
}

void HandEyeCalib::set_scara_fix_ambiguity_data_handineye(const Pose3DRT& ref_camera_view_pose_,
                                                          const Pose3DRT& ref_robot_pose_,
                                                          const Pose3DRT& origin_robot_pose_) {
  ambiguity = AmbiguityData::kHandInEye;
  ref_camera_view_pose = ref_camera_view_pose_;
  ref_robot_pose = ref_robot_pose_;
  origin_robot_pose = origin_robot_pose_;
}

void HandEyeCalib::set_delta_z(double delta_z_) {
  ambiguity = AmbiguityData::kDeltaZ;
  delta_z = delta_z_;
}

bool HandEyeCalib::calibrate() {
  result = HandEyeResult();
  result.handeye_type = handeye_type;
  camera_view_poses.clear();
  camera_model = CameraModel();

  const bool eye_in_hand = handeye_type == kIsEyeInHandSixAxisRobot || handeye_type == kIsEyeInHandFourAxisRobot;
  Problem p;
  p.four_axis = handeye_type == kIsEyeToHandFourAxisRobot || handeye_type == kIsEyeInHandFourAxisRobot;
  if (!eye_in_hand && handeye_type != kIsEyeToHandSixAxisRobot && handeye_type != kIsEyeToHandFourAxisRobot)
    return false;
  if (p.four_axis) {
    const AmbiguityData own = eye_in_hand ? AmbiguityData::kHandInEye : AmbiguityData::kHandToEye;
    if (ambiguity != own && !(ambiguity == AmbiguityData::kDeltaZ && std::isfinite(delta_z))) return false;
  }

  // The camera first, from every image whose board was found.
  if (!image_views.empty()) {
    const Size size = image_views.begin()->second.image_size;
    SingleCameraCalib camera(CameraModel(CameraIntrinParamNoneLinear(size.width, size.height)));
    for (const auto& [idx, view] : image_views)
      if (view.image_size.width != size.width || view.image_size.height != size.height ||
          !camera.add_view_feature(idx, view.features)) return false;
    if (!camera.calibrate()) return false;
    camera_model = camera.get_camera_model();
    camera_view_poses = camera.get_all_view_pose();
  }

  for (const auto& [idx, robot_pose] : robot_poses) {
    auto view = given_view_poses.find(idx);
    if (view == given_view_poses.end()) {
      view = camera_view_poses.find(idx);
      if (view == camera_view_poses.end()) continue;
    }
    Rigid m, c;
    if (!to_rigid(robot_pose, m) || !to_rigid(view->second, c)) return false;
    p.m.push_back(eye_in_hand ? m.inverse() : m);
    p.c.push_back(c);
    const auto image = image_views.find(idx);
    if (image != image_views.end() && given_view_poses.count(idx) == 0) {
      std::vector<meridex::geometry::Point2f> px;
      std::vector<Point3f> obj;
      image->second.features.get_features(px, obj);
      p.views.push_back({calib::detail::to_vec2(px), calib::detail::to_vec3(obj)});
    }
  }
  p.lens = calib::detail::to_lens(camera_model.get_camera_param());
  if (p.m.size() < 3) return false;

  Solution s;
  if (!closed_form(p, s)) return false;
  refine(p, s);
  if (p.views.size() == p.m.size()) {
    // The board poses of the images, found again through the refined lens.
    int width = 0, height = 0;
    camera_model.get_camera_param().get_size(width, height);
    const calib::detail::Lens& l = s.lens;
    camera_model.set_camera_param(
        CameraIntrinParamNoneLinear(width, height, l.fx, l.fy, l.cx, l.cy, l.k1, l.k2, l.p1, l.p2, l.k3));
    for (auto& [idx, view_pose] : camera_view_poses) {
      std::vector<meridex::geometry::Point2f> px;
      std::vector<Point3f> obj;
      image_views.at(idx).features.get_features(px, obj);
      calib::detail::Motion m = calib::detail::to_motion(view_pose);
      if (calib::detail::refine_pose(l, calib::detail::to_vec2(px), calib::detail::to_vec3(obj), m))
        view_pose = calib::detail::to_pose(m);
    }
  }

  double height = 0.0;
  if (p.four_axis) {
    if (ambiguity == AmbiguityData::kDeltaZ) {
      shift_along_axis(s, s.axis.dot(s.z.t) - delta_z);
    } else {
      Rigid ref_view, ref_robot;
      if (!to_rigid(ref_camera_view_pose, ref_view) || !to_rigid(ref_robot_pose, ref_robot)) return false;
      if (!eye_in_hand) {
        // The tool touched the origin of the board the camera saw: one point in base and camera.
        const Vector3d in_base = s.x.r.transpose() * (ref_view.t - s.x.t);
        shift_along_axis(s, s.axis.dot(in_base - ref_robot.t));
      } else {
        // The board origin in the base as the camera saw it from ref_robot_pose, and as the tool
        // touched it.
        Rigid origin;
        if (!to_rigid(origin_robot_pose, origin)) return false;
        const Vector3d seen = (ref_robot * s.x.inverse() * ref_view).t;
        shift_along_axis(s, s.axis.dot(seen - origin.t));
      }
    }
    height = s.axis.dot(s.z.t);
  }

  double sum_t = 0.0, sum_r = 0.0, max_t = 0.0, max_r = 0.0;
  for (size_t i = 0; i < p.m.size(); ++i) {
    const Rigid predicted = s.x * p.m[i] * s.z;
    const double dt = (predicted.t - p.c[i].t).norm();
    const double dr = angle_between(predicted.r, p.c[i].r) * 180.0 / kPi;
    sum_t += dt, sum_r += dr;
    max_t = std::max(max_t, dt), max_r = std::max(max_r, dr);
  }
  const double count = static_cast<double>(p.m.size());
  for (double v : {sum_t, sum_r, max_t, max_r, height})
    if (!std::isfinite(v)) return false;
  if (!s.x.r.allFinite() || !s.x.t.allFinite() || !s.z.r.allFinite() || !s.z.t.allFinite()) return false;

  result.xxx_in_camera = to_pose(s.x);
  result.obj_in_xxx = to_pose(s.z);
  result.mean_position_error = sum_t / count;
  result.mean_rotation_error = sum_r / count;
  result.max_position_error = max_t;
  result.max_rotation_error = max_r;
  result.delta_z = height;
  result.valid = true;
  return true;
}

bool HandEyeCalib::get_camera_view_pose(int idx, Pose3DRT& camera_view_pose) const {
  const auto it = camera_view_poses.find(idx);
  if (it == camera_view_poses.end()) return false;
  camera_view_pose = it->second;
  return true;
}

}  // namespace ovix
