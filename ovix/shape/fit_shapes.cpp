// The planar geometry fits: the robust-fit module run on the points as doubles.

#include "ovix/fit/robust_fit.h"
#include "shape/detail/packed_points.h"
#include "ovix/shape/geometry_ops.h"

namespace ovix {
namespace {

using meridex::geometry::MultiPoint2f;

// Fits lines, circles and ellipses to planar float points and returns them in the geometry types
// callers use. Each call packs the points into doubles for the duration of one expression, runs
// the robust-fit module and narrows the result to float. The overloads differ in the form of the
// result and in what is held fixed. On failure they return false before writing any output.
bool fit_line_impl(const MultiPoint2f& pts, FitMode mode, double clip, fit::Line2& out) {
  return fit::fit_line(detail::PackedPoints2(pts).span(), out, mode, clip);
}

// The packed temporary outlives the call it is passed to, and the result holds plain values, so
// nothing refers to the buffer afterwards.
bool fit_ellipse_impl(const MultiPoint2f& pts, FitMode mode, double clip, fit::Ellipse2& out) {
  return fit::fit_ellipse(detail::PackedPoints2(pts).span(), out, mode, clip);
}

// Half axes are passed on as they are; the overloads that return a size double them instead.
meridex::geometry::Ellipse2f to_ellipse(const fit::Ellipse2& e) {
  meridex::geometry::Ellipse2f r;
  r.center = meridex::geometry::Point2f(static_cast<float>(e.cx), static_cast<float>(e.cy));
  r.axis = meridex::geometry::Size2f(static_cast<float>(e.a), static_cast<float>(e.b));
  r.radian = meridex::geometry::Radian(static_cast<float>(e.angle));
  return r;
}

}  // namespace

bool fit_line(const MultiPoint2f& pts, meridex::geometry::Line2f& res, FitMode fit_mode, double clip_factor) {
  fit::Line2 f;
  if (!fit_line_impl(pts, fit_mode, clip_factor, f)) return false;
  res = meridex::geometry::Line2f(
      meridex::geometry::Point2f(static_cast<float>(f.px), static_cast<float>(f.py)),
      meridex::geometry::Vector2f(static_cast<float>(f.dx), static_cast<float>(f.dy)));
  return true;
}

// The same fit as above, with the point and direction handed back separately.
bool fit_line(const MultiPoint2f& pts, meridex::geometry::Point2f& point, meridex::geometry::Vector2f& direction,
              FitMode fit_mode, double clip_factor) {
  fit::Line2 f;
  if (!fit_line_impl(pts, fit_mode, clip_factor, f)) return false;
  point = meridex::geometry::Point2f(static_cast<float>(f.px), static_cast<float>(f.py));
  direction = meridex::geometry::Vector2f(static_cast<float>(f.dx), static_cast<float>(f.dy));
  return true;
}

bool fit_circle(const MultiPoint2f& pts, meridex::geometry::Circle2f& res, FitMode fit_mode, double clip_factor) {
  // Five arguments select the overload below, with 0.0 as the radius.
  return fit_circle(pts, res, 0.0, fit_mode, clip_factor);
}

bool fit_circle(const MultiPoint2f& pts, meridex::geometry::Circle2f& res, double radius, FitMode fit_mode,
                double clip_factor) {
  fit::Circle2 c;
  // The radius goes to the module unchanged, and the stored radius is the one it returns.
  if (!fit::fit_circle(detail::PackedPoints2(pts).span(), c, fit_mode, clip_factor, radius)) return false;
  res.center = meridex::geometry::Point2f(static_cast<float>(c.cx), static_cast<float>(c.cy));
  res.radius = static_cast<float>(c.r);
  return true;
}

bool fit_ellipse(const MultiPoint2f& pts, meridex::geometry::Ellipse2f& res, FitMode fit_mode, double clip_factor) {
  fit::Ellipse2 e;
  if (!fit_ellipse_impl(pts, fit_mode, clip_factor, e)) return false;
  res = to_ellipse(e);
  return true;
}

bool fit_ellipse(const MultiPoint2f& pts, meridex::geometry::RotateRect2f& res, FitMode fit_mode,
                 double clip_factor) {
  fit::Ellipse2 e;
  if (!fit_ellipse_impl(pts, fit_mode, clip_factor, e)) return false;
  res.center = meridex::geometry::Point2f(static_cast<float>(e.cx), static_cast<float>(e.cy));
  // Full side lengths: half axes 5 and 2 give a 10 x 4 rectangle, where the Ellipse2f overload
  // returns 5 and 2.
  res.size = meridex::geometry::Size2f(static_cast<float>(2 * e.a), static_cast<float>(2 * e.b));
  res.radian = meridex::geometry::Radian(static_cast<float>(e.angle));
  return true;
}

bool fit_ellipse(const MultiPoint2f& pts, meridex::geometry::Ellipse2f& res, bool fixed_angle,
                 const meridex::geometry::Radian& angle) {
  fit::Ellipse2 e;
  // angle is read only when fixed_angle is set. Otherwise this is an unconstrained least-squares
  // fit; neither branch lets the caller choose a mode or clip factor.
  const bool ok = fixed_angle ? fit::fit_ellipse_at_angle(detail::PackedPoints2(pts).span(), angle.radian, e)
                              : fit_ellipse_impl(pts, kLeastSquare, 1.0, e);
  if (!ok) return false;
  res = to_ellipse(e);
  return true;
}

bool fit_ellipse(const MultiPoint2f& pts, meridex::geometry::Point2f& center, Size2f& size,
                 meridex::geometry::Radian& angle, FitMode fit_mode, double clip_factor) {
  fit::Ellipse2 e;
  if (!fit_ellipse_impl(pts, fit_mode, clip_factor, e)) return false;
  center = meridex::geometry::Point2f(static_cast<float>(e.cx), static_cast<float>(e.cy));
  // Again full lengths, not half axes, in line with the RotateRect2f overload.
  size = Size2f(static_cast<float>(2 * e.a), static_cast<float>(2 * e.b));
  angle = meridex::geometry::Radian(static_cast<float>(e.angle));
  return true;
}

}  // namespace ovix
