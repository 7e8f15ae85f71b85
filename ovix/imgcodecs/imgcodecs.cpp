// Reading and writing image files and buffers: format choice, read modes, orientation, paths.

#include "ovix/imgcodecs/imgcodecs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "imgcodecs/detail/codec.h"

namespace ovix {
namespace codecs {

// Turns encoded image bytes into matrices and back, in memory or through files. Reading picks a
// codec from the leading bytes, never from the file name, then reduces depth, channels and
// orientation as the flags ask; writing picks it from the extension, encodes into a buffer and
// only then touches the disk. The public functions at the end are thin wrappers over decode,
// encode and write_file, and the wide-name overloads first convert the name to UTF-8. Failure is
// reported as an empty Mat or false, and running out of memory inside decode or encode counts as
// such a failure.
bool extent_ok(uint64_t width, uint64_t height, const Limits& limits) {
  const uint64_t int_max = uint64_t(std::numeric_limits<int>::max());
  if (width == 0 || height == 0 || width > int_max || height > int_max) return false;
  // The bound is strict: with max_pixels at 100, a 10 x 10 image is refused and a 9 x 11 one
  // passes.
  return width * height < limits.max_pixels;  // both below 2^31: no wrap
}

// The list holds key, value, key, value. The first match wins, so {k, 90, k, 50} gives 90 for k,
// and a key left at the end without a value is ignored.
int Params::get(int key, int fallback) const {
  for (size_t i = 0; i + 1 < list.size(); i += 2)
    if (list[i] == key) return list[i + 1];
  return fallback;
}

// Each length test stands before its comparison, so a short or empty buffer is never read past n
// and simply matches fewer formats.
Format sniff(const unsigned char* d, size_t n) {
  if (n >= 8 && std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) return Format::kPng;
  if (n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return Format::kJpeg;
  if (n >= 4 && (std::memcmp(d, "II*\0", 4) == 0 || std::memcmp(d, "MM\0*", 4) == 0 ||
                 std::memcmp(d, "II+\0", 4) == 0 || std::memcmp(d, "MM\0+", 4) == 0))
    return Format::kTiff;
  if (n >= 2 && d[0] == 'B' && d[1] == 'M') return Format::kBmp;
  return Format::kNone;
}

Format format_of_extension(const std::string& name) {
  const size_t dot = name.rfind('.');
  const size_t slash = name.rfind('/');
  // A dot before the last slash belongs to a directory: "shots.png/raw" has no extension. A name
  // that is only an extension, such as ".png", does count, and imencode relies on that.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return Format::kNone;
  std::string ext = name.substr(dot + 1);
  // The cast keeps bytes above 0x7F from reaching tolower as negative values, which it does not
  // accept.
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (ext == "png") return Format::kPng;
  if (ext == "jpg" || ext == "jpeg" || ext == "jpe") return Format::kJpeg;
  if (ext == "tif" || ext == "tiff") return Format::kTiff;
  if (ext == "bmp" || ext == "dib") return Format::kBmp;
  return Format::kNone;
}

namespace {

// ---- read modes --------------------------------------------------------------------------

template <class T>
float as_float(T v) {
  return float(v);
}

// 8-bit samples of src (any stored depth).
Mat to_8u(const Mat& src) {
  const int cn = src.channels();
  Mat dst(src.rows, src.cols, OV_MAKETYPE(OV_8U, cn));
  const size_t n = size_t(src.cols) * size_t(cn);
  for (int y = 0; y < src.rows; ++y) {
    unsigned char* d = dst.ptr(y);
    if (src.depth() == OV_16U) {
      const uint16_t* s = reinterpret_cast<const uint16_t*>(src.ptr(y));
      // Truncates instead of rounding: 0x12FF becomes 0x12, and 0xFFFF becomes 255.
      for (size_t i = 0; i < n; ++i) d[i] = static_cast<unsigned char>(s[i] >> 8);
    } else if (src.depth() == OV_16S) {  // the high byte of the value, negative values 0
      const int16_t* s = reinterpret_cast<const int16_t*>(src.ptr(y));
      // Positive values reach at most 127, since 32767 >> 8 is 127. The shift leaves negative
      // values negative, so max turns them into 0 before the cast could wrap them.
      for (size_t i = 0; i < n; ++i) d[i] = static_cast<unsigned char>(std::max(0, s[i] >> 8));
    } else {
      const float* s = reinterpret_cast<const float*>(src.ptr(y));
      for (size_t i = 0; i < n; ++i) {
        const float v = s[i];  // NaN gives 0
        // Both comparisons are false for NaN, which therefore falls through to 0. The range is
        // settled before lround, so infinities and huge values never reach it; 254.6 rounds to
        // 255.
        d[i] = v >= 255.f ? 255 : v > 0.f ? static_cast<unsigned char>(std::lround(v)) : 0;
      }
    }
  }
  return dst;
}

// Luma weights (B, G, R) in 14-bit fixed point and as floats.
constexpr int kWb = 1868, kWg = 9617, kWr = 4899;

// Converts one row of cols pixels. dcn is 1 or 3 and scn is 1 or at least 3; samples past the
// third, such as an alpha channel, are stepped over and dropped.
template <class T>
void convert_row(const T* s, int scn, T* d, int dcn, int cols) {
  for (int x = 0; x < cols; ++x, s += scn, d += dcn) {
    if (dcn == 1) {
      if (scn == 1) {
        d[0] = s[0];
      } else if constexpr (std::is_floating_point<T>::value) {
        d[0] = T(s[0] * (kWb / 16384.f) + s[1] * (kWg / 16384.f) + s[2] * (kWr / 16384.f));
      } else {
        // Adding 8192, half of 16384, makes the shift round to nearest: B, G, R = 10, 20, 30 sum
        // to 357990, which is 21.85 in this scale and comes out as 22.
        d[0] = T((int64_t(s[0]) * kWb + int64_t(s[1]) * kWg + int64_t(s[2]) * kWr + 8192) >> 14);
      }
    } else {  // three channels
      if (scn == 1) {
        d[0] = d[1] = d[2] = s[0];
      } else {
        d[0] = s[0], d[1] = s[1], d[2] = s[2];
      }
    }
  }
}

// Keeps the depth and changes only the channel count; the switch selects the sample type with
// which convert_row reads and writes. Rows are reached through ptr, so padding between them does
// no harm.
Mat convert_channels(const Mat& src, int dcn) {
  Mat dst(src.rows, src.cols, OV_MAKETYPE(src.depth(), dcn));
  const int scn = src.channels();
  for (int y = 0; y < src.rows; ++y) {
    switch (src.depth()) {
      case OV_8U:
        convert_row(src.ptr(y), scn, dst.ptr(y), dcn, src.cols);
        break;
      case OV_16U:
        convert_row(reinterpret_cast<const uint16_t*>(src.ptr(y)), scn, reinterpret_cast<uint16_t*>(dst.ptr(y)), dcn,
                    src.cols);
        break;
      case OV_16S:
        convert_row(reinterpret_cast<const int16_t*>(src.ptr(y)), scn, reinterpret_cast<int16_t*>(dst.ptr(y)), dcn,
                    src.cols);
        break;
      default:
        convert_row(reinterpret_cast<const float*>(src.ptr(y)), scn, reinterpret_cast<float*>(dst.ptr(y)), dcn,
                    src.cols);
    }
  }
  return dst;
}

// The EXIF orientation applied: 2 mirror, 3 rotate 180, 4 flip, 5 transpose, 6 rotate 90
// clockwise, 7 transverse, 8 rotate 90 counter-clockwise.
Mat orient(const Mat& src, int orientation) {
  // Orientation 1 and values outside the EXIF range leave the image as it is.
  if (orientation < 2 || orientation > 8) return src;
  const bool swap = orientation >= 5;
  const int rows = swap ? src.cols : src.rows, cols = swap ? src.rows : src.cols;
  Mat dst(rows, cols, src.type());
  const size_t es = src.elem_size();
  // Walks the destination and looks up the source pixel for each place, so every pixel is written
  // exactly once. For orientation 6, a source of 2 rows by 3 columns gives 3 rows by 2 columns,
  // and destination (0, 0) takes source row 1, column 0: the bottom left corner moves to the top
  // left.
  for (int y = 0; y < rows; ++y) {
    unsigned char* d = dst.ptr(y);
    for (int x = 0; x < cols; ++x) {
      int sy = y, sx = x;
      switch (orientation) {
        case 2: sx = cols - 1 - x; break;
        case 3: sy = rows - 1 - y, sx = cols - 1 - x; break;
        case 4: sy = rows - 1 - y; break;
        case 5: sy = x, sx = y; break;
        case 6: sy = cols - 1 - x, sx = y; break;
        case 7: sy = cols - 1 - x, sx = rows - 1 - y; break;
        case 8: sy = x, sx = rows - 1 - y; break;
      }
      // Copies whole pixels of es bytes, so one loop serves every depth and channel count.
      std::memcpy(d + size_t(x) * es, src.ptr(sy) + size_t(sx) * es, es);
    }
  }
  return dst;
}

}  // namespace

Mat decode(const unsigned char* data, size_t size, int flags, const Limits& limits) {
  Mat img;
  // Only the JPEG decoder sets this; images of the other formats keep 1 and are not turned.
  int orientation = 1;
  if (!data) return img;
  // Memory running out while decoding or converting is a failed read like any other.
  try {
    bool ok = false;
    switch (sniff(data, size)) {
      case Format::kPng: ok = decode_png(data, size, limits, img); break;
      case Format::kJpeg: ok = decode_jpeg(data, size, limits, img, orientation); break;
      case Format::kTiff: ok = decode_tiff(data, size, limits, img); break;
      case Format::kBmp: ok = decode_bmp(data, size, limits, img); break;
      case Format::kNone: break;
    }
    if (!ok || img.empty()) return Mat();
    // Compared as a whole value before the single bits are tested. Such an image keeps its depth
    // and channels, and its orientation is not applied either.
    if (flags == kImreadUnchanged) return img;
    if (!(flags & kImreadAnyDepth) && img.depth() != OV_8U) img = to_8u(img);
    const int cn = img.channels();
    // The colour flag forces three channels, even for a grey file. The any-colour flag gives three
    // only if the file has more than one, so a four-channel image becomes three. Without either
    // flag the result is grey.
    const int want = (flags & kImreadColor) || ((flags & kImreadAnyColor) && cn > 1) ? 3 : 1;
    if (cn != want) img = convert_channels(img, want);
    if (!(flags & kImreadIgnoreOrientation)) img = orient(img, orientation);
    return img;
  } catch (const std::bad_alloc&) {
    return Mat();
  }
}

// Writes a temporary file beside the target and renames it over the target at the end, so a failed
// write leaves an existing file at path as it was. Being in the same directory keeps the rename
// within one file system.
bool write_file(const std::string& path, const void* data, size_t size) {
  const unsigned char* bytes = static_cast<const unsigned char*>(data);
  // The process id separates processes and the counter separates calls and threads within one, so
  // concurrent writers to the same path use different temporary names.
  static std::atomic<unsigned> serial{0};
  const std::string tmp =
      path + ".partial-" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1));
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  // With O_EXCL an existing file of that name makes open fail. Returning here, before the unlink
  // below, leaves that file alone.
  if (fd < 0) return false;
  bool ok = true;
  size_t done = 0;
  while (ok && done < size) {
    // A write may take fewer bytes than asked; done moves on by what was taken and the loop sends
    // the rest. An interrupted call is repeated, while a return of 0 counts as failure so that the
    // loop cannot spin.
    const ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ok = false;
    else done += size_t(n);
  }
  // close stands first so that it runs even after a failed write. Its own error counts too,
  // because some file systems report a write error only then.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

}  // namespace codecs

namespace {

// The system path of a wide name: UTF-16 units (or code points above 0xFFFF) as UTF-8.  False
// for a NUL or an unpaired surrogate.
bool narrow_path(const std::wstring& w, std::string& out) {
  out.clear();
  for (size_t i = 0; i < w.size(); ++i) {
    uint32_t c = static_cast<uint32_t>(w[i]);
    if (c >= 0xD800 && c <= 0xDBFF) {
      if (i + 1 >= w.size()) return false;
      const uint32_t lo = static_cast<uint32_t>(w[i + 1]);
      if (lo < 0xDC00 || lo > 0xDFFF) return false;
      // Each half of a pair carries ten bits: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
      // 0x1F600, which is written below as F0 9F 98 80.
      c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
      ++i;
    } else if ((c >= 0xDC00 && c <= 0xDFFF) || c > 0x10FFFF || c == 0) {
      return false;
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18)), out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
    }
  }
  return true;
}

// buf holds data only on success: it is emptied at the start and again after a failure, when an
// encoder may have left part of its output. TIFF takes any number of images from one up, the other
// formats exactly one. An odd parameter count is refused, so Params sees whole pairs.
bool encode(codecs::Format format, const std::vector<Mat>& imgs, const std::vector<int>& params,
            std::vector<unsigned char>& buf) {
  buf.clear();
  if (imgs.empty() || params.size() % 2 != 0) return false;
  for (const Mat& m : imgs)
    if (m.empty() || m.dims != 2) return false;
  const codecs::Params p{params};
  bool ok = false;
  try {
    if (format == codecs::Format::kTiff) {
      ok = codecs::encode_tiff(imgs, p, buf);
    } else if (imgs.size() == 1) {
      switch (format) {
        case codecs::Format::kPng: ok = codecs::encode_png(imgs[0], p, buf); break;
        case codecs::Format::kJpeg: ok = codecs::encode_jpeg(imgs[0], p, buf); break;
        case codecs::Format::kBmp: ok = codecs::encode_bmp(imgs[0], buf); break;
        default: break;
      }
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok) buf.clear();
  return ok;
}

bool write_images(const std::string& path, const std::vector<Mat>& imgs, const std::vector<int>& params) {
  std::vector<unsigned char> buf;
  // The order matters: the file is created only after the whole image has been encoded, so an
  // unknown extension or an unsupported matrix leaves the disk untouched.
  return codecs::usable_path(path) && encode(codecs::format_of_extension(path), imgs, params, buf) &&
         codecs::write_file(path, buf.data(), buf.size());
}

// The images an adaptor names: the matrices of a vector, or its one matrix.
std::vector<Mat> images_of(InputArray img) {
  std::vector<Mat> imgs;
  if (img.kind() == _InputArray::kStdVectorMat) img.get_mat_vector(imgs);
  else imgs.push_back(img.get_mat());
  return imgs;
}

}  // namespace

Mat imread(const String& filename, ImreadModes flags) {
  // A file that starts with no image signature is not read beyond it.
  auto image_head = [](const unsigned char* head, size_t size) {
    return codecs::sniff(head, size) != codecs::Format::kNone;
  };
  std::vector<unsigned char> bytes;
  if (!detail::read_regular_file(filename, UINT64_MAX, bytes, codecs::kSignatureBytes, image_head)) return Mat();
  return codecs::decode(bytes.data(), bytes.size(), flags, codecs::Limits());
}

Mat imread(const std::wstring& filename, ImreadModes flags) {
  std::string path;
  return narrow_path(filename, path) ? imread(path, flags) : Mat();
}

bool imwrite(const String& filename, InputArray img, const std::vector<int>& params) {
  return write_images(filename, images_of(img), params);
}

bool imwrite(const std::wstring& filename, InputArray img, const std::vector<int>& params) {
  std::string path;
  return narrow_path(filename, path) && imwrite(path, img, params);
}

Mat imdecode(const unsigned char* data, size_t size, ImreadModes flags) {
  return codecs::decode(data, size, flags, codecs::Limits());
}

Mat imdecode(const std::vector<unsigned char>& buf, ImreadModes flags) {
  return imdecode(buf.data(), buf.size(), flags);
}

// dst may be null. When given, it is assigned on failure too and then receives the empty Mat.
Mat imdecode(const std::vector<unsigned char>& buf, ImreadModes flags, Mat* dst) {
  Mat img = imdecode(buf, flags);
  if (dst) *dst = img;
  return img;
}

Mat imdecode(InputArray buf, ImreadModes flags) {
  const Mat m = buf.get_mat();
  if (m.empty() || m.depth() != OV_8U || m.dims != 2) return Mat();
  // The decoders take one unbroken span of bytes. A matrix with gaps between its rows, such as a
  // region of a wider one, is first gathered row by row without the padding.
  if (m.is_continuous()) return imdecode(m.data, m.total() * m.elem_size(), flags);
  std::vector<unsigned char> bytes;
  const size_t row = size_t(m.cols) * m.elem_size();
  bytes.reserve(row * size_t(m.rows));
  for (int y = 0; y < m.rows; ++y) bytes.insert(bytes.end(), m.ptr(y), m.ptr(y) + row);
  return imdecode(bytes, flags);
}

Mat imdecode(InputArray buf, ImreadModes flags, Mat* dst) {
  Mat img = imdecode(buf, flags);
  if (dst) *dst = img;
  return img;
}

bool imencode(const String& ext, InputArray img, std::vector<unsigned char>& buf, const std::vector<int>& params) {
  // Accepts "png", ".png" and "photo.png" alike: the dot is added only where there is none, since
  // format_of_extension finds nothing without it.
  const codecs::Format format = codecs::format_of_extension(ext.find('.') == String::npos ? "." + ext : ext);
  return encode(format, images_of(img), params, buf);
}

// Judges by the signature alone, so true does not promise that the rest of the file decodes.
bool have_image_reader(const String& filename) {
  unsigned char head[codecs::kSignatureBytes] = {};
  const long n = detail::read_regular_file_head(filename, head, sizeof head);
  // The test n > 0 must come before the cast, which would turn a negative result into a huge
  // length.
  return n > 0 && codecs::sniff(head, size_t(n)) != codecs::Format::kNone;
}

bool have_image_reader(const std::wstring& filename) {
  std::string path;
  return narrow_path(filename, path) && have_image_reader(path);
}

bool have_image_writer(const String& filename) {
  return codecs::usable_path(filename) && codecs::format_of_extension(filename) != codecs::Format::kNone;
}

bool have_image_writer(const std::wstring& filename) {
  std::string path;
  return narrow_path(filename, path) && have_image_writer(path);
}

}  // namespace ovix
