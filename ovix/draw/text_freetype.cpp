// Unicode text rendered by FreeType in DejaVu Sans.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <mutex>

#include "detail/render.h"
#include "detail/text_box.h"
#include "detail/utf.h"
#include "ovix/core/exceptions.h"
#include "ovix/draw/text.h"

namespace ovix {

namespace mg = meridex::geometry;

using namespace draw_detail;

namespace {

// The path serves both the load and the error message.
constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The one face of the process, loaded on first use; FreeType faces are not thread-safe, so every
// use holds the lock.
class Font {
 public:
  // The function-local static is built once, even when threads race to the first call. A failed
  // load is therefore never retried: later calls find the same null face.
  static Font& instance() {
    static Font font;
    return font;
  }
  std::mutex& mutex() { return mutex_; }
  FT_Face face() const { return face_; }

 private:
  // A failure here does not throw; it leaves null handles, which the destructor skips and
  // render_glyphs tests for.
  Font() {
    if (FT_Init_FreeType(&library_) != 0) {
      library_ = nullptr;
      return;
    }
    if (FT_New_Face(library_, kFontPath, 0, &face_) != 0) face_ = nullptr;
  }
  ~Font() {
    // The face goes first, because FT_Done_FreeType also destroys the faces its library still
    // owns.
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  std::mutex mutex_;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// Calls glyph(bitmap, left, top) for each rendered character of the text, pen at the origin's
// baseline; false when the font is missing or the size is out of range.
template <class F>
bool render_glyphs(const std::vector<char32_t>& text, mg::Point2i point, int font_size, int anchor, const char* func,
                   F&& glyph) {
  if (font_size < 1 || font_size > 4096) return false;
  Font& font = Font::instance();
  // Held through the callbacks too, since the glyph slot they read is overwritten by the next
  // load. A callback must not call render_glyphs again, as the mutex is not recursive.
  std::lock_guard<std::mutex> lock(font.mutex());
  FT_Face face = font.face();
  if (!face) {
    detail::report_error<exceptions::IOError>(std::string("cannot read the font ") + kFontPath +
                                                      " (Debian package fonts-dejavu-core)",
                                                  func, __FILE__, __LINE__);
    return false;
  }
  // Set on every call because the one face is shared and keeps the size of its last user.
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(font_size)) != 0) return false;
  double pen_x = point.x;
  double baseline = point.y;
  // FreeType metrics count 1/64 pixels: an ascender of 1216 lowers the baseline by 19 pixels, so
  // that the point marks the top of the line.
  if (anchor == kTextAnchorTopLeft) baseline += static_cast<double>(face->size->metrics.ascender) / 64.0;
  for (char32_t cp : text) {
    // A glyph that fails to load is skipped and leaves the pen where it is.
    if (FT_Load_Char(face, cp, FT_LOAD_RENDER) != 0) continue;
    const FT_GlyphSlot slot = face->glyph;
    // bitmap_top counts upwards from the baseline while image y grows downwards, hence the
    // subtraction: baseline 30 and bitmap_top 12 put the first row at y = 18.
    glyph(slot->bitmap, std::floor(pen_x) + slot->bitmap_left, baseline - slot->bitmap_top);
    pen_x += static_cast<double>(slot->advance.x) / 64.0;
  }
  return true;
}

bool draw_unicode(Mat& img, const std::vector<char32_t>& text, const mg::Point2i& point, const Scalar& color,
                  int font_size, TextAnchor anchor, const char* func) {
  return render(img, color, 1.0f, [&](PixelSet& set) {
    return render_glyphs(text, point, font_size, anchor, func, [&](const FT_Bitmap& bm, double left, double top) {
      // Fewer than two grey levels would make the divisor below zero or negative.
      if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.num_grays < 2) return;
      // Maps the top grey level to full coverage: with 256 levels, a byte of 51 becomes 0.2.
      const double scale = 1.0 / (bm.num_grays - 1);
      for (unsigned r = 0; r < bm.rows; ++r) {
        // The pitch is signed and negative for bitmaps stored bottom-up, so the product is formed
        // in a signed type.
        const unsigned char* row = bm.buffer + static_cast<long>(r) * bm.pitch;
        for (unsigned c = 0; c < bm.width; ++c) {
          if (row[c]) set.cover(static_cast<int64_t>(left) + c, static_cast<int64_t>(top) + r, row[c] * scale);
        }
      }
    });
  });
}

// Runs the same glyph placement as draw_unicode, so the box follows the pixels that drawing would
// touch.
mg::Rect2i measure_unicode(const Size& img_size, const std::vector<char32_t>& text, const mg::Point2i& point,
                           int font_size, TextAnchor anchor, const char* func) {
  // Without any inked glyph these stay inverted (x0 above x1) when they reach pixel_box.
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  render_glyphs(text, point, font_size, anchor, func, [&](const FT_Bitmap& bm, double left, double top) {
    // A space moves the pen but has no bitmap, so it does not widen the box by itself.
    if (bm.width == 0 || bm.rows == 0) return;
    x0 = std::min(x0, left), y0 = std::min(y0, top);
    // The far edges are inclusive: left 11 and width 8 end at x = 18.
    x1 = std::max(x1, left + bm.width - 1.0), y1 = std::max(y1, top + bm.rows - 1.0);
  });
  return pixel_box(img_size, x0, y0, x1, y1, point);
}

}  // namespace

bool draw_utf8(Mat& img, const std::string& text, const mg::Point2i& point, const Scalar& color, int font_size,
               TextAnchor text_anchor) {
  return draw_unicode(img, decode_utf8(text), point, color, font_size, text_anchor, "ovix::draw_utf8");
}
bool draw_utf16(Mat& img, const std::wstring& text, const mg::Point2i& point, const Scalar& color, int font_size,
                TextAnchor text_anchor) {
  return draw_unicode(img, decode_utf16(text), point, color, font_size, text_anchor, "ovix::draw_utf16");
}
mg::Rect2i get_text_size_utf8(const Size& img_size, const std::string& text, const mg::Point2i& point, int font_size,
                              TextAnchor text_anchor) {
  return measure_unicode(img_size, decode_utf8(text), point, font_size, text_anchor, "ovix::get_text_size_utf8");
}
mg::Rect2i get_text_size_utf16(const Size& img_size, const std::wstring& text, const mg::Point2i& point,
                               int font_size, TextAnchor text_anchor) {
  return measure_unicode(img_size, decode_utf16(text), point, font_size, text_anchor, "ovix::get_text_size_utf16");
}

}  // namespace ovix
