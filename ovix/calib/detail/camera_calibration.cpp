// Zhang's calibration from planar views.

#include "calib/detail/camera_calibration.h"

#include <algorithm>
#include <cmath>

#include "calib/detail/least_squares.h"

namespace ovix {
namespace calib {
namespace detail {
namespace {

// The closed-form pinhole part from the views' homographies (zero skew imposed).  Pixels are first
// moved to the image centre and scaled by the image size, which keeps the linear system well
// conditioned.
// The least angle between two views' boards that determines the focal lengths (radians).
constexpr double kMinNormalSpread = 5.0 * 3.14159265358979323846 / 180.0;

bool closed_form_intrinsics(const std::vector<PlanarView>& views, int width, int height, Lens& lens,
                            std::vector<std::array<double, 9>>& homographies) {
  const double ox = 0.5 * width, oy = 0.5 * height, s = 0.5 * (width + height);
  homographies.clear();
  // Two rows per view, then the zero-skew row: v(h_i, h_j) b = 0 with b = (B11 B12 B22 B13 B23 B33).
  std::vector<double> rows;
  for (const PlanarView& view : views) {
    std::vector<Vec2> plane(view.obj.size()), px(view.px.size());
    for (size_t i = 0; i < plane.size(); ++i) {
      plane[i] = {view.obj[i].x, view.obj[i].y};
      px[i] = {(view.px[i].x - ox) / s, (view.px[i].y - oy) / s};
    }
    std::array<double, 9> h;
    if (!fit_homography(plane, px, h)) return false;
    homographies.push_back(h);
    auto vij = [&](int i, int j) {
      // columns i and j of H
      const double a1 = h[i], a2 = h[3 + i], a3 = h[6 + i];
      const double b1 = h[j], b2 = h[3 + j], b3 = h[6 + j];
      return std::array<double, 6>{a1 * b1, a1 * b2 + a2 * b1, a2 * b2, a3 * b1 + a1 * b3, a3 * b2 + a2 * b3, a3 * b3};
    };
    const std::array<double, 6> v12 = vij(0, 1), v11 = vij(0, 0), v22 = vij(1, 1);
    std::array<double, 6> diff;
    for (int k = 0; k < 6; ++k) diff[k] = v11[k] - v22[k];
    for (const std::array<double, 6>& r : {v12, diff}) {
      double norm = 0;
      for (double e : r) norm += e * e;
      norm = std::max(std::sqrt(norm), 1e-300);
      for (double e : r) rows.push_back(e / norm);
    }
  }
  for (double e : {0.0, 1.0, 0.0, 0.0, 0.0, 0.0}) rows.push_back(e);  // B12 = 0: no skew
  std::vector<double> sv, b;
  null_vector(rows, static_cast<int>(rows.size() / 6), 6, sv, b);
  // Views that all face the camera the same way leave the principal point undetermined.
  if (!(sv[4] > 1e-6 * sv[0])) return false;
  if (b[0] < 0)
    for (double& e : b) e = -e;
  const double b11 = b[0], b12 = b[1], b22 = b[2], b13 = b[3], b23 = b[4], b33 = b[5];
  const double den = b11 * b22 - b12 * b12;
  if (!(b11 > 0) || !(den > 0)) return false;
  const double v0 = (b12 * b13 - b11 * b23) / den;
  const double lambda = b33 - (b13 * b13 + v0 * (b12 * b13 - b11 * b23)) / b11;
  const double alpha2 = lambda / b11, beta2 = lambda * b11 / den;
  if (!(alpha2 > 0) || !(beta2 > 0)) return false;
  const double alpha = std::sqrt(alpha2), beta = std::sqrt(beta2);
  const double gamma = -b12 * alpha2 * beta / lambda;
  const double u0 = gamma * v0 / beta - b13 * alpha2 / lambda;
  lens = Lens();
  lens.fx = s * alpha, lens.fy = s * beta;
  lens.cx = s * u0 + ox, lens.cy = s * v0 + oy;
  if (!std::isfinite(lens.fx + lens.fy + lens.cx + lens.cy)) return false;
  // The homographies in pixels, for the pose starts: rows 0 and 1 become s row + o row 2.
  for (std::array<double, 9>& h : homographies)
    for (int c = 0; c < 3; ++c) {
      h[c] = s * h[c] + ox * h[6 + c];
      h[3 + c] = s * h[3 + c] + oy * h[6 + c];
    }
  return true;
}

}  // namespace

Lens lens_from(const double* p) {
  Lens l;
  l.fx = p[0], l.fy = p[1], l.cx = p[2], l.cy = p[3];
  l.k1 = p[4], l.k2 = p[5], l.p1 = p[6], l.p2 = p[7], l.k3 = p[8];
  return l;
}

void lens_to(const Lens& l, double* p) {
  const double values[kLensParameters] = {l.fx, l.fy, l.cx, l.cy, l.k1, l.k2, l.p1, l.p2, l.k3};
  std::copy(values, values + kLensParameters, p);
}

bool view_residuals(const PlanarView& view, const Lens& lens, const Motion& pose, double* r) {
  for (size_t i = 0; i < view.obj.size(); ++i) {
    Vec2 q;
    if (!project(lens, pose.apply(view.obj[i]), q)) return false;
    r[2 * i] = q.x - view.px[i].x;
    r[2 * i + 1] = q.y - view.px[i].y;
  }
  return true;
}

void reprojection_errors(const std::vector<PlanarView>& views, const Lens& lens, const std::vector<Motion>& poses,
                         CalibrationOutcome& outcome) {
  outcome.view_errors.assign(views.size(), ViewError());
  double sum = 0;
  size_t count = 0;
  outcome.max = 0;
  for (size_t v = 0; v < views.size(); ++v) {
    std::vector<double> r(2 * views[v].obj.size(), NAN);
    view_residuals(views[v], lens, poses[v], r.data());
    double view_sum = 0, view_max = 0;
    for (size_t i = 0; i < views[v].obj.size(); ++i) {
      const double e2 = r[2 * i] * r[2 * i] + r[2 * i + 1] * r[2 * i + 1];
      view_sum += e2;
      view_max = std::max(view_max, std::sqrt(e2));
    }
    outcome.view_errors[v].rms = std::sqrt(view_sum / views[v].obj.size());
    outcome.view_errors[v].max = view_max;
    sum += view_sum;
    count += views[v].obj.size();
    outcome.max = std::max(outcome.max, view_max);
  }
  outcome.rms = count ? std::sqrt(sum / count) : 0.0;
}

bool calibrate_camera(const std::vector<PlanarView>& views, int width, int height, const Lens& start,
                      const CalibrationSettings& settings, CalibrationOutcome& outcome) {
  if (views.empty() || width <= 0 || height <= 0) return false;
  for (const PlanarView& view : views)
    if (view.obj.size() < 4 || view.px.size() != view.obj.size()) return false;

  if (settings.fix_intrinsics) {
    if (!(start.fx > 0) || !(start.fy > 0)) return false;
    std::vector<Motion> poses(views.size());
    for (size_t v = 0; v < views.size(); ++v)
      if (!estimate_pose(start, views[v].px, views[v].obj, poses[v])) return false;
    outcome.lens = start;
    outcome.poses = poses;
    reprojection_errors(views, start, poses, outcome);
    return std::isfinite(outcome.rms);
  }

  if (views.size() < 2) return false;
  Lens lens;
  std::vector<std::array<double, 9>> homographies;
  if (!closed_form_intrinsics(views, width, height, lens, homographies)) return false;

  // Pose starts from the homographies through the closed-form camera matrix.
  const int view_count = static_cast<int>(views.size());
  std::vector<double> x(kLensParameters + 6 * view_count, 0.0);
  x[0] = lens.fx, x[1] = lens.fy, x[2] = lens.cx, x[3] = lens.cy;
  for (int v = 0; v < view_count; ++v) {
    const std::array<double, 9>& h = homographies[v];
    std::array<double, 9> hn;
    for (int c = 0; c < 3; ++c) {
      hn[c] = (h[c] - lens.cx * h[6 + c]) / lens.fx;
      hn[3 + c] = (h[3 + c] - lens.cy * h[6 + c]) / lens.fy;
      hn[6 + c] = h[6 + c];
    }
    Motion m;
    if (!motion_from_homography(hn, m)) return false;
    vector_from_motion(m, x.data() + kLensParameters + 6 * v);
  }

  // The lens parameters that are free (all but p1 and p2 when the tangential terms are left
  // out), shared by every view; each view's pose its own.  A view's residuals depend on the lens
  // and its own pose only, which the solver's steps exploit.
  std::vector<int> free;
  for (int k = 0; k < kLensParameters; ++k)
    if (settings.tangential || (k != 6 && k != 7)) free.push_back(k);
  GroupedLeastSquaresProblem problem;
  problem.shared_count = static_cast<int>(free.size());
  problem.own_counts.assign(views.size(), 6);
  for (const PlanarView& view : views) problem.residual_counts.push_back(2 * static_cast<int>(view.obj.size()));
  problem.residuals = [&](int v, const double* shared, const double* own, double* r) {
    double all[kLensParameters];
    std::copy(x.begin(), x.begin() + kLensParameters, all);
    for (size_t i = 0; i < free.size(); ++i) all[free[i]] = shared[i];
    return view_residuals(views[static_cast<size_t>(v)], lens_from(all), motion_from_vector(own), r);
  };
  std::vector<double> shared(free.size());
  for (size_t i = 0; i < free.size(); ++i) shared[i] = x[static_cast<size_t>(free[i])];
  std::vector<std::vector<double>> own(views.size());
  for (int v = 0; v < view_count; ++v)
    own[static_cast<size_t>(v)].assign(x.begin() + kLensParameters + 6 * v, x.begin() + kLensParameters + 6 * (v + 1));
  if (!solve_grouped_least_squares(problem, shared, own, settings.max_iterations).usable) return false;
  for (size_t i = 0; i < free.size(); ++i) x[static_cast<size_t>(free[i])] = shared[i];
  for (int v = 0; v < view_count; ++v)
    std::copy(own[static_cast<size_t>(v)].begin(), own[static_cast<size_t>(v)].end(),
              x.begin() + kLensParameters + 6 * v);

  outcome.lens = lens_from(x.data());
  if (!(outcome.lens.fx > 0) || !(outcome.lens.fy > 0)) return false;
  outcome.poses.resize(view_count);
  for (int v = 0; v < view_count; ++v) outcome.poses[v] = motion_from_vector(x.data() + kLensParameters + 6 * v);
  // Boards that all lie in parallel planes (all square to the camera, say) leave the focal
  // lengths to noise and lens distortion: the fit then matches the points with made-up values.
  double widest = 1.0;  // the smallest cosine between two views' board normals
  for (int a = 0; a < view_count; ++a)
    for (int b = a + 1; b < view_count; ++b) {
      const std::array<double, 9>&ra = outcome.poses[a].r, &rb = outcome.poses[b].r;
      widest = std::min(widest, ra[2] * rb[2] + ra[5] * rb[5] + ra[8] * rb[8]);
    }
  if (!(widest < std::cos(kMinNormalSpread))) return false;
  reprojection_errors(views, outcome.lens, outcome.poses, outcome);
  return std::isfinite(outcome.rms);
}

}  // namespace detail
}  // namespace calib
}  // namespace ovix
