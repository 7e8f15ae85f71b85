// Markers at points: one marker per point, all of one call painted together.

#include <cmath>

#include "detail/render.h"
#include "ovix/draw/shapes.h"

namespace ovix {

using namespace draw_detail;

namespace {

// Draws markers by stroking a few segments or a closed ring around each point. The draw overloads
// and draw_marker all go to markers(), which checks the size, the type and every point, then calls
// marker() for each point inside a single render. Since all strokes land in one pixel set that is
// painted once, overlapping markers are not blended twice at partial opacity. One bad point
// therefore refuses the whole call, while an empty list draws nothing and succeeds if render
// accepts the image and opacity.
constexpr double kTwoPi = 6.283185307179586;

// Adds the strokes of one marker of axis length size centred at p; false for an unknown type.
bool marker(PixelSet& set, Pt p, int type, int size, int thickness, int line_type) {
  const double h = size / 2.0;
  // Half the extent of a diagonal along each axis, so tilted strokes are as long as upright ones.
  // For size 10, h is 5 and d about 3.54, and the diagonal from (-d, -d) to (d, d) again measures
  // 10.
  const double d = h / std::sqrt(2.0);
  auto seg = [&](double x0, double y0, double x1, double y1) {
    stroke(set, {{p.x + x0, p.y + y0}, {p.x + x1, p.y + y1}}, false, thickness, line_type);
  };
  // The corners are given relative to the marker's centre; the ring is taken by value so that it
  // can be shifted in place.
  auto poly = [&](Ring r) {
    for (Pt& q : r) q = {p.x + q.x, p.y + q.y};
    stroke(set, r, true, thickness, line_type);
  };
  switch (type) {
    case kMarkerCircle: {
      // This ring is already centred at p, so it must not pass through poly, which would add p
      // again. Its last point repeats the first and is dropped because the stroke is closed.
      Ring r = ellipse_arc(p, h, h, 0.0, 0.0, kTwoPi);
      r.pop_back();
      stroke(set, r, true, thickness, line_type);
      return true;
    }
    case kMarkerCross:
      seg(-h, 0, h, 0);
      seg(0, -h, 0, h);
      return true;
    case kMarkerTiltedCross:
      seg(-d, -d, d, d);
      seg(-d, d, d, -d);
      return true;
    case kMarkerStar:
      seg(-h, 0, h, 0);
      seg(0, -h, 0, h);
      seg(-d, -d, d, d);
      seg(-d, d, d, -d);
      return true;
    case kMarkerDiamond:
      poly({{0, -h}, {h, 0}, {0, h}, {-h, 0}});
      return true;
    case kMarkerSquare:
      poly({{-h, -h}, {h, -h}, {h, h}, {-h, h}});
      return true;
    case kMarkerTriangleUp:
      // Image rows grow downwards, so the corner at -h is the top one.
      poly({{0, -h}, {h, h}, {-h, h}});
      return true;
    case kMarkerTriangleDown:
      poly({{0, h}, {-h, -h}, {h, -h}});
      return true;
    default:
      return false;
  }
}

template <class Points>
bool markers(Mat& img, const Points& points, const Scalar& color, MarkerType type, int size, int thickness,
             LineType line_type, float opacity) {
  // The type has to be refused here, because the loop below ignores what marker() returns. A size
  // of 0 is accepted and shrinks the marker onto its point.
  if (size < 0 || type < kMarkerCircle || type > kMarkerTriangleDown) return false;
  // Every point is checked before the first stroke, as pixels may be written directly at full
  // opacity.
  for (const auto& q : points) {
    const Pt p = pt(q);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  }
  // Markers are made of strokes only, so kFilled is replaced by a plain 8-connected line instead
  // of reaching stroke.
  const int stroke_type = line_type == kFilled ? kLine8 : line_type;
  return render(img, color, opacity, [&](PixelSet& set) {
    for (const auto& q : points) {
      marker(set, pt(q), type, size, thickness, stroke_type);
    }
    return true;
  });
}

}  // namespace

bool draw(Mat& img, const mg::Point2i& point, const Scalar& color, MarkerType marker_type, int marker_size,
          int thickness, LineType line_type, float opacity) {
  return markers(img, std::vector<mg::Point2i>{point}, color, marker_type, marker_size, thickness, line_type, opacity);
}
bool draw(Mat& img, const mg::Point2f& point, const Scalar& color, MarkerType marker_type, int marker_size,
          int thickness, LineType line_type, float opacity) {
  return markers(img, std::vector<mg::Point2f>{point}, color, marker_type, marker_size, thickness, line_type, opacity);
}
bool draw(Mat& img, const mg::MultiPoint2i& points, const Scalar& color, MarkerType marker_type, int marker_size,
          int thickness, LineType line_type, float opacity) {
  return markers(img, points, color, marker_type, marker_size, thickness, line_type, opacity);
}
bool draw(Mat& img, const mg::MultiPoint2f& points, const Scalar& color, MarkerType marker_type, int marker_size,
          int thickness, LineType line_type, float opacity) {
  return markers(img, points, color, marker_type, marker_size, thickness, line_type, opacity);
}
bool draw_marker(Mat& img, Point position, const Scalar& color, MarkerType marker_type, int marker_size,
                 int thickness, LineType line_type, float opacity) {
  // The single position is wrapped in a one-element list to share the checks and the drawing loop.
  return markers(img, std::vector<Point>{position}, color, marker_type, marker_size, thickness, line_type, opacity);
}

}  // namespace ovix
