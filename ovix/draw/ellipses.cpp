// Round shapes: circles, arcs, elliptic arcs and sectors, and the ellipses of draw_ellipse.

#include <cmath>

#include "detail/render.h"
#include "ovix/draw/shapes.h"

namespace ovix {

using namespace draw_detail;

namespace {

// Turns circles, arcs and ellipses into pixels by handing render a generator that fills or strokes
// into one pixel set. The work meets in ellipse(), which takes semi-axes, a rotation and an angle
// range in radians and chooses between whole ellipse, sector and open outline. Two shapes go round
// it: a circle filled without antialiasing goes straight to fill_ellipse, and an arc builds its
// own ring because it is stroked and not filled. Callers get false, with no pixel painted, for
// non-finite geometry, a negative radius or semi-axis, or an image or opacity that render refuses.
constexpr double kTwoPi = 6.283185307179586;

// The ellipse (a, b semi-axes, major axis at rotation) from t0 to t1 (swapped when reversed; a
// full turn or more is the whole ellipse): outline, or with fills the sector or whole ellipse.
bool ellipse(Mat& img, Pt c, double a, double b, double rotation, double t0, double t1, const Scalar& color,
             int thickness, int line_type, float opacity) {
  // Writing !(a >= 0.0) rejects NaN as well as negative values, while a semi-axis of zero passes.
  // This must come before render, whose generator below reports success unconditionally.
  if (!(a >= 0.0) || !(b >= 0.0) || !std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c.x) ||
      !std::isfinite(c.y) || !std::isfinite(rotation) || !std::isfinite(t0) || !std::isfinite(t1)) {
    return false;
  }
  // Ordering the ends makes t1 - t0 non-negative, so the test for a full turn works for either
  // direction.
  if (t0 > t1) std::swap(t0, t1);
  // Ranges longer than one turn count as whole too: 0 to 3π is drawn from t0 to t0 + 2π, so the
  // outline is not traced over itself.
  const bool whole = t1 - t0 >= kTwoPi;
  return render(img, color, opacity, [&](PixelSet& set) {
    Ring ring = ellipse_arc(c, a, b, rotation, t0, whole ? t0 + kTwoPi : t1);
    if (whole) ring.pop_back();  // the last point repeats the first
    if (fills(thickness, line_type) && whole) {
      // The true ellipse, not the polygon of its outline.
      fill_ellipse(set, c, a, b, rotation);
      // The antialiased edge comes from a closed stroke of thickness 1 laid over the fill; the
      // caller's thickness plays no part here.
      if (line_type == kLineAA) stroke(set, ring, true, 1, kLineAA);
    } else if (fills(thickness, line_type)) {
      // Adding the centre turns the arc into a sector: a quarter turn becomes the region between
      // the arc and its two radii, not the one cut off by the chord.
      ring.push_back(c);
      fill(set, {ring}, FillRule::kEvenOdd, line_type);
    } else {
      // Only a whole ellipse is stroked as closed; a partial one stays open, so no chord joins its
      // ends.
      stroke(set, ring, whole, thickness, line_type);
    }
    return true;
  });
}

template <class Circle>
bool circle(Mat& img, const Circle& shape, const Scalar& color, int thickness, LineType line_type, float opacity) {
  const Pt c = pt(shape.center);
  const double r = shape.radius;
  if (!(r >= 0.0) || !std::isfinite(r) || !std::isfinite(c.x) || !std::isfinite(c.y)) return false;
  // This shortcut skips building an outline ring. An antialiased fill needs that ring for its edge
  // stroke, so it goes through ellipse() like the outlines.
  if (fills(thickness, line_type) && line_type != kLineAA) {
    return render(img, color, opacity, [&](PixelSet& set) {
      fill_ellipse(set, c, r, r, 0.0);
      return true;
    });
  }
  return ellipse(img, c, r, r, 0.0, 0.0, kTwoPi, color, thickness, line_type, opacity);
}

// Rotated rectangles carry full side lengths while ellipse() wants semi-axes, hence the halving: a
// 10 x 6 rectangle gives semi-axes 5 and 3. Dividing as double keeps the half of an odd integer
// side.
template <class RotateRect>
bool inscribed(Mat& img, const RotateRect& rect, const Scalar& color, int thickness, LineType line_type,
               float opacity) {
  return ellipse(img, pt(rect.center), static_cast<double>(rect.size.w) / 2.0, static_cast<double>(rect.size.h) / 2.0,
                 rect.radian.radian, 0.0, kTwoPi, color, thickness, line_type, opacity);
}

}  // namespace

bool draw(Mat& img, const mg::Circle2i& shape, const Scalar& color, int thickness, LineType line_type,
          float opacity) {
  return circle(img, shape, color, thickness, line_type, opacity);
}
bool draw(Mat& img, const mg::Circle2f& shape, const Scalar& color, int thickness, LineType line_type,
          float opacity) {
  return circle(img, shape, color, thickness, line_type, opacity);
}

// Counter-clockwise in the geometry's sense (growing angle) from the start to the end angle.
bool draw(Mat& img, const mg::Arc2f& shape, const Scalar& color, int thickness, LineType line_type, float opacity) {
  const double start = shape.start_angle.radian, end = shape.end_angle.radian;
  // The difference is reduced to one growing sweep below a full turn. From 3π/2 to π/2 fmod gives
  // -π, and adding 2π makes it π, so the arc passes through angle 0. An infinite or NaN angle
  // makes the sweep NaN, which the check below refuses.
  double sweep = std::fmod(end - start, kTwoPi);
  if (sweep < 0.0) sweep += kTwoPi;
  const double r = shape.radius;
  if (!(r >= 0.0) || !std::isfinite(r) || !std::isfinite(sweep)) return false;
  return render(img, color, opacity, [&](PixelSet& set) {
    const Ring ring = ellipse_arc(pt(shape.center), r, r, 0.0, start, start + sweep);
    if (!finite(ring)) return false;
    // An arc has no inside to fill, so kFilled falls back to an ordinary 8-connected line.
    stroke(set, ring, false, thickness, line_type == kFilled ? kLine8 : line_type);
    return true;
  });
}

bool draw(Mat& img, const mg::Ellipse2f& shape, const mg::Radian& start_angle, const mg::Radian& end_angle,
          const Scalar& color, int thickness, LineType line_type, float opacity) {
  // The axis values are passed on unhalved, so they act as semi-axes, unlike the sides of a
  // rotated rectangle.
  return ellipse(img, pt(shape.center), shape.axis.w, shape.axis.h, shape.radian.radian, start_angle.radian,
                 end_angle.radian, color, thickness, line_type, opacity);
}

bool draw_ellipse(Mat& img, const mg::Ellipse2f& shape, const mg::Radian& start_angle, const mg::Radian& end_angle,
                  const Scalar& color, int thickness, LineType line_type, float opacity) {
  return draw(img, shape, start_angle, end_angle, color, thickness, line_type, opacity);
}

bool draw_ellipse(Mat& img, const Point& center, const Size& axes, const mg::Radian& angle,
                  const mg::Radian& start_angle, const mg::Radian& end_angle, const Scalar& color, int thickness,
                  LineType line_type, int shift, float opacity) {
  if (shift < 0 || shift > 31) return false;
  // The centre and axes are fixed-point numbers with shift fractional bits; the angles are not
  // scaled. With shift 4 the unit is 1/16, so a centre x of 168 means 10.5. A power of two keeps
  // the scaling exact in double.
  const double unit = std::ldexp(1.0, -shift);
  return ellipse(img, {center.x * unit, center.y * unit}, axes.width * unit, axes.height * unit, angle.radian,
                 start_angle.radian, end_angle.radian, color, thickness, line_type, opacity);
}

bool draw_ellipse(Mat& img, const mg::RotateRect2i& rect, const Scalar& color, int thickness, LineType line_type,
                  float opacity) {
  return inscribed(img, rect, color, thickness, line_type, opacity);
}
bool draw_ellipse(Mat& img, const mg::RotateRect2f& rect, const Scalar& color, int thickness, LineType line_type,
                  float opacity) {
  return inscribed(img, rect, color, thickness, line_type, opacity);
}

}  // namespace ovix
