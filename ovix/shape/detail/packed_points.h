#pragma once
// Planar float points as the packed doubles the fit module reads.

#include <vector>

#include "meridex/geometry/sequences.h"
#include "ovix/fit/robust_fit.h"

namespace ovix {
namespace detail {

class PackedPoints2 {
 public:
  explicit PackedPoints2(const meridex::geometry::MultiPoint2f& pts) : xy_(2 * pts.size()) {
    for (size_t i = 0; i < pts.size(); ++i) {
      xy_[2 * i] = pts[i].x;
      xy_[2 * i + 1] = pts[i].y;
    }
  }
  fit::Points2 span() const { return {xy_.data(), xy_.size() / 2, 2}; }

 private:
  std::vector<double> xy_;
};

}  // namespace detail
}  // namespace ovix
