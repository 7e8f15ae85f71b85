// The names and little shape builders that the geometry tests share, so that each test file
// starts at its cases.
#pragma once

#include "meridex/geometry.h"

namespace mg = meridex::geometry;
using mg::Circle2f;
using mg::Circle2i;
using mg::Ellipse2f;
using mg::Line2f;
using mg::LineString2f;
using mg::LineString2i;
using mg::MultiPoint2f;
using mg::MultiPoint2i;
using mg::MultiPolygon2f;
using mg::MultiPolygon2i;
using mg::Point2f;
using mg::Point2i;
using mg::Polygon2f;
using mg::Polygon2i;
using mg::Radian;
using mg::Rect2f;
using mg::Rect2i;
using mg::Ring2f;
using mg::Ring2i;
using mg::RotateRect2f;
using mg::RotateRect2i;
using mg::Segment2f;
using mg::Segment2i;
using mg::Size2f;
using mg::Size2i;
using mg::Vector2f;
using mg::Vector2i;

// An axis-aligned square with its lower-left corner at (x0, y0), counter-clockwise (an outer ring).
inline Ring2f square_f(float x0 = 0, float y0 = 0, float side = 1) {
  return Ring2f{{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
}
inline Ring2i square_i(int x0, int y0, int side) {
  return Ring2i{{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
}

// The same square clockwise, the orientation of an inner ring.
inline Ring2f cw_square_f(float x0, float y0, float side) {
  return Ring2f{{x0, y0}, {x0, y0 + side}, {x0 + side, y0 + side}, {x0 + side, y0}};
}
inline Ring2i cw_square_i(int x0, int y0, int side) {
  return Ring2i{{x0, y0}, {x0, y0 + side}, {x0 + side, y0 + side}, {x0 + side, y0}};
}

// The 10-wide square at the origin with the 4-wide square hole at (3, 3).
inline Polygon2f holed_square_f() { return Polygon2f{square_f(0, 0, 10), cw_square_f(3, 3, 4)}; }
inline Polygon2i holed_square_i() { return Polygon2i{square_i(0, 0, 10), cw_square_i(3, 3, 4)}; }
