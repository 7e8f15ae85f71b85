// Integer set operations and predicates against Boost.Geometry run directly on integer model
// types, over the same coordinates. Boost on int model types is what the library did itself
// before it widened integer inputs to double (its int formulas overflow beyond about 2^15.5), so
// the ratio is the price of the widening.

#include <cmath>
#include <random>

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
#pragma GCC diagnostic pop

#include "meridex/geometry.h"

namespace bg = boost::geometry;
namespace mg = meridex::geometry;

namespace {

using ModelPoint = bg::model::d2::point_xy<int>;
using ModelPolygon = bg::model::polygon<ModelPoint, false, false>;
using ModelMulti = bg::model::multi_polygon<ModelPolygon>;

// A star-shaped counter-clockwise polygon of n vertices, radius about 10,000 (small enough for
// Boost's int formulas).
mg::Polygon2i star(int n, int cx, int cy, unsigned seed) {
  // The seed is fixed, so repeated runs of one build measure the same outline.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> radius(8000.0, 10000.0);
  mg::Polygon2i p;
  for (int i = 0; i < n; ++i) {
    // The angle grows by a fixed step, 0.36 degrees for n = 1000, so the vertices go round
    // counter-clockwise and no choice of radii can make the outline cross itself.
    const double a = 2 * M_PI * i / n;
    const double r = radius(rng);
    // The cast drops the fraction, moving a vertex by less than one unit per axis, while
    // neighbours at n = 1000 are at least about 50 units apart. The first vertex is not repeated
    // at the end, which matches the open ring declared by ModelPolygon.
    p.outer.push_back(mg::Point2i(cx + static_cast<int>(r * std::cos(a)), cy + static_cast<int>(r * std::sin(a))));
  }
  return p;
}

// Copies the outer ring only, which is enough because star() makes no holes. The vertex order
// passes through unchanged, so p must already be counter-clockwise and open.
ModelPolygon to_model(const mg::Polygon2i& p) {
  ModelPolygon m;
  for (const auto& q : p.outer) m.outer().push_back(ModelPoint(q.x, q.y));
  return m;
}

// Built on the first call and shared afterwards, so the library and Boost cases work on identical
// coordinates.
const mg::Polygon2i& polygon_a() {
  static const mg::Polygon2i p = star(1000, 0, 0, 1);
  return p;
}
const mg::Polygon2i& polygon_b() {
  // The centre lies about 3606 units from that of polygon_a, less than the smallest radius of
  // 8000. Each outline is therefore partly inside the other, and the set operations have real
  // crossings to resolve.
  static const mg::Polygon2i p = star(1000, 3000, 2000, 2);
  return p;
}

void BM_IntIntersection_Library(benchmark::State& state) {
  for (auto _ : state) {
    // A new result per iteration keeps each pass starting from empty; its allocation and release
    // are part of the time, as in the Boost case.
    mg::MultiPolygon2i out;
    mg::intersection(polygon_a(), polygon_b(), out);
    benchmark::DoNotOptimize(out.data());
  }
}
void BM_IntIntersection_Boost(benchmark::State& state) {
  // Conversion to Boost's types happens before the loop and is not timed.
  const ModelPolygon a = to_model(polygon_a());
  const ModelPolygon b = to_model(polygon_b());
  for (auto _ : state) {
    ModelMulti out;
    bg::intersection(a, b, out);
    benchmark::DoNotOptimize(out.data());
  }
}
void BM_IntUnion_Library(benchmark::State& state) {
  for (auto _ : state) {
    mg::MultiPolygon2i out;
    mg::union_areal(polygon_a(), polygon_b(), out);
    benchmark::DoNotOptimize(out.data());
  }
}
void BM_IntUnion_Boost(benchmark::State& state) {
  const ModelPolygon a = to_model(polygon_a());
  const ModelPolygon b = to_model(polygon_b());
  for (auto _ : state) {
    ModelMulti out;
    bg::union_(a, b, out);
    benchmark::DoNotOptimize(out.data());
  }
}
void BM_IntIntersects_Library(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(mg::intersects(polygon_a(), polygon_b()));
}
void BM_IntIntersects_Boost(benchmark::State& state) {
  const ModelPolygon a = to_model(polygon_a());
  const ModelPolygon b = to_model(polygon_b());
  for (auto _ : state) benchmark::DoNotOptimize(bg::intersects(a, b));
}
void BM_IntWithinPolygon_Library(benchmark::State& state) {
  // "small" refers to the vertex count, 100 against 1000: the radii span the same 8000 to 10000 as
  // those of polygon_a.
  const mg::Polygon2i small = star(100, 500, 500, 3);
  for (auto _ : state) benchmark::DoNotOptimize(mg::within(small, polygon_a()));
}
void BM_IntWithinPolygon_Boost(benchmark::State& state) {
  const ModelPolygon small = to_model(star(100, 500, 500, 3));
  const ModelPolygon a = to_model(polygon_a());
  for (auto _ : state) benchmark::DoNotOptimize(bg::within(small, a));
}
void BM_IntPointInPolygon_Library(benchmark::State& state) {
  // About 1358 units from the centre of polygon_a, well within its smallest radius, so the answer
  // is true and a bounding-box test alone cannot settle it.
  const mg::Point2i p(1234, -567);
  for (auto _ : state) benchmark::DoNotOptimize(mg::within(p, polygon_a()));
}
void BM_IntPointInPolygon_Boost(benchmark::State& state) {
  const ModelPoint p(1234, -567);
  const ModelPolygon a = to_model(polygon_a());
  for (auto _ : state) benchmark::DoNotOptimize(bg::within(p, a));
}

}  // namespace

BENCHMARK(BM_IntIntersection_Library)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntIntersection_Boost)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntUnion_Library)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntUnion_Boost)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntIntersects_Library)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntIntersects_Boost)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntWithinPolygon_Library)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntWithinPolygon_Boost)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntPointInPolygon_Library)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IntPointInPolygon_Boost)->Unit(benchmark::kMicrosecond);
