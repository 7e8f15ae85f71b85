#pragma once
// What the fuzz targets of the text and coding readers do with one input, shared by the libFuzzer
// programs (wkt_fuzz, runs_fuzz, model_fuzz) and the test that replays their kept inputs.  Any
// crash, sanitizer report or failed check (abort) is a finding; the readers' own errors are the
// expected answers to bad bytes.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "match/template_state.h"
#include "meridex/geometry.h"
#include "ovix/core/exceptions.h"
#include "ovix/match/match.h"
#include "ovix/region/region.h"

namespace meridex_fuzz {

namespace reader_detail {

inline void check(bool ok) {
  if (!ok) std::abort();
}

// Text that reads into G is written, read and written again: the second text equals the first
// (writing rounds floats to six digits once), and a refused text leaves the target as it was.
template <class G>
void wkt_round_trip(const std::string& text, G before) {
  namespace mg = meridex::geometry;
  G g = before;
  try {
    mg::geometry_read_wkt(text, g);
  } catch (const mg::WktReadError&) {
    check(mg::geometry_to_wkt(g) == mg::geometry_to_wkt(before));
    return;
  }
  const std::string once = mg::geometry_to_wkt(g);
  G back = before;
  mg::geometry_read_wkt(once, back);
  check(mg::geometry_to_wkt(back) == once);
}

}  // namespace reader_detail

// The bytes as WKT text for each of the six types, and the type detection.
inline int wkt_input(const uint8_t* data, size_t size) {
  namespace mg = meridex::geometry;
  const std::string text(reinterpret_cast<const char*>(data), size);
  reader_detail::wkt_round_trip(text, mg::Point2f(7, 8));
  reader_detail::wkt_round_trip(text, mg::Point2i(7, 8));
  reader_detail::wkt_round_trip(text, mg::LineString2f{{1, 2}});
  reader_detail::wkt_round_trip(text, mg::LineString2i{{1, 2}});
  reader_detail::wkt_round_trip(text, mg::Polygon2f{mg::Ring2f{{0, 0}, {1, 0}, {1, 1}}});
  reader_detail::wkt_round_trip(text, mg::Polygon2i{mg::Ring2i{{0, 0}, {1, 0}, {1, 1}}});
  try {
    const int type = mg::wkt_geometry_type(text);
    reader_detail::check(!mg::wkt_geoemtry_type_name(text).empty() && type > 0);
  } catch (const mg::WktReadError&) {
  }
  return 0;
}

// The bytes as a run coding (rows, first and last columns: little-endian 16-bit triples): an
// accepted coding gives a part whose coding reads back to the same part, and the run-based
// measures and operations of a region run on it.
inline int region_runs_input(const uint8_t* data, size_t size) {
  const size_t n = size / 6;
  std::vector<short> row(n), begin(n), end(n);
  for (size_t i = 0; i < n; ++i) {
    std::memcpy(&row[i], data + 6 * i, 2);
    std::memcpy(&begin[i], data + 6 * i + 2, 2);
    std::memcpy(&end[i], data + 6 * i + 4, 2);
  }
  ovix::Region region;
  try {
    region = ovix::Region(row, begin, end);
  } catch (const ovix::exceptions::ArgumentsError&) {
    return 0;
  }
  std::vector<short> r2, b2, e2;
  region.get_region_runs(r2, b2, e2);
  const ovix::Region back(r2, b2, e2);
  std::vector<short> r3, b3, e3;
  back.get_region_runs(r3, b3, e3);
  reader_detail::check(r2 == r3 && b2 == b3 && e2 == e3);
  reader_detail::check(region.area() == back.area());
  region.mass_center();
  region.orientation();
  region.bounding_box();
  region.convex_hull();
  const ovix::Region components = region.connection();
  double total = 0;
  for (double a : components.area()) total += a;
  reader_detail::check(region.size() == 1 && total == region.area()[0]);
  // Every part has an ellipse (size 0 answers one zero ellipse); the inner circle lies about a
  // pixel of the region, at least the half pixel of its own square wide (a region whose pieces'
  // boxes are too large is refused).
  reader_detail::check(components.elliptic_axis().size() == std::max<size_t>(components.size(), 1));
  try {
    const meridex::geometry::Circle2f circle = region.inner_circle()[0];
    reader_detail::check(region.empty() || (circle.radius >= 0.5f &&
                                            region.cover_point(ovix::Point2f(circle.center.x, circle.center.y))));
  } catch (const ovix::exceptions::ArgumentsError&) {
  }
  const ovix::Region filled = region.fill_up();
  reader_detail::check(filled.area()[0] >= region.area()[0]);
  const ovix::Region grown = region.dilation_rectangle(ovix::Size(3, 3));
  reader_detail::check(grown.intersection(region).area() == region.area());
  region.complement();
  region.transform_translate(3, -5).symm_difference(region);
  return 0;
}

// The bytes as a shape model's stored form: an accepted model stores the same bytes again, and
// searches with it on a small image, one at the nominal scale and one over a range of scales,
// answer.
inline int template_model_input(const uint8_t* data, size_t size) {
  std::stringstream stream(std::string(reinterpret_cast<const char*>(data), size));
  ovix::TemplateMatchModel model;
  if (!ovix::detail::TemplateMatchAccess::deserialize(model, stream)) {
    reader_detail::check(!model.is_trained());
    return 0;
  }
  const std::string once = ovix::detail::TemplateMatchAccess::serialize(model).str();
  std::stringstream again(once);
  ovix::TemplateMatchModel back;
  reader_detail::check(ovix::detail::TemplateMatchAccess::deserialize(back, again));
  reader_detail::check(ovix::detail::TemplateMatchAccess::serialize(back).str() == once);
  if (!model.is_trained()) return 0;
  static const ovix::Mat image = [] {
    ovix::Mat m(48, 64, OV_8UC1, ovix::Scalar(40, 0, 0, 0));
    for (int y = 12; y < 36; ++y)
      for (int x = 16; x < 40; ++x) m.at<unsigned char>(y, x) = 200;
    return m;
  }();
  for (bool scales : {false, true}) {
    ovix::TemplateMatchRuntime rt;
    ovix::TemplateMatchDof dof;
    if (scales) reader_detail::check(dof.set_zone_size(0.5, 1.0));
    rt.set_time_limit(50);
    if (rt.set_model(model) && rt.set_dof(dof)) {
      rt.execute(image, meridex::geometry::Rect2f(meridex::geometry::Point2f(0, 0), 64, 48));
      rt.get_result_set();
    }
  }
  return 0;
}

}  // namespace meridex_fuzz
