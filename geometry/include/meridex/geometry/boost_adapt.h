/*
 * Specialises Boost.Geometry's compile-time traits for the library's types; it creates no objects
 * and holds no state. An algorithm is chosen by a type's tag, then reaches coordinates through the
 * accessors: segments forward to their end points, polygons hand out references to their rings,
 * and rings are walked as ranges down to the points. Boxes differ, because their maximum corner is
 * computed on reading, so writing either corner also rewrites the size. A specialisation must be
 * visible before the first algorithm that uses its type is instantiated, otherwise Boost sees the
 * unspecialised trait.
 */
#pragma once
// Presents the library's value types to Boost.Geometry, so that its algorithms run on them
// directly without copying into Boost's model types. Include it only in .cpp files that call
// Boost.Geometry algorithms (it is kept out of the umbrella header on purpose).
//
//   Point2f / Point2i            point, 2-D Cartesian, dimension 0 = x, 1 = y
//   Segment2f / Segment2i        segment, index 0 = first, 1 = second
//   Rect2f / Rect2i              box; the maximum corner is min_corner + size (32-bit wrap for 2i)
//   Ring2f / Ring2i              ring, counter-clockwise, open
//   LineString2f / 2i            linestring
//   Polygon2f / 2i               polygon, exterior `outer`, interiors `inners`
//   MultiPoint2f / 2i            multi-point
//   MultiPolygon2f / 2i          multi-polygon
// Multi-line-strings, multi-segments, lines, rays, rotated rectangles, circles, ellipses and arcs
// are not registered.

#include <cstddef>
#include <vector>

#include <boost/geometry/core/access.hpp>
#include <boost/geometry/core/closure.hpp>
#include <boost/geometry/core/coordinate_dimension.hpp>
#include <boost/geometry/core/coordinate_system.hpp>
#include <boost/geometry/core/coordinate_type.hpp>
#include <boost/geometry/core/cs.hpp>
#include <boost/geometry/core/exterior_ring.hpp>
#include <boost/geometry/core/interior_rings.hpp>
#include <boost/geometry/core/interior_type.hpp>
#include <boost/geometry/core/point_order.hpp>
#include <boost/geometry/core/point_type.hpp>
#include <boost/geometry/core/ring_type.hpp>
#include <boost/geometry/core/tags.hpp>
#include <boost/version.hpp>

// The set operations, simplify and the linear/areal relate rely on fixes made after Boost 1.74;
// older headers found first on the include path would silently bring the old answers back.
static_assert(BOOST_VERSION >= 108100, "meridex::geometry needs Boost 1.81 or later");

#include "meridex/geometry/linear.h"
#include "meridex/geometry/point.h"
#include "meridex/geometry/sequences.h"
#include "meridex/geometry/shapes.h"

namespace boost {
namespace geometry {
namespace traits {

// ---- Points ----

#define MERIDEX_ADAPT_POINT(Type, Coord)                                   \
  template <>                                                              \
  struct tag<Type> {                                                       \
    typedef point_tag type;                                                \
  };                                                                       \
  template <>                                                              \
  struct coordinate_type<Type> {                                           \
    typedef Coord type;                                                    \
  };                                                                       \
  template <>                                                              \
  struct coordinate_system<Type> {                                         \
    typedef cs::cartesian type;                                            \
  };                                                                       \
  template <>                                                              \
  struct dimension<Type> : boost::mpl::int_<2> {};                         \
  template <>                                                              \
  struct access<Type, 0> {                                                 \
    static inline Coord get(const Type& p) { return p.x; }                 \
    static inline void set(Type& p, const Coord& value) { p.x = value; }   \
  };                                                                       \
  template <>                                                              \
  struct access<Type, 1> {                                                 \
    static inline Coord get(const Type& p) { return p.y; }                 \
    static inline void set(Type& p, const Coord& value) { p.y = value; }   \
  };

// Everything else here ends at these accessors: segments call them through geometry::get and
// geometry::set, and ring or line string elements are read through them. Coord has to match the
// type of the x and y members, because get returns a Coord by value and a mismatch would convert
// each coordinate silently.
MERIDEX_ADAPT_POINT(meridex::geometry::Point2f, float)
MERIDEX_ADAPT_POINT(meridex::geometry::Point2i, int)
#undef MERIDEX_ADAPT_POINT

// ---- Segments ----

#define MERIDEX_ADAPT_SEGMENT(Type, PointType, Coord)                                   \
  template <>                                                                           \
  struct tag<Type> {                                                                    \
    typedef segment_tag type;                                                           \
  };                                                                                    \
  template <>                                                                           \
  struct point_type<Type> {                                                             \
    typedef PointType type;                                                             \
  };                                                                                    \
  template <std::size_t Dimension>                                                      \
  struct indexed_access<Type, 0, Dimension> {                                           \
    static inline Coord get(const Type& s) { return geometry::get<Dimension>(s.first); } \
    static inline void set(Type& s, const Coord& value) { geometry::set<Dimension>(s.first, value); } \
  };                                                                                    \
  template <std::size_t Dimension>                                                      \
  struct indexed_access<Type, 1, Dimension> {                                           \
    static inline Coord get(const Type& s) { return geometry::get<Dimension>(s.second); } \
    static inline void set(Type& s, const Coord& value) { geometry::set<Dimension>(s.second, value); } \
  };

MERIDEX_ADAPT_SEGMENT(meridex::geometry::Segment2f, meridex::geometry::Point2f, float)
MERIDEX_ADAPT_SEGMENT(meridex::geometry::Segment2i, meridex::geometry::Point2i, int)
#undef MERIDEX_ADAPT_SEGMENT

// ---- Boxes: minimum corner stored, maximum corner derived from the size ----

template <>
struct tag<meridex::geometry::Rect2f> {
  // With box_tag Boost treats the type as an axis-aligned box described by four numbers, which it
  // asks for one at a time through the four indexed_access specialisations below.
  typedef box_tag type;
};
// A box is not a range, so Boost cannot work out its point type from a value type as it does for
// rings. Coordinate type, dimension and coordinate system all follow from the point named here.
template <>
struct point_type<meridex::geometry::Rect2f> {
  typedef meridex::geometry::Point2f type;
};
// The min_corner in the template arguments is Boost's index constant, whereas r.min_corner in the
// bodies is the rectangle's own member. The last argument is the dimension, 0 for x.
template <>
struct indexed_access<meridex::geometry::Rect2f, min_corner, 0> {
  static inline float get(const meridex::geometry::Rect2f& r) { return r.min_corner.x; }
  // Boost writes the corners independently of each other, so moving the minimum must leave the
  // maximum where it was, up to float rounding. The width takes up the difference: with x = 2 and
  // w = 5 the maximum is 7; setting the minimum to 4 gives w = (2 - 4) + 5 = 3, and the maximum is
  // still 7.
  static inline void set(meridex::geometry::Rect2f& r, const float& v) {
    // Must run before the assignment below, because it needs the old minimum; in the reverse order
    // the difference would be 0 and the maximum would move along with the minimum.
    r.size.w = (r.min_corner.x - v) + r.size.w;
    r.min_corner.x = v;
  }
};
// The y counterpart: with y = 10 and h = 4, setting the minimum to 8 gives h = (10 - 8) + 4 = 6,
// so the maximum stays at 14.
template <>
struct indexed_access<meridex::geometry::Rect2f, min_corner, 1> {
  static inline float get(const meridex::geometry::Rect2f& r) { return r.min_corner.y; }
  static inline void set(meridex::geometry::Rect2f& r, const float& v) {
    r.size.h = (r.min_corner.y - v) + r.size.h;
    r.min_corner.y = v;
  }
};
// The maximum has no storage of its own. Writing it changes only the width, measured from the
// current minimum, and reading adds the two again, so the result is as exact as float addition
// allows.
template <>
struct indexed_access<meridex::geometry::Rect2f, max_corner, 0> {
  static inline float get(const meridex::geometry::Rect2f& r) { return r.min_corner.x + r.size.w; }
  // No ordering check is made, so the width may be negative between two writes. Moving a box from
  // 2..7 to 10..12, minimum first, gives w = (2 - 10) + 5 = -3, and this setter then makes it 12 -
  // 10 = 2.
  static inline void set(meridex::geometry::Rect2f& r, const float& v) { r.size.w = v - r.min_corner.x; }
};
template <>
struct indexed_access<meridex::geometry::Rect2f, max_corner, 1> {
  static inline float get(const meridex::geometry::Rect2f& r) { return r.min_corner.y + r.size.h; }
  static inline void set(meridex::geometry::Rect2f& r, const float& v) { r.size.h = v - r.min_corner.y; }
};

// The integer box follows the same scheme as the float one, but its size arithmetic is done modulo
// 2^32, so extents wider than the int range survive being written and read back.
template <>
struct tag<meridex::geometry::Rect2i> {
  typedef box_tag type;
};
template <>
struct point_type<meridex::geometry::Rect2i> {
  typedef meridex::geometry::Point2i type;
};
template <>
struct indexed_access<meridex::geometry::Rect2i, min_corner, 0> {
  static inline int get(const meridex::geometry::Rect2i& r) { return r.min_corner.x; }
  // Keeps the maximum corner fixed, as in the float version, and here exactly, since modular
  // arithmetic does not round.
  static inline void set(meridex::geometry::Rect2i& r, const int& v) {
    // The casts matter: signed subtraction of distant coordinates could overflow, which is
    // undefined, while unsigned subtraction wraps. With x = 2, w = 5 and v = 4, the difference 2 -
    // 4 is 4294967294, and adding 5 wraps to 3. The old minimum is needed here, so this line comes
    // before the assignment.
    r.size.w = (static_cast<unsigned>(r.min_corner.x) - static_cast<unsigned>(v)) + r.size.w;
    r.min_corner.x = v;
  }
};
// Same arithmetic on y and h, with the same need to update the size while the old minimum is still
// stored.
template <>
struct indexed_access<meridex::geometry::Rect2i, min_corner, 1> {
  static inline int get(const meridex::geometry::Rect2i& r) { return r.min_corner.y; }
  static inline void set(meridex::geometry::Rect2i& r, const int& v) {
    r.size.h = (static_cast<unsigned>(r.min_corner.y) - static_cast<unsigned>(v)) + r.size.h;
    r.min_corner.y = v;
  }
};
template <>
struct indexed_access<meridex::geometry::Rect2i, max_corner, 0> {
  // Uses wrap_add rather than a plain sum because the stored width may stand for an extent beyond
  // the int range; the wrapping addition reverses the wrapping subtraction in the setter.
  static inline int get(const meridex::geometry::Rect2i& r) {
    return meridex::geometry::detail::wrap_add(r.min_corner.x, r.size.w);
  }
  static inline void set(meridex::geometry::Rect2i& r, const int& v) {
    // For a minimum of -2000000000 and a maximum of 2000000000 the difference is 4000000000, too
    // large for an int but exact as a 32-bit unsigned value. Adding it back to the minimum modulo
    // 2^32 gives 2000000000 again.
    r.size.w = static_cast<unsigned>(v) - static_cast<unsigned>(r.min_corner.x);
  }
};
template <>
struct indexed_access<meridex::geometry::Rect2i, max_corner, 1> {
  static inline int get(const meridex::geometry::Rect2i& r) {
    return meridex::geometry::detail::wrap_add(r.min_corner.y, r.size.h);
  }
  // Only the height changes; min_corner.y is the reference point and stays untouched, so x and y
  // can be written in any order.
  static inline void set(meridex::geometry::Rect2i& r, const int& v) {
    r.size.h = static_cast<unsigned>(v) - static_cast<unsigned>(r.min_corner.y);
  }
};

// ---- Point sequences ----

#define MERIDEX_ADAPT_RING(Type)                         \
  template <>                                            \
  struct tag<Type> {                                     \
    typedef ring_tag type;                               \
  };                                                     \
  template <>                                            \
  struct point_order<Type> {                             \
    static const order_selector value = counterclockwise; \
  };                                                     \
  template <>                                            \
  struct closure<Type> {                                 \
    static const closure_selector value = open;          \
  };

// Both settings differ from Boost's defaults, which are clockwise and closed. Counter-clockwise
// makes the area of (0,0), (1,0), (1,1), (0,1) come out as +1 instead of -1, and open makes Boost
// supply the edge from the last point back to the first. Changing either would alter the meaning
// of every stored ring and break the agreement with the form described in correct.h.
MERIDEX_ADAPT_RING(meridex::geometry::Ring2f)
MERIDEX_ADAPT_RING(meridex::geometry::Ring2i)
#undef MERIDEX_ADAPT_RING

template <>
struct tag<meridex::geometry::LineString2f> {
  // The tag is enough for a line string: Boost takes the point type from the range's value type.
  // Order and closure do not apply, so the last point is not joined to the first.
  typedef linestring_tag type;
};
template <>
struct tag<meridex::geometry::LineString2i> {
  typedef linestring_tag type;
};
template <>
struct tag<meridex::geometry::MultiPoint2f> {
  // Marks the points as an unordered set without edges. Without its own tag, a container of points
  // gives Boost no way to tell this type from a line string or a ring.
  typedef multi_point_tag type;
};
template <>
struct tag<meridex::geometry::MultiPoint2i> {
  typedef multi_point_tag type;
};
template <>
struct tag<meridex::geometry::MultiPolygon2f> {
  // Boost finds the member polygon through the container's value type, which must itself be
  // registered as a polygon. That registration may follow further down, since this tag alone
  // instantiates nothing that needs it.
  typedef multi_polygon_tag type;
};
template <>
struct tag<meridex::geometry::MultiPolygon2i> {
  typedef multi_polygon_tag type;
};

// ---- Polygons ----

#define MERIDEX_ADAPT_POLYGON(Type, RingType)                                                 \
  template <>                                                                                 \
  struct tag<Type> {                                                                          \
    typedef polygon_tag type;                                                                 \
  };                                                                                          \
  template <>                                                                                 \
  struct ring_const_type<Type> {                                                              \
    typedef const RingType& type;                                                             \
  };                                                                                          \
  template <>                                                                                 \
  struct ring_mutable_type<Type> {                                                            \
    typedef RingType& type;                                                                   \
  };                                                                                          \
  template <>                                                                                 \
  struct interior_const_type<Type> {                                                          \
    typedef const std::vector<RingType>& type;                                                \
  };                                                                                          \
  template <>                                                                                 \
  struct interior_mutable_type<Type> {                                                        \
    typedef std::vector<RingType>& type;                                                      \
  };                                                                                          \
  template <>                                                                                 \
  struct exterior_ring<Type> {                                                                \
    static inline RingType& get(Type& p) { return p.outer; }                                  \
    static inline const RingType& get(const Type& p) { return p.outer; }                      \
  };                                                                                          \
  template <>                                                                                 \
  struct interior_rings<Type> {                                                               \
    static inline std::vector<RingType>& get(Type& p) { return p.inners; }                    \
    static inline const std::vector<RingType>& get(const Type& p) { return p.inners; }        \
  };

// Outer ring and holes share one ring type, so orientation and closure come from the ring
// registration and are not repeated here; Boost expects holes in the opposite direction, which is
// clockwise. The accessors return references, so algorithms that modify a polygon edit `outer` and
// `inners` in place. The `inners` member must be exactly a std::vector of the ring type for those
// references to bind.
MERIDEX_ADAPT_POLYGON(meridex::geometry::Polygon2f, meridex::geometry::Ring2f)
MERIDEX_ADAPT_POLYGON(meridex::geometry::Polygon2i, meridex::geometry::Ring2i)
#undef MERIDEX_ADAPT_POLYGON

}  // namespace traits
}  // namespace geometry
}  // namespace boost
