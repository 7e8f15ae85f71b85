// Archive layouts of the geometry values: their fields in order, no version word; sequences as a
// u64 count and their elements.  The 2i and 2f forms share a layout and reading converts nothing.

#include "serialize/detail/archive_io.h"

namespace ovix {
namespace serialize {
namespace {

namespace g = meridex::geometry;
using detail::field;
using detail::Writer;
using Input = cereal::BinaryInputArchive;

// ---- plain values ----
//
// Each layout is one field list (detail::field) that save_layout and load_layout of a type run.

template <class Ar, class P>
void xy(Ar& ar, P& p) {
  field(ar, p.x);
  field(ar, p.y);
}
template <class Ar, class S>
void wh(Ar& ar, S& s) {
  field(ar, s.w);
  field(ar, s.h);
}
template <class Ar, class R>
void radian_fields(Ar& ar, R& r) {
  field(ar, r.radian);
}
template <class Ar, class S>
void segment_fields(Ar& ar, S& s) {
  xy(ar, s.first);
  xy(ar, s.second);
}
template <class Ar, class L>
void line_fields(Ar& ar, L& l) {
  field(ar, l.a);
  field(ar, l.b);
  field(ar, l.c);
}
template <class Ar, class R>
void ray_fields(Ar& ar, R& r) {
  xy(ar, r.start);
  xy(ar, r.direction);
}
template <class Ar, class R>
void rect_fields(Ar& ar, R& r) {
  xy(ar, r.min_corner);
  wh(ar, r.size);
}
template <class Ar, class R>
void rotated_fields(Ar& ar, R& r) {
  xy(ar, r.center);
  wh(ar, r.size);
  field(ar, r.radian.radian);
}
template <class Ar, class A>
void arc_fields(Ar& ar, A& a) {
  xy(ar, a.center);
  field(ar, a.radius);
  field(ar, a.start_angle.radian);
  field(ar, a.end_angle.radian);
}
template <class Ar, class C>
void circle_fields(Ar& ar, C& c) {
  xy(ar, c.center);
  field(ar, c.radius);
}
template <class Ar, class E>
void ellipse_fields(Ar& ar, E& e) {
  xy(ar, e.center);
  wh(ar, e.axis);
  field(ar, e.radian.radian);
}

#define OVIX_PLAIN_LAYOUT(T, FIELDS)                          \
  void save_layout(Writer& ar, const T& v) { FIELDS(ar, v); } \
  void load_layout(Input& ar, T& v) { FIELDS(ar, v); }
OVIX_PLAIN_LAYOUT(g::Radian, radian_fields)
OVIX_PLAIN_LAYOUT(g::Point2f, xy)
OVIX_PLAIN_LAYOUT(g::Point2i, xy)
OVIX_PLAIN_LAYOUT(g::Vector2f, xy)
OVIX_PLAIN_LAYOUT(g::Vector2i, xy)
OVIX_PLAIN_LAYOUT(g::Size2f, wh)
OVIX_PLAIN_LAYOUT(g::Size2i, wh)
OVIX_PLAIN_LAYOUT(g::Segment2f, segment_fields)
OVIX_PLAIN_LAYOUT(g::Segment2i, segment_fields)
OVIX_PLAIN_LAYOUT(g::Line2f, line_fields)
OVIX_PLAIN_LAYOUT(g::Ray2f, ray_fields)
OVIX_PLAIN_LAYOUT(g::Ray2i, ray_fields)
OVIX_PLAIN_LAYOUT(g::Rect2f, rect_fields)
OVIX_PLAIN_LAYOUT(g::Rect2i, rect_fields)
OVIX_PLAIN_LAYOUT(g::RotateRect2f, rotated_fields)
OVIX_PLAIN_LAYOUT(g::RotateRect2i, rotated_fields)
OVIX_PLAIN_LAYOUT(g::Arc2f, arc_fields)
OVIX_PLAIN_LAYOUT(g::Circle2f, circle_fields)
OVIX_PLAIN_LAYOUT(g::Circle2i, circle_fields)
OVIX_PLAIN_LAYOUT(g::Ellipse2f, ellipse_fields)
#undef OVIX_PLAIN_LAYOUT

// ---- point and segment sequences ----
//
// The elements go out as one block written in place; they come in as one block when all of them are there, and
// field by field otherwise, so that a short input fails at the first missing field with the
// fields before it read.

template <class Seq>
void save_points(Writer& ar, const Seq& points) {
  static_assert(sizeof(points[0].x) == 4, "point fields are 4 bytes");
  ar(cereal::make_size_tag(static_cast<uint64_t>(points.size())));
  std::vector<char>& bytes = detail::writer_of(ar).sink.bytes;
  const size_t at = bytes.size();
  bytes.resize(at + points.size() * 8);
  char* out = bytes.data() + at;
  for (const auto& p : points) {
    std::memcpy(out, &p.x, 4);
    std::memcpy(out + 4, &p.y, 4);
    out += 8;
  }
}

template <class Seq>
void load_points(Input& ar, Seq& points) {
  using Elem = typename Seq::value_type;
  const uint64_t n = detail::read_count(ar, 8, sizeof(Elem));
  points.resize(static_cast<size_t>(n));
  detail::MemoryBuf& source = detail::reader_of(ar).source;
  if (n <= source.remaining() / 8) {
    const char* in = source.current();
    for (auto& p : points) {
      std::memcpy(&p.x, in, 4);
      std::memcpy(&p.y, in + 4, 4);
      in += 8;
    }
    source.advance(static_cast<size_t>(n) * 8);
    return;
  }
  for (auto& p : points) xy(ar, p);
}

void save_layout(Writer& ar, const Point2fVector& v) { save_points(ar, v); }
void load_layout(Input& ar, Point2fVector& v) { load_points(ar, v); }
void save_layout(Writer& ar, const Point2iVector& v) { save_points(ar, v); }
void load_layout(Input& ar, Point2iVector& v) { load_points(ar, v); }
void save_layout(Writer& ar, const g::LineString2f& v) { save_points(ar, v); }
void load_layout(Input& ar, g::LineString2f& v) { load_points(ar, static_cast<Point2fVector&>(v)); }
void save_layout(Writer& ar, const g::LineString2i& v) { save_points(ar, v); }
void load_layout(Input& ar, g::LineString2i& v) { load_points(ar, static_cast<Point2iVector&>(v)); }
void save_layout(Writer& ar, const g::Ring2f& v) { save_points(ar, v); }
void load_layout(Input& ar, g::Ring2f& v) { load_points(ar, static_cast<Point2fVector&>(v)); }
void save_layout(Writer& ar, const g::Ring2i& v) { save_points(ar, v); }
void load_layout(Input& ar, g::Ring2i& v) { load_points(ar, static_cast<Point2iVector&>(v)); }
void save_layout(Writer& ar, const g::MultiPoint2f& v) { save_points(ar, v); }
void load_layout(Input& ar, g::MultiPoint2f& v) { load_points(ar, static_cast<Point2fVector&>(v)); }
void save_layout(Writer& ar, const g::MultiPoint2i& v) { save_points(ar, v); }
void load_layout(Input& ar, g::MultiPoint2i& v) { load_points(ar, static_cast<Point2iVector&>(v)); }

void save_layout(Writer& ar, const g::MultiSegment2f& v) {
  ar(cereal::make_size_tag(static_cast<uint64_t>(v.size())));
  for (const auto& s : v) segment_fields(ar, s);
}
void load_layout(Input& ar, g::MultiSegment2f& v) {
  using Segments = std::vector<g::Segment2f>;
  Segments& segments = v;
  segments.resize(static_cast<size_t>(detail::read_count(ar, 16, sizeof(g::Segment2f))));
  for (auto& s : segments) segment_fields(ar, s);
}

// ---- rings, polygons, multi-polygons ----

template <class Rings>
void save_rings(Writer& ar, const Rings& rings) {
  ar(cereal::make_size_tag(static_cast<uint64_t>(rings.size())));
  for (const auto& r : rings) save_points(ar, r);
}
template <class Rings>
void load_rings(Input& ar, Rings& rings) {
  using Ring = typename Rings::value_type;
  using Points = std::vector<typename Ring::value_type>;
  rings.resize(static_cast<size_t>(detail::read_count(ar, 8, sizeof(Ring))));
  for (auto& r : rings) load_points(ar, static_cast<Points&>(r));
}
void save_layout(Writer& ar, const Ring2fVector& v) { save_rings(ar, v); }
void load_layout(Input& ar, Ring2fVector& v) { load_rings(ar, v); }
void save_layout(Writer& ar, const Ring2iVector& v) { save_rings(ar, v); }
void load_layout(Input& ar, Ring2iVector& v) { load_rings(ar, v); }

template <class P>
void save_polygon(Writer& ar, const P& p) {
  save_points(ar, p.outer);
  save_rings(ar, p.inners);
}
template <class P>
void load_polygon(Input& ar, P& p) {
  using Points = std::vector<typename P::Ring::value_type>;
  load_points(ar, static_cast<Points&>(p.outer));
  load_rings(ar, p.inners);
}
void save_layout(Writer& ar, const g::Polygon2f& v) { save_polygon(ar, v); }
void load_layout(Input& ar, g::Polygon2f& v) { load_polygon(ar, v); }
void save_layout(Writer& ar, const g::Polygon2i& v) { save_polygon(ar, v); }
void load_layout(Input& ar, g::Polygon2i& v) { load_polygon(ar, v); }

template <class M>
void save_multi_polygon(Writer& ar, const M& m) {
  ar(cereal::make_size_tag(static_cast<uint64_t>(m.size())));
  for (const auto& p : m) save_polygon(ar, p);
}
template <class M, class Polygon>
void load_multi_polygon(Input& ar, M& m) {
  std::vector<Polygon>& polygons = m;
  polygons.resize(static_cast<size_t>(detail::read_count(ar, 16, sizeof(Polygon))));
  for (auto& p : polygons) load_polygon(ar, p);
}
void save_layout(Writer& ar, const g::MultiPolygon2f& v) { save_multi_polygon(ar, v); }
void load_layout(Input& ar, g::MultiPolygon2f& v) { load_multi_polygon<g::MultiPolygon2f, g::Polygon2f>(ar, v); }
void save_layout(Writer& ar, const g::MultiPolygon2i& v) { save_multi_polygon(ar, v); }
void load_layout(Input& ar, g::MultiPolygon2i& v) { load_multi_polygon<g::MultiPolygon2i, g::Polygon2i>(ar, v); }

}  // namespace

OVIX_SERIALIZE_GEOMETRY_TYPES(OVIX_SERIALIZE_DEFINE_MEMBERS)

}  // namespace serialize
}  // namespace ovix
