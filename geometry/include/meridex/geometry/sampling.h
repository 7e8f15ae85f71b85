#pragma once
// Shapes turned into discrete samples: points on a circle or an ellipse, horizontal runs on the
// integer rows an areal geometry covers, and points placed along a line string.

#include <cstddef>

namespace meridex {
namespace geometry {

struct Point2f;
struct Point2i;
struct MultiPoint2f;
struct MultiPoint2i;
struct LineString2f;
struct LineString2i;
struct Circle2f;
struct Ellipse2f;
struct Ring2f;
struct Ring2i;
struct Polygon2f;
struct Polygon2i;
struct MultiPolygon2f;
struct MultiPolygon2i;
struct MultiSegment2f;

// Requests beyond 2^26 points (sampling) or 2^26 row crossings (segment_sampling) throw
// std::length_error instead of exhausting memory.

// max(count, 3) points in order of increasing angle, as an open ring; the first point is the end of
// the radius along +x (circle) or of the major semi-axis (ellipse).
Ring2f sampling(const Circle2f& circle, size_t count);
Ring2f sampling(const Ellipse2f& ellipse, size_t count);

// Scan-line runs on every integer row y with ymin <= y < ymax of the shape, ordered by row and
// then by x, each running left to right. Non-finite coordinates and crossings are skipped.
MultiSegment2f segment_sampling(const Ring2f& ring);
MultiSegment2f segment_sampling(const Ring2i& ring);
MultiSegment2f segment_sampling(const Polygon2f& polygon);
MultiSegment2f segment_sampling(const Polygon2i& polygon);
MultiSegment2f segment_sampling(const MultiPolygon2f& polygons);
MultiSegment2f segment_sampling(const MultiPolygon2i& polygons);

// The point at `distance` along the line string from its first point. An empty line string throws
// boost::geometry::empty_input_exception.
void line_interpolate(const LineString2f& line, const float& distance, Point2f& point);
void line_interpolate(const LineString2i& line, const float& distance, Point2i& point);
// Appends the points at distance, 2 distance, ... along the line string; `points` keeps its former
// points and is left unchanged when the call throws.
void line_interpolate(const LineString2f& line, const float& distance, MultiPoint2f& points);
void line_interpolate(const LineString2i& line, const float& distance, MultiPoint2i& points);

}  // namespace geometry
}  // namespace meridex
