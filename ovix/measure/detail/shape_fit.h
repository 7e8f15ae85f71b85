#pragma once
// The robust shape fit of the caliper-based finders: a consensus shape tells the outliers apart,
// then a least-squares fit of the robust-fit module runs on the rest.

#include <vector>

#include "meridex/geometry/sequences.h"
#include "ovix/fit/robust_fit.h"

namespace ovix {
namespace detail {

// The line or circle through the points with at most floor(outliers_ratio * n) of them left out:
// those farther than max(1, 3 robust sigmas) px from the consensus shape, farthest first.  inner
// marks the points kept; rms is their root mean square distance.  False for fewer points than
// the shape needs or points that fit none.
bool robust_line_fit(const meridex::geometry::MultiPoint2f& points, double outliers_ratio, std::vector<bool>& inner,
                     fit::Line2& line, double& rms);
bool robust_circle_fit(const meridex::geometry::MultiPoint2f& points, double outliers_ratio, std::vector<bool>& inner,
                       fit::Circle2& circle, double& rms);

}  // namespace detail
}  // namespace ovix
