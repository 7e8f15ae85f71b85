#pragma once
// The robust shape fit of the caliper-based finders: a consensus shape tells the outliers apart,
// then a least-squares fit of the robust-fit module runs on the rest.

#include <functional>
#include <vector>

#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"
#include "ovix/fit/robust_fit.h"

namespace ovix {
namespace detail {

// What a search's edge points rest on: for each point, its standard error along its caliper (px;
// NaN where its edge stood on the filter's peak alone) and the length of the stretch along its
// caliper where its edge could have been found (px; where the edge filter's window fits in the
// profile), and the calipers that searched (those whose every edge the mask hid do not count).
struct PointEvidence {
  std::vector<double> spreads;
  std::vector<double> bands;
  // Each point's step height (grey levels; empty where the search keeps none): a line fit
  // weighs its points by them.
  std::vector<double> contrasts;
  size_t calipers = 0;
};

// Whether the points a fit kept (inner) bear out a shape of `dof` parameters whose signed
// distances from them are `residuals`: whether as many of the points lie as close to it as they
// do far too seldom for chance.  Edges of noise or texture fall anywhere along their calipers, so
// that j of the n points lie within t of a shape that d of them fix with a chance of the
// binomial tail P(at least j - d of n - d, each with p = 2 t / band); with the C(n, d) shapes
// the points can fix, the expected number of such chance shapes (over every j from the closest
// kept points on) must stay below kChanceShapes, and at least dof + kSpareCount points must be
// kept.  The test counts points and their distances in pixels: a real part's own departure from
// the ideal shape (a rim out of round, a bowed edge, the pixel grid of a binary image) widens
// t but leaves the count, and neither the image's sharpness nor how many calipers the region
// holds beside the part changes it.
bool shape_agrees(const std::vector<double>& residuals, const std::vector<bool>& inner, const PointEvidence& evidence,
                  int dof);

// How far from a shape its points may lie and still be kept: 3 robust sigmas (1.4826 times the
// median absolute distance) of the points marked in `inner` (all of them where inner is
// shorter), at least kToleranceFloor px.
double inlier_tolerance(const std::vector<double>& residuals, const std::vector<bool>& inner);

// Marks in `inner` the points a fit keeps: all but the farthest from the shape (signed distances
// r) beyond 3 robust sigmas of them, at least kToleranceFloor px, at most max_out of them.
void select_inliers(const std::vector<double>& r, size_t max_out, std::vector<bool>& inner);

// The line or circle through the points with at most floor(outliers_ratio * n) of them left out
// (see select_inliers, against a consensus shape and then against the fits).  inner marks the
// points kept; rms is their root mean square distance.  False for fewer points than the shape
// needs, points that fit none, or a shape the kept points do not bear out (shape_agrees).
bool robust_line_fit(const meridex::geometry::MultiPoint2f& points, const PointEvidence& evidence,
                     double outliers_ratio, std::vector<bool>& inner, fit::Line2& line, double& rms);
bool robust_circle_fit(const meridex::geometry::MultiPoint2f& points, const PointEvidence& evidence,
                       double outliers_ratio, std::vector<bool>& inner, fit::Circle2& circle, double& rms);
// The same for an ellipse (five points fix one), each fit of the kept points by fit (the
// ellipse's own constraint: least squares, a robust weighting, a held orientation), the
// consensus an ellipse through five of the points.
bool robust_ellipse_fit(const meridex::geometry::MultiPoint2f& points, const PointEvidence& evidence,
                        double outliers_ratio, const std::function<bool(fit::Points2, fit::Ellipse2&)>& fit,
                        std::vector<bool>& inner, fit::Ellipse2& ellipse, double& rms);

// A straight caliper averages a circle's rim across its axis: at a distance y off the axis the
// rim lies y^2 / (2 r) nearer the centre, so every edge point sits v / (2 r) inside the circle,
// v the variance across the axis of what a profile sample takes in ((m^2 - 1) / 12 of its m
// rows, 1 / 3 of the spline taps, 1 / 12 of the pixels' area).  Moves a circle fitted through
// such points of calipers of the first rectangle's rows out by as much (nothing for no
// rectangle); rows == 1 stands for calipers whose rows fan out from the centre, which keep only
// the taps' and the pixels' share.  The image's own blur bends the rim's profile alike: a blur
// of variance s^2 takes in the rim over s^2 across the radius as well, and a step fitted along
// the radius measures the taps', the pixels' and the blur's shares together; step_variance,
// where given (the variance of the step the edges' profiles show, px^2), stands for the taps'
// and the pixels' share when larger and the blur it tells stays within half the radius.
void undo_rim_sag(const std::vector<meridex::geometry::RotateRect2f>& calipers, fit::Circle2& circle);
void undo_rim_sag(int rows, fit::Circle2& circle, double step_variance = 0.0);

}  // namespace detail
}  // namespace ovix
