#pragma once
// Drawing of geometry values into an image, in place.
//
// Every function draws into a two-dimensional matrix of any depth with 1 to 4 channels; the
// colour's first channels give the value written.  It answers false, drawing nothing, when the
// image is empty, has more than two dimensions or more than 4 channels, when a coordinate, size or
// the opacity is not a number, or when a parameter is out of its range (an unknown marker type, a
// shift outside [0, 31]); otherwise it answers true, also when nothing of the shape falls inside
// the image.  Pixels outside the image are never touched, whatever the coordinates.
//
// Pixel (x, y) is the unit square centred on the point (x, y).
// - thickness: the width of a stroke in pixels; 1 or less draws the one-pixel line of the line
//   type.  For closed shapes (rings, polygons, rectangles, circles, ellipses) a thickness of 0 or
//   below, or the line type kFilled, fills the shape instead: the pixels whose point (x, y) lies
//   inside it, left and top edges inside, right and bottom edges outside (ellipses and circles
//   exactly, not as polygons), the very pixels of the region made from the same geometry; an
//   integer rectangle fills its w x h pixels.  kLineAA fills add an anti-aliased outline.
// - line_type: kLine4 draws 4-connected one-pixel lines, kLineAA anti-aliased lines and edges;
//   every other value draws 8-connected lines.  Wider strokes are round-capped and round-joined.
// - opacity: each pixel a shape covers is blended once, dst * (1 - opacity) + colour * opacity
//   (clamped to [0, 1]); with kLineAA the coverage of the pixel scales the opacity.

#include <vector>

#include "meridex/geometry/linear.h"
#include "meridex/geometry/point.h"
#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"
#include "ovix/core/mat.h"
#include "ovix/core/types.h"
#include "ovix/draw/draw.h"

namespace ovix {

namespace mg = meridex::geometry;

// Markers: marker_size is the length of the marker's axis (the circle's diameter).
bool draw(Mat& img, const mg::Point2i& point, const Scalar& color, MarkerType marker_type = kMarkerCircle,
          int marker_size = 9, int thickness = 1, LineType line_type = kLine8, float opacity = 1.0f);
bool draw(Mat& img, const mg::Point2f& point, const Scalar& color, MarkerType marker_type = kMarkerCircle,
          int marker_size = 9, int thickness = 1, LineType line_type = kLine8, float opacity = 1.0f);
bool draw(Mat& img, const mg::MultiPoint2i& points, const Scalar& color, MarkerType marker_type = kMarkerCircle,
          int marker_size = 9, int thickness = 1, LineType line_type = kLine8, float opacity = 1.0f);
bool draw(Mat& img, const mg::MultiPoint2f& points, const Scalar& color, MarkerType marker_type = kMarkerCircle,
          int marker_size = 9, int thickness = 1, LineType line_type = kLine8, float opacity = 1.0f);
bool draw_marker(Mat& img, Point position, const Scalar& color, MarkerType marker_type = kMarkerCross,
                 int marker_size = 20, int thickness = 1, LineType line_type = kLine8, float opacity = 1.0f);

// Line-like shapes.  Infinite lines and rays are cut at the image border; a line string is open,
// a contour of the contour list is closed.
#define OVIX_DRAW_SHAPE(TYPE)                                                                  \
  bool draw(Mat& img, const TYPE& shape, const Scalar& color, int thickness = 1, LineType line_type = kLine8, \
            float opacity = 1.0f);
OVIX_DRAW_SHAPE(mg::Line2f)
OVIX_DRAW_SHAPE(mg::Segment2i)
OVIX_DRAW_SHAPE(mg::Segment2f)
OVIX_DRAW_SHAPE(mg::Ray2i)
OVIX_DRAW_SHAPE(mg::Ray2f)
OVIX_DRAW_SHAPE(mg::LineString2i)
OVIX_DRAW_SHAPE(mg::LineString2f)
OVIX_DRAW_SHAPE(mg::MultiLineString2i)
OVIX_DRAW_SHAPE(mg::MultiLineString2f)
OVIX_DRAW_SHAPE(std::vector<std::vector<mg::Point2i>>)

// Closed shapes.  Polygons fill by the even-odd rule, so inner rings are holes whatever their
// orientation; the polygons of a multi-polygon are united.  A Rect2i is the block of w x h pixels
// from its minimum corner, a Rect2f the region from min_corner to min_corner + size, a rotated
// rectangle the region of half its size around its centre, turned by its angle.
OVIX_DRAW_SHAPE(mg::Ring2i)
OVIX_DRAW_SHAPE(mg::Ring2f)
OVIX_DRAW_SHAPE(mg::Polygon2i)
OVIX_DRAW_SHAPE(mg::Polygon2f)
OVIX_DRAW_SHAPE(mg::Rect2i)
OVIX_DRAW_SHAPE(mg::Rect2f)
OVIX_DRAW_SHAPE(mg::RotateRect2i)
OVIX_DRAW_SHAPE(mg::RotateRect2f)
OVIX_DRAW_SHAPE(mg::MultiPolygon2f)
OVIX_DRAW_SHAPE(mg::Circle2i)
OVIX_DRAW_SHAPE(mg::Circle2f)
// An arc is always an open curve: a thickness of 0 or below draws its one-pixel line.
OVIX_DRAW_SHAPE(mg::Arc2f)
#undef OVIX_DRAW_SHAPE
// filled fills every polygon (as a thickness of 0 or below does).
bool draw(Mat& img, const mg::MultiPolygon2i& shape, const Scalar& color, bool filled = false, int thickness = 1,
          LineType line_type = kLine8, float opacity = 1.0f);

// Elliptic arcs from start_angle to end_angle, measured from the major axis (angle = its
// direction, clockwise in image coordinates as x grows right and y down); filling draws the
// sector.  When start_angle > end_angle the two are swapped; a span of a full turn or more draws
// the whole ellipse.
bool draw(Mat& img, const mg::Ellipse2f& ellipse, const mg::Radian& start_angle, const mg::Radian& end_angle,
          const Scalar& color, int thickness = 1, LineType line_type = kLine8, float opacity = 1.0f);
bool draw_ellipse(Mat& img, const mg::Ellipse2f& ellipse, const mg::Radian& start_angle,
                  const mg::Radian& end_angle, const Scalar& color, int thickness = 1,
                  LineType line_type = kLine8, float opacity = 1.0f);
// Centre and semi-axes carry shift fractional bits (0 to 31).
bool draw_ellipse(Mat& img, const Point& center, const Size& axes, const mg::Radian& angle,
                  const mg::Radian& start_angle, const mg::Radian& end_angle, const Scalar& color,
                  int thickness = 1, LineType line_type = kLine8, int shift = 0, float opacity = 1.0f);
// The ellipse inscribed in the rotated rectangle.
bool draw_ellipse(Mat& img, const mg::RotateRect2i& rect, const Scalar& color, int thickness = 1,
                  LineType line_type = kLine8, float opacity = 1.0f);
bool draw_ellipse(Mat& img, const mg::RotateRect2f& rect, const Scalar& color, int thickness = 1,
                  LineType line_type = kLine8, float opacity = 1.0f);

}  // namespace ovix
