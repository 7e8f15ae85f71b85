#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <system_error>
#include <type_traits>
#include <utility>

#include "meridex/geometry/wkt.h"

namespace meridex {
namespace geometry {

namespace {

const char* const kReadFunction = "meridex::geometry::geometry_read_wkt";

[[noreturn]] void raise_wkt_error(const std::string& message, const char* function, int line) {
  geo_enable_exception();
  WktReadError error(message, function, __FILE__, line);
  geo_handle_error(error);
  throw error;
}

// ---- Writing ----

void append_number(std::string& out, float value) {
  char buffer[32];
  // Six significant digits in the shortest of fixed and exponent form, as "%.6g" writes them.
  const std::to_chars_result result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
  out.append(buffer, result.ptr);
}

void append_number(std::string& out, int value) {
  char buffer[16];
  const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

template <typename Point>
void append_point(std::string& out, const Point& p) {
  append_number(out, p.x);
  out.push_back(' ');
  append_number(out, p.y);
}

// Boost.Geometry's point equality: exact, or within a relative single-precision tolerance.
bool same_coordinate(float a, float b) {
  if (a == b) return true;
  if (!std::isfinite(a) || !std::isfinite(b)) return false;
  const float scale = std::fmax(1.0f, std::fmax(std::fabs(a), std::fabs(b)));
  return std::fabs(a - b) <= FLT_EPSILON * scale;
}
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Whether a ring's last point is the closing point the writer adds, the first point's text again:
// equal to the first as Boost.Geometry compares points, or bit for bit coordinate by coordinate
// (a NaN, which equals nothing, reads back from its text as the same bits each time).
bool closing_coordinate(float first, float last) { return same_coordinate(first, last) || same_bits(first, last); }
bool closes_ring(const Point2f& first, const Point2f& last) {
  return closing_coordinate(first.x, last.x) && closing_coordinate(first.y, last.y);
}
bool closes_ring(const Point2i& first, const Point2i& last) { return first == last; }

template <typename Points>
void append_points(std::string& out, const Points& points, bool close) {
  out.push_back('(');
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i != 0) out.push_back(',');
    append_point(out, points[i]);
  }
  // A ring is written closed exactly when the reader drops a closing point (a last point equal
  // to the first after at least three), so that every ring reads back as it was: also one whose
  // open form already ends on a copy of its first point.
  if (close && points.size() >= 3) {
    out.push_back(',');
    append_point(out, points.front());
  }
  out.push_back(')');
}

// Room for "x y," with typical six-digit numbers, so long sequences are written without regrowth.
constexpr std::size_t kBytesPerPoint = 24;

template <typename Point>
std::string point_text(const Point& p) {
  std::string out = "POINT(";
  append_point(out, p);
  out.push_back(')');
  return out;
}

template <typename Line>
std::string line_text(const Line& line) {
  std::string out;
  out.reserve(16 + kBytesPerPoint * line.size());
  out = "LINESTRING";
  append_points(out, line, false);
  return out;
}

template <typename Polygon>
std::string polygon_text(const Polygon& polygon) {
  std::size_t points = polygon.outer.size() + 1;
  for (const auto& ring : polygon.inners) points += ring.size() + 1;
  std::string out;
  out.reserve(16 + kBytesPerPoint * points);
  out = "POLYGON(";
  append_points(out, polygon.outer, true);
  for (const auto& ring : polygon.inners) {
    out.push_back(',');
    append_points(out, ring, true);
  }
  out.push_back(')');
  return out;
}

// ---- Reading ----

// Splits the text as the WKT grammar does: blanks separate tokens, "(", ")" and "," are tokens
// of their own, everything else runs together into words (keywords and numbers). The grammar
// has a fixed depth, so no input can make the reader recurse or loop without consuming text.
class WktScanner {
 public:
  WktScanner(const std::string& text, const char* keyword) : text_(text), keyword_(keyword) {}

  bool at_end() {
    skip_blanks();
    return pos_ == text_.size();
  }

  bool accept(char c) {
    skip_blanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  void expect(char c) {
    if (!accept(c)) fail(std::string("expected '") + c + "'");
  }

  // The next word, or an empty view when the next token is punctuation or the end.
  std::pair<std::size_t, std::size_t> word() {
    skip_blanks();
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !is_blank(text_[pos_]) && !is_punctuation(text_[pos_])) ++pos_;
    return {start, pos_ - start};
  }

  bool word_is(std::pair<std::size_t, std::size_t> w, const char* expected) const {
    std::size_t i = 0;
    for (; expected[i] != '\0'; ++i) {
      if (i >= w.second) return false;
      const char c = text_[w.first + i];
      const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
      if (upper != expected[i]) return false;
    }
    return i == w.second;
  }

  void restore(std::size_t position) { pos_ = position; }
  std::size_t position() const { return pos_; }

  template <typename T>
  T number() {
    const std::pair<std::size_t, std::size_t> w = word();
    if (w.second == 0) fail("expected a coordinate");
    const char* first = text_.data() + w.first;
    const char* last = first + w.second;
    // A leading plus is accepted as an ordinary sign, but not before another sign.
    if (*first == '+' && last - first > 1 && first[1] != '-' && first[1] != '+') ++first;
    T value{};
    std::from_chars_result result;
    if constexpr (std::is_floating_point<T>::value) {
      result = std::from_chars(first, last, value, std::chars_format::general);
    } else {
      result = std::from_chars(first, last, value);
    }
    if (result.ec != std::errc() || result.ptr != last) {
      restore(w.first);
      fail(std::string("bad ") + (std::is_floating_point<T>::value ? "float" : "integer") + " coordinate '" +
           std::string(text_.data() + w.first, w.second) + "'");
    }
    return value;
  }

  [[noreturn]] void fail(const std::string& what) const {
    // Hostile texts can be long: quote only the neighbourhood of the failure.
    constexpr std::size_t kContext = 40;
    const std::size_t from = pos_ > kContext ? pos_ - kContext : 0;
    const std::size_t to = std::min(text_.size(), pos_ + kContext);
    std::string message = "Error: cannot read WKT text as ";
    message += keyword_;
    message += ": ";
    message += what;
    message += " at offset " + std::to_string(pos_) + " near \"";
    if (from > 0) message += "...";
    message.append(text_, from, to - from);
    if (to < text_.size()) message += "...";
    message += "\"";
    raise_wkt_error(message, kReadFunction, __LINE__);
  }

 private:
  static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  static bool is_punctuation(char c) { return c == '(' || c == ')' || c == ','; }

  void skip_blanks() {
    while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
  }

  const std::string& text_;
  const char* keyword_;
  std::size_t pos_ = 0;
};

void read_keyword(WktScanner& scanner, const char* keyword) {
  if (!scanner.word_is(scanner.word(), keyword)) {
    scanner.restore(0);
    scanner.fail(std::string("expected the keyword ") + keyword);
  }
}

// True for the optional EMPTY that stands for a geometry without points.
bool read_empty(WktScanner& scanner) {
  const std::size_t before = scanner.position();
  if (scanner.word_is(scanner.word(), "EMPTY")) return true;
  scanner.restore(before);
  return false;
}

void expect_end(WktScanner& scanner) {
  if (!scanner.at_end()) scanner.fail("unexpected text after the geometry");
}

template <typename Point>
Point read_coordinates(WktScanner& scanner) {
  Point p;
  p.x = scanner.number<typename Point::Elem>();
  p.y = scanner.number<typename Point::Elem>();
  return p;
}

// "(x y, x y, ...)" or "()"; a ring's closing point is dropped (rings are stored open).
template <typename Points>
void read_point_list(WktScanner& scanner, Points& points, bool ring) {
  using Point = typename Points::value_type;
  scanner.expect('(');
  if (scanner.accept(')')) return;
  do {
    points.push_back(read_coordinates<Point>(scanner));
  } while (scanner.accept(','));
  scanner.expect(')');
  if (ring && points.size() > 3 && closes_ring(points.front(), points.back())) points.pop_back();
}

template <typename Point>
void read_point(const std::string& text, Point& out) {
  WktScanner scanner(text, "POINT");
  read_keyword(scanner, "POINT");
  scanner.expect('(');
  const Point p = read_coordinates<Point>(scanner);
  scanner.expect(')');
  expect_end(scanner);
  out.x = p.x;
  out.y = p.y;
}

template <typename Line>
void read_line(const std::string& text, Line& out) {
  WktScanner scanner(text, "LINESTRING");
  read_keyword(scanner, "LINESTRING");
  Line line;
  if (!read_empty(scanner)) read_point_list(scanner, line, false);
  expect_end(scanner);
  out = std::move(line);
}

template <typename Polygon>
void read_polygon(const std::string& text, Polygon& out) {
  WktScanner scanner(text, "POLYGON");
  read_keyword(scanner, "POLYGON");
  Polygon polygon;
  if (!read_empty(scanner)) {
    scanner.expect('(');
    if (!scanner.accept(')')) {
      read_point_list(scanner, polygon.outer, true);
      while (scanner.accept(',')) {
        polygon.inners.emplace_back();
        read_point_list(scanner, polygon.inners.back(), true);
      }
      scanner.expect(')');
    }
  }
  expect_end(scanner);
  out.outer = std::move(polygon.outer);
  out.inners = std::move(polygon.inners);
}

// Every failure of reading, allocation failures included, reaches the caller as WktReadError.
template <typename Reader>
void guarded_read(Reader&& reader) {
  try {
    reader();
  } catch (const WktReadError&) {
    throw;
  } catch (const std::exception& e) {
    raise_wkt_error(std::string("Error: cannot read WKT text: ") + e.what(), kReadFunction, __LINE__);
  }
}

IGeometry::GeometryType detect_type(const std::string& text, const char* function) {
  const auto starts_with = [&text](const char* keyword, std::size_t length) {
    return text.size() > length && text.compare(0, length, keyword) == 0;
  };
  const bool is_float = text.find('.') != std::string::npos || text.find("e-") != std::string::npos;
  if (starts_with("POINT", 5)) return is_float ? IGeometry::kPoint2f : IGeometry::kPoint2i;
  if (starts_with("POLYGON", 7)) return is_float ? IGeometry::kPolygon2f : IGeometry::kPolygon2i;
  if (starts_with("LINESTRING", 10)) return is_float ? IGeometry::kLineString2f : IGeometry::kLineString2i;
  raise_wkt_error("Error: Not support geometry type.", function, __LINE__);
}

}  // namespace

std::string geometry_to_wkt(const Point2f& geometry) { return point_text(geometry); }
std::string geometry_to_wkt(const Point2i& geometry) { return point_text(geometry); }
std::string geometry_to_wkt(const LineString2f& geometry) { return line_text(geometry); }
std::string geometry_to_wkt(const LineString2i& geometry) { return line_text(geometry); }
std::string geometry_to_wkt(const Polygon2f& geometry) { return polygon_text(geometry); }
std::string geometry_to_wkt(const Polygon2i& geometry) { return polygon_text(geometry); }

void geometry_read_wkt(const std::string& wkt, Point2f& geometry) {
  guarded_read([&] { read_point(wkt, geometry); });
}
void geometry_read_wkt(const std::string& wkt, Point2i& geometry) {
  guarded_read([&] { read_point(wkt, geometry); });
}
void geometry_read_wkt(const std::string& wkt, LineString2f& geometry) {
  guarded_read([&] { read_line(wkt, geometry); });
}
void geometry_read_wkt(const std::string& wkt, LineString2i& geometry) {
  guarded_read([&] { read_line(wkt, geometry); });
}
void geometry_read_wkt(const std::string& wkt, Polygon2f& geometry) {
  guarded_read([&] { read_polygon(wkt, geometry); });
}
void geometry_read_wkt(const std::string& wkt, Polygon2i& geometry) {
  guarded_read([&] { read_polygon(wkt, geometry); });
}

IGeometry::GeometryType wkt_geometry_type(const std::string& wkt) {
  return detect_type(wkt, "meridex::geometry::wkt_geometry_type");
}

std::string wkt_geoemtry_type_name(const std::string& wkt) {
  return geometry_type_name(detect_type(wkt, "meridex::geometry::wkt_geoemtry_type_name"));
}

}  // namespace geometry
}  // namespace meridex
