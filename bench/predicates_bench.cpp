// intersects through the library against Boost.Geometry called directly: on the library's own
// types (the adaptation, so any difference is the layer's cost) and on Boost's model types; and
// the relate predicates (crosses, within, overlaps, touches), which the library runs on exact
// double copies of float geometries unless the line lies clear of every edge, against Boost on
// the library's float types; lines both clear of the edges and reaching over them.

#include <benchmark/benchmark.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <cmath>
#include <random>

#include "meridex/geometry.h"
#include "meridex/geometry/boost_adapt.h"

namespace bg = boost::geometry;
namespace mg = meridex::geometry;

namespace {

using ModelPoint = bg::model::d2::point_xy<float>;
using ModelPolygon = bg::model::polygon<ModelPoint, false, true>;

// A star-shaped counter-clockwise polygon of n vertices round (cx, cy).
mg::Polygon2f star_polygon(int n, float cx, float cy, float radius, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> jitter(0.8f, 1.2f);
  mg::Polygon2f p;
  for (int i = 0; i < n; ++i) {
    const float angle = 2.0f * mg::kPi * static_cast<float>(i) / static_cast<float>(n);
    const float r = radius * jitter(rng);
    p.outer.push_back(mg::Point2f(cx + r * std::cos(angle), cy + r * std::sin(angle)));
  }
  return p;
}

ModelPolygon to_model(const mg::Polygon2f& p) {
  ModelPolygon m;
  for (const auto& q : p.outer) m.outer().push_back(ModelPoint(q.x, q.y));
  m.outer().push_back(m.outer().front());
  return m;
}

const mg::Polygon2f& polygon_a() {
  static const mg::Polygon2f p = star_polygon(100, 0, 0, 10, 1);
  return p;
}
const mg::Polygon2f& polygon_b() {
  static const mg::Polygon2f p = star_polygon(100, 15, 3, 10, 2);
  return p;
}
const mg::Polygon2f& polygon_1000() {
  static const mg::Polygon2f p = star_polygon(1000, 0, 0, 100, 3);
  return p;
}
const mg::Point2f kPoint(12.5f, -7.25f);

void BM_Intersects_Polygons_Library(benchmark::State& state) {
  const auto& a = polygon_a();
  const auto& b = polygon_b();
  for (auto _ : state) benchmark::DoNotOptimize(mg::intersects(a, b));
}
BENCHMARK(BM_Intersects_Polygons_Library);

void BM_Intersects_Polygons_BoostAdapted(benchmark::State& state) {
  const auto& a = polygon_a();
  const auto& b = polygon_b();
  for (auto _ : state) benchmark::DoNotOptimize(bg::intersects(a, b));
}
BENCHMARK(BM_Intersects_Polygons_BoostAdapted);

void BM_Intersects_Polygons_BoostModel(benchmark::State& state) {
  const ModelPolygon a = to_model(polygon_a());
  const ModelPolygon b = to_model(polygon_b());
  for (auto _ : state) benchmark::DoNotOptimize(bg::intersects(a, b));
}
BENCHMARK(BM_Intersects_Polygons_BoostModel);

void BM_Intersects_PointPolygon_Library(benchmark::State& state) {
  const auto& p = polygon_1000();
  for (auto _ : state) benchmark::DoNotOptimize(mg::intersects(kPoint, p));
}
BENCHMARK(BM_Intersects_PointPolygon_Library);

void BM_Intersects_PointPolygon_BoostAdapted(benchmark::State& state) {
  const auto& p = polygon_1000();
  for (auto _ : state) benchmark::DoNotOptimize(bg::intersects(kPoint, p));
}
BENCHMARK(BM_Intersects_PointPolygon_BoostAdapted);

void BM_Intersects_PointPolygon_BoostModel(benchmark::State& state) {
  const ModelPolygon p = to_model(polygon_1000());
  const ModelPoint q(kPoint.x, kPoint.y);
  for (auto _ : state) benchmark::DoNotOptimize(bg::intersects(q, p));
}
BENCHMARK(BM_Intersects_PointPolygon_BoostModel);

// A line string of 20 points zig-zagging through polygon_a and out of it.
const mg::LineString2f& line_across() {
  static const mg::LineString2f line = [] {
    mg::LineString2f l;
    for (int i = 0; i < 20; ++i) l.push_back(mg::Point2f(-15.0f + 1.5f * static_cast<float>(i), i % 2 ? 3.0f : -3.0f));
    return l;
  }();
  return line;
}
// The same shape shrunk to lie inside polygon_a.
const mg::LineString2f& line_inside() {
  static const mg::LineString2f line = [] {
    mg::LineString2f l;
    for (int i = 0; i < 20; ++i) l.push_back(mg::Point2f(-5.0f + 0.5f * static_cast<float>(i), i % 2 ? 1.0f : -1.0f));
    return l;
  }();
  return line;
}

// A line string from inside polygon_1000 out across its boundary, and one inside it whose box
// reaches over the boundary (its far end passes just inside a vertex), so that neither lies
// clear of every edge.
const mg::LineString2f& line_out_of_1000() {
  static const mg::LineString2f line{mg::Point2f(0.0f, 0.0f), mg::Point2f(30.0f, 10.0f), mg::Point2f(150.0f, 20.0f)};
  return line;
}
const mg::LineString2f& line_near_boundary_1000() {
  static const mg::LineString2f line = [] {
    const mg::Point2f v = polygon_1000().outer[0];
    return mg::LineString2f{mg::Point2f(0.0f, 1.0f), mg::Point2f(v.x - 0.5f, v.y)};
  }();
  return line;
}

#define MERIDEX_BENCH_RELATE(NAME, PRED, A, B)                                            \
  void BM_##NAME##_Library(benchmark::State& state) {                                     \
    const auto& a = A;                                                                    \
    const auto& b = B;                                                                    \
    for (auto _ : state) benchmark::DoNotOptimize(mg::PRED(a, b));                        \
  }                                                                                       \
  BENCHMARK(BM_##NAME##_Library);                                                         \
  void BM_##NAME##_BoostAdapted(benchmark::State& state) {                                \
    const auto& a = A;                                                                    \
    const auto& b = B;                                                                    \
    for (auto _ : state) benchmark::DoNotOptimize(bg::PRED(a, b));                        \
  }                                                                                       \
  BENCHMARK(BM_##NAME##_BoostAdapted);

MERIDEX_BENCH_RELATE(Crosses_LinePolygon, crosses, line_across(), polygon_a())
MERIDEX_BENCH_RELATE(Within_LinePolygon, within, line_inside(), polygon_a())
MERIDEX_BENCH_RELATE(CoveredBy_LinePolygon1000, covered_by, line_inside(), polygon_1000())
MERIDEX_BENCH_RELATE(CoveredBy_LineOutOfPolygon1000, covered_by, line_out_of_1000(), polygon_1000())
MERIDEX_BENCH_RELATE(CoveredBy_LineNearBoundary1000, covered_by, line_near_boundary_1000(), polygon_1000())
MERIDEX_BENCH_RELATE(Crosses_LineOutOfPolygon1000, crosses, line_out_of_1000(), polygon_1000())
MERIDEX_BENCH_RELATE(Overlaps_Polygons, overlaps, polygon_a(), polygon_b())
MERIDEX_BENCH_RELATE(Touches_Polygons, touches, polygon_a(), polygon_b())
#undef MERIDEX_BENCH_RELATE

}  // namespace
