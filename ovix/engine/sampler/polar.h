#pragma once
// The polar sampling of an annular sector, shared by the circle-spread warps and the annular
// measuring tools.
//
// A polar image of cols x rows cells covers the sector cell by cell: column u holds the angle
// start + span * (u + 0.5) / cols and row v the radius r_start + (r_end - r_start) * (v + 0.5) / rows,
// and the Cartesian point of (radius r, angle t) is (cx + r cos t, cy + r sin t).  With y running
// down, a positive span turns clockwise on screen.

#include <vector>

#include "ovix/core/mat.h"

namespace ovix {
namespace detail {

struct AnnulusSector {
  double cx = 0;
  double cy = 0;
  double r_start = 0;
  double r_end = 0;
  double start_angle = 0;
  double span_angle = 0;
};

// Empty when the sector can be sampled: finite values, radii not negative and not equal, a
// non-zero span; otherwise the reason.
const char* sector_fault(const AnnulusSector& s);

// The polar image size whose cells are about one pixel wide at the outer radius and one pixel
// high: ceil(|span| * max radius) x ceil(|r_end - r_start|), at least 1 x 1; empty when a side
// would exceed 1 << 20.
Size adaptive_polar_size(const AnnulusSector& s);

// The directions (cos, sin) of the cols columns of a polar image, computed once per image.
struct PolarColumns {
  std::vector<double> cos;
  std::vector<double> sin;
};
PolarColumns polar_columns(const AnnulusSector& s, int cols);

// The Cartesian source position of every cell of polar row v (of a polar image of rows rows and
// the columns of dirs).
void polar_row_positions(const AnnulusSector& s, const PolarColumns& dirs, int rows, int v, double* xs, double* ys);

// The polar cell position (u, v) of the Cartesian point (x, y); u is unwrapped into the span's
// turn, so it lies in [-0.5, cols - 0.5) for the points of the sector.
void polar_cell_of(const AnnulusSector& s, int cols, int rows, double x, double y, double& u, double& v);

}  // namespace detail
}  // namespace ovix
