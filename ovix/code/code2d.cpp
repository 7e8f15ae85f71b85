// The 2-D code decoders: each ring is warped onto a square with a margin (the symbol's own quiet
// zone comes along from the image), then read in the variants the settings allow.

#include <algorithm>
#include <chrono>
#include <cmath>

#include "code/detail/barcode_region.h"
#include "code/detail/symbol_reader.h"
#include "engine/sampler/sampler.h"
#include "ovix/arithm/arithmetic.h"
#include "ovix/arithm/layout.h"
#include "ovix/code/code.h"
#include "ovix/fit/robust_fit.h"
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

// The homography carrying the corners (0, 0), (n, 0), (n, n), (0, n) of the square of side n
// onto quad.
bool square_onto(const GPoint quad[4], double n, Matrix3& out) {
  const float f = static_cast<float>(n);
  const std::vector<GPoint> from = {{0, 0}, {f, 0}, {f, f}, {0, f}};
  Mat h;
  if (!get_perspective_mat(from, std::vector<GPoint>(quad, quad + 4), h)) return false;
  for (int i = 0; i < 9; ++i) out.m[i] = reinterpret_cast<const double*>(h.ptr(i / 3))[i % 3];
  return true;
}

// A QR symbol's outline to a fraction of a pixel.  The decoder places it to whole pixels, and
// its corner without a finder pattern only as well as the other three predict it.  Here the
// module count comes from the timing patterns (row and column 6 alternate from module 8 to
// n - 9), the grey of the symbol's dark and light modules from a finder pattern's core and ring,
// and each side of the outline is fitted through the points where the outer modules of that side
// that are dark meet the quiet zone: the edge, found on profiles across the side, is straight
// under any perspective, and the corners are where the sides meet.  Answers false, leaving
// corners as they are, when the symbol does not show that structure.
bool refine_qr_outline(const Mat& gray, GPoint corners[4]) {
  const auto value = [&gray](const GPoint& p) { return ovix::detail::sample_linear_at(gray, p.x, p.y); };
  double side = 0;
  for (int i = 0; i < 4; ++i)
    side = std::max(side, std::hypot(double(corners[(i + 1) % 4].x) - corners[i].x,
                                     double(corners[(i + 1) % 4].y) - corners[i].y));
  // The module count and which corner holds the finder pattern the reading starts from: the
  // timing patterns alternate best there.
  double best_score = 0.7;
  int best_n = 0, best_turn = 0;
  for (int turn = 0; turn < 4; ++turn) {
    GPoint quad[4];
    for (int i = 0; i < 4; ++i) quad[i] = corners[(i + turn) % 4];
    for (int n = 21; n <= 177; n += 4) {
      if (side / n < 1.0) break;
      Matrix3 m;
      if (!square_onto(quad, n, m)) return false;
      std::vector<double> run;
      for (int k = 8; k <= n - 9; ++k) {
        run.push_back(value(m.apply(k + 0.5, 6.5)));
        run.push_back(value(m.apply(6.5, k + 0.5)));
      }
      double mean = 0;
      for (double v : run) mean += v;
      mean /= run.size();
      double alternation = 0, spread = 0;
      for (size_t k = 0; k < run.size(); ++k) {
        alternation += ((k / 2) % 2 ? -1 : 1) * (run[k] - mean);
        spread += std::fabs(run[k] - mean);
      }
      const double score = spread > 0 ? std::fabs(alternation) / spread : 0;
      if (std::isfinite(score) && score > best_score) best_score = score, best_n = n, best_turn = turn;
    }
  }
  if (best_n == 0) return false;
  const int n = best_n;
  GPoint quad[4];
  for (int i = 0; i < 4; ++i) quad[i] = corners[(i + best_turn) % 4];
  Matrix3 m;
  if (!square_onto(quad, n, m)) return false;
  // Dark from the finder patterns' cores, light from their rings (every polarity).
  double dark = 0, light = 0;
  for (const auto& [cu, cv] : {std::pair<double, double>{3.5, 3.5}, {n - 3.5, 3.5}, {3.5, n - 3.5}}) {
    dark += value(m.apply(cu, cv)) / 3;
    light += (value(m.apply(cu - 2, cv)) + value(m.apply(cu + 2, cv)) + value(m.apply(cu, cv - 2)) +
              value(m.apply(cu, cv + 2))) / 12;
  }
  if (!(std::fabs(dark - light) > 10)) return false;
  const double mid = 0.5 * (dark + light), sign = dark < light ? 1.0 : -1.0;
  // Each side in module units: the corner it starts from, its direction and the step outwards.
  struct Side {
    double u0, v0, du, dv, ou, ov;
  };
  const double nd = n;
  const Side sides[4] = {{0, 0, 1, 0, 0, -1}, {nd, 0, 0, 1, 1, 0}, {nd, nd, -1, 0, 0, 1}, {0, nd, 0, -1, -1, 0}};
  const double module_px = side / n;
  const int steps = std::clamp(static_cast<int>(std::ceil(2.2 * module_px / 0.25)), 8, 400);
  fit::Line2 lines[4];
  std::vector<GPoint> points;
  std::vector<double> values;
  for (int s = 0; s < 4; ++s) {
    const Side& sd = sides[s];
    // The outer modules that are dark (their middles, half a module inside), and those whose
    // inner neighbour is dark too.
    std::vector<char> is_dark(n + 2, 0), deep(n, 0);
    for (int k = 0; k < n; ++k) {
      const double u = sd.u0 + (k + 0.5) * sd.du, v = sd.v0 + (k + 0.5) * sd.dv;
      is_dark[k + 1] = sign * (mid - value(m.apply(u - 0.5 * sd.ou, v - 0.5 * sd.ov))) > 0;
      deep[k] = sign * (mid - value(m.apply(u - 1.5 * sd.ou, v - 1.5 * sd.ov))) > 0;
    }
    std::vector<double> pts;
    for (int k = 0; k < n; ++k) {
      // A profile from 1.2 modules outside to 1 inside across a dark outer module; the edge lies
      // where it crosses halfway between its light outside and the module's dark.  Blur lightens a
      // module beside light ones: one between dark ones along the side is as dark as the symbol's
      // dark; one with a dark inner neighbour is lightened evenly across the edge, and its own
      // darkest value, a module deep, sets the level.  Others would move the crossing.
      const bool between_dark = is_dark[k] && is_dark[k + 2];
      if (!is_dark[k + 1] || !(between_dark || deep[k])) continue;
      const double u = sd.u0 + (k + 0.5) * sd.du, v = sd.v0 + (k + 0.5) * sd.dv;
      points.clear();
      values.clear();
      double outside = 0, inner = sign > 0 ? INFINITY : -INFINITY;
      int outside_count = 0;
      for (int i = 0; i <= steps; ++i) {
        const double out = 1.2 - 2.2 * i / steps;
        const GPoint p = m.apply(u + out * sd.ou, v + out * sd.ov);
        const double val = value(p);
        if (!std::isfinite(val)) break;
        points.push_back(p);
        values.push_back(val);
        if (out >= 0.8) outside += val, ++outside_count;
        if (out <= -0.4) inner = sign > 0 ? std::min(inner, val) : std::max(inner, val);
      }
      if (values.size() != static_cast<size_t>(steps) + 1 || outside_count == 0) continue;
      outside /= outside_count;
      const double level = 0.5 * (outside + (between_dark ? dark : inner));
      if (!(sign * (outside - level) > 0.15 * std::fabs(light - dark))) continue;
      for (size_t i = 1; i < values.size(); ++i)
        if (sign * (level - values[i]) > 0) {
          const double f = (values[i - 1] - level) / (values[i - 1] - values[i]);
          if (sign * (level - values[i - 1]) <= 0) {
            pts.push_back(points[i - 1].x + f * (points[i].x - points[i - 1].x));
            pts.push_back(points[i - 1].y + f * (points[i].y - points[i - 1].y));
          }
          break;
        }
    }
    if (pts.size() < 2 * 5) return false;
    if (!fit::fit_line({pts.data(), pts.size() / 2}, lines[s], kTukey, 3.0)) return false;
  }
  // Corner i lies where side i - 1 (ending there) meets side i (starting there).
  GPoint out[4];
  for (int i = 0; i < 4; ++i) {
    const fit::Line2 &a = lines[(i + 3) % 4], &b = lines[i];
    const double det = a.dx * b.dy - a.dy * b.dx;
    if (!(std::fabs(det) > 1e-6)) return false;
    const double t = ((b.px - a.px) * b.dy - (b.py - a.py) * b.dx) / det;
    out[i] = GPoint(static_cast<float>(a.px + t * a.dx), static_cast<float>(a.py + t * a.dy));
    if (!(std::hypot(out[i].x - quad[i].x, out[i].y - quad[i].y) <= module_px)) return false;
  }
  for (int i = 0; i < 4; ++i) corners[(i + best_turn) % 4] = out[i];
  return true;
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
    // A whole number of pixels: the square then turns onto itself about its centre, so that a ring
    // started at another corner gives the same square turned.
    const double s = std::round(std::clamp(side * scale, kMinSide, kMaxSide));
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
      Mat& square = squares[v.mirrored];
      const Matrix3& back = backs[v.mirrored];
      if (square.empty() && !warp(ring, v.mirrored, square, backs[v.mirrored])) return Outcome::kNotRead;
      Mat upright = square;
      if (v.inverted) {
        Mat inverted;
        bitwise_not(square, inverted);
        upright = inverted;
      }
      // The square in each of its quarter turns.  Where the ring starts, and how the symbol lies
      // in the image, only turn the square (the warp is exact under quarter turns), while the
      // symbol reader finds some symbols in one direction and not another: reading every turn
      // makes what reads independent of both.
      for (int turn = 0; turn < 4; ++turn) {
        if (out_of_time()) return Outcome::kTimeout;
        Mat view = turn == 0 ? upright : Mat();
        if (turn > 0 &&
            !vertical_rotate(upright, view,
                             turn == 1 ? kRotate90Clockwise : (turn == 2 ? kRotate180 : kRotate90CounterClockwise)))
          return Outcome::kNotRead;
        std::vector<code::detail::SymbolRead> reads = code::detail::read_symbols(view, options);
        if (reads.empty()) continue;
        const code::detail::SymbolRead& r = reads.front();
        result.valid = true;
        result.info = Code2DReaderInfos::kSuccess;
        result.code_string = r.text;
        result.raw_result = r.bytes;
        result.boundary.clear();
        // The reader gives the first pixel of the symbol and the one after its last; the outline
        // lies half a pixel before each.  Then back from the turned view to the square.
        const double last = upright.cols - 1;
        GPoint outline[4];
        for (int i = 0; i < 4; ++i) {
          const double x = r.corners[i].x - 0.5, y = r.corners[i].y - 0.5;
          const double sx = turn == 0 ? x : (turn == 1 ? y : (turn == 2 ? last - x : last - y));
          const double sy = turn == 0 ? y : (turn == 1 ? last - x : (turn == 2 ? last - y : x));
          outline[i] = back.apply(sx, sy);
        }
        if (r.symbology == code::detail::kSymbolQR) refine_qr_outline(gray, outline);
        result.boundary.assign(outline, outline + 4);
        if (signed_area(result.boundary) < 0) std::reverse(result.boundary.begin() + 1, result.boundary.end());
        return Outcome::kRead;
      }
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
