#pragma once
// The robust shape fit of the caliper-based finders: a consensus shape tells the outliers apart,
// then a least-squares fit of the robust-fit module runs on the rest.

#include <functional>
#include <vector>

#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"
#include "engine/gradient/gradient.h"
#include "ovix/core/mat.h"
#include "ovix/fit/robust_fit.h"

namespace ovix {
namespace detail {

// What a search's edge points rest on: for each point, its standard error along its caliper (px;
// NaN where its edge stood on the filter's peak alone) and the length of the stretch along its
// caliper where its edge could have been found (px; where the edge filter's window fits in the
// profile), and the calipers that searched (those whose every edge the mask hid do not count).
// A caliper search also gives for each point the direction of the image's grey-level gradient
// there (radians, NaN where it has none), its edge's blur across the shape (px) and the place of
// its caliper along the calipers' path (px); without them no shape is borne out.
struct PointEvidence {
  std::vector<double> spreads;
  std::vector<double> bands;
  // Each point's step height (grey levels; empty where the search keeps none): a line fit
  // weighs its points by them.
  std::vector<double> contrasts;
  size_t calipers = 0;
  std::vector<double> directions;
  std::vector<double> blurs;
  std::vector<double> along;
  // Whether the search took edges of either polarity: the edges of one shape then share one,
  // which the edges of a background do as often as the image's other edges do.  The polarity
  // of each point's edge (+1 dark to light along its caliper, -1 light to dark), and of every
  // edge the calipers found (the points' own among them).
  bool either_polarity = false;
  std::vector<int> signs;
  size_t rises = 0, falls = 0;
  // Whether the kept points must also form one contour (see shape_agrees); a tool that judges
  // how its points hang together itself (the edge-pair finder, by its pair's widths) asks
  // only how they agree with the shape.
  bool one_contour = true;
};

// The normal direction of a shape at each point (radians, modulo pi): the line's own, the
// circle's and the ellipse's through the point (NaN at a circle's or ellipse's centre).
std::vector<double> shape_normals(const fit::Line2& line, const meridex::geometry::MultiPoint2f& points);
std::vector<double> shape_normals(const fit::Circle2& circle, const meridex::geometry::MultiPoint2f& points);
std::vector<double> shape_normals(const fit::Ellipse2& ellipse, const meridex::geometry::MultiPoint2f& points);

// Whether the points a fit kept (inner) bear out a shape of `dof` parameters whose signed
// distances from them are `residuals` and whose normals at them are `normals`, judged a
// contrario: against a background in which the image's edges fall anywhere along their calipers
// and its gradients point anywhere, how many shapes as well borne out the search would find by
// chance (the expected number of false alarms) must stay at most kFalseAlarms.
//
// A point agrees with the shape when it lies within t of it and its gradient within tau of the
// shape's normal (on the side most kept points' gradients face where either polarity was
// searched).  A background edge does so with p = (2 t / band) * sin(tau) (times the share of
// the calipers' other edges with the kept points' polarity, where either was searched): a
// caliper sees an edge in proportion to its gradient's share along it, so gradients near the
// caliper's axis are found most, and sin(tau) bounds that share for any normal.  The image's
// noise bounds how closely a point can agree: t is at least kPlaceSpreads of its place's
// standard error, tau at least kTurnSpreads of the direction error that gives, a point of a
// circle or an ellipse taking the kept points' median place error for its own (a line's point
// keeps its own).  The d = dof points that fix the shape agree in direction alone, the others
// in both; the search tries C(n, d) shapes, every kept count and the tolerances kTurnTolerances,
// and each caliper that searched is a trial.  A
// texture's edges are no independent draws: an edge of blur s belongs to a pattern that
// carries on for about kCoherence * s along the path (more where it departs from the shape by
// t: a pattern that bends with a radius of s stays within t of a shape over 2 sqrt(2 s t)), so
// each kept point counts as min(1, gap / reach) of an independent one, gap being its distance
// along the path from the kept point before it.  The kept points must also form one contour:
// about the chord of their neighbours they may scatter as far as their own noise lets them, or
// kContourGrid px on sharp edges (the pixel grid of a binary image), while a texture's edges
// jump from one pattern to the next (unless evidence.one_contour is off).  A part's slow
// departure from the ideal shape (a rim out of round, a bowed edge) widens t but leaves the
// contour and the count.  False where the evidence lacks any of the points' figures.
bool shape_agrees(const std::vector<double>& residuals, const std::vector<double>& normals,
                  const std::vector<bool>& inner, const PointEvidence& evidence, int dof);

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

// The same fits without the chance test, for tools that weigh their points' evidence
// themselves: false only for fewer points than the shape needs or points that fit none.
bool robust_line_shape(const meridex::geometry::MultiPoint2f& points, double outliers_ratio, std::vector<bool>& inner,
                       fit::Line2& line, double& rms);
bool robust_circle_shape(const meridex::geometry::MultiPoint2f& points, double outliers_ratio,
                         std::vector<bool>& inner, fit::Circle2& circle, double& rms);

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
// An ellipse's rim sags alike, by v / (2 rho) at each point, rho the ellipse's radius of
// curvature there (b^2 / a at the ends of its major axis, a^2 / b at those of its minor one), so
// that a fit through its edge points shrinks its major axis most.  Moves each point the fit kept
// (inner) out along the ellipse's normal by as much and fits the ellipse again by fit; v as
// above for calipers of `rows` parallel rows, the step's variance standing for the sampling's
// while its blur stays within half the minor semi-axis.  The ellipse stays where the moved
// points fit none.
void undo_rim_sag(int rows, const meridex::geometry::MultiPoint2f& points, const std::vector<bool>& inner,
                  const std::function<bool(fit::Points2, fit::Ellipse2&)>& fit, fit::Ellipse2& ellipse,
                  double step_variance = 0.0);

}  // namespace detail
}  // namespace ovix
