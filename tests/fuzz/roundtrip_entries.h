#pragma once
// What the round-trip fuzz targets do with one input, shared by roundtrip_fuzz.cpp and the test
// that replays their kept inputs.  The bytes build a value of a stored form field by field (any
// bit pattern for every number: the range ends, subnormals, infinities, NaNs with payloads); the
// value is written, the written form must read back, and what it reads must write the same form
// again.  The writers of labels, archives, run codings and image containers are exact, so equal
// forms are equal values bit for bit, and the values read are compared with the ones built where
// the type has an equality; WKT rounds floats to six digits, so there the integer geometries are
// compared as values and the float ones by their texts.  Each target also passes the bytes, as
// stored form, to the reader target of its form (the reader's own round trip).

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "meridex/geometry.h"
#include "ovix/core/exceptions.h"
#include "ovix/core/mat.h"
#include "ovix/imgcodecs/imgcodecs.h"
#include "ovix/region/label.h"
#include "ovix/region/region.h"
#include "ovix/serialize/archive.h"

namespace meridex_fuzz {

namespace roundtrip_detail {

inline void check(bool ok) {
  if (!ok) std::abort();
}

// The input as a stream of fields; past its end every field reads as zero bytes.
class ByteSource {
 public:
  ByteSource(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}

  template <class T>
  T raw() {
    unsigned char bytes[sizeof(T)] = {};
    for (size_t i = 0; i < sizeof(T) && p_ < end_; ++i) bytes[i] = *p_++;
    T v;
    std::memcpy(&v, bytes, sizeof(T));
    return v;
  }
  // A count from 0 to max.
  size_t count(size_t max) { return raw<uint8_t>() % (max + 1); }
  std::string text(size_t max) {
    const size_t n = count(max);
    std::string s;
    for (size_t i = 0; i < n; ++i) s.push_back(raw<char>());
    return s;
  }
  std::map<std::string, std::string> text_map() {
    std::map<std::string, std::string> m;
    for (size_t n = count(3); n > 0; --n) {
      std::string key = text(6);
      m[key] = text(6);
    }
    return m;
  }
  template <class Point>
  Point point() {
    using E = typename Point::Elem;
    const E x = raw<E>();
    return Point(x, raw<E>());
  }
  template <class Points>
  Points points(size_t max) {
    Points ps;
    for (size_t n = count(max); n > 0; --n) ps.push_back(point<typename Points::value_type>());
    return ps;
  }
  template <class Polygon>
  Polygon polygon() {
    using Ring = decltype(Polygon().outer);
    Polygon p;
    p.outer = points<Ring>(7);
    for (size_t n = count(2); n > 0; --n) p.inners.push_back(points<Ring>(5));
    return p;
  }
  bool at_end() const { return p_ == end_; }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

template <class T>
bool same_bytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// A matrix of any depth and channel count up to 4, up to 7 by 7, its bytes from the source.
inline ovix::Mat matrix(ByteSource& in) {
  const int depth = static_cast<int>(in.count(7));
  const int channels = 1 + static_cast<int>(in.count(3));
  const int rows = 1 + static_cast<int>(in.count(6)), cols = 1 + static_cast<int>(in.count(6));
  ovix::Mat m(rows, cols, OV_MAKETYPE(depth, channels));
  const size_t bytes = m.total() * m.elem_size();
  for (size_t i = 0; i < bytes; ++i) m.data[i] = in.raw<uint8_t>();
  return m;
}

inline bool same_matrix(const ovix::Mat& a, const ovix::Mat& b) {
  if (a.rows != b.rows || a.cols != b.cols || a.type() != b.type()) return false;
  const size_t row = static_cast<size_t>(a.cols) * a.elem_size();
  for (int y = 0; y < a.rows; ++y) {
    if (std::memcmp(a.ptr(y), b.ptr(y), row) != 0) return false;
  }
  return true;
}

// WKT: written, read back and written again; integer geometries read back as they were.
template <class G>
void wkt_cycle(const G& g, bool exact) {
  namespace mg = meridex::geometry;
  const std::string once = mg::geometry_to_wkt(g);
  G back;
  try {
    mg::geometry_read_wkt(once, back);
  } catch (const mg::WktReadError&) {
    std::abort();
  }
  check(mg::geometry_to_wkt(back) == once);
  if (exact) check(mg::geometry_to_wkt(back) == mg::geometry_to_wkt(g) && mg::geometry_to_wkt(g) == once);
}

}  // namespace roundtrip_detail

// Six geometries of the WKT types from the bytes.
inline int wkt_value_input(const uint8_t* data, size_t size) {
  namespace mg = meridex::geometry;
  using namespace roundtrip_detail;
  ByteSource in(data, size);
  wkt_cycle(in.point<mg::Point2f>(), false);
  const mg::Point2i p = in.point<mg::Point2i>();
  wkt_cycle(p, true);
  wkt_cycle(in.points<mg::LineString2f>(7), false);
  const mg::LineString2i line = in.points<mg::LineString2i>(7);
  wkt_cycle(line, true);
  wkt_cycle(in.polygon<mg::Polygon2f>(), false);
  const mg::Polygon2i polygon = in.polygon<mg::Polygon2i>();
  wkt_cycle(polygon, true);
  // The integer values themselves come back.
  mg::Point2i p2;
  mg::geometry_read_wkt(mg::geometry_to_wkt(p), p2);
  check(p2 == p);
  mg::LineString2i line2;
  mg::geometry_read_wkt(mg::geometry_to_wkt(line), line2);
  check(line2 == line);
  mg::Polygon2i polygon2;
  mg::geometry_read_wkt(mg::geometry_to_wkt(polygon), polygon2);
  check(polygon2.outer == polygon.outer && polygon2.inners == polygon.inners);
  return 0;
}

// A part from a small pixel mask moved anywhere in the int range: its run coding reads back to
// the same part, or the coding refuses a part beyond the 16-bit run fields.
inline int region_value_input(const uint8_t* data, size_t size) {
  using namespace roundtrip_detail;
  ByteSource in(data, size);
  const int rows = 1 + static_cast<int>(in.count(15)), cols = 1 + static_cast<int>(in.count(15));
  ovix::Mat mask(rows, cols, OV_8UC1);
  for (int y = 0; y < rows; ++y) {
    uint16_t bits = in.raw<uint16_t>();
    for (int x = 0; x < cols; ++x) mask.ptr(y)[x] = (bits >> x & 1) ? 255 : 0;
  }
  // Small shifts mostly, a third of them anywhere.
  int dx = in.raw<int32_t>(), dy = in.raw<int32_t>();
  if (in.raw<uint8_t>() % 3 != 0) dx = static_cast<int16_t>(dx), dy = static_cast<int16_t>(dy);
  const ovix::Region base(mask);
  ovix::Region part;
  try {
    part = base.transform_translate(dx, dy);
  } catch (const ovix::exceptions::ArgumentsError&) {
    return 0;
  }
  std::vector<short> row, begin, end;
  bool fits = true;
  for (const ovix::Run& r : part.parts().at(0).runs()) {
    fits = fits && r.y >= -32768 && r.y <= 32767 && r.x0 >= -32768 && r.x1 - 1 <= 32767;
  }
  try {
    part.get_region_runs(row, begin, end);
  } catch (const ovix::exceptions::ArgumentsError&) {
    check(!fits);
    return 0;
  }
  check(fits);
  const ovix::Region back(row, begin, end);
  check(back.parts().at(0) == part.parts().at(0));
  std::vector<short> row2, begin2, end2;
  back.get_region_runs(row2, begin2, end2);
  check(row2 == row && begin2 == begin && end2 == end);
  return 0;
}

// The bytes as a label document: an accepted one gives a document whose text reads back to the
// same text, and a refused one leaves the document as it was.
inline int label_input(const uint8_t* data, size_t size) {
  using roundtrip_detail::check;
  ovix::extend::Label label;
  label.name = "before";
  label.regions.resize(1);
  const std::string before = label.serialize_to_string();
  // The pointer form reads only the bytes given (the sanitizer sees any read beyond them).
  if (label.parse_from_data(reinterpret_cast<const char*>(data), size)) {
    const std::string once = label.serialize_to_string();
    ovix::extend::Label again;
    check(again.parse_from_data(once) && again.serialize_to_string() == once);
  } else {
    check(label.serialize_to_string() == before);
  }
  return 0;
}

// The bytes as the multi-image container's stored form: every input it accepts must be exactly
// the form the writer makes of what was read, and a refused input leaves the container as it was.
inline int ovimage_input(const uint8_t* data, size_t size) {
  using roundtrip_detail::check;
  const std::string input(reinterpret_cast<const char*>(data), size);
  ovix::extend::OvImage images;
  ovix::Mat probe(1, 2, OV_8UC1);
  probe.data[0] = 7, probe.data[1] = 9;
  check(images.set_images({probe}));
  const std::string before = images.serialize_to_string();
  if (images.parse_from_string(input)) {
    check(images.serialize_to_string() == input);
    check(images.clone().serialize_to_string() == input);
  } else {
    check(images.serialize_to_string() == before);
  }
  return 0;
}

// A label document from the bytes: its text reads back and writes the same text again.
inline int label_value_input(const uint8_t* data, size_t size) {
  namespace mg = meridex::geometry;
  using namespace roundtrip_detail;
  ByteSource in(data, size);
  ovix::extend::Label label;
  label.dataset_type = static_cast<ovix::extend::Label::DataSetType>(in.raw<int>());
  label.img_size.width = in.raw<double>();
  label.img_size.height = in.raw<double>();
  label.name = in.text(8);
  label.score = in.raw<float>();
  for (size_t n = in.count(3); n > 0; --n) {
    ovix::extend::LabelRegion r;
    r.polygon = in.polygon<mg::Polygon2f>();
    r.angle = in.raw<float>();
    r.score = in.raw<float>();
    r.name = in.text(8);
    r.ext_info = in.text_map();
    for (size_t k = in.count(2); k > 0; --k) {
      ovix::extend::KeyPoint kp;
      ovix::PointFeat& f = kp.point_feat;
      f.pt = in.point<mg::Point2f>();
      f.angle = in.raw<double>();
      f.magnitude = in.raw<double>();
      f.weight = in.raw<double>();
      f.score = in.raw<double>();
      f.is_mod_180 = in.raw<uint8_t>() & 1;
      f.size.width = in.raw<double>();
      f.size.height = in.raw<double>();
      f.pyr_level = in.raw<int>();
      kp.name = in.text(8);
      kp.ext_info = in.text_map();
      r.key_points.push_back(kp);
    }
    label.regions.push_back(r);
  }
  for (size_t n = in.count(2); n > 0; --n) label.masks.push_back(in.polygon<mg::Polygon2f>());
  for (size_t n = in.count(2); n > 0; --n) label.hardcases.push_back(in.polygon<mg::Polygon2f>());
  label.origin_result = in.text(16);
  label.ext_info = in.text_map();
  const std::string once = label.serialize_to_string();
  ovix::extend::Label back;
  check(back.parse_from_data(once));
  check(back.serialize_to_string() == once);
  check(same_bytes(back.score, label.score) && back.regions.size() == label.regions.size());
  return 0;
}

// Up to three images of one type and size from the bytes: the container's stored form reads
// back to the same pixels and is written the same again.
inline int ovimage_value_input(const uint8_t* data, size_t size) {
  using namespace roundtrip_detail;
  ByteSource in(data, size);
  std::vector<ovix::Mat> images{matrix(in)};
  for (size_t n = in.count(2); n > 0; --n) {
    ovix::Mat m(images[0].rows, images[0].cols, images[0].type());
    const size_t bytes = m.total() * m.elem_size();
    for (size_t i = 0; i < bytes; ++i) m.data[i] = in.raw<uint8_t>();
    images.push_back(m);
  }
  ovix::extend::OvImage container;
  check(container.set_images(images));
  const std::string once = container.serialize_to_string();
  ovix::extend::OvImage back;
  check(back.parse_from_string(once));
  check(back.serialize_to_string() == once);
  const std::vector<ovix::Mat> read = back.get_images();
  check(read.size() == images.size());
  for (size_t i = 0; i < read.size(); ++i) check(same_matrix(read[i], images[i]));
  return 0;
}

namespace roundtrip_detail {

// value written, read into a blank and written again: the same bytes, all of them read.
template <class T>
void archive_cycle(const T& value, T blank) {
  ovix::serialize::BinaryOutputArchive out;
  out & value;
  const ovix::serialize::Buffer first = out.pop_buffer();
  ovix::serialize::BinaryInputArchive back(first);
  try {
    back & blank;
  } catch (...) {
    std::abort();
  }
  check(back.remaining() == 0);
  out & blank;
  const ovix::serialize::Buffer second = out.pop_buffer();
  check(second.byte_size() == first.byte_size() &&
        std::memcmp(second.data(), first.data(), first.byte_size()) == 0);
}

}  // namespace roundtrip_detail

// Archivable values of the geometry and the core value types from the bytes, the first byte
// choosing the type.
inline int archive_value_input(const uint8_t* data, size_t size) {
  namespace mg = meridex::geometry;
  using namespace roundtrip_detail;
  ByteSource in(data, size);
  for (int i = 0; i < 4 && !in.at_end(); ++i) {
    switch (in.count(21)) {
      case 0: archive_cycle(in.point<mg::Point2f>(), mg::Point2f()); break;
      case 1: archive_cycle(in.point<mg::Point2i>(), mg::Point2i()); break;
      case 2: {
        const mg::Point2f p = in.point<mg::Point2f>();
        const float w = in.raw<float>();
        archive_cycle(mg::Rect2f(p, w, in.raw<float>()), mg::Rect2f());
        break;
      }
      case 3: {
        const mg::Point2i p = in.point<mg::Point2i>();
        const unsigned w = in.raw<unsigned>();
        archive_cycle(mg::Rect2i(p, mg::Size2i(w, in.raw<unsigned>())), mg::Rect2i());
        break;
      }
      case 4: {
        const mg::Point2f p = in.point<mg::Point2f>();
        archive_cycle(mg::Segment2f(p, in.point<mg::Point2f>()), mg::Segment2f());
        break;
      }
      case 5: {
        const float a = in.raw<float>(), b = in.raw<float>();
        archive_cycle(mg::Line2f(a, b, in.raw<float>()), mg::Line2f(0, 0, 0));
        break;
      }
      case 6: archive_cycle(in.points<mg::LineString2f>(9), mg::LineString2f()); break;
      case 7: archive_cycle(in.points<mg::LineString2i>(9), mg::LineString2i()); break;
      case 8: archive_cycle(in.points<mg::Ring2f>(9), mg::Ring2f()); break;
      case 9: archive_cycle(in.polygon<mg::Polygon2f>(), mg::Polygon2f()); break;
      case 10: archive_cycle(in.polygon<mg::Polygon2i>(), mg::Polygon2i()); break;
      case 11: {
        mg::MultiPolygon2f polygons;
        for (size_t n = in.count(3); n > 0; --n) polygons.push_back(in.polygon<mg::Polygon2f>());
        archive_cycle(polygons, mg::MultiPolygon2f());
        break;
      }
      case 12: archive_cycle(in.points<ovix::serialize::Point2fVector>(9), ovix::serialize::Point2fVector()); break;
      case 13: {
        const double x = in.raw<double>();
        archive_cycle(ovix::Point_<double>(x, in.raw<double>()), ovix::Point_<double>());
        break;
      }
      case 14: {
        const double a = in.raw<double>(), b = in.raw<double>(), c = in.raw<double>();
        archive_cycle(ovix::Scalar_<double>(a, b, c, in.raw<double>()), ovix::Scalar_<double>());
        break;
      }
      case 15: {
        mg::RotateRect2f r;
        r.center = in.point<mg::Point2f>();
        r.size.w = in.raw<float>();
        r.size.h = in.raw<float>();
        r.radian = mg::Radian(in.raw<float>());
        archive_cycle(r, mg::RotateRect2f());
        break;
      }
      case 16: {
        mg::RotateRect2i r;
        r.center = in.point<mg::Point2i>();
        r.size.w = in.raw<unsigned>();
        r.size.h = in.raw<unsigned>();
        r.radian = mg::Radian(in.raw<float>());
        archive_cycle(r, mg::RotateRect2i());
        break;
      }
      case 17: {
        const mg::Point2f c = in.point<mg::Point2f>();
        archive_cycle(mg::Circle2f(c, in.raw<float>()), mg::Circle2f());
        break;
      }
      case 18: {
        const mg::Point2i c = in.point<mg::Point2i>();
        archive_cycle(mg::Circle2i(c, in.raw<float>()), mg::Circle2i());
        break;
      }
      case 19: {
        mg::Ellipse2f e;
        e.center = in.point<mg::Point2f>();
        e.axis.w = in.raw<float>();
        e.axis.h = in.raw<float>();
        e.radian = mg::Radian(in.raw<float>());
        archive_cycle(e, mg::Ellipse2f());
        break;
      }
      case 20: {
        mg::Arc2f a;
        a.center = in.point<mg::Point2f>();
        a.radius = in.raw<float>();
        a.start_angle = mg::Radian(in.raw<float>());
        a.end_angle = mg::Radian(in.raw<float>());
        archive_cycle(a, mg::Arc2f());
        break;
      }
      default: {
        const ovix::Mat m = matrix(in);
        ovix::Mat back;
        archive_cycle(m, back);
        ovix::serialize::BinaryOutputArchive out;
        out & m;
        ovix::serialize::BinaryInputArchive again(out.pop_buffer());
        again & back;
        check(same_matrix(back, m));
        break;
      }
    }
  }
  return 0;
}

}  // namespace meridex_fuzz
