// Closed shapes with straight edges: rings, polygons, multi-polygons, rectangles and rotated
// rectangles.

#include <cmath>

#include "detail/render.h"
#include "ovix/draw/shapes.h"

namespace ovix {

using namespace draw_detail;

namespace {

// Draws closed straight-edged shapes by converting each one into rings of double points and
// passing these to closed_shape inside render, which fills or strokes them. Single rings,
// polygons, rectangles and rotated rectangles go through rings(), where all rings of a call share
// one even-odd fill, so a polygon's inner rings become holes. Multi-polygons take their own path,
// because a shared even-odd fill would cut out the areas where two members overlap. In both paths
// coordinates are checked for finiteness before the first pixel is added.
template <class Polygon>
void add_polygon(std::vector<Ring>& rings, const Polygon& p) {
  rings.push_back(ring_of(p.outer));
  for (const auto& inner : p.inners) rings.push_back(ring_of(inner));
}

// No check is needed before render here: closed_shape tests all rings before it draws any, and its
// false makes render return false without painting.
bool rings(Mat& img, const std::vector<Ring>& rs, const Scalar& color, int thickness, LineType line_type,
           float opacity) {
  return render(img, color, opacity,
                [&](PixelSet& set) { return closed_shape(set, rs, thickness, line_type); });
}

// The polygons of a multi-polygon are united: each is filled on its own into the one pixel set.
template <class MultiPolygon>
bool multi_polygon(Mat& img, const MultiPolygon& shape, const Scalar& color, bool filled, int thickness,
                   LineType line_type, float opacity) {
  std::vector<std::vector<Ring>> polygons(shape.size());
  for (size_t i = 0; i < shape.size(); ++i) {
    add_polygon(polygons[i], shape[i]);
    for (const Ring& r : polygons[i]) {
      // All polygons are checked up front because the loop below drops the result of closed_shape.
      // Checking one by one while drawing could leave earlier polygons in the image when a later
      // one is refused.
      if (!finite(r)) return false;
    }
  }
  return render(img, color, opacity, [&](PixelSet& set) {
    // Passing a thickness of 0 is how filled asks closed_shape for a fill. Without it the usual
    // rule still applies, so a thickness of 0 or below or kFilled fills as well.
    for (const auto& rs : polygons) closed_shape(set, rs, filled ? 0 : thickness, line_type);
    return true;
  });
}

// Takes the full side lengths and the angle in radians, where the ellipse inscribed in such a
// rectangle is given half the sides. Widening to double happens before any corner is computed.
template <class RotateRect>
Ring corners(const RotateRect& r) {
  return rotated_rect_ring(pt(r.center), static_cast<double>(r.size.w), static_cast<double>(r.size.h),
                           static_cast<double>(r.radian.radian));
}

}  // namespace

bool draw(Mat& img, const mg::Ring2i& shape, const Scalar& color, int thickness, LineType line_type, float opacity) {
  return rings(img, {ring_of(shape)}, color, thickness, line_type, opacity);
}
bool draw(Mat& img, const mg::Ring2f& shape, const Scalar& color, int thickness, LineType line_type, float opacity) {
  return rings(img, {ring_of(shape)}, color, thickness, line_type, opacity);
}
bool draw(Mat& img, const mg::Polygon2i& shape, const Scalar& color, int thickness, LineType line_type,
          float opacity) {
  std::vector<Ring> rs;
  add_polygon(rs, shape);
  return rings(img, rs, color, thickness, line_type, opacity);
}
bool draw(Mat& img, const mg::Polygon2f& shape, const Scalar& color, int thickness, LineType line_type,
          float opacity) {
  std::vector<Ring> rs;
  add_polygon(rs, shape);
  return rings(img, rs, color, thickness, line_type, opacity);
}

// An integer rectangle is the block of w x h pixels from its minimum corner: filled, the
// half-open ring to min_corner + size; its outline runs through the border pixels.
bool draw(Mat& img, const mg::Rect2i& shape, const Scalar& color, int thickness, LineType line_type, float opacity) {
  // An empty rectangle has no pixels, yet it still goes through render so that an unusable image
  // or a NaN opacity gives false as for other shapes.
  if (shape.size.w == 0 || shape.size.h == 0) return render(img, color, opacity, [](PixelSet&) { return true; });
  const double x0 = shape.min_corner.x, y0 = shape.min_corner.y;
  // A plain fill needs the far edge one past the last pixel, whereas outlines and antialiased
  // fills use the last pixel itself. For corner (2, 3) and size 4 x 2 the block covers columns 2
  // to 5 and rows 3 to 4: the plain fill's ring reaches (6, 5), the other one (5, 4).
  const double end = fills(thickness, line_type) && line_type != kLineAA ? 0.0 : 1.0;
  // Summing in double keeps a corner near the top of the int range from overflowing when the size
  // is added.
  const double x1 = x0 + static_cast<double>(shape.size.w) - end, y1 = y0 + static_cast<double>(shape.size.h) - end;
  return rings(img, {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}}, color, thickness, line_type, opacity);
}
// A float rectangle is the region from its minimum corner to min_corner + size.
bool draw(Mat& img, const mg::Rect2f& shape, const Scalar& color, int thickness, LineType line_type, float opacity) {
  const double x0 = shape.min_corner.x, y0 = shape.min_corner.y;
  const double x1 = x0 + shape.size.w, y1 = y0 + shape.size.h;
  return rings(img, {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}}, color, thickness, line_type, opacity);
}
bool draw(Mat& img, const mg::RotateRect2i& shape, const Scalar& color, int thickness, LineType line_type,
          float opacity) {
  return rings(img, {corners(shape)}, color, thickness, line_type, opacity);
}
bool draw(Mat& img, const mg::RotateRect2f& shape, const Scalar& color, int thickness, LineType line_type,
          float opacity) {
  return rings(img, {corners(shape)}, color, thickness, line_type, opacity);
}
bool draw(Mat& img, const mg::MultiPolygon2i& shape, const Scalar& color, bool filled, int thickness,
          LineType line_type, float opacity) {
  return multi_polygon(img, shape, color, filled, thickness, line_type, opacity);
}
bool draw(Mat& img, const mg::MultiPolygon2f& shape, const Scalar& color, int thickness, LineType line_type,
          float opacity) {
  // This overload has no filled parameter, so only the thickness and the line type decide whether
  // the polygons are filled.
  return multi_polygon(img, shape, color, false, thickness, line_type, opacity);
}

}  // namespace ovix
