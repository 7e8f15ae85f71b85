// within and distance of the library against Boost.Geometry called directly on the same adapted
// types: the library's layer should add no copy and no allocation.

// Boost.Geometry's envelope and rescaling code trips GCC's maybe-uninitialized analysis at -O3
// (a false positive).
#if defined(__GNUC__) && !defined(__clang__)  // a warning of GCC's only
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include <boost/geometry/algorithms/distance.hpp>
#include <boost/geometry/algorithms/within.hpp>
#include <boost/geometry/strategies/strategies.hpp>

#include "meridex/geometry.h"
#include "meridex/geometry/boost_adapt.h"

namespace mg = meridex::geometry;

namespace {

// A counter-clockwise regular polygon of n vertices.
mg::Polygon2f regular_polygon(int n, float cx, float cy, float r) {
  mg::Polygon2f polygon;
  for (int i = 0; i < n; ++i) {
    // Vertex i sits at i/n of a full turn, starting on the positive x side of the centre. For n =
    // 100 vertex 25 is straight above the centre and vertex 50 opposite the first. Vertex n would
    // repeat vertex 0 and is left out, so the ring is open.
    const float a = 2.0f * mg::kPi * static_cast<float>(i) / static_cast<float>(n);
    polygon.outer.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
  }
  return polygon;
}

const mg::Polygon2f& inner_100() {
  static const mg::Polygon2f p = regular_polygon(100, 0.0f, 0.0f, 5.0f);
  return p;
}
// Contains inner_100 entirely: that polygon reaches at most 5.5 from this centre, while the edges
// here stay more than 9.99 away. The within test is therefore true and cannot stop early at a
// vertex found outside. The shift of 0.5 keeps the two from being concentric.
const mg::Polygon2f& outer_100() {
  static const mg::Polygon2f p = regular_polygon(100, 0.5f, 0.0f, 10.0f);
  return p;
}
// Leaves a gap of about 25 to inner_100, from x = 5 to x = 30.
const mg::Polygon2f& far_100() {
  static const mg::Polygon2f p = regular_polygon(100, 40.0f, 0.0f, 10.0f);
  return p;
}
const mg::Polygon2f& big_1000() {
  static const mg::Polygon2f p = regular_polygon(1000, 0.0f, 0.0f, 100.0f);
  return p;
}
// The centres are about 251.8 apart and the radii add up to 200, so the gap to big_1000 is about
// 51.8. The offset in y keeps the nearest points off the x axis.
const mg::Polygon2f& big_1000_far() {
  static const mg::Polygon2f p = regular_polygon(1000, 250.0f, 30.0f, 100.0f);
  return p;
}
// A 1,000-point polygon lying in the 1,000-point hole of another: the bounding boxes overlap, so
// nothing is ruled out by them.
const mg::Polygon2f& annulus_1000() {
  static const mg::Polygon2f p = [] {
    mg::Polygon2f annulus = regular_polygon(1000, 0.0f, 0.0f, 120.0f);
    mg::Polygon2f hole = regular_polygon(1000, 0.0f, 0.0f, 110.0f);
    // regular_polygon produces counter-clockwise rings, and a hole runs clockwise, so the points
    // are reversed before they become an inner ring.
    std::reverse(hole.outer.begin(), hole.outer.end());
    annulus.inners.push_back(hole.outer);
    return annulus;
  }();
  return p;
}
// The centre is about 3.16 from the origin, so the polygon reaches about 103.2 and stays inside
// the hole of radius 110, with a gap of about 6.8. Against big_1000, which has the same radius,
// the outlines cross and the distance is 0. One shape thus serves both cases.
const mg::Polygon2f& in_hole_1000() {
  static const mg::Polygon2f p = regular_polygon(1000, 3.0f, 1.0f, 100.0f);
  return p;
}
// Lies 5 from the centre of big_1000, far inside its radius of 100.
const mg::Point2f kInside(3.0f, 4.0f);
// Lies about 150.2 from the centre of big_1000, hence about 50.2 from its outline.
const mg::Point2f kOutside(150.0f, 7.0f);

void WithinPolygonPolygon_Library(benchmark::State& state) {
  // The shapes are fetched inside the loop on both sides, so the small cost of reaching a static
  // object is the same for each. DoNotOptimize keeps the otherwise unused result from being
  // dropped.
  for (auto _ : state) benchmark::DoNotOptimize(mg::within(inner_100(), outer_100()));
}
void WithinPolygonPolygon_Boost(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(boost::geometry::within(inner_100(), outer_100()));
}
void WithinPointPolygon_Library(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(mg::within(kInside, big_1000()));
}
void WithinPointPolygon_Boost(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(boost::geometry::within(kInside, big_1000()));
}
void DistancePolygonPolygon_Library(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(mg::distance(inner_100(), far_100()));
}
void DistancePolygonPolygon_Boost(benchmark::State& state) {
  for (auto _ : state) {
    // The cast narrows Boost's result to float inside the timed loop, so that step counts as part
    // of the direct call.
    benchmark::DoNotOptimize(static_cast<float>(boost::geometry::distance(inner_100(), far_100())));
  }
}
void DistancePolygonPolygon1000_Library(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(mg::distance(big_1000(), big_1000_far()));
}
void DistancePolygonPolygon1000_Boost(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(static_cast<float>(boost::geometry::distance(big_1000(), big_1000_far())));
  }
}
void DistancePolygonInHole1000_Library(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(mg::distance(annulus_1000(), in_hole_1000()));
}
void DistancePolygonInHole1000_Boost(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(static_cast<float>(boost::geometry::distance(annulus_1000(), in_hole_1000())));
  }
}
void DistancePolygonOverlap1000_Library(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(mg::distance(big_1000(), in_hole_1000()));
}
void DistancePolygonOverlap1000_Boost(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(static_cast<float>(boost::geometry::distance(big_1000(), in_hole_1000())));
  }
}
void DistancePointPolygon_Library(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(mg::distance(kOutside, big_1000()));
}
void DistancePointPolygon_Boost(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(static_cast<float>(boost::geometry::distance(kOutside, big_1000())));
  }
}

}  // namespace

// Each library case is registered right before its Boost counterpart, so the pairs stand next to
// each other in the report.
BENCHMARK(WithinPolygonPolygon_Library);
BENCHMARK(WithinPolygonPolygon_Boost);
BENCHMARK(WithinPointPolygon_Library);
BENCHMARK(WithinPointPolygon_Boost);
BENCHMARK(DistancePolygonPolygon_Library);
BENCHMARK(DistancePolygonPolygon_Boost);
BENCHMARK(DistancePolygonPolygon1000_Library);
BENCHMARK(DistancePolygonPolygon1000_Boost);
BENCHMARK(DistancePolygonInHole1000_Library);
BENCHMARK(DistancePolygonInHole1000_Boost);
BENCHMARK(DistancePolygonOverlap1000_Library);
BENCHMARK(DistancePolygonOverlap1000_Boost);
BENCHMARK(DistancePointPolygon_Library);
BENCHMARK(DistancePointPolygon_Boost);
