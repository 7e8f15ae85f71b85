#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include <boost/geometry/algorithms/length.hpp>
// line_interpolate.hpp and the spherical interpolation formula it pulls in rely on these without
// including them.
#include <boost/geometry/arithmetic/normalize.hpp>
#include <boost/geometry/core/exception.hpp>
#include <boost/geometry/views/segment_view.hpp>
#include <boost/geometry/algorithms/line_interpolate.hpp>
#include <boost/geometry/strategies/line_interpolate/cartesian.hpp>
#include <boost/numeric/conversion/converter_policies.hpp>

#include "meridex/geometry.h"
#include "meridex/geometry/boost_adapt.h"

namespace meridex {
namespace geometry {

namespace {

// Boost places the points of the multi-point form by adding the distance to a float running total;
// beyond 2^24 steps that total stops growing and the loop would never end. Half of that keeps the
// total growing by at least one step each time.
constexpr double kMaxInterpolatedPoints = static_cast<double>(std::uint64_t(1) << 23);

// Boost's cartesian interpolation with integer coordinates, with the same arithmetic
// (p1 f + p0 (1 - f), each product in float and truncated) but range-checked: the truncation uses the
// library's checked conversion and the sum is formed in 64 bits, so extreme coordinates throw the
// numeric overflow exceptions instead of overflowing.
class CheckedIntegerPointInterpolation {
 public:
  template <typename Fraction, typename Distance>
  void apply(const Point2i& p0, const Point2i& p1, const Fraction& fraction, Point2i& p,
             const Distance&) const {
    const Fraction one_minus_fraction = 1 - fraction;
    p.x = combine(p0.x, p1.x, fraction, one_minus_fraction);
    p.y = combine(p0.y, p1.y, fraction, one_minus_fraction);
  }

 private:
  template <typename Fraction>
  static int combine(int c0, int c1, Fraction fraction, Fraction one_minus_fraction) {
    const std::int64_t sum = static_cast<std::int64_t>(detail::retain_int_part(static_cast<Fraction>(c1) * fraction)) +
                             detail::retain_int_part(static_cast<Fraction>(c0) * one_minus_fraction);
    if (sum < INT32_MIN) throw boost::numeric::negative_overflow();
    if (sum > INT32_MAX) throw boost::numeric::positive_overflow();
    return static_cast<int>(sum);
  }
};

// Boost's cartesian interpolation strategies (Pythagorean distances) with the checked point
// interpolation above.
struct CheckedIntegerInterpolation : boost::geometry::strategies::line_interpolate::cartesian<> {
  template <typename Geometry>
  static CheckedIntegerPointInterpolation line_interpolate(const Geometry&) {
    return CheckedIntegerPointInterpolation();
  }
};

template <typename LineString>
void check_point_budget(const LineString& line, float distance) {
  if (!(distance > 0.0f)) return;  // Boost answers at most one point then
  const double length = boost::geometry::length(line);
  if (length / static_cast<double>(distance) > kMaxInterpolatedPoints) {
    throw std::length_error("line_interpolate: too many points for this distance");
  }
}

}  // namespace

void line_interpolate(const LineString2f& line, const float& distance, Point2f& point) {
  Point2f result = point;
  boost::geometry::line_interpolate(line, distance, result);
  point = result;
}

void line_interpolate(const LineString2i& line, const float& distance, Point2i& point) {
  Point2i result = point;
  boost::geometry::line_interpolate(line, distance, result, CheckedIntegerInterpolation());
  point = result;
}

// The new points are gathered apart and appended only once all of them exist.
void line_interpolate(const LineString2f& line, const float& distance, MultiPoint2f& points) {
  check_point_budget(line, distance);
  MultiPoint2f added;
  boost::geometry::line_interpolate(line, distance, added);
  points.insert(points.end(), added.begin(), added.end());
}

void line_interpolate(const LineString2i& line, const float& distance, MultiPoint2i& points) {
  check_point_budget(line, distance);
  MultiPoint2i added;
  boost::geometry::line_interpolate(line, distance, added, CheckedIntegerInterpolation());
  points.insert(points.end(), added.begin(), added.end());
}

}  // namespace geometry
}  // namespace meridex
