// WKT reading and writing and ring measures of the library's own types, each beside the same
// operation done directly by Boost.Geometry on its plain model types.

#include <benchmark/benchmark.h>

// Boost's own WKT reader trips GCC's maybe-uninitialized analysis; the warning is not ours.
#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)  // a warning of GCC's only
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <boost/geometry/algorithms/area.hpp>
#include <boost/geometry/algorithms/perimeter.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/geometries/ring.hpp>
#include <boost/geometry/io/wkt/read.hpp>
#include <boost/geometry/io/wkt/write.hpp>
#include <boost/geometry/strategies/strategies.hpp>
#pragma GCC diagnostic pop

#include <cmath>
#include <sstream>
#include <string>

#include "meridex/geometry.h"

namespace bg = boost::geometry;
using meridex::geometry::Point2f;
using meridex::geometry::Polygon2f;
using meridex::geometry::Ring2f;

namespace {

using BoostPoint = bg::model::d2::point_xy<float>;
using BoostPolygon = bg::model::polygon<BoostPoint, false, false>;  // counter-clockwise, open
using BoostRing = bg::model::ring<BoostPoint, false, false>;

// Shared by the writing, reading and measuring cases. To get the cost per point, divide by this:
// 1000 microseconds for a pass is 100 nanoseconds a point.
constexpr int kPoints = 10000;

// A wavy closed outline with coordinates that need all six written digits.
Ring2f make_ring() {
  Ring2f ring;
  ring.reserve(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    // The product is formed from the left in double, so i / kPoints is never an integer division.
    // The last i is kPoints - 1, which leaves the ring open.
    const double t = 2.0 * M_PI * i / kPoints;
    // The radius swings between 962.75 and 1037.25 in 17 waves and never comes near zero, so the
    // outline does not cross itself.
    const double r = 1000.0 + 37.25 * std::sin(17.0 * t);
    // The arithmetic stays in double and is narrowed once per coordinate.
    ring.emplace_back(static_cast<float>(r * std::cos(t)), static_cast<float>(r * std::sin(t)));
  }
  return ring;
}

const Polygon2f& own_polygon() {
  static const Polygon2f polygon{make_ring()};
  return polygon;
}

// Built from the points of own_polygon, so both sides hold the same floats. The initializer calls
// that function itself, so it does not matter which benchmark runs first.
const BoostPolygon& boost_polygon() {
  static const BoostPolygon polygon = [] {
    BoostPolygon p;
    for (const Point2f& q : own_polygon().outer) p.outer().emplace_back(q.x, q.y);
    return p;
  }();
  return polygon;
}

// Both readers parse this one text, produced by the library's writer, so they see the same
// characters.
const std::string& polygon_text() {
  static const std::string text = meridex::geometry::geometry_to_wkt(own_polygon());
  return text;
}

void WktWrite_Own(benchmark::State& state) {
  for (auto _ : state) {
    std::string text = meridex::geometry::geometry_to_wkt(own_polygon());
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(WktWrite_Own)->Unit(benchmark::kMicrosecond);

void WktWrite_Boost(benchmark::State& state) {
  for (auto _ : state) {
    // A new stream is needed for each pass, because a reused one would append to the earlier text.
    // Its construction and the copy made by str() are part of the measured time.
    std::stringstream stream;
    // Six significant digits, enough for a value such as 1037.25 to be written in full.
    stream.precision(6);
    stream << bg::wkt(boost_polygon());
    std::string text = stream.str();
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(WktWrite_Boost)->Unit(benchmark::kMicrosecond);

void WktRead_Own(benchmark::State& state) {
  for (auto _ : state) {
    // Starting from an empty polygon makes each pass pay for growing the point storage.
    Polygon2f polygon;
    meridex::geometry::geometry_read_wkt(polygon_text(), polygon);
    benchmark::DoNotOptimize(polygon);
  }
}
BENCHMARK(WktRead_Own)->Unit(benchmark::kMicrosecond);

void WktRead_Boost(benchmark::State& state) {
  for (auto _ : state) {
    BoostPolygon polygon;
    bg::read_wkt(polygon_text(), polygon);
    benchmark::DoNotOptimize(polygon);
  }
}
BENCHMARK(WktRead_Boost)->Unit(benchmark::kMicrosecond);

void RingArea_Own(benchmark::State& state) {
  const Ring2f& ring = own_polygon().outer;
  for (auto _ : state) benchmark::DoNotOptimize(meridex::geometry::area(ring));
}
BENCHMARK(RingArea_Own)->Unit(benchmark::kMicrosecond);

void RingArea_Boost(benchmark::State& state) {
  // The outer ring of BoostPolygon has exactly this type, so the reference binds without a copy.
  // The alias must keep the same orientation and closure arguments as the polygon.
  const BoostRing& ring = boost_polygon().outer();
  for (auto _ : state) benchmark::DoNotOptimize(static_cast<float>(bg::area(ring)));
}
BENCHMARK(RingArea_Boost)->Unit(benchmark::kMicrosecond);

void RingPerimeter_Own(benchmark::State& state) {
  const Ring2f& ring = own_polygon().outer;
  for (auto _ : state) benchmark::DoNotOptimize(meridex::geometry::perimeter(ring));
}
BENCHMARK(RingPerimeter_Own)->Unit(benchmark::kMicrosecond);

void RingPerimeter_Boost(benchmark::State& state) {
  const BoostRing& ring = boost_polygon().outer();
  // The ring type is declared open, so Boost adds the edge from the last point back to the first
  // itself.
  for (auto _ : state) benchmark::DoNotOptimize(static_cast<float>(bg::perimeter(ring)));
}
BENCHMARK(RingPerimeter_Boost)->Unit(benchmark::kMicrosecond);

}  // namespace
