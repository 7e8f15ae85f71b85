#pragma once
// Views that hand open, counter-clockwise areal geometries to Boost.Geometry's relate
// algorithms (within, covered_by, crosses, touches, relation) of a linear and an areal geometry.
//
// Why: Boost 1.74 walks the areal geometry twice in that algorithm. Its turn finder numbers the
// segments of a ring that is first closed and then reversed, p0, p(n-1), ..., p1, p0, while the
// side calculation that classifies each turn (relate/linear_areal.hpp, calculate_from_inside)
// looks the segment up in detail::normalized_view, which reverses first and closes second,
// p(n-1), ..., p0, p(n-1). For a ring that is both open and counter-clockwise the two numberings
// differ by one, the side test reads the wrong segment and a line crossing the closing edge can
// come out "within". Closed rings and clockwise rings are numbered alike by both.
//
// The views below are distinct types that forward every trait to the viewed geometry (no copy,
// no allocation); only for them normalized_view is specialised to close first, matching the turn
// finder. The specialisation lives on our own view types so that no other translation unit's
// instantiation of normalized_view for the plain geometry types is changed (one definition
// rule). Include this header only in .cpp files: it pulls in Boost.Geometry.

#include <boost/geometry/core/closure.hpp>
#include <boost/geometry/core/exterior_ring.hpp>
#include <boost/geometry/core/interior_rings.hpp>
#include <boost/geometry/core/point_order.hpp>
#include <boost/geometry/core/ring_type.hpp>
#include <boost/geometry/core/tags.hpp>
#include <boost/geometry/views/closeable_view.hpp>
#include <boost/geometry/views/detail/normalized_view.hpp>
#include <boost/geometry/views/reversible_view.hpp>
#include <boost/range/iterator_range.hpp>

namespace meridex {
namespace geometry {
namespace detail {

// A ring presented to Boost exactly as the viewed ring, under a type of its own.
template <typename Ring>
struct RelateRingView : boost::iterator_range<typename Ring::const_iterator> {
  using Base = boost::iterator_range<typename Ring::const_iterator>;
  using viewed_type = Ring;
  explicit RelateRingView(const Ring& ring) : Base(ring.begin(), ring.end()) {}
};

template <typename Polygon>
struct RelatePolygonView {
  using viewed_type = Polygon;
  explicit RelatePolygonView(const Polygon& p) : polygon(&p) {}
  const Polygon* polygon;
};

template <typename MultiPolygon>
struct RelateMultiPolygonView : boost::iterator_range<typename MultiPolygon::const_iterator> {
  using Base = boost::iterator_range<typename MultiPolygon::const_iterator>;
  using viewed_type = MultiPolygon;
  explicit RelateMultiPolygonView(const MultiPolygon& mp) : Base(mp.begin(), mp.end()) {}
};

// The view that fixes relate for a geometry type; linear and point geometries pass unchanged.
template <typename Geometry, typename Tag = typename boost::geometry::tag<Geometry>::type>
struct relate_view {
  using type = const Geometry&;
  static const Geometry& make(const Geometry& g) { return g; }
};
template <typename Geometry>
struct relate_view<Geometry, boost::geometry::ring_tag> {
  using type = RelateRingView<Geometry>;
  static type make(const Geometry& g) { return type(g); }
};
template <typename Geometry>
struct relate_view<Geometry, boost::geometry::polygon_tag> {
  using type = RelatePolygonView<Geometry>;
  static type make(const Geometry& g) { return type(g); }
};
template <typename Geometry>
struct relate_view<Geometry, boost::geometry::multi_polygon_tag> {
  using type = RelateMultiPolygonView<Geometry>;
  static type make(const Geometry& g) { return type(g); }
};

template <typename Geometry>
typename relate_view<Geometry>::type make_relate_view(const Geometry& g) {
  return relate_view<Geometry>::make(g);
}

// The segment walk of the turn finder: close first, then reverse.
template <typename Geometry>
struct CloseThenReverseView {
  using range_type = typename boost::geometry::detail::range_type<Geometry>::type;
  using closeable_type =
      typename boost::geometry::closeable_view<const range_type, boost::geometry::closure<Geometry>::value>::type;
  using reversible_type = typename boost::geometry::reversible_view<
      const closeable_type,
      boost::geometry::order_as_direction<boost::geometry::point_order<Geometry>::value>::value>::type;
  using const_iterator = typename boost::range_iterator<const reversible_type>::type;
  using iterator = const_iterator;

  explicit CloseThenReverseView(const range_type& r) : closeable_(r), reversible_(closeable_) {}
  CloseThenReverseView(const CloseThenReverseView&) = delete;
  CloseThenReverseView& operator=(const CloseThenReverseView&) = delete;

  const_iterator begin() const { return boost::begin(reversible_); }
  const_iterator end() const { return boost::end(reversible_); }

 private:
  closeable_type closeable_;
  reversible_type reversible_;
};

}  // namespace detail
}  // namespace geometry
}  // namespace meridex

namespace boost {
namespace geometry {
namespace traits {

template <typename Ring>
struct tag<meridex::geometry::detail::RelateRingView<Ring>> {
  using type = ring_tag;
};
template <typename Ring>
struct point_order<meridex::geometry::detail::RelateRingView<Ring>> {
  static const order_selector value = geometry::point_order<Ring>::value;
};
template <typename Ring>
struct closure<meridex::geometry::detail::RelateRingView<Ring>> {
  static const closure_selector value = geometry::closure<Ring>::value;
};

template <typename Polygon>
struct tag<meridex::geometry::detail::RelatePolygonView<Polygon>> {
  using type = polygon_tag;
};
template <typename Polygon>
struct ring_const_type<meridex::geometry::detail::RelatePolygonView<Polygon>> {
  using type = typename geometry::ring_return_type<const Polygon>::type;
};
template <typename Polygon>
struct ring_mutable_type<meridex::geometry::detail::RelatePolygonView<Polygon>> {
  // Boost derives the ring type (and with it order and closure) from the mutable form; the view
  // itself is never written through.
  using type = typename geometry::ring_return_type<Polygon>::type;
};
template <typename Polygon>
struct interior_const_type<meridex::geometry::detail::RelatePolygonView<Polygon>> {
  using type = typename geometry::interior_return_type<const Polygon>::type;
};
template <typename Polygon>
struct interior_mutable_type<meridex::geometry::detail::RelatePolygonView<Polygon>> {
  using type = typename geometry::interior_return_type<Polygon>::type;
};
template <typename Polygon>
struct exterior_ring<meridex::geometry::detail::RelatePolygonView<Polygon>> {
  static typename geometry::ring_return_type<const Polygon>::type get(
      const meridex::geometry::detail::RelatePolygonView<Polygon>& v) {
    return geometry::exterior_ring(*v.polygon);
  }
};
template <typename Polygon>
struct interior_rings<meridex::geometry::detail::RelatePolygonView<Polygon>> {
  static typename geometry::interior_return_type<const Polygon>::type get(
      const meridex::geometry::detail::RelatePolygonView<Polygon>& v) {
    return geometry::interior_rings(*v.polygon);
  }
};

template <typename MultiPolygon>
struct tag<meridex::geometry::detail::RelateMultiPolygonView<MultiPolygon>> {
  using type = multi_polygon_tag;
};

}  // namespace traits

namespace detail {

template <typename Ring>
struct normalized_view<const meridex::geometry::detail::RelateRingView<Ring>>
    : meridex::geometry::detail::CloseThenReverseView<meridex::geometry::detail::RelateRingView<Ring>> {
  using meridex::geometry::detail::CloseThenReverseView<
      meridex::geometry::detail::RelateRingView<Ring>>::CloseThenReverseView;
};
template <typename Polygon>
struct normalized_view<const meridex::geometry::detail::RelatePolygonView<Polygon>>
    : meridex::geometry::detail::CloseThenReverseView<meridex::geometry::detail::RelatePolygonView<Polygon>> {
  using meridex::geometry::detail::CloseThenReverseView<
      meridex::geometry::detail::RelatePolygonView<Polygon>>::CloseThenReverseView;
};
template <typename MultiPolygon>
struct normalized_view<const meridex::geometry::detail::RelateMultiPolygonView<MultiPolygon>>
    : meridex::geometry::detail::CloseThenReverseView<
          meridex::geometry::detail::RelateMultiPolygonView<MultiPolygon>> {
  using meridex::geometry::detail::CloseThenReverseView<
      meridex::geometry::detail::RelateMultiPolygonView<MultiPolygon>>::CloseThenReverseView;
};

}  // namespace detail
}  // namespace geometry
}  // namespace boost
