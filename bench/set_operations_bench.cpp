// The library's overlays and hull against Boost.Geometry called directly on its own model types,
// over the same coordinates.

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

// Boost's rescaling policy trips GCC's maybe-uninitialized analysis at -O3 (a false positive).
#pragma GCC diagnostic push
#if defined(__GNUC__) && !defined(__clang__)  // a warning of GCC's only
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <boost/geometry/geometries/ring.hpp>
#pragma GCC diagnostic pop

#include "meridex/geometry.h"

namespace bg = boost::geometry;
namespace mg = meridex::geometry;

namespace {

using ModelPoint = bg::model::d2::point_xy<float>;
using ModelPolygon = bg::model::polygon<ModelPoint, false, false>;
using ModelMulti = bg::model::multi_polygon<ModelPolygon>;
using ModelRing = bg::model::ring<ModelPoint, false, false>;

// A star-shaped counter-clockwise ring of n points.
mg::Ring2f star(int n, float cx, float cy, unsigned seed) {
  // The engine is seeded from the argument alone, so a run repeats the same ring on every call
  // with the same seed.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> radius(80.0f, 100.0f);
  mg::Ring2f ring;
  for (int i = 0; i < n; ++i) {
    // The angle grows strictly with i, which keeps the outline from crossing itself whatever radii
    // are drawn. The loop stops before the full turn, so the first point is not repeated and the
    // ring stays open, as the model types expect. With n = 1000 the step is 0.36 degrees.
    const float a = 6.2831855f * static_cast<float>(i) / static_cast<float>(n);
    const float r = radius(rng);
    ring.push_back(mg::Point2f(cx + r * std::cos(a), cy + r * std::sin(a)));
  }
  return ring;
}

// Copies the coordinates unchanged and in the same order, so both sides work on identical floats.
// Only an outer ring is taken; the benchmark polygons have no holes.
ModelPolygon to_model(const mg::Ring2f& ring) {
  ModelPolygon p;
  for (const auto& q : ring) p.outer().push_back(ModelPoint(q.x, q.y));
  return p;
}

const mg::Polygon2f& polygon_a() {
  static const mg::Polygon2f p{star(1000, 0, 0, 1)};
  return p;
}
// The centre lies about 36 units from that of polygon_a, while the radii run from 80 to 100. The
// two stars therefore share a large middle part, yet each reaches outside the other, and the
// jagged outlines cross.
const mg::Polygon2f& polygon_b() {
  static const mg::Polygon2f p{star(1000, 30, 20, 2)};
  return p;
}

void BM_Intersection_Library(benchmark::State& state) {
  for (auto _ : state) {
    mg::MultiPolygon2f out;
    mg::intersection(polygon_a(), polygon_b(), out);
    benchmark::DoNotOptimize(out.data());
  }
}
void BM_Intersection_Boost(benchmark::State& state) {
  // Conversion happens before the timed loop, so Boost is charged only for the overlay itself.
  const ModelPolygon a = to_model(polygon_a().outer);
  const ModelPolygon b = to_model(polygon_b().outer);
  for (auto _ : state) {
    // A new result for each iteration keeps output from piling up and counts its allocations in
    // the time, as on the library's side.
    ModelMulti out;
    bg::intersection(a, b, out);
    benchmark::DoNotOptimize(out.data());
  }
}
void BM_UnionAreal_Library(benchmark::State& state) {
  for (auto _ : state) {
    mg::MultiPolygon2f out;
    mg::union_areal(polygon_a(), polygon_b(), out);
    benchmark::DoNotOptimize(out.data());
  }
}
void BM_UnionAreal_Boost(benchmark::State& state) {
  const ModelPolygon a = to_model(polygon_a().outer);
  const ModelPolygon b = to_model(polygon_b().outer);
  for (auto _ : state) {
    ModelMulti out;
    bg::union_(a, b, out);
    benchmark::DoNotOptimize(out.data());
  }
}

const mg::Ring2f& cloud() {
  static const mg::Ring2f points = [] {
    std::mt19937 rng(7);
    std::normal_distribution<float> d(0.0f, 1000.0f);
    mg::Ring2f r;
    // Braces matter here: a braced list evaluates its items left to right, so the first draw is x
    // and the second is y. With parentheses the order would be left to the compiler.
    for (int i = 0; i < 100000; ++i) r.push_back(mg::Point2f{d(rng), d(rng)});
    return r;
  }();
  return points;
}

void BM_ConvexHull_Library(benchmark::State& state) {
  for (auto _ : state) {
    mg::Ring2f hull;
    mg::convex_hull(cloud(), hull);
    benchmark::DoNotOptimize(hull.data());
  }
}
void BM_ConvexHull_Boost(benchmark::State& state) {
  // The ring type serves only as a container, since the points arrive in random order and trace no
  // simple outline.
  ModelRing points;
  for (const auto& q : cloud()) points.push_back(ModelPoint(q.x, q.y));
  for (auto _ : state) {
    ModelRing hull;
    bg::convex_hull(points, hull);
    benchmark::DoNotOptimize(hull.data());
  }
}

}  // namespace

BENCHMARK(BM_Intersection_Library)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Intersection_Boost)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnionAreal_Library)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UnionAreal_Boost)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvexHull_Library)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConvexHull_Boost)->Unit(benchmark::kMicrosecond);
