#pragma once
// Single-camera calibration from views of a planar target (Zhang's method): homographies, the
// closed-form intrinsics, then one joint refinement of intrinsics, lens terms and view poses.

#include <vector>

#include "calib/detail/camera_geometry.h"

namespace ovix {
namespace calib {
namespace detail {

struct PlanarView {
  std::vector<Vec2> px;   // pixels
  std::vector<Vec3> obj;  // target points, z = 0
};

struct CalibrationSettings {
  bool fix_intrinsics = false;  // keep the lens as given; only the view poses are estimated
  bool tangential = true;       // estimate p1 and p2 (otherwise held at zero)
  int max_iterations = 100;
};

struct ViewError {
  double rms = 0.0;  // pixels
  double max = 0.0;
};

struct CalibrationOutcome {
  Lens lens;
  std::vector<Motion> poses;  // target to camera, one per view
  std::vector<ViewError> view_errors;
  double rms = 0.0;
  double max = 0.0;
};

// Needs at least two views of at least four points, tilted differently (views that all face the
// camera the same way leave the principal point undetermined and are refused), unless the
// intrinsics are fixed (then one view suffices); the zero-skew row completes two views' equations.
// lens: the starting intrinsics for fixed calibrations; width and height: the image size.
bool calibrate_camera(const std::vector<PlanarView>& views, int width, int height, const Lens& lens,
                      const CalibrationSettings& settings, CalibrationOutcome& outcome);

// The lens as the solvers' nine parameters: fx fy cx cy k1 k2 p1 p2 k3.
constexpr int kLensParameters = 9;
Lens lens_from(const double* p);
void lens_to(const Lens& lens, double* p);

// The pixel residuals (projection minus observation, x then y per point) of view through lens and
// pose; false where a point falls at or behind the camera.
bool view_residuals(const PlanarView& view, const Lens& lens, const Motion& pose, double* r);

// Reprojection errors of the views through lens and poses.
void reprojection_errors(const std::vector<PlanarView>& views, const Lens& lens, const std::vector<Motion>& poses,
                         CalibrationOutcome& outcome);

}  // namespace detail
}  // namespace calib
}  // namespace ovix
