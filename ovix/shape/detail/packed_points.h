#pragma once
// Planar float points as the packed doubles the fit module reads.

#include <cstddef>
#include <memory>

#include "meridex/geometry/sequences.h"
#include "ovix/fit/robust_fit.h"

namespace ovix {
namespace detail {

class PackedPoints2 {
 public:
  // The buffer is written once, point by point: a zero-filled vector would write it twice, which
  // for a fit of many points costs about as much as the copy itself.
  explicit PackedPoints2(const meridex::geometry::MultiPoint2f& pts)
      : size_(pts.size()), xy_(new double[2 * pts.size()]) {
    for (size_t i = 0; i < size_; ++i) {
      xy_[2 * i] = pts[i].x;
      xy_[2 * i + 1] = pts[i].y;
    }
  }
  fit::Points2 span() const { return {xy_.get(), size_, 2}; }

 private:
  size_t size_;
  std::unique_ptr<double[]> xy_;
};

}  // namespace detail
}  // namespace ovix
