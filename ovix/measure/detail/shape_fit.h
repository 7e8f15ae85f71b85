#pragma once
// The robust shape fit of the caliper-based finders: a consensus shape tells the outliers apart,
// then a least-squares fit of the robust-fit module runs on the rest.

#include <vector>

#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"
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

// A straight caliper averages a circle's rim across its axis: at a distance y off the axis the
// rim lies y^2 / (2 r) nearer the centre, so every edge point sits v / (2 r) inside the circle,
// v the variance across the axis of what a profile sample takes in ((m^2 - 1) / 12 of its m
// rows, 1 / 3 of the spline taps, 1 / 12 of the pixels' area).  Moves a circle fitted through
// such points of calipers of the first rectangle's rows out by as much (nothing for no
// rectangle); rows == 1 stands for calipers whose rows fan out from the centre, which keep only
// the taps' and the pixels' share.
void undo_rim_sag(const std::vector<meridex::geometry::RotateRect2f>& calipers, fit::Circle2& circle);
void undo_rim_sag(int rows, fit::Circle2& circle);

}  // namespace detail
}  // namespace ovix
