#pragma once
// The frame of every drawing function: check the image and the opacity, let the shape add its
// pixels, paint them once.

#include <cmath>
#include <utility>

#include "engine/raster/raster.h"

namespace ovix {
namespace draw_detail {

// gen(PixelSet&) adds the shape's pixels and answers whether the shape was valid.
template <class Gen>
bool render(Mat& img, const Scalar& color, float opacity, Gen&& gen) {
  if (!drawable(img) || std::isnan(opacity)) return false;
  PixelSet set(img.cols, img.rows);
  // At full opacity solid runs are written as they come: gen checks the whole shape before it adds
  // any pixel.
  const SpanWriter writer = make_span_writer(img, color);
  if (opacity >= 1.0f) set.write_directly(&writer);
  if (!std::forward<Gen>(gen)(set)) return false;
  paint(img, set, color, opacity);
  return true;
}

// Closed shapes are filled for a thickness of 0 or below or the line type kFilled.
inline bool fills(int thickness, int line_type) { return thickness <= 0 || line_type == -1; }

template <class P>
Pt pt(const P& p) {
  return {static_cast<double>(p.x), static_cast<double>(p.y)};
}

template <class Points>
Ring ring_of(const Points& points) {
  Ring ring;
  ring.reserve(points.size());
  for (const auto& p : points) ring.push_back(pt(p));
  return ring;
}

inline bool finite(const Ring& ring) {
  for (const Pt& p : ring) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  }
  return true;
}

// The outline or the filled inside of closed rings (even-odd: inner rings are holes).
inline bool closed_shape(PixelSet& set, const std::vector<Ring>& rings, int thickness, int line_type) {
  for (const Ring& r : rings) {
    if (!finite(r)) return false;
  }
  if (fills(thickness, line_type)) {
    fill(set, rings, FillRule::kEvenOdd, line_type);
  } else {
    for (const Ring& r : rings) stroke(set, r, true, thickness, line_type);
  }
  return true;
}

}  // namespace draw_detail
}  // namespace ovix
