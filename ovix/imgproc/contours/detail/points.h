#pragma once
// Point sets as the contour and point-set functions read and write them.

#include <string>
#include <vector>

#include "core/detail/errors.h"
#include "ovix/core/array.h"
#include "ovix/core/mat.h"

namespace ovix {
namespace detail {

struct PointSet {
  std::vector<Point2d> pts;
  int depth = OV_32S;  // OV_32S, OV_32F or OV_64F
};

// The points of an n x 1 / 1 x n two-channel or n x 2 one-channel 32S, 32F or 64F matrix (an
// empty array gives no points).
inline PointSet read_point_set(InputArray arr, const char* func) {
  PointSet set;
  if (arr.empty()) return set;
  const Mat m = arr.get_mat();
  const int depth = m.depth();
  if (depth != OV_32S && depth != OV_32F && depth != OV_64F)
    throw_arguments_error("points must be 32S, 32F or 64F", func);
  size_t n = 0;
  if (m.dims <= 2 && m.channels() == 2 && (m.rows == 1 || m.cols == 1)) {
    n = m.total();
  } else if (m.dims <= 2 && m.channels() == 1 && m.cols == 2) {
    n = static_cast<size_t>(m.rows);
  } else {
    throw_arguments_error("points must be an n x 1 or 1 x n two-channel or an n x 2 one-channel matrix", func);
  }
  set.depth = depth;
  set.pts.resize(n);
  const bool column = m.channels() == 1 || m.cols == 1;
  for (size_t k = 0; k < n; ++k) {
    const int r = column ? static_cast<int>(k) : 0;
    const int c = column ? 0 : static_cast<int>(k);
    const unsigned char* p = m.ptr(r) + static_cast<size_t>(c) * m.elem_size();
    double x = 0, y = 0;
    if (depth == OV_32S) {
      x = reinterpret_cast<const int*>(p)[0];
      y = reinterpret_cast<const int*>(p)[1];
    } else if (depth == OV_32F) {
      x = reinterpret_cast<const float*>(p)[0];
      y = reinterpret_cast<const float*>(p)[1];
    } else {
      x = reinterpret_cast<const double*>(p)[0];
      y = reinterpret_cast<const double*>(p)[1];
    }
    set.pts[k] = Point2d(x, y);
  }
  return set;
}

// Writes the points as an n x 1 two-channel matrix of the depth (32S values are exact integers).
inline void write_point_set(OutputArray out, const std::vector<Point2d>& pts, int depth) {
  const int n = static_cast<int>(pts.size());
  Mat m(n, 1, OV_MAKETYPE(depth, 2));
  for (int k = 0; k < n; ++k) {
    unsigned char* p = m.ptr(k);
    if (depth == OV_32S) {
      reinterpret_cast<int*>(p)[0] = static_cast<int>(pts[k].x);
      reinterpret_cast<int*>(p)[1] = static_cast<int>(pts[k].y);
    } else if (depth == OV_32F) {
      reinterpret_cast<float*>(p)[0] = static_cast<float>(pts[k].x);
      reinterpret_cast<float*>(p)[1] = static_cast<float>(pts[k].y);
    } else {
      reinterpret_cast<double*>(p)[0] = pts[k].x;
      reinterpret_cast<double*>(p)[1] = pts[k].y;
    }
  }
  out.assign(m);
}

}  // namespace detail
}  // namespace ovix
