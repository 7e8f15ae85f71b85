#pragma once
// Fits of lines, circles and ellipses in the plane and of planes and spheres in space: minimal
// samples, least squares with Huber or Tukey reweighting, and signed residuals.  The geometry fits
// (`ovix::fit_line`, ...), the fit models and the finders all fit through here.
//
// Contract
// - Points come in as spans: `PointSpan<D>` names `size` points of D double coordinates, point i
//   at data[i * stride .. i * stride + D).  Nothing is copied unless a fit says so.
// - Every function that answers bool answers false for input it cannot fit, and then leaves its
//   output as it was: fewer points than the shape needs (a minimal sample needs exactly that
//   count), a non-finite coordinate, a degenerate configuration (coincident points; collinear
//   points for a circle, an ellipse or a plane; coplanar points for a sphere), a conic that is
//   no ellipse, a mode other than the three, or a clip factor that is not positive and finite in
//   a robust mode.  True always comes with finite model values, never NaN.
// - kLeastSquare minimises the sum of squared geometric distances (the ellipse: the algebraic
//   distance under Fitzgibbon's ellipse constraint).  kHuber and kTukey refit by iteratively
//   reweighted least squares: each pass weighs the points by their residual r against
//   t = clip * s, s = 1.4826 * median |r| of the previous pass; Huber weighs min(1, t / |r|),
//   Tukey (1 - (r / t)^2)^2 inside t and 0 outside.
// - Residuals are signed distances, written one per point into out[0 .. size): for a line the
//   distance on the left of its direction is positive; circles, ellipses and spheres are
//   negative inside; a plane's is positive on the side its normal points to.  The ellipse's is
//   the true (closest-point) distance.  Residual functions allocate nothing; a non-finite point
//   gives a non-finite residual.

#include <cstddef>

namespace ovix {

enum FitMode : int {
  kLeastSquare = 0,
  kHuber = 1,
  kTukey = 2,
};

namespace fit {

template <int D>
struct PointSpan {
  const double* data = nullptr;
  size_t size = 0;
  size_t stride = D;  // in doubles, at least D

  const double* operator[](size_t i) const { return data + i * stride; }
};
using Points2 = PointSpan<2>;
using Points3 = PointSpan<3>;

struct Line2 {
  double px = 0, py = 0;  // a point on the line
  double dx = 1, dy = 0;  // unit direction
};

struct Circle2 {
  double cx = 0, cy = 0, r = 0;
};

struct Ellipse2 {
  double cx = 0, cy = 0;
  double a = 0, b = 0;  // semi-axes, a >= b > 0
  double angle = 0;     // of the major axis against x, in (-pi/2, pi/2]
};

struct Plane {
  double px = 0, py = 0, pz = 0;  // a point on the plane
  double nx = 0, ny = 0, nz = 1;  // unit normal
};

struct Sphere {
  double cx = 0, cy = 0, cz = 0, r = 0;
};

// --- minimal samples: the shape through exactly 2, 3, 5, 3 or 4 points ---
// The line runs from the first point towards the second; the plane's normal is
// (p1 - p0) x (p2 - p0) normalised, its point p0.
bool line_through(Points2 sample, Line2& out);
bool circle_through(Points2 sample, Circle2& out);
bool ellipse_through(Points2 sample, Ellipse2& out);
bool plane_through(Points3 sample, Plane& out);
bool sphere_through(Points3 sample, Sphere& out);

// --- fits to all points of the span ---
// The line's point is the (weighted) centroid and its direction points from the first point's
// foot towards the last's (towards +x when they coincide).  The plane's point is the centroid and
// its normal is turned to the side of the first nonzero of +z, +y, +x.  fixed_radius > 0 keeps
// the circle's radius and fits only its centre.
bool fit_line(Points2 pts, Line2& out, FitMode mode = kLeastSquare, double clip = 1.0);
// The least-squares line of the distances weighted by weights[i] (finite, not negative, at least
// two points with a positive weight): points of unequal precision weighed by the inverse of
// their variance.
bool fit_line_weighted(Points2 pts, const double* weights, Line2& out);
bool fit_circle(Points2 pts, Circle2& out, FitMode mode = kLeastSquare, double clip = 1.0,
                double fixed_radius = 0.0);
bool fit_ellipse(Points2 pts, Ellipse2& out, FitMode mode = kLeastSquare, double clip = 1.0);
// The major axis held at `angle` (least squares of an axis-parallel conic in the turned frame).
bool fit_ellipse_at_angle(Points2 pts, double angle, Ellipse2& out);
bool fit_plane(Points3 pts, Plane& out, FitMode mode = kLeastSquare, double clip = 1.0);
bool fit_sphere(Points3 pts, Sphere& out, FitMode mode = kLeastSquare, double clip = 1.0);

// --- signed residuals ---
void residuals(const Line2& m, Points2 pts, double* out);
void residuals(const Circle2& m, Points2 pts, double* out);
void residuals(const Ellipse2& m, Points2 pts, double* out);
void residuals(const Plane& m, Points3 pts, double* out);
void residuals(const Sphere& m, Points3 pts, double* out);

}  // namespace fit
}  // namespace ovix
