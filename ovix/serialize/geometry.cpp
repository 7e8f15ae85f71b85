// Archive layouts of the geometry values: their fields in order, no version word; sequences as a
// u64 count and their elements.  The 2i and 2f forms share a layout and reading converts nothing.

#include "serialize/detail/archive_io.h"

namespace ovix {
namespace serialize {
namespace {

namespace g = meridex::geometry;
using detail::get;
using detail::put;
using detail::Writer;
using Input = cereal::BinaryInputArchive;

// ---- plain values ----

void save_layout(Writer& ar, const g::Radian& v) { put(ar, v.radian); }
void load_layout(Input& ar, g::Radian& v) { get(ar, v.radian); }

template <class P>
void save_xy(Writer& ar, const P& p) {
  put(ar, p.x);
  put(ar, p.y);
}
template <class P>
void load_xy(Input& ar, P& p) {
  get(ar, p.x);
  get(ar, p.y);
}
template <class S>
void save_wh(Writer& ar, const S& s) {
  put(ar, s.w);
  put(ar, s.h);
}
template <class S>
void load_wh(Input& ar, S& s) {
  get(ar, s.w);
  get(ar, s.h);
}

void save_layout(Writer& ar, const g::Point2f& v) { save_xy(ar, v); }
void load_layout(Input& ar, g::Point2f& v) { load_xy(ar, v); }
void save_layout(Writer& ar, const g::Point2i& v) { save_xy(ar, v); }
void load_layout(Input& ar, g::Point2i& v) { load_xy(ar, v); }
void save_layout(Writer& ar, const g::Vector2f& v) { save_xy(ar, v); }
void load_layout(Input& ar, g::Vector2f& v) { load_xy(ar, v); }
void save_layout(Writer& ar, const g::Vector2i& v) { save_xy(ar, v); }
void load_layout(Input& ar, g::Vector2i& v) { load_xy(ar, v); }
void save_layout(Writer& ar, const g::Size2f& v) { save_wh(ar, v); }
void load_layout(Input& ar, g::Size2f& v) { load_wh(ar, v); }
void save_layout(Writer& ar, const g::Size2i& v) { save_wh(ar, v); }
void load_layout(Input& ar, g::Size2i& v) { load_wh(ar, v); }

template <class S>
void save_segment(Writer& ar, const S& s) {
  save_xy(ar, s.first);
  save_xy(ar, s.second);
}
template <class S>
void load_segment(Input& ar, S& s) {
  load_xy(ar, s.first);
  load_xy(ar, s.second);
}
void save_layout(Writer& ar, const g::Segment2f& v) { save_segment(ar, v); }
void load_layout(Input& ar, g::Segment2f& v) { load_segment(ar, v); }
void save_layout(Writer& ar, const g::Segment2i& v) { save_segment(ar, v); }
void load_layout(Input& ar, g::Segment2i& v) { load_segment(ar, v); }

void save_layout(Writer& ar, const g::Line2f& v) {
  put(ar, v.a);
  put(ar, v.b);
  put(ar, v.c);
}
void load_layout(Input& ar, g::Line2f& v) {
  get(ar, v.a);
  get(ar, v.b);
  get(ar, v.c);
}

template <class R>
void save_ray(Writer& ar, const R& r) {
  save_xy(ar, r.start);
  save_xy(ar, r.direction);
}
template <class R>
void load_ray(Input& ar, R& r) {
  load_xy(ar, r.start);
  load_xy(ar, r.direction);
}
void save_layout(Writer& ar, const g::Ray2f& v) { save_ray(ar, v); }
void load_layout(Input& ar, g::Ray2f& v) { load_ray(ar, v); }
void save_layout(Writer& ar, const g::Ray2i& v) { save_ray(ar, v); }
void load_layout(Input& ar, g::Ray2i& v) { load_ray(ar, v); }

template <class R>
void save_rect(Writer& ar, const R& r) {
  save_xy(ar, r.min_corner);
  save_wh(ar, r.size);
}
template <class R>
void load_rect(Input& ar, R& r) {
  load_xy(ar, r.min_corner);
  load_wh(ar, r.size);
}
void save_layout(Writer& ar, const g::Rect2f& v) { save_rect(ar, v); }
void load_layout(Input& ar, g::Rect2f& v) { load_rect(ar, v); }
void save_layout(Writer& ar, const g::Rect2i& v) { save_rect(ar, v); }
void load_layout(Input& ar, g::Rect2i& v) { load_rect(ar, v); }

template <class R>
void save_rotated(Writer& ar, const R& r) {
  save_xy(ar, r.center);
  save_wh(ar, r.size);
  put(ar, r.radian.radian);
}
template <class R>
void load_rotated(Input& ar, R& r) {
  load_xy(ar, r.center);
  load_wh(ar, r.size);
  get(ar, r.radian.radian);
}
void save_layout(Writer& ar, const g::RotateRect2f& v) { save_rotated(ar, v); }
void load_layout(Input& ar, g::RotateRect2f& v) { load_rotated(ar, v); }
void save_layout(Writer& ar, const g::RotateRect2i& v) { save_rotated(ar, v); }
void load_layout(Input& ar, g::RotateRect2i& v) { load_rotated(ar, v); }

void save_layout(Writer& ar, const g::Arc2f& v) {
  save_xy(ar, v.center);
  put(ar, v.radius);
  put(ar, v.start_angle.radian);
  put(ar, v.end_angle.radian);
}
void load_layout(Input& ar, g::Arc2f& v) {
  load_xy(ar, v.center);
  get(ar, v.radius);
  get(ar, v.start_angle.radian);
  get(ar, v.end_angle.radian);
}

template <class C>
void save_circle(Writer& ar, const C& c) {
  save_xy(ar, c.center);
  put(ar, c.radius);
}
template <class C>
void load_circle(Input& ar, C& c) {
  load_xy(ar, c.center);
  get(ar, c.radius);
}
void save_layout(Writer& ar, const g::Circle2f& v) { save_circle(ar, v); }
void load_layout(Input& ar, g::Circle2f& v) { load_circle(ar, v); }
void save_layout(Writer& ar, const g::Circle2i& v) { save_circle(ar, v); }
void load_layout(Input& ar, g::Circle2i& v) { load_circle(ar, v); }

void save_layout(Writer& ar, const g::Ellipse2f& v) {
  save_xy(ar, v.center);
  save_wh(ar, v.axis);
  put(ar, v.radian.radian);
}
void load_layout(Input& ar, g::Ellipse2f& v) {
  load_xy(ar, v.center);
  load_wh(ar, v.axis);
  get(ar, v.radian.radian);
}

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
  for (auto& p : points) load_xy(ar, p);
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
  for (const auto& s : v) save_segment(ar, s);
}
void load_layout(Input& ar, g::MultiSegment2f& v) {
  using Segments = std::vector<g::Segment2f>;
  Segments& segments = v;
  segments.resize(static_cast<size_t>(detail::read_count(ar, 16, sizeof(g::Segment2f))));
  for (auto& s : segments) load_segment(ar, s);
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
