// The polygon-mask forms of Mat's masked copy and fill: the polygons are made into an 8-bit mask
// by the pixel rule of the run-length sets, then the masked forms run.
#include <algorithm>

#include "core/detail/errors.h"
#include "meridex/geometry/sequences.h"
#include "ovix/core/mat.h"
#include "ovix/region/run_set.h"

namespace ovix {
namespace {

using detail::throw_arguments_error;

// An 8-bit mask of rows x cols with 255 on the pixels the polygons cover (the pixel rule of
// ovix/region/run_set.h).
Mat rasterise(const meridex::geometry::MultiPolygon2i& polygons, int rows, int cols) {
  const Rect canvas(0, 0, std::max(cols, 0), std::max(rows, 0));
  return RunSet::from_polygons(polygons, &canvas).to_mask(rows, cols);
}

void require_two_dims(const Mat& m, const char* func) {
  if (m.dims > 2) throw_arguments_error("a polygon mask applies to a two-dimensional matrix", func);
}

}  // namespace

void Mat::copy_to(OutputArray out, const meridex::geometry::MultiPolygon2i& mask) const {
  require_two_dims(*this, "ovix::Mat::copy_to");
  copy_to(out, rasterise(mask, rows, cols));
}

Mat& Mat::set_to(InputArray value, const meridex::geometry::MultiPolygon2i& mask) {
  require_two_dims(*this, "ovix::Mat::set_to");
  return set_to(value, rasterise(mask, rows, cols));
}

}  // namespace ovix
