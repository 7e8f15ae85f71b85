#pragma once
// Conversions between the calibration objects' public values and the plain camera geometry.

#include <cmath>
#include <vector>

#include "calib/detail/camera_geometry.h"
#include "ovix/calib/calib.h"

namespace ovix {
namespace calib {
namespace detail {

inline bool is_float_matrix(const Mat& m, int rows, int cols) {
  return m.dims == 2 && m.rows == rows && m.cols == cols && m.channels() == 1 &&
         (m.depth() == OV_64F || m.depth() == OV_32F);
}

inline double element(const Mat& m, int r, int c) {
  const unsigned char* row = m.data + static_cast<size_t>(r) * m.step.p[0];
  return m.depth() == OV_64F ? reinterpret_cast<const double*>(row)[c]
                             : static_cast<double>(reinterpret_cast<const float*>(row)[c]);
}

// [sx 0 ox; 0 sy oy; 0 0 1] in OV_64FC1: a camera matrix, or the rectified pixel to plane mapping.
inline Mat axis_scale_matrix(double sx, double sy, double ox, double oy) {
  Mat m(3, 3, OV_64FC1, Scalar(0));
  m.at<double>(0, 0) = sx;
  m.at<double>(0, 2) = ox;
  m.at<double>(1, 1) = sy;
  m.at<double>(1, 2) = oy;
  m.at<double>(2, 2) = 1.0;
  return m;
}

inline Motion to_motion(const Pose3DRT& pose) {
  const Mat rt = pose.get_rt_matrix();
  Motion m;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m.r[r * 3 + c] = element(rt, r, c);
    m.t[r] = element(rt, r, 3);
  }
  return m;
}

inline Pose3DRT to_pose(const Motion& m) {
  Mat rt(4, 4, OV_64FC1, Scalar(0));
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) rt.at<double>(r, c) = m.r[r * 3 + c];
    rt.at<double>(r, 3) = m.t[r];
  }
  rt.at<double>(3, 3) = 1.0;
  return Pose3DRT(rt);
}

inline Lens to_lens(const CameraIntrinParamNoneLinear& p) {
  Lens l;
  int w = 0, h = 0;
  p.get_param(w, h, l.fx, l.fy, l.cx, l.cy, l.k1, l.k2, l.p1, l.p2, l.k3);
  return l;
}

inline std::vector<Vec2> to_vec2(const std::vector<meridex::geometry::Point2f>& pts) {
  std::vector<Vec2> out(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) out[i] = {pts[i].x, pts[i].y};
  return out;
}

inline std::vector<Vec3> to_vec3(const std::vector<Point3f>& pts) {
  std::vector<Vec3> out(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) out[i] = {pts[i].x, pts[i].y, pts[i].z};
  return out;
}

inline bool all_finite(const std::vector<Vec2>& pts) {
  for (const Vec2& p : pts)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  return true;
}

// The calibrators' per-view getters: false, out unchanged, for an index never stored.
template <class Map, class Value>
bool read_entry(const Map& map, int id, Value& out) {
  const auto it = map.find(id);
  if (it == map.end()) return false;
  out = it->second;
  return true;
}

// Rectified images: at most 2^28 pixels, each side within int.
inline bool rectified_size_ok(const Size& s) {
  return s.width > 0 && s.height > 0 && static_cast<int64_t>(s.width) * s.height <= (int64_t{1} << 28);
}

// The remap coordinates of an output image: source_of(u, v, s) gives the source pixel or false
// outside, through remap.
template <class SourceOf>
Mat build_map(const Size& size, const SourceOf& source_of) {
  Mat map(size.height, size.width, OV_32FC2);
  for (int v = 0; v < size.height; ++v) {
    float* row = reinterpret_cast<float*>(map.ptr(v));
    for (int u = 0; u < size.width; ++u) {
      Vec2 s;
      if (!source_of(u, v, s) || !std::isfinite(s.x) || !std::isfinite(s.y) || std::abs(s.x) > 1e7 ||
          std::abs(s.y) > 1e7)
        s = {-1e7, -1e7};
      row[2 * u] = static_cast<float>(s.x);
      row[2 * u + 1] = static_cast<float>(s.y);
    }
  }
  return map;
}

}  // namespace detail
}  // namespace calib
}  // namespace ovix
