#pragma once
// Text: stroke text in the Hershey fonts, and Unicode text rendered by FreeType.

#include <string>

#include "meridex/geometry/point.h"
#include "meridex/geometry/shapes.h"
#include "ovix/core/mat.h"
#include "ovix/core/types.h"
#include "ovix/draw/draw.h"

namespace ovix {

// One line of text in a Hershey font (font_face 0 to 7, plus kFontItalic for a slanted face).
// The text is UTF-8: each character outside printable ASCII is drawn as '?'; a malformed byte
// counts as one such character.  With kTextAnchorBottomLeft the point is the left end of the
// baseline, with kTextAnchorTopLeft the top-left corner of the line (the baseline lies one
// ascent below it).  Answers false, drawing nothing, for an unknown face, a font scale that is not
// positive and finite, or an image the shape functions refuse (see shapes.h).
bool draw(Mat& img, const std::string& text, const meridex::geometry::Point2i& point, const Scalar& color,
          double font_scale = 1.0, int font_face = kFontHersheyComplexSmall, int thickness = 1,
          LineType line_type = kLine8, float opacity = 1.0f, TextAnchor text_anchor = kTextAnchorBottomLeft);
bool draw(Mat& img, const std::string& text, const meridex::geometry::Point2f& point, const Scalar& color,
          double font_scale = 1.0, int font_face = kFontHersheyComplexSmall, int thickness = 1,
          LineType line_type = kLine8, float opacity = 1.0f, TextAnchor text_anchor = kTextAnchorBottomLeft);

// The bounding box of the pixels the same call of draw would set, cut to the image of size
// img_size unless that size is empty; an empty rectangle at the point when nothing would be drawn.
meridex::geometry::Rect2i get_text_size(const Size& img_size, const std::string& text,
                                        const meridex::geometry::Point2i& point, double font_scale = 1.0,
                                        int font_face = kFontHersheyComplexSmall, int thickness = 1,
                                        TextAnchor text_anchor = kTextAnchorBottomLeft);
meridex::geometry::Rect2i get_text_size(const Size& img_size, const std::string& text,
                                        const meridex::geometry::Point2f& point, double font_scale = 1.0,
                                        int font_face = kFontHersheyComplexSmall, int thickness = 1,
                                        TextAnchor text_anchor = kTextAnchorBottomLeft);

// Unicode text in DejaVu Sans (read from /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf on
// first use), font_size pixels per em, anti-aliased.  draw_utf8 takes UTF-8 bytes, draw_utf16
// UTF-16 code units, one per wchar_t (a wchar_t above 0xFFFF is taken as a whole code point).
// Malformed sequences and lone surrogates are drawn as U+FFFD.  With kTextAnchorBottomLeft the
// point is the left end of the baseline, with kTextAnchorTopLeft the top-left corner of the line
// box (ascender to descender).  The font file missing or unreadable raises IOError; a font size
// outside [1, 4096] answers false.
bool draw_utf8(Mat& img, const std::string& text, const meridex::geometry::Point2i& point, const Scalar& color,
               int font_size, TextAnchor text_anchor = kTextAnchorBottomLeft);
bool draw_utf16(Mat& img, const std::wstring& text, const meridex::geometry::Point2i& point, const Scalar& color,
                int font_size, TextAnchor text_anchor = kTextAnchorBottomLeft);
meridex::geometry::Rect2i get_text_size_utf8(const Size& img_size, const std::string& text,
                                             const meridex::geometry::Point2i& point, int font_size,
                                             TextAnchor text_anchor = kTextAnchorBottomLeft);
meridex::geometry::Rect2i get_text_size_utf16(const Size& img_size, const std::wstring& text,
                                              const meridex::geometry::Point2i& point, int font_size,
                                              TextAnchor text_anchor = kTextAnchorBottomLeft);

}  // namespace ovix
