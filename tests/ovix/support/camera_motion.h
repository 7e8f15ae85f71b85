#pragma once
// A rigid motion (board frame to camera) from a rotation vector and a translation, for the
// calibration tests' synthetic views.

#include "calib/detail/camera_geometry.h"

namespace ovix_test {

inline ovix::calib::detail::Motion motion(double wx, double wy, double wz, double tx, double ty, double tz) {
  const double w[3] = {wx, wy, wz};
  ovix::calib::detail::Motion m;
  m.r = ovix::calib::detail::rotation_from_vector(w);
  m.t = {tx, ty, tz};
  return m;
}

}  // namespace ovix_test
