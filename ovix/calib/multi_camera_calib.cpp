// Calibration of several cameras against a reference camera from shared board placements.

#include <algorithm>
#include <cmath>
#include <utility>

#include "calib/detail/camera_calibration.h"
#include "calib/detail/least_squares.h"
#include "calib/detail/values.h"

namespace ovix {

namespace geo = meridex::geometry;

namespace {

using namespace calib::detail;

constexpr int kMotionParameters = 6;

// One camera's view of one board placement.
struct Observation {
  int camera = 0;
  int placement = 0;  // index into the placements
  PlanarView view;
};

// The joint problem's parameters: one motion per camera other than the reference (reference
// camera to that camera), one per board placement (board to reference camera), and the lens of
// each camera calibrated here.  A negative offset marks a fixed value.
struct Layout {
  // The first two are indexed by camera and the third by placement. Each entry is the position of
  // a block's first value in the parameter vector x.
  std::vector<int> camera_offset, lens_offset, placement_offset;
  // Length of x; it grows by one block's size each time an offset is handed out.
  int count = 0;
};

// Takes camera c's motion from x when it has an offset and from the stored list otherwise, so the
// residual code treats the reference camera like the others.
Motion camera_motion(const Layout& layout, const std::vector<Motion>& fixed, int c, const double* x) {
  return layout.camera_offset[c] < 0 ? fixed[c] : motion_from_vector(x + layout.camera_offset[c]);
}

// The same choice for the lens: a camera with given intrinsics keeps its stored lens whatever x
// holds.
Lens camera_lens(const Layout& layout, const std::vector<Lens>& fixed, int c, const double* x) {
  return layout.lens_offset[c] < 0 ? fixed[c] : lens_from(x + layout.lens_offset[c]);
}

// Refines the cameras' relative motions, the placements and the free lenses together over the
// reprojection error of every observation.  Forward differences, each parameter re-evaluating only
// the observations it moves.
bool refine_jointly(const std::vector<Observation>& observations, const Layout& layout, std::vector<Lens>& lenses,
                    std::vector<Motion>& cameras, std::vector<Motion>& placements, int max_iterations) {
  const int n = layout.count;
  std::vector<double> x(n);
  for (size_t c = 0; c < cameras.size(); ++c) {
    // The present estimates become the solver's starting point. Fixed values are not packed; they
    // are read from cameras and lenses during the solve, so both must stay unchanged until it
    // ends.
    if (layout.camera_offset[c] >= 0) vector_from_motion(cameras[c], x.data() + layout.camera_offset[c]);
    if (layout.lens_offset[c] >= 0) lens_to(lenses[c], x.data() + layout.lens_offset[c]);
  }
  for (size_t v = 0; v < placements.size(); ++v)
    vector_from_motion(placements[v], x.data() + layout.placement_offset[v]);

  const int observation_count = static_cast<int>(observations.size());
  // Running sums that give each observation its own range of residuals, two per board point.
  // Observations of 20 and 30 points give 0, 40, 100, so the second one owns residuals 40 to 99.
  std::vector<int> offsets(observation_count + 1, 0);
  for (int o = 0; o < observation_count; ++o)
    offsets[o + 1] = offsets[o] + 2 * static_cast<int>(observations[o].view.obj.size());
  // The observations each parameter moves.
  std::vector<std::vector<int>> moved(n);
  for (int o = 0; o < observation_count; ++o) {
    const Observation& obs = observations[o];
    const auto mark = [&](int offset, int size) {
      // The offset test sits in the loop condition, so a fixed block, marked by -1, adds nothing.
      for (int k = offset; offset >= 0 && k < offset + size; ++k) moved[k].push_back(o);
    };
    mark(layout.camera_offset[obs.camera], kMotionParameters);
    mark(layout.lens_offset[obs.camera], kLensParameters);
    mark(layout.placement_offset[obs.placement], kMotionParameters);
  }

  // Here r is the start of the whole residual vector, and observation o writes from offsets[o] on.
  // The jacobian below relies on this to re-evaluate one observation without disturbing the rest.
  const auto evaluate = [&](const double* p, int o, double* r) {
    const Observation& obs = observations[o];
    // The placement is applied first, board to reference camera, and then the camera's motion,
    // reference camera to this camera.
    const Motion board = compose(camera_motion(layout, cameras, obs.camera, p),
                                 motion_from_vector(p + layout.placement_offset[obs.placement]));
    return view_residuals(obs.view, camera_lens(layout, lenses, obs.camera, p), board, r + offsets[o]);
  };
  LeastSquaresProblem problem;
  problem.parameter_count = n;
  problem.residual_count = offsets[observation_count];
  problem.residuals = [&](const double* p, double* r) {
    for (int o = 0; o < observation_count; ++o)
      if (!evaluate(p, o, r)) return false;
    return true;
  };
  problem.jacobian = [&](const double* p, double* j) {
    const int m = problem.residual_count;
    std::vector<double> at(p, p + n), r0(m), r1(m);
    if (!problem.residuals(p, r0.data())) return false;
    // Residuals that a parameter does not move keep this zero, because the loop below fills only
    // the ranges of the observations in moved.
    std::fill(j, j + static_cast<size_t>(n) * m, 0.0);
    for (int k = 0; k < n; ++k) {
      // The step is relative for values above 1 and absolute below: a focal length of 2000 moves
      // by 2e-4, a value of 0.01 by 1e-7.
      const double h = 1e-7 * std::max(1.0, std::abs(p[k]));
      at[k] = p[k] + h;
      for (int o : moved[k]) {
        if (!evaluate(at.data(), o, r1.data())) return false;
        // j is row-major with one row per residual and n columns, hence the index i * n + k.
        for (int i = offsets[o]; i < offsets[o + 1]; ++i) j[static_cast<size_t>(i) * n + k] = (r1[i] - r0[i]) / h;
      }
      // Puts the value back so that the next column differs from p in one parameter only.
      at[k] = p[k];
    }
    return true;
  };
  // The cameras' motions and lenses come first, the placements after them: with both, each
  // placement's observations depend on the cameras' parameters and that placement's only, and
  // the solver's steps eliminate the placements.
  const int shared_count = placements.empty() ? n : layout.placement_offset[0];
  // With a single camera whose lens is fixed, the first placement starts at offset 0 and nothing
  // is shared, so the plain solver takes over.
  if (shared_count > 0 && !placements.empty()) {
    std::vector<std::vector<int>> seen(placements.size());
    // Groups the observations by placement. The order inside each list also fixes the order of
    // that group's residuals.
    for (int o = 0; o < observation_count; ++o) seen[static_cast<size_t>(observations[o].placement)].push_back(o);
    GroupedLeastSquaresProblem grouped;
    grouped.shared_count = shared_count;
    grouped.own_counts.assign(placements.size(), kMotionParameters);
    for (const std::vector<int>& list : seen) {
      int count = 0;
      for (int o : list) count += offsets[o + 1] - offsets[o];
      grouped.residual_counts.push_back(count);
    }
    grouped.residuals = [&](int g, const double* shared, const double* own, double* r) {
      const Motion placement = motion_from_vector(own);
      for (int o : seen[static_cast<size_t>(g)]) {
        const Observation& obs = observations[o];
        // Camera and lens offsets all lie below shared_count, so the shared block can stand in for
        // the full vector x here. That holds only while the placements come last in the layout.
        const Motion board = compose(camera_motion(layout, cameras, obs.camera, shared), placement);
        if (!view_residuals(obs.view, camera_lens(layout, lenses, obs.camera, shared), board, r)) return false;
        // Unlike evaluate, this packs residuals from the start of the group's own buffer, so r
        // moves on by the size of each observation in turn.
        r += offsets[o + 1] - offsets[o];
      }
      return true;
    };
    std::vector<double> shared(x.begin(), x.begin() + shared_count);
    std::vector<std::vector<double>> own(placements.size());
    for (size_t v = 0; v < placements.size(); ++v)
      own[v].assign(x.begin() + layout.placement_offset[v], x.begin() + layout.placement_offset[v] + kMotionParameters);
    if (!solve_grouped_least_squares(grouped, shared, own, max_iterations).usable) return false;
    // Both solvers leave their answer in x, so the unpacking below serves either one.
    std::copy(shared.begin(), shared.end(), x.begin());
    for (size_t v = 0; v < placements.size(); ++v)
      std::copy(own[v].begin(), own[v].end(), x.begin() + layout.placement_offset[v]);
  } else if (!solve_least_squares(problem, x, max_iterations).usable) {
    return false;
  }

  for (size_t c = 0; c < cameras.size(); ++c) {
    // For a fixed camera this assigns the stored motion to itself, and likewise for the lens
    // below.
    cameras[c] = camera_motion(layout, cameras, static_cast<int>(c), x.data());
    lenses[c] = camera_lens(layout, lenses, static_cast<int>(c), x.data());
    // Written as a negated comparison so that a NaN focal length is refused along with zero and
    // negative ones. Some cameras may already be overwritten by then, so the caller must drop its
    // values on failure.
    if (!(lenses[c].fx > 0) || !(lenses[c].fy > 0)) return false;
  }
  for (size_t v = 0; v < placements.size(); ++v)
    placements[v] = motion_from_vector(x.data() + layout.placement_offset[v]);
  return true;
}

}  // namespace

// The board is used when a view is added as an image, so it has to be set before that. Views
// already stored keep their features.
bool MultiCamerasCalib::set_calibboard(const CalibBoardModel& board_info) {
  calibboard = board_info;
  return true;
}

// The view index links the cameras: the same index given for two cameras means that both saw the
// same board placement. Adding an index again for one camera replaces its earlier view.
bool MultiCamerasCalib::add_camera_view(int cam_idx, int view_idx, const CameraViewFeatures& viewfeature) {
  if (cam_idx < 0 || cam_idx >= static_cast<int>(view_features.size()) || !viewfeature.is_valid()) return false;
  view_features[cam_idx][view_idx] = viewfeature;
  return true;
}

bool MultiCamerasCalib::add_camera_view(int cam_idx, int view_idx, const Mat& img) {
  if (cam_idx < 0 || cam_idx >= static_cast<int>(view_features.size())) return false;
  CameraViewFeatures features;
  if (!calibboard.detect(img, features)) return false;
  return add_camera_view(cam_idx, view_idx, features);
}

// Works on local copies of the estimates and writes cameras and the per-view results only after
// the last check, so a failed run leaves the previous results in place.
bool MultiCamerasCalib::calibrate() {
  const int camera_count = static_cast<int>(cameras.size());
  if (camera_count == 0 || ref_cam_idx < 0 || ref_cam_idx >= camera_count) return false;

  // Each camera alone: its intrinsics (kept when valid) and where it saw each placement.
  std::vector<CameraIntrinParamNoneLinear> params(camera_count);
  std::vector<Lens> lenses(camera_count);
  std::vector<std::map<int, Motion>> seen(camera_count);  // view index -> board to camera
  for (int c = 0; c < camera_count; ++c) {
    // Every camera needs at least one view of its own, the reference included.
    if (view_features[c].empty()) return false;
    SingleCameraCalib single(cameras[c], cameras[c].is_valid());
    for (const auto& [id, features] : view_features[c]) single.add_view_feature(id, features);
    if (!single.calibrate()) return false;
    params[c] = single.get_camera_model().get_camera_param();
    lenses[c] = to_lens(params[c]);
    for (const auto& [id, pose] : single.get_all_view_pose()) seen[c][id] = to_motion(pose);
  }

  // Place the cameras one by one from the placements already known in the reference frame.
  std::vector<Motion> placed(camera_count);  // reference camera to camera
  std::vector<bool> known(camera_count, false);
  // The reference camera's entry in placed is never computed or refined; the other motions are
  // measured from it.
  known[ref_cam_idx] = true;
  std::map<int, Motion> in_ref(seen[ref_cam_idx]);  // view index -> board to reference camera
  // Sweeps over the cameras until one sweep places none. Say reference 0 saw views 1 and 2, camera
  // 1 saw 3 and 4, and camera 2 saw 2 and 3. The first sweep skips camera 1, places camera 2
  // through view 2 and so learns view 3; the second places camera 1 through view 3.
  for (bool progress = true; progress;) {
    progress = false;
    for (int c = 0; c < camera_count; ++c) {
      if (known[c]) continue;
      std::vector<std::array<double, 9>> rotations;
      std::vector<std::pair<Motion, Motion>> shared;  // (board to camera, board to reference)
      for (const auto& [id, board] : seen[c]) {
        const auto it = in_ref.find(id);
        if (it == in_ref.end()) continue;
        // Going from the reference camera back to the board and on to camera c gives one estimate
        // of the wanted rotation for each shared placement.
        rotations.push_back(compose(board, invert(it->second)).r);
        shared.emplace_back(board, it->second);
      }
      // No common placement yet; a later sweep may find one once other cameras have added theirs.
      if (shared.empty()) continue;
      // t = t_camera - R t_reference, averaged under the mean rotation.
      Motion& m = placed[c];
      m.r = mean_rotation(rotations);
      m.t = {0, 0, 0};
      for (const auto& [board, ref] : shared) {
        const Vec3 rotated = Motion{m.r, {0, 0, 0}}.apply({ref.t[0], ref.t[1], ref.t[2]});
        m.t[0] += (board.t[0] - rotated.x) / shared.size();
        m.t[1] += (board.t[1] - rotated.y) / shared.size();
        m.t[2] += (board.t[2] - rotated.z) / shared.size();
      }
      // Carries this camera's remaining placements into the reference frame, which may connect
      // further cameras. Placements already known keep their first estimate.
      for (const auto& [id, board] : seen[c])
        if (!in_ref.count(id)) in_ref[id] = compose(invert(m), board);
      known[c] = true;
      progress = true;
    }
  }
  // A camera that no chain of shared placements links to the reference makes the whole calibration
  // fail.
  if (std::find(known.begin(), known.end(), false) != known.end()) return false;

  // The joint refinement.
  std::vector<int> view_ids;
  std::map<int, int> placement_of;
  std::vector<Motion> placements;
  // The map is ordered, so placements are numbered by rising view index, and view_ids leads back
  // from number to index.
  for (const auto& [id, board] : in_ref) {
    placement_of[id] = static_cast<int>(view_ids.size());
    view_ids.push_back(id);
    placements.push_back(board);
  }
  Layout layout;
  layout.camera_offset.assign(camera_count, -1);
  layout.lens_offset.assign(camera_count, -1);
  for (int c = 0; c < camera_count; ++c) {
    // The exchange returns the old count as the offset and advances it. Three cameras with
    // reference 0 and given lenses get -1, 0 and 6, and the first placement gets 12. Placements
    // must be numbered after this loop, since refine_jointly takes the first placement's offset as
    // the size of the shared block.
    if (c != ref_cam_idx) layout.camera_offset[c] = std::exchange(layout.count, layout.count + kMotionParameters);
    if (!cameras[c].is_valid()) layout.lens_offset[c] = std::exchange(layout.count, layout.count + kLensParameters);
  }
  for (size_t v = 0; v < placements.size(); ++v)
    layout.placement_offset.push_back(std::exchange(layout.count, layout.count + kMotionParameters));
  std::vector<Observation> observations;
  for (int c = 0; c < camera_count; ++c)
    for (const auto& [id, features] : view_features[c]) {
      std::vector<geo::Point2f> img;
      std::vector<Point3f> obj;
      features.get_features(img, obj);
      Observation obs;
      obs.camera = c;
      // Placing a camera enters all its posed views in in_ref, so the index is found here.
      obs.placement = placement_of.at(id);
      obs.view.px = to_vec2(img);
      obs.view.obj = to_vec3(obj);
      observations.push_back(std::move(obs));
    }
  if (!refine_jointly(observations, layout, lenses, placed, placements, max_iterations > 0 ? max_iterations : 100))
    return false;

  // Errors and projections per view over the cameras that saw it, in camera order.
  std::map<int, std::vector<geo::Point2f>> projected;
  std::map<int, double> sums, maxima;
  std::map<int, size_t> counts;
  double sum = 0, worst = 0;
  size_t count = 0;
  for (const Observation& obs : observations) {
    const int id = view_ids[obs.placement];
    const Motion board = compose(placed[obs.camera], placements[obs.placement]);
    std::vector<geo::Point2f>& pts = projected[id];
    for (size_t i = 0; i < obs.view.obj.size(); ++i) {
      // Starts as NaN so that a projection that sets nothing spoils the error sum instead of
      // passing as a real point.
      Vec2 q{NAN, NAN};
      project(lenses[obs.camera], board.apply(obs.view.obj[i]), q);
      pts.emplace_back(static_cast<float>(q.x), static_cast<float>(q.y));
      const double e = std::hypot(q.x - obs.view.px[i].x, q.y - obs.view.px[i].y);
      sums[id] += e * e;
      maxima[id] = std::max(maxima[id], e);
      worst = std::max(worst, e);
      sum += e * e;
    }
    counts[id] += obs.view.obj.size();
    count += obs.view.obj.size();
  }
  const double total_rms = std::sqrt(sum / count);
  // A NaN error does not reach worst, because std::max keeps its first argument then, but it does
  // reach sum. This test therefore catches it, and also the 0 / 0 of having no points.
  if (!std::isfinite(total_rms) || !std::isfinite(worst)) return false;

  for (int c = 0; c < camera_count; ++c) {
    // Only refined lenses are written back; given intrinsics stay as they were. The image size is
    // read first because the new parameters replace the object that holds it.
    if (layout.lens_offset[c] >= 0) {
      int width = 0, height = 0;
      params[c].get_size(width, height);
      const Lens& l = lenses[c];
      params[c] = CameraIntrinParamNoneLinear(width, height, l.fx, l.fy, l.cx, l.cy, l.k1, l.k2, l.p1, l.p2, l.k3);
    }
    cameras[c] = CameraModel(params[c], cameras[c].get_camera_name(), to_pose(placed[c]));
  }
  // Emptied first so that no view of an earlier run survives beside the new ones.
  pose_in_ref.clear();
  view_rms.clear();
  view_max_err.clear();
  for (size_t v = 0; v < view_ids.size(); ++v) {
    const int id = view_ids[v];
    pose_in_ref[id] = to_pose(placements[v]);
    // Divides by the number of points, not of coordinates: this is the root mean square of point
    // distances in pixels.
    view_rms[id] = std::sqrt(sums[id] / counts[id]);
    view_max_err[id] = maxima[id];
  }
  view_project_pts = std::move(projected);
  rms = total_rms;
  max_err = worst;
  return true;
}

bool MultiCamerasCalib::get_camera_model(int cam_idx, CameraModel& camera_model) const {
  if (cam_idx < 0 || cam_idx >= static_cast<int>(cameras.size())) return false;
  camera_model = cameras[cam_idx];
  return true;
}

// The list joins the points of all the cameras that saw the view, without marking where one camera
// ends and the next begins.
bool MultiCamerasCalib::get_view_project_pts(int id, std::vector<geo::Point2f>& proj_pts) const {
  return read_entry(view_project_pts, id, proj_pts);
}

// Pooled over the points of those cameras, so one with more points weighs more.
bool MultiCamerasCalib::get_view_rms(int id, double& rms_err) const { return read_entry(view_rms, id, rms_err); }

bool MultiCamerasCalib::get_view_max_err(int id, double& err) const { return read_entry(view_max_err, id, err); }

}  // namespace ovix
