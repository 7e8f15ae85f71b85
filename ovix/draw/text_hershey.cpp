// Stroke text in the Hershey fonts.  The glyph table is generated at build time from Debian's
// hershey-fonts-data (public-domain glyph sets) by gen_hershey.py.

#include <algorithm>
#include <cmath>

#include "detail/render.h"
#include "detail/text_box.h"
#include "detail/utf.h"
#include "ovix/draw/text.h"

namespace ovix {

namespace mg = meridex::geometry;
namespace draw_detail {
namespace {
#include "hershey_glyphs.inc"
}  // namespace
}  // namespace draw_detail

using namespace draw_detail;

namespace {

struct Face {
  const char* const* glyphs;
  double height;  // pixels of the 21-unit capital height at scale 1
};

// Faces 0 to 7: simplex, plain, duplex, complex, triplex, complex small, script simplex, script
// complex.
const Face kFaces[8] = {
    {kGlyphs_rowmans, 22.0}, {kGlyphs_futural, 11.0}, {kGlyphs_rowmand, 22.0}, {kGlyphs_timesr, 22.0},
    {kGlyphs_rowmant, 22.0}, {kGlyphs_timesr, 14.0},  {kGlyphs_scripts, 22.0}, {kGlyphs_scriptc, 22.0},
};

constexpr int kBaseline = 9;    // glyph y of the baseline
constexpr int kLineTop = -16;   // glyph y of the tallest glyphs (brackets)
constexpr double kSlant = 0.25;  // italic: x shift per unit of height

// The strokes of a text as polylines in image coordinates; false for an unknown face or a scale
// that is not positive and finite.
bool layout(const std::string& text, Pt origin, double font_scale, int font_face, int anchor,
            std::vector<Ring>& strokes) {
  const int face_index = font_face & ~kFontItalic;
  if (face_index < 0 || face_index > 7 || !(font_scale > 0.0) || !std::isfinite(font_scale) ||
      !std::isfinite(origin.x) || !std::isfinite(origin.y)) {
    return false;
  }
  const Face& face = kFaces[face_index];
  const bool italic = (font_face & kFontItalic) != 0;
  const double unit = font_scale * face.height / 21.0;
  const double baseline = anchor == kTextAnchorTopLeft ? origin.y + (kBaseline - kLineTop) * unit : origin.y;
  double pen = 0.0;  // glyph units from the origin
  for (char32_t cp : decode_utf8(text)) {
    const char* g = face.glyphs[(cp >= 32 && cp < 127 ? cp : '?') - 32];
    const int left = g[0] - 'R', right = g[1] - 'R';
    Ring current;
    for (const char* p = g + 2; p[0] && p[1]; p += 2) {
      if (p[0] == ' ' && p[1] == 'R') {
        if (current.size() > 0) strokes.push_back(std::move(current));
        current.clear();
        continue;
      }
      const double gx = pen + (p[0] - 'R') - left, gy = p[1] - 'R';
      double x = origin.x + gx * unit;
      if (italic) x += (kBaseline - gy) * unit * kSlant;
      current.push_back({x, baseline + (gy - kBaseline) * unit});
    }
    if (current.size() > 0) strokes.push_back(std::move(current));
    pen += right - left;
  }
  return true;
}

template <class P>
bool draw_text(Mat& img, const std::string& text, const P& point, const Scalar& color, double font_scale,
               int font_face, int thickness, LineType line_type, float opacity, TextAnchor anchor) {
  return render(img, color, opacity, [&](PixelSet& set) {
    std::vector<Ring> strokes;
    if (!layout(text, pt(point), font_scale, font_face, anchor, strokes)) return false;
    for (const Ring& s : strokes) stroke(set, s, false, thickness, line_type == kFilled ? kLine8 : line_type);
    return true;
  });
}

// The pixels the strokes can reach: for one-pixel lines exactly the rounded ends' box, for wider
// strokes the box of the points grown by the stroke's reach.
template <class P>
mg::Rect2i text_box(const Size& img_size, const std::string& text, const P& point, double font_scale, int font_face,
                    int thickness, TextAnchor anchor) {
  // The nearest pixel of the anchor, which an empty box keeps (a coordinate that is not a number: 0).
  const auto nearest = [](double v) {
    return v == v ? static_cast<int>(std::clamp(std::floor(v + 0.5), -2147483648.0, 2147483647.0)) : 0;
  };
  const mg::Point2i at(nearest(point.x), nearest(point.y));
  std::vector<Ring> strokes;
  if (!layout(text, pt(point), font_scale, font_face, anchor, strokes) || strokes.empty()) {
    return mg::Rect2i(at, 0u, 0u);
  }
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const Ring& s : strokes) {
    for (const Pt& p : s) {
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
  }
  double lx, ly, hx, hy;
  if (thickness <= 1) {
    lx = std::floor(x0 + 0.5), ly = std::floor(y0 + 0.5), hx = std::floor(x1 + 0.5), hy = std::floor(y1 + 0.5);
  } else {
    const double r = thickness / 2.0;
    lx = std::ceil(x0 - r), ly = std::ceil(y0 - r), hx = std::floor(x1 + r), hy = std::floor(y1 + r);
  }
  return pixel_box(img_size, lx, ly, hx, hy, at);
}

}  // namespace

bool draw(Mat& img, const std::string& text, const mg::Point2i& point, const Scalar& color, double font_scale,
          int font_face, int thickness, LineType line_type, float opacity, TextAnchor text_anchor) {
  return draw_text(img, text, point, color, font_scale, font_face, thickness, line_type, opacity, text_anchor);
}
bool draw(Mat& img, const std::string& text, const mg::Point2f& point, const Scalar& color, double font_scale,
          int font_face, int thickness, LineType line_type, float opacity, TextAnchor text_anchor) {
  return draw_text(img, text, point, color, font_scale, font_face, thickness, line_type, opacity, text_anchor);
}

mg::Rect2i get_text_size(const Size& img_size, const std::string& text, const mg::Point2i& point, double font_scale,
                         int font_face, int thickness, TextAnchor text_anchor) {
  return text_box(img_size, text, point, font_scale, font_face, thickness, text_anchor);
}
mg::Rect2i get_text_size(const Size& img_size, const std::string& text, const mg::Point2f& point, double font_scale,
                         int font_face, int thickness, TextAnchor text_anchor) {
  return text_box(img_size, text, point, font_scale, font_face, thickness, text_anchor);
}

}  // namespace ovix
