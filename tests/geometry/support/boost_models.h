// The differential tests check the library against Boost.Geometry run directly on its own model
// types; these are the library's types and Boost's model types of one coordinate type side by
// side, and the copies from the one to the other.
#pragma once

// Boost's envelope and rescaling code trips GCC's maybe-uninitialized analysis at -O3 (a false
// positive inside Boost).
#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)  // a warning of GCC's only
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/geometries.hpp>
#pragma GCC diagnostic pop

#include <sstream>
#include <string>
#include <type_traits>

#include "meridex/geometry.h"

namespace bg = boost::geometry;
namespace mg = meridex::geometry;

// The library's types of one coordinate type.
template <typename T>
struct Ours;
template <>
struct Ours<float> {
  using Point = mg::Point2f;
  using Ring = mg::Ring2f;
  using LineString = mg::LineString2f;
  using Polygon = mg::Polygon2f;
  using MultiPolygon = mg::MultiPolygon2f;
  using Rect = mg::Rect2f;
  using RotateRect = mg::RotateRect2f;
  using Size = mg::Size2f;
  using Segment = mg::Segment2f;
};
template <>
struct Ours<int> {
  using Point = mg::Point2i;
  using Ring = mg::Ring2i;
  using LineString = mg::LineString2i;
  using Polygon = mg::Polygon2i;
  using MultiPolygon = mg::MultiPolygon2i;
  using Rect = mg::Rect2i;
  using RotateRect = mg::RotateRect2i;
  using Size = mg::Size2i;
  using Segment = mg::Segment2i;
};

// Boost's model types, counter-clockwise; closed rings unless asked for open ones.
template <typename T, bool Closed = true>
struct Model {
  using Point = bg::model::d2::point_xy<T>;
  using Ring = bg::model::ring<Point, false, Closed>;
  using Polygon = bg::model::polygon<Point, false, Closed>;
  using MultiPolygon = bg::model::multi_polygon<Polygon>;
  using LineString = bg::model::linestring<Point>;
  using Box = bg::model::box<Point>;
  using Segment = bg::model::segment<Point>;
};

// Our rings never repeat their first point; a closed model ring does.
template <typename T, bool Closed, typename Points, typename Range>
void append_model_points(const Points& points, Range& out, bool close) {
  using P = typename Model<T, Closed>::Point;
  for (const auto& p : points) out.push_back(P(p.x, p.y));
  if (close && !points.empty()) out.push_back(P(points.front().x, points.front().y));
}

template <typename T, bool Closed = true>
typename Model<T, Closed>::Point to_model(const typename Ours<T>::Point& p) {
  return typename Model<T, Closed>::Point(p.x, p.y);
}
template <typename T, bool Closed = true>
typename Model<T, Closed>::Ring to_model(const typename Ours<T>::Ring& ring) {
  typename Model<T, Closed>::Ring out;
  append_model_points<T, Closed>(ring, out, Closed);
  return out;
}
template <typename T, bool Closed = true>
typename Model<T, Closed>::Polygon to_model(const typename Ours<T>::Polygon& polygon) {
  typename Model<T, Closed>::Polygon out;
  append_model_points<T, Closed>(polygon.outer, out.outer(), Closed);
  for (const auto& inner : polygon.inners) {
    out.inners().emplace_back();
    append_model_points<T, Closed>(inner, out.inners().back(), Closed);
  }
  return out;
}
template <typename T, bool Closed = true>
typename Model<T, Closed>::LineString to_model(const typename Ours<T>::LineString& line) {
  typename Model<T, Closed>::LineString out;
  append_model_points<T, Closed>(line, out, false);
  return out;
}
template <typename T, bool Closed = true>
typename Model<T, Closed>::Box to_model(const typename Ours<T>::Rect& rect) {
  const auto lo = rect.xmin_ymin();
  const auto hi = rect.xmax_ymax();
  return typename Model<T, Closed>::Box(typename Model<T, Closed>::Point(lo.x, lo.y),
                                        typename Model<T, Closed>::Point(hi.x, hi.y));
}
template <typename T, bool Closed = true>
typename Model<T, Closed>::Segment to_model(const typename Ours<T>::Segment& s) {
  return typename Model<T, Closed>::Segment(to_model<T, Closed>(s.first), to_model<T, Closed>(s.second));
}

// A model geometry as well-known text, for failure messages.
template <typename ModelGeometry>
std::string model_wkt(const ModelGeometry& g) {
  std::ostringstream out;
  out << bg::wkt(g);
  return out.str();
}

// The library runs Boost's relate, overlay and validity algorithms on double copies of integer
// geometries (Boost's integer formulas overflow and round intersection points to integers), so
// the reference does the same: an integer model geometry in the same form with double
// coordinates. Float geometries pass unchanged.
template <typename G, typename Tag = typename bg::tag<G>::type>
struct ReferenceForm;
template <typename G>
struct ReferenceForm<G, bg::point_tag> {
  using type = bg::model::d2::point_xy<double>;
};
template <typename G>
struct ReferenceForm<G, bg::linestring_tag> {
  using type = bg::model::linestring<bg::model::d2::point_xy<double>>;
};
template <typename G>
struct ReferenceForm<G, bg::ring_tag> {
  using type = bg::model::ring<bg::model::d2::point_xy<double>, bg::point_order<G>::value == bg::clockwise,
                               bg::closure<G>::value == bg::closed>;
};
template <typename G>
struct ReferenceForm<G, bg::polygon_tag> {
  using type = bg::model::polygon<bg::model::d2::point_xy<double>, bg::point_order<G>::value == bg::clockwise,
                                  bg::closure<G>::value == bg::closed>;
};
template <typename G>
struct ReferenceForm<G, bg::box_tag> {
  using type = bg::model::box<bg::model::d2::point_xy<double>>;
};

template <typename G>
auto reference_form(const G& g) {
  if constexpr (std::is_integral<typename bg::coordinate_type<G>::type>::value) {
    typename ReferenceForm<G>::type wide;
    bg::convert(g, wide);
    return wide;
  } else {
    return g;
  }
}
