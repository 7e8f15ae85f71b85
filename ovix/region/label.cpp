// Annotation label documents: the text form of a Label and its bounded reader.

#include "ovix/region/label.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <type_traits>
#include <vector>

#include "core/detail/files.h"

namespace ovix {
namespace extend {

namespace mg = meridex::geometry;

namespace {

// The document is a fixed sequence in which key names act as checkpoints, not as a lookup.
// serialize_to_string and read_document must therefore name the same fields in the same order, and
// a field added to one needs adding at the same place in the other.
const char kMagic[] = "ovlabel";
// The reader accepts this number alone, so raising it makes documents written with the old number
// unreadable unless read_document learns to branch on it.
const int kVersion = 1;

// ---- not-a-number values ----------------------------------------------------------------------
// A NaN is written "nan" or "-nan" when it is the plain quiet NaN of its sign, else with its
// fraction bits in hexadecimal, "nan(0x400001)": every NaN reads back bit for bit.

template <class T>
using Bits = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
// digits counts the implicit leading bit, so this is 24 - 1 = 23 for float and 53 - 1 = 52 for
// double.
template <class T>
constexpr int kFractionBits = std::numeric_limits<T>::digits - 1;
// The top fraction bit, 0x400000 for float; a fraction equal to it is the one written without
// hexadecimal.
template <class T>
constexpr Bits<T> kQuietBit = Bits<T>{1} << (kFractionBits<T> - 1);
template <class T>
constexpr Bits<T> kFractionMask = (Bits<T>{1} << kFractionBits<T>) - 1;

template <class T>
std::string nan_text(T v) {
  Bits<T> bits;
  std::memcpy(&bits, &v, sizeof bits);
  // Sign and exponent need no digits: the sign becomes "-" and the exponent of a NaN is always all
  // ones. The float bits 0xffc00001 leave 0x400001 here and give "-nan(0x400001)".
  const Bits<T> fraction = bits & kFractionMask<T>;
  std::string out = std::signbit(v) ? "-nan" : "nan";
  if (fraction != kQuietBit<T>) {
    char buf[24];
    std::snprintf(buf, sizeof(buf), "(0x%llx)", static_cast<unsigned long long>(fraction));
    out += buf;
  }
  return out;
}

// A word that starts as a NaN ("nan" after an optional sign, its letters in either case) is read
// into v when it is "nan" or "nan(0x...)" with a fraction that is not zero and fits the type.
enum class NanWord { kNone, kRead, kMalformed };
// kNone leaves v alone and lets number() go on to the ordinary conversion, as for "inf".
// kMalformed, as for "nano", must fail the read instead.
template <class T>
NanWord read_nan(const std::string& w, T& v) {
  size_t i = (w[0] == '-' || w[0] == '+') ? 1 : 0;
  if (w.size() < i + 3) return NanWord::kNone;
  for (size_t k = 0; k < 3; ++k) {
    if ((w[i + k] | 0x20) != "nan"[k]) return NanWord::kNone;
  }
  i += 3;
  Bits<T> fraction = kQuietBit<T>;
  if (i < w.size()) {
    // The shortest valid suffix is "(0x1)", five characters, so "nan(0x)" without a digit is
    // malformed.
    if (w.compare(i, 3, "(0x") != 0 || w.back() != ')' || w.size() < i + 5) return NanWord::kMalformed;
    fraction = 0;
    for (size_t k = i + 3; k + 1 < w.size(); ++k) {
      const char c = w[k];
      const int digit = c >= '0' && c <= '9' ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1;
      // Tested before the shift so that no bit is lost. For float the limit is 0x7ffff: one more
      // digit f gives 0x7fffff, the largest fraction, while 0x80000 followed by another digit is
      // refused. Leading zeros do no harm.
      if (digit < 0 || fraction > (kFractionMask<T> >> 4)) return NanWord::kMalformed;
      fraction = static_cast<Bits<T>>(fraction << 4 | static_cast<Bits<T>>(digit));
    }
    // With all exponent bits set, a zero fraction would encode infinity, not a NaN.
    if (fraction == 0 || fraction > kFractionMask<T>) return NanWord::kMalformed;
  }
  // All exponent bits set, the sign from the text.
  Bits<T> bits = ~Bits<T>{0} >> 1 & ~kFractionMask<T>;
  // For float the exponent alone is 0x7f800000; fraction 0x400001 makes it 0x7fc00001, and a minus
  // sign 0xffc00001.
  bits |= fraction;
  if (w[0] == '-') bits |= ~(~Bits<T>{0} >> 1);
  std::memcpy(&v, &bits, sizeof bits);
  return NanWord::kRead;
}

// ---- writing -----------------------------------------------------------------------------------

class Writer {
 public:
  void key(const char* name) { out_ += name; }
  // The space goes before the value, so values can follow a key or each other without a separator
  // from the caller.
  void integer(long long v) { out_ += ' ' + std::to_string(v); }
  void real(float v) {
    if (std::isnan(v)) return word(nan_text(v));
    // Nine significant digits identify every finite float and seventeen every finite double, so
    // 0.1f is written as 0.100000001 and rounds back to the same bits.
    number(static_cast<double>(v), 9);
  }
  void real(double v) {
    if (std::isnan(v)) return word(nan_text(v));
    number(v, 17);
  }
  // The byte count lets a string hold spaces, newlines and colons without escaping: "a b:c" is
  // written as 5:a b:c, and an empty string as 0: alone.
  void text(const std::string& s) {
    integer(static_cast<long long>(s.size()));
    out_ += ':';
    out_ += s;
  }
  // The overloads let line() pick the form from the type of the value. A type without its own
  // overload, such as double, is ambiguous and does not compile, hence the cast of the enum in
  // serialize_to_string.
  void put(const std::string& s) { text(s); }
  void put(float v) { real(v); }
  void put(size_t n) { integer(static_cast<long long>(n)); }
  void put(int n) { integer(n); }
  void end_line() { out_ += '\n'; }
  // One line holding a key and one value.
  template <class T>
  void line(const char* name, const T& value) {
    key(name);
    put(value);
    end_line();
  }
  // The map {a: foo, b: empty} becomes "ext_info 2 1:a 3:foo 1:b 0:". Iteration follows key order,
  // so equal maps give equal text.
  void map(const char* name, const std::map<std::string, std::string>& m) {
    key(name);
    integer(static_cast<long long>(m.size()));
    for (const auto& kv : m) {
      text(kv.first);
      text(kv.second);
    }
    end_line();
  }
  void ring(const mg::Ring2f& r) {
    integer(static_cast<long long>(r.size()));
    for (const mg::Point2f& p : r) {
      real(p.x);
      real(p.y);
    }
  }
  // The outer ring comes first, then the number of inner rings, then each of them. A triangle
  // without holes reads "polygon 3 0 0 1 0 1 1 0": three points, then zero inner rings.
  void polygon(const char* name, const mg::Polygon2f& p) {
    key(name);
    ring(p.outer);
    integer(static_cast<long long>(p.inners.size()));
    for (const mg::Ring2f& r : p.inners) ring(r);
    end_line();
  }
  void polygons(const char* name, const std::vector<mg::Polygon2f>& ps) {
    key(name);
    integer(static_cast<long long>(ps.size()));
    end_line();
    for (const mg::Polygon2f& p : ps) polygon("polygon", p);
  }
  // Returns a reference so that the finished text can be moved out instead of copied.
  std::string& str() { return out_; }

 private:
  void number(double v, int digits) {
    char buf[40];
    std::snprintf(buf, sizeof(buf), " %.*g", digits, v);
    out_ += buf;
  }
  void word(const std::string& w) {
    out_ += ' ';
    out_ += w;
  }

  std::string out_;
};

// ---- reading -----------------------------------------------------------------------------------

// Tokens of [p, end): words separated by white space, strings as "count:bytes".  Every read
// checks what is left; a failed read leaves the reader failed.
class Reader {
 public:
  // The reader only borrows the bytes, which must outlive it; the strings it returns are copies.
  Reader(const char* p, size_t n) : p_(p), end_(p + n) {}

  bool ok() const { return ok_; }
  bool at_end() {
    skip_space();
    return p_ == end_;
  }
  // Also false when an earlier read failed, even if this word matches, because ok_ is never set
  // back to true.
  bool key(const char* name) {
    const std::string w = word();
    if (w != name) ok_ = false;
    return ok_;
  }
  long long integer(long long lo, long long hi) {
    const std::string w = word();
    if (!ok_ || w.empty()) return fail();
    errno = 0;
    char* stop = nullptr;
    const long long v = std::strtoll(w.c_str(), &stop, 10);
    // strtoll reports overflow only through errno, hence the reset above. A stop before the
    // terminator means leftover characters, as in "12x".
    if (errno != 0 || *stop != '\0' || v < lo || v > hi) return fail();
    return v;
  }
  // A count of elements each taking at least min_bytes of what is left.
  size_t count(size_t min_bytes) {
    const long long n = integer(0, std::numeric_limits<long long>::max());
    // Bounds the count by the input before a caller allocates for it. With 100 bytes left and
    // min_bytes 4, a count of 26 is refused. On failure the result is 0, so the caller's resize
    // and loop do nothing.
    if (!ok_ || static_cast<unsigned long long>(n) > left() / min_bytes) return static_cast<size_t>(fail());
    return static_cast<size_t>(n);
  }
  double real() { return number<double>(); }
  float real_float() { return number<float>(); }
  std::string text() {
    skip_space();
    size_t n = 0;
    const char* q = p_;
    while (q < end_ && *q >= '0' && *q <= '9' && q - p_ < 19) n = n * 10 + static_cast<size_t>(*q++ - '0');
    // Needs at least one digit, a colon and n bytes after it. The comparison is made on lengths,
    // so a huge n cannot push a pointer past the end.
    if (q == p_ || q == end_ || *q != ':' || n > static_cast<size_t>(end_ - q - 1)) {
      fail();
      return std::string();
    }
    p_ = q + 1 + n;
    return std::string(q + 1, n);
  }
  void map(const char* name, std::map<std::string, std::string>& m) {
    if (!key(name)) return;
    // The smallest pair is "0:0:", four bytes, since strings need no space between them.
    const size_t n = count(4);
    for (size_t i = 0; i < n && ok_; ++i) {
      std::string k = text();
      std::string v = text();
      // When a key is repeated, the last value wins.
      m[std::move(k)] = std::move(v);
    }
  }
  void ring(mg::Ring2f& r) {
    const size_t n = count(4);
    r.reserve(n);
    for (size_t i = 0; i < n && ok_; ++i) {
      // Named variables fix the order, x before y; two calls as arguments of emplace_back could be
      // evaluated in either order.
      const float x = real_float(), y = real_float();
      r.emplace_back(x, y);
    }
  }
  void polygon(const char* name, mg::Polygon2f& p) {
    if (!key(name)) return;
    ring(p.outer);
    const size_t n = count(2);
    p.inners.resize(n);
    for (size_t i = 0; i < n && ok_; ++i) ring(p.inners[i]);
  }
  void polygons(const char* name, std::vector<mg::Polygon2f>& ps) {
    if (!key(name)) return;
    // An empty polygon takes twelve bytes with its separator: "polygon 0 0" and one white space.
    const size_t n = count(12);
    ps.resize(n);
    for (size_t i = 0; i < n && ok_; ++i) polygon("polygon", ps[i]);
  }

 private:
  // A float is rounded to float straight from its digits; a finite float that rounds beyond the
  // float range is refused (FLT_MAX, written with nine digits, reads back as itself).
  template <class T>
  T number() {
    const std::string w = word();
    if (!ok_ || w.empty()) return static_cast<T>(fail());
    T v = 0;
    // Comes before strtof and strtod because what they make of the text in "nan(...)" depends on
    // the implementation.
    const NanWord nan = read_nan(w, v);
    if (nan != NanWord::kNone) return nan == NanWord::kRead ? v : static_cast<T>(fail());
    char* stop = nullptr;
    errno = 0;
    if constexpr (std::is_same_v<T, float>) {
      v = std::strtof(w.c_str(), &stop);
      // Both tests are needed: a written "inf" is infinite without ERANGE and is kept, while a
      // tiny value may set ERANGE without being infinite and is kept too.
      if (std::isinf(v) && errno == ERANGE) return static_cast<T>(fail());
    } else {
      v = std::strtod(w.c_str(), &stop);
    }
    if (*stop != '\0') return static_cast<T>(fail());
    return v;
  }
  size_t left() const { return static_cast<size_t>(end_ - p_); }
  long long fail() {
    ok_ = false;
    return 0;
  }
  static bool space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
  void skip_space() {
    while (p_ < end_ && space(*p_)) ++p_;
  }
  // Words are short: keys and numbers.
  std::string word() {
    skip_space();
    const char* q = p_;
    while (q < end_ && !space(*q) && q - p_ < 64) ++q;
    // A word of 64 characters is still accepted; a longer one fails here rather than being split
    // in two.
    if (q < end_ && !space(*q)) fail();
    std::string w(p_, q);
    p_ = q;
    return w;
  }

  const char* p_;
  const char* end_;
  bool ok_ = true;
};

bool read_document(Reader& in, Label& label) {
  // Later reads leave their results unchecked: failure is sticky, failed counts are 0 and loops
  // test ok(), so the final return catches it.
  if (!in.key(kMagic) || in.integer(kVersion, kVersion) != kVersion) return false;
  in.key("dataset_type");
  label.dataset_type = static_cast<Label::DataSetType>(in.integer(std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
  in.key("img_size");
  label.img_size.width = in.real();
  label.img_size.height = in.real();
  in.key("name");
  label.name = in.text();
  in.key("score");
  label.score = in.real_float();
  in.key("regions");
  // A lower bound, not the exact size: the keys and zeros of an empty region already take more
  // than 40 bytes, and so do those of a key point below.
  const size_t n = in.count(40);
  label.regions.resize(n);
  for (size_t i = 0; i < n && in.ok(); ++i) {
    LabelRegion& r = label.regions[i];
    in.polygon("polygon", r.polygon);
    in.key("angle");
    r.angle = in.real_float();
    in.key("score");
    r.score = in.real_float();
    in.key("name");
    r.name = in.text();
    in.map("ext_info", r.ext_info);
    in.key("key_points");
    const size_t k = in.count(40);
    r.key_points.resize(k);
    for (size_t j = 0; j < k && in.ok(); ++j) {
      KeyPoint& kp = r.key_points[j];
      PointFeat& f = kp.point_feat;
      in.key("key_point");
      f.pt.x = in.real_float();
      f.pt.y = in.real_float();
      f.angle = in.real();
      f.magnitude = in.real();
      f.weight = in.real();
      f.score = in.real();
      f.is_mod_180 = in.integer(0, 1) != 0;
      f.size.width = in.real();
      f.size.height = in.real();
      f.pyr_level = static_cast<int>(in.integer(std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
      in.key("name");
      kp.name = in.text();
      in.map("ext_info", kp.ext_info);
    }
  }
  in.polygons("masks", label.masks);
  in.polygons("hardcases", label.hardcases);
  in.key("origin_result");
  label.origin_result = in.text();
  in.map("ext_info", label.ext_info);
  in.key("end");
  // Only white space may follow "end", so a document with extra text after it is refused.
  return in.ok() && in.at_end();
}

}  // namespace

std::string Label::serialize_to_string() const {
  Writer out;
  out.line(kMagic, kVersion);
  out.line("dataset_type", static_cast<int>(dataset_type));
  out.key("img_size");
  out.real(img_size.width);
  out.real(img_size.height);
  out.end_line();
  out.line("name", name);
  out.line("score", score);
  out.line("regions", regions.size());
  for (const LabelRegion& r : regions) {
    out.polygon("polygon", r.polygon);
    out.line("angle", r.angle);
    out.line("score", r.score);
    out.line("name", r.name);
    out.map("ext_info", r.ext_info);
    out.line("key_points", r.key_points.size());
    for (const KeyPoint& kp : r.key_points) {
      const PointFeat& f = kp.point_feat;
      out.key("key_point");
      out.real(f.pt.x);
      out.real(f.pt.y);
      // This order must match the four reads in read_document; the values carry no names of their
      // own, so a swap would go unnoticed.
      for (double v : {f.angle, f.magnitude, f.weight, f.score}) out.real(v);
      out.integer(f.is_mod_180 ? 1 : 0);
      out.real(f.size.width);
      out.real(f.size.height);
      out.integer(f.pyr_level);
      out.end_line();
      out.line("name", kp.name);
      out.map("ext_info", kp.ext_info);
    }
  }
  out.polygons("masks", masks);
  out.polygons("hardcases", hardcases);
  out.line("origin_result", origin_result);
  out.map("ext_info", ext_info);
  out.key("end");
  out.end_line();
  return std::move(out.str());
}

bool Label::parse_from_data(const char* label_data, size_t size) {
  if (label_data == nullptr) size = 0;
  if (size > kMaxDocumentBytes) return false;
  Reader in(label_data, size);
  // Parsing fills a separate label, so a failed parse leaves this one unchanged. Null data counts
  // as empty and fails at the first key.
  Label parsed;
  if (!read_document(in, parsed)) return false;
  *this = std::move(parsed);
  return true;
}

bool Label::parse_from_data(const std::string& label_data) { return parse_from_data(label_data.data(), label_data.size()); }

bool Label::parse_from_file(const std::string& file_path) {
  std::vector<unsigned char> data;
  if (!ovix::detail::read_regular_file(file_path, kMaxDocumentBytes, data)) return false;
  return parse_from_data(reinterpret_cast<const char*>(data.data()), data.size());
}

bool Label::save_to_file(const std::string& file_path) const {
  const std::string data = serialize_to_string();
  // Binary mode keeps newlines as single bytes; a translation inside a string would make its byte
  // count wrong.
  std::ofstream file(file_path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file.write(data.data(), static_cast<std::streamsize>(data.size()));
  // Closing flushes the buffer, so a write error may show only now; the state is therefore tested
  // after it.
  file.close();
  return static_cast<bool>(file);
}

}  // namespace extend
}  // namespace ovix
