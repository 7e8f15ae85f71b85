#include <cstdio>

#include "meridex/geometry.h"

int main() {
  using namespace meridex::geometry;

  // Points and vectors: a point minus a point is a vector; integer meets float gives float.
  const Point2f a(1.5f, 2.0f);
  const Point2i b(4, 6);
  const Vector2f ab = b - a;
  std::printf("a->b = (%g, %g), length %g, azimuth %g deg\n", ab.x, ab.y, ab.length(), ab.azimuth().degree());

  // A square with a square hole: outer ring counter-clockwise, hole clockwise, both open.
  const Polygon2f square{Ring2f{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, Ring2f{{1, 1}, {1, 2}, {2, 2}, {2, 1}}};
  std::printf("area %g, perimeter %g\n", square.area(), square.perimeter());

  // WKT out and back in.
  const std::string text = geometry_to_wkt(square);
  std::printf("%s\n", text.c_str());
  std::printf("detected as %s\n", wkt_geoemtry_type_name(text).c_str());
  Polygon2i read_back;
  geometry_read_wkt(text, read_back);
  std::printf("read back: outer ring of %zu points, %zu hole(s)\n", read_back.outer.size(), read_back.inners.size());

  try {
    Point2i p;
    geometry_read_wkt("POINT(1)", p);
  } catch (const WktReadError& e) {
    std::printf("%s: %s\n", e.name().c_str(), e.what());
  }

  // Float to integer conversion with both strategies.
  const Point2f half(2.5f, -2.5f);
  const Point2i rounded = convert_to_int(half, kRoundToNearestInt);
  const Point2i truncated = convert_to_int(half, kRetainIntPart);
  std::printf("(2.5, -2.5) rounds to (%d, %d), truncates to (%d, %d)\n", rounded.x, rounded.y, truncated.x,
              truncated.y);

  // A rotated rectangle and the type table.
  const RotateRect2f rect(Point2f(0, 0), Size2f(4, 2), Radian::FromDegree(30));
  const Rect2f box = rect.bounding_box();
  std::printf("%s bounding box at (%g, %g) size %g x %g\n", rect.type_name(), box.min_corner.x, box.min_corner.y,
              box.size.w, box.size.h);
  return 0;
}
