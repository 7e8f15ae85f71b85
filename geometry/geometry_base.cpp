/*
 * Maps geometry type codes to printable names through one constant table, read directly by
 * geometry_type_name and, with the object's own type(), by IGeometry::type_name.
 */
#include "meridex/geometry/geometry_base.h"

namespace meridex {
namespace geometry {

namespace {
// The position is the type code, so the order must match the GeometryType values. Names come in
// pairs, 2f at the even index and 2i at the next odd one: Point2f is 4, Point2i is 5. PlaceHolder
// entries keep the later positions from shifting. A missing entry would leave a null pointer at
// the end.
const char* const kTypeNames[kGeometryTypeCount] = {
    "meridex::geometry::Radian",       "PlaceHolder::Radian",
    "meridex::geometry::Size2f",       "meridex::geometry::Size2i",
    "meridex::geometry::Point2f",      "meridex::geometry::Point2i",
    "meridex::geometry::Vector2f",     "meridex::geometry::Vector2i",
    "meridex::geometry::Segment2f",    "meridex::geometry::Segment2i",
    "meridex::geometry::Line2f",       "PlaceHolder::Line2i",
    "meridex::geometry::Ray2f",        "meridex::geometry::Ray2i",
    "meridex::geometry::Ring2f",       "meridex::geometry::Ring2i",
    "meridex::geometry::Rect2f",       "meridex::geometry::Rect2i",
    "meridex::geometry::Polygon2f",    "meridex::geometry::Polygon2i",
    "meridex::geometry::RotateRect2f", "meridex::geometry::RotateRect2i",
    "meridex::geometry::Arc2f",        "PlaceHolder::Arc2i",
    "meridex::geometry::Circle2f",     "meridex::geometry::Circle2i",
    "meridex::geometry::LineString2f", "meridex::geometry::LineString2i",
    "meridex::geometry::MultiPoint2f", "meridex::geometry::MultiPoint2i",
    "meridex::geometry::MultiPolygon2f", "meridex::geometry::MultiPolygon2i",
    "meridex::geometry::Ellipse2f",    "PlaceHolder::Ellipse2i",
    "meridex::geometry::MultiSegment2f", "PlaceHolder::MultiSegment2i",
    "meridex::geometry::MultiLineString2f", "meridex::geometry::MultiLineString2i",
};
}  // namespace

// The code is used as an index without a range check, so it must be at least 0 and below
// kGeometryTypeCount.
const char* geometry_type_name(IGeometry::GeometryType code) { return kTypeNames[code]; }

const char* IGeometry::type_name() const { return kTypeNames[type()]; }

}  // namespace geometry
}  // namespace meridex
