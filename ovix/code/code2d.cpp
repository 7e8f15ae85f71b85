// The 2-D code decoders: each ring is warped onto a square with a margin (the symbol's own quiet
// zone comes along from the image), then read in the variants the settings allow.

#include <algorithm>
#include <chrono>
#include <cmath>

#include "code/detail/barcode_region.h"
#include "code/detail/symbol_reader.h"
#include "ovix/arithm/layout.h"
#include "ovix/code/code.h"
#include "ovix/imgproc/warp.h"

namespace ovix {

using GPoint = meridex::geometry::Point2f;
using meridex::geometry::Ring2f;

namespace {

using Clock = std::chrono::steady_clock;

// Warped square sides (pixels): small rings are enlarged, so a module covers a few pixels, and
// large ones reduced, so the reading stays fast.
constexpr double kMinSide = 64, kMaxSide = 1200;
// The margin around the ring on each side, as a share of the square's side: more than the one
// module a ring may lie inside the symbol, for the smallest symbols (10 modules) too.
constexpr double kMargin = 0.2;

unsigned symbologies_of(Code2DModelType model) {
  switch (model) {
    case Code2DModelType::kAnyType: return code::detail::kSymbolQR | code::detail::kSymbolMicroQR;
    case Code2DModelType::kMicroQR: return code::detail::kSymbolMicroQR;
    case Code2DModelType::kDMECC200: return code::detail::kSymbolDataMatrix;
    default: return code::detail::kSymbolQR;
  }
}

double signed_area(const Ring2f& ring) {
  double a = 0;
  for (size_t i = 0; i < ring.size(); ++i) {
    const GPoint& p = ring[i];
    const GPoint& q = ring[(i + 1) % ring.size()];
    a += double(p.x) * q.y - double(q.x) * p.y;
  }
  return a / 2;
}

// Four finite points around a positive area that reaches into the image.
bool usable_ring(const Ring2f& ring, const Mat& image) {
  if (ring.size() != 4) return false;
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const GPoint& p : ring) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  // Convex, no edge crossing another: every turn the same way.
  int sign = 0;
  for (size_t i = 0; i < 4; ++i) {
    const GPoint &a = ring[i], &b = ring[(i + 1) % 4], &c = ring[(i + 2) % 4];
    const double cross = (double(b.x) - a.x) * (double(c.y) - b.y) - (double(b.y) - a.y) * (double(c.x) - b.x);
    const int s = cross > 0 ? 1 : (cross < 0 ? -1 : 0);
    if (s == 0 || (sign != 0 && s != sign)) return false;
    sign = s;
  }
  return std::fabs(signed_area(ring)) >= 16 && x1 >= 0 && y1 >= 0 && x0 <= image.cols - 1 && y0 <= image.rows - 1;
}

struct Matrix3 {
  double m[9] = {};
  GPoint apply(double x, double y) const {
    const double w = m[6] * x + m[7] * y + m[8];
    return GPoint(static_cast<float>((m[0] * x + m[1] * y + m[2]) / w),
                   static_cast<float>((m[3] * x + m[4] * y + m[5]) / w));
  }
};

Matrix3 inverse(const Matrix3& a) {
  const double* m = a.m;
  Matrix3 r;
  r.m[0] = m[4] * m[8] - m[5] * m[7];
  r.m[1] = m[2] * m[7] - m[1] * m[8];
  r.m[2] = m[1] * m[5] - m[2] * m[4];
  r.m[3] = m[5] * m[6] - m[3] * m[8];
  r.m[4] = m[0] * m[8] - m[2] * m[6];
  r.m[5] = m[2] * m[3] - m[0] * m[5];
  r.m[6] = m[3] * m[7] - m[4] * m[6];
  r.m[7] = m[1] * m[6] - m[0] * m[7];
  r.m[8] = m[0] * m[4] - m[1] * m[3];
  return r;
}

struct Variant {
  bool inverted;
  bool mirrored;
};

// The variants the settings allow, most likely first: the polarities kAnyPolarity allows, as
// mirrored as the parameters say, and then, unless training has settled it, mirrored the other way.
std::vector<Variant> variants_of(const Code2DDecoderParameter& p, bool trained) {
  std::vector<Variant> out;
  const bool dark = p.polarity != Code2DPolarity::kLightInDark;
  const bool light = p.polarity != Code2DPolarity::kDarkInLight;
  for (bool mirrored : {p.mirrory, !p.mirrory}) {
    if (mirrored != p.mirrory && trained) break;
    if (dark) out.push_back({false, mirrored});
    if (light) out.push_back({true, mirrored});
  }
  return out;
}

enum class Outcome { kRead, kNotRead, kTimeout };

struct RingReader {
  const Mat& gray;
  const Code2DDecoderParameter& params;
  bool trained;
  unsigned symbologies;
  bool has_deadline;
  Clock::time_point deadline;

  bool out_of_time() const { return has_deadline && Clock::now() >= deadline; }

  // The ring warped onto the square (side + 2 margin) and the mapping back to the image.
  bool warp(const Ring2f& given, bool mirrored, Mat& square, Matrix3& back) const {
    Ring2f ring = given;
    if (signed_area(ring) < 0) std::reverse(ring.begin() + 1, ring.end());
    double side = 0;
    for (size_t i = 0; i < 4; ++i) {
      const GPoint &a = ring[i], &b = ring[(i + 1) % 4];
      side = std::max(side, std::hypot(double(b.x) - a.x, double(b.y) - a.y));
    }
    double scale = 1.0;
    if (params.module_width_range.start >= 1) scale = std::clamp(4.0 / params.module_width_range.start, 0.25, 4.0);
    const double s = std::clamp(side * scale, kMinSide, kMaxSide);
    const double margin = std::round(s * kMargin);
    const int total = static_cast<int>(s + 2 * margin);
    const float lo = static_cast<float>(margin - 0.5), hi = static_cast<float>(margin + s - 0.5);
    // The ring's orientation is the square's: (lo,lo), (hi,lo), (hi,hi), (lo,hi) turn the same
    // way as a ring of positive area; reversed, the warp mirrors the symbol.
    std::vector<GPoint> to = {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}};
    if (mirrored) std::reverse(to.begin() + 1, to.end());
    Mat h;
    if (!get_perspective_mat(std::vector<GPoint>(ring.begin(), ring.end()), to, h)) return false;
    Matrix3 forward;
    for (int i = 0; i < 9; ++i) forward.m[i] = reinterpret_cast<const double*>(h.ptr(i / 3))[i % 3];
    back = inverse(forward);
    warp_perspective(gray, square, h, Size(total, total), kInterLinear, kBorderReplicate);
    return true;
  }

  Outcome read(const Ring2f& ring, Code2DResult& result) const {
    Mat squares[2];
    Matrix3 backs[2];
    code::detail::ReadOptions options;
    options.symbologies = symbologies;
    options.try_harder = true;
    options.threshold = code::detail::ReadOptions::Threshold::kLocal;
    for (const Variant& v : variants_of(params, trained)) {
      if (out_of_time()) return Outcome::kTimeout;
      Mat& square = squares[v.mirrored];
      const Matrix3& back = backs[v.mirrored];
      if (square.empty() && !warp(ring, v.mirrored, square, backs[v.mirrored])) return Outcome::kNotRead;
      Mat view = square;
      if (v.inverted) {
        Mat inverted(view.rows, view.cols, OV_8UC1);
        for (int y = 0; y < view.rows; ++y) {
          const unsigned char* p = view.ptr(y);
          unsigned char* q = inverted.ptr(y);
          for (int x = 0; x < view.cols; ++x) q[x] = static_cast<unsigned char>(255 - p[x]);
        }
        view = inverted;
      }
      std::vector<code::detail::SymbolRead> reads = code::detail::read_symbols(view, options);
      if (reads.empty()) continue;
      const code::detail::SymbolRead& r = reads.front();
      result.valid = true;
      result.info = Code2DReaderInfos::kSuccess;
      result.code_string = r.text;
      result.raw_result = r.bytes;
      result.boundary.clear();
      // The reader gives the first pixel of the symbol and the one after its last; the outline
      // lies half a pixel before each.
      for (const GPoint& c : r.corners) result.boundary.push_back(back.apply(c.x - 0.5, c.y - 0.5));
      if (signed_area(result.boundary) < 0) std::reverse(result.boundary.begin() + 1, result.boundary.end());
      return Outcome::kRead;
    }
    return Outcome::kNotRead;
  }
};

}  // namespace

bool Code2DDecoderBase::set_module_width_range(int min_val, int max_val) {
  if (min_val < 1 || max_val < min_val || max_val > 100) return false;
  params.module_width_range = Range(min_val, max_val);
  return true;
}

void Code2DDecoderBase::get_module_width_range(int& min_val, int& max_val) {
  min_val = params.module_width_range.start;
  max_val = params.module_width_range.end;
}

void Code2DDecoderBase::set_polarity(Code2DPolarity polarity) { params.polarity = polarity; }
Code2DPolarity Code2DDecoderBase::get_polarity() const { return params.polarity; }
void Code2DDecoderBase::set_time_limit(int time_limit_millisecond) { time_limit = time_limit_millisecond; }
long Code2DDecoderBase::get_time_limit() const { return time_limit; }

bool Code2DDecoderBase::execute(const Mat& img, const std::vector<Ring2f>& regions, std::vector<Code2DResult>& results) {
  results.assign(regions.size(), Code2DResult());
  if (img.empty() || img.dims != 2 || (img.type() != OV_8UC1 && img.type() != OV_8UC3)) {
    for (Code2DResult& r : results) r.info = Code2DReaderInfos::kInvalidImageType;
    return false;
  }
  if (regions.empty()) return false;
  Mat gray;
  std::string why;
  code::detail::gray_view(img, gray, why);
  const auto start = Clock::now();
  RingReader reader{gray, params, trained, symbologies_of(model), time_limit > 0,
                    start + std::chrono::milliseconds(std::max(time_limit, 0))};
  for (size_t i = 0; i < regions.size(); ++i) {
    Code2DResult& r = results[i];
    if (!usable_ring(regions[i], gray)) {
      r.info = Code2DReaderInfos::kInvalidROI;
      continue;
    }
    const Outcome o = reader.out_of_time() ? Outcome::kTimeout : reader.read(regions[i], r);
    if (o == Outcome::kNotRead) r.info = Code2DReaderInfos::kDecodeFailure;
    if (o == Outcome::kTimeout) r.info = Code2DReaderInfos::kTimeout;
  }
  return true;
}

bool Code2DDecoderBase::train(const std::vector<Mat>& datasets_img, const std::vector<Ring2f>& datasets_regions,
                              std::vector<std::string>& training_infos) {
  training_infos.assign(datasets_img.size(), std::string());
  if (datasets_img.empty() || datasets_img.size() != datasets_regions.size()) {
    if (training_infos.empty()) training_infos.assign(1, "");
    for (std::string& s : training_infos) s = "there must be one region for each image, and at least one image";
    return false;
  }
  // Every sample in every variant; a variant is kept when every sample that reads agrees on it.
  bool all_read = true;
  int dark = 0, light = 0, plain = 0, mirror = 0;
  for (size_t i = 0; i < datasets_img.size(); ++i) {
    const Mat& img = datasets_img[i];
    if (img.empty() || img.dims != 2 || (img.type() != OV_8UC1 && img.type() != OV_8UC3)) {
      training_infos[i] = "the image is not OV_8UC1 or OV_8UC3";
      all_read = false;
      continue;
    }
    Mat gray;
    std::string why;
    code::detail::gray_view(img, gray, why);
    if (!usable_ring(datasets_regions[i], gray)) {
      training_infos[i] = "the region is not four points around an area of the image";
      all_read = false;
      continue;
    }
    bool read = false;
    for (int polarity = 0; polarity < 2 && !read; ++polarity)
      for (int mirrored = 0; mirrored < 2 && !read; ++mirrored) {
        Code2DDecoderParameter p = params;
        p.polarity = polarity ? Code2DPolarity::kLightInDark : Code2DPolarity::kDarkInLight;
        p.mirrory = mirrored != 0;
        RingReader reader{gray, p, true, symbologies_of(model), false, Clock::time_point()};
        Code2DResult r;
        if (reader.read(datasets_regions[i], r) == Outcome::kRead) {
          read = true;
          (polarity ? light : dark)++;
          (mirrored ? mirror : plain)++;
        }
      }
    if (!read) {
      training_infos[i] = "the symbol did not read in any polarity or mirroring";
      all_read = false;
    }
  }
  if (dark + light == 0) return false;
  params.polarity = light == 0 ? Code2DPolarity::kDarkInLight
                               : (dark == 0 ? Code2DPolarity::kLightInDark : Code2DPolarity::kAnyPolarity);
  params.mirrory = plain == 0;
  trained = true;
  return all_read;
}

void Code2DDecoderBase::reset_trained_params() {
  if (!trained) return;
  params.polarity = Code2DPolarity::kAnyPolarity;
  params.mirrory = false;
  trained = false;
}

}  // namespace ovix
