// Grey-value pattern search.  The pattern is correlated with the query image on the coarsest level
// of both images' Gaussian pyramids at every rotation and scale of the sweep (match_template's
// engines: direct or Fourier, whichever is cheaper); the best local maxima are tracked down the
// levels to the one above the last, each by a small neighbourhood search around its predicted
// position at its pose and the neighbouring rotation and scale steps, whose steps halve per level
// (the patterns of those levels count only the pixels that the pyramid does not blend with the
// pattern's surroundings; poses compared by their peaks' tops between whole positions).  On the
// last level position, rotation and scale together climb on the sub-pixel score (the image's
// pixels inside the placed pattern against the pattern resampled there, on a support fixed in the
// pattern's frame: PoseScorer), which scores the result, from the better of two starts: the
// position refined by a quadratic surface over the 3 x 3 scores around the peak, and the pose
// climbed on the sub-pixel score of the level above.
//
// A pattern at a pose is a small image sampled from the training image's pyramid (bilinear, from
// the pixel grid itself at the upright unscaled pose) and a mask of the pixels that come from the
// trained rectangle and mask.  The search turns and scales the pattern about the rectangle's centre
// (the pivot), wherever the model origin lies, so that the steps, the pyramid and the places
// searched follow the pattern's own size; a result's pose is carried to the origin at the end.
// Pattern pixel (j, i) lies at offset (j - ax, i - ay) from the pivot; the anchor (ax, ay) shares
// the fractional part of the pivot, so that upright patterns need no interpolation.

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <map>
#include <optional>
#include <tuple>

#include "engine/pyramid/pyramid.h"
#include "engine/correlation/correlation.h"
#include "engine/sampler/sampler.h"
#include "core/detail/errors.h"
#include "engine/fit/parabola.h"
#include "meridex/geometry/set_operations.h"
#include "ovix/core/interrupt.h"
#include "ovix/imgproc/imgproc.h"
#include "ovix/imgproc/match_template.h"
#include "ovix/match/match.h"

namespace ovix {

using meridex::geometry::Radian;

// ---- results ------------------------------------------------------------------------------------

class RegionSearchResult::Impl {
 public:
  Point2f position;
  Radian rotate;
  double size = 0, score = 0;
  Mat match_region = Mat(3, 3, OV_64FC1, Scalar(0)), transform = Mat(3, 3, OV_64FC1, Scalar(0));
  bool accepted = false;
};

RegionSearchResult::RegionSearchResult() : impl(std::make_shared<Impl>()) {}
RegionSearchResult::RegionSearchResult(const Point2f& position, Radian rotate, double size, double score,
                                       const Mat& match_region, const Mat& transform, bool accepted)
    : impl(std::make_shared<Impl>()) {
  impl->position = position;
  impl->rotate = rotate;
  impl->size = size;
  impl->score = score;
  impl->match_region = match_region.clone();
  impl->transform = transform.clone();
  impl->accepted = accepted;
}
Point2f RegionSearchResult::get_position() const { return impl->position; }
Radian RegionSearchResult::get_rotate() const { return impl->rotate; }
double RegionSearchResult::get_size() const { return impl->size; }
double RegionSearchResult::get_score() const { return impl->score; }
Mat RegionSearchResult::get_match_region() const { return impl->match_region.clone(); }
Mat RegionSearchResult::get_transform() const { return impl->transform.clone(); }
bool RegionSearchResult::is_accepted() const { return impl->accepted; }

class RegionSearchResultSet::Impl {
 public:
  std::vector<RegionSearchResult> results;
};

RegionSearchResultSet::RegionSearchResultSet() : impl(std::make_shared<Impl>()) {}
RegionSearchResultSet::RegionSearchResultSet(std::vector<RegionSearchResult> results)
    : impl(std::make_shared<Impl>()) {
  impl->results = std::move(results);
}
void RegionSearchResultSet::reset() { impl->results.clear(); }
long RegionSearchResultSet::get_results_num() const { return static_cast<long>(impl->results.size()); }
std::vector<RegionSearchResult> RegionSearchResultSet::get_results() const { return impl->results; }
RegionSearchResult RegionSearchResultSet::get_result(long index) const {
  if (index < 0 || index >= get_results_num()) {
    detail::throw_arguments_error("the index must lie in 0 .. get_results_num() - 1",
                                  "ovix::RegionSearchResultSet::get_result");
  }
  return impl->results[static_cast<size_t>(index)];
}

namespace {

template <class Key>
void sort_results(std::vector<RegionSearchResult>& results, Key key) {
  std::stable_sort(results.begin(), results.end(),
                   [&](const RegionSearchResult& a, const RegionSearchResult& b) { return key(a) < key(b); });
}

}  // namespace

void RegionSearchResultSet::order_by_score() {
  sort_results(impl->results, [](const RegionSearchResult& r) { return -r.get_score(); });
}
void RegionSearchResultSet::order_by_positonX() {
  sort_results(impl->results, [](const RegionSearchResult& r) { return r.get_position().x; });
}
void RegionSearchResultSet::order_by_positonY() {
  sort_results(impl->results, [](const RegionSearchResult& r) { return r.get_position().y; });
}
void RegionSearchResultSet::order_by_angle() {
  sort_results(impl->results, [](const RegionSearchResult& r) { return r.get_rotate().radian; });
}
void RegionSearchResultSet::order_by_size() {
  sort_results(impl->results, [](const RegionSearchResult& r) { return r.get_size(); });
}

// ---- the tool -------------------------------------------------------------------------------------

namespace {

constexpr int kMaxLevels = 8;
constexpr double kMinScale = 0.8, kMaxScale = 1.25;
constexpr double kTwoPi = 6.283185307179586;
// The finest rotation and scale steps at full resolution, set or automatic: they bound the sweep's
// grid (a full turn at most 6284 angles, the scale range at most 451 scales on one level).
constexpr double kMinRotateStep = 1e-3, kMinScaleStep = 1e-3;
// The training image around the rectangle is kept with this margin, so that the pyramid smooths
// the pattern's border with its true surroundings, as it does in the query image.
constexpr int kModelMargin = 64;
// On the sweep's level a small pattern may score a wrong pose higher at its own place than its
// true one: the candidates keep up to kPosesPerPlace poses at one place, kPoseApart or more sweep
// steps apart in rotation or scale.
constexpr int kPosesPerPlace = 3;
// The places the sweep's pool keeps at the least, whatever the number of results wanted.
constexpr size_t kPoolPlaces = 16;
// The most bytes of patterns kept for reuse while the candidates are tracked down the levels.
constexpr size_t kPatternCacheBytes = size_t{32} << 20;
// The most patterns the sweep scores on its top level before the pyramid gains a level.
constexpr double kSweepPatterns = 1000;
constexpr double kPoseApart = 3;

bool supported_image(const Mat& m) {
  return !m.empty() && m.dims == 2 && m.channels() == 1 &&
         (m.depth() == OV_8U || m.depth() == OV_16U || m.depth() == OV_32F);
}

Mat to_float(const Mat& m) {
  Mat f;
  m.convert_to(f, OV_32FC1);
  return f;
}

// Readies a float image for the correlations: non-finite pixels take the finite pixels' mean and
// are marked in bad (OV_8UC1 of the image's size, 1 there; left empty where there are none), and
// where the largest finite magnitude lies outside [2^-8, 2^16] the image is scaled by the power of
// two that brings it into [128, 256) (exactly, no digit of any value changes), so that the sums of
// squares neither overflow nor vanish; the scores are invariant to the gain.
void condition(Mat& f, Mat* bad) {
  double largest = 0, sum = 0, finite = 0;
  bool any_bad = false;
  for (int y = 0; y < f.rows; ++y) {
    const float* r = reinterpret_cast<const float*>(f.ptr(y));
    for (int x = 0; x < f.cols; ++x) {
      if (std::isfinite(r[x])) {
        largest = std::max(largest, std::abs(static_cast<double>(r[x])));
        sum += r[x], finite += 1;
      } else {
        any_bad = true;
      }
    }
  }
  int e = 0;
  if (largest > 0) std::frexp(largest, &e);  // largest = m 2^e, m in [0.5, 1)
  const int shift = largest > 0 && (e > 17 || e < -7) ? 8 - e : 0;
  if (bad) *bad = any_bad ? Mat(f.rows, f.cols, OV_8UC1, Scalar(0)) : Mat();
  if (shift == 0 && !any_bad) return;
  const float fill = finite > 0 ? static_cast<float>(sum / finite) : 0.0f;
  for (int y = 0; y < f.rows; ++y) {
    float* r = reinterpret_cast<float*>(f.ptr(y));
    unsigned char* b = bad && any_bad ? bad->ptr(y) : nullptr;
    for (int x = 0; x < f.cols; ++x) {
      if (!std::isfinite(r[x])) {
        r[x] = fill;
        if (b) b[x] = 1;
      }
      if (shift != 0) r[x] = std::ldexp(r[x], shift);
    }
  }
}

// The marks of bad's pixels carried up a pyramid of `levels` levels: a pixel of a level is marked
// where any pixel the pyramid's smoothing draws it from is (bad empty: every level empty).
std::vector<Mat> marks_pyramid(const Mat& bad, size_t levels) {
  std::vector<Mat> out(levels);
  if (bad.empty() || levels == 0) return out;
  out[0] = bad;
  for (size_t k = 1; k < levels; ++k) {
    const Mat& below = out[k - 1];
    Mat m((below.rows + 1) / 2, (below.cols + 1) / 2, OV_8UC1, Scalar(0));
    for (int y = 0; y < below.rows; ++y) {
      const unsigned char* r = below.ptr(y);
      for (int x = 0; x < below.cols; ++x) {
        if (!r[x]) continue;
        // (x, y) feeds the pixels whose centres (2u, 2v) lie within 2 of it.
        for (int v = std::max(0, (y - 1) / 2); v <= std::min(m.rows - 1, (y + 2) / 2); ++v) {
          for (int u = std::max(0, (x - 1) / 2); u <= std::min(m.cols - 1, (x + 2) / 2); ++u) m.ptr(v)[u] = 1;
        }
      }
    }
    out[k] = m;
  }
  return out;
}

// Steps from the nominal value outwards over [lo, hi], the nominal value first: the sweep meets
// the likeliest poses first, which lets the confusion threshold stop it early.
std::vector<double> sweep(double lo, double hi, double nominal, double step) {
  std::vector<double> v;
  if (!(hi > lo) || !(step > 0)) return {lo};
  const double centre = std::clamp(nominal, lo, hi);
  v.push_back(centre);
  for (int k = 1;; ++k) {
    const double a = centre - k * step, b = centre + k * step;
    const bool in_a = a > lo - 1e-9, in_b = b < hi + 1e-9;
    if (!in_a && !in_b) break;
    if (in_b) v.push_back(b);
    if (in_a) v.push_back(a);
  }
  // The bounds themselves, when the grid missed them by more than a quarter step.
  for (double bound : {lo, hi}) {
    double nearest = std::numeric_limits<double>::infinity();
    for (double x : v) nearest = std::min(nearest, std::abs(x - bound));
    if (nearest > step / 4) v.push_back(bound);
  }
  return v;
}

struct Candidate {
  double x = 0, y = 0;  // the pivot on the current level
  double angle = 0, scale = 1, score = -2;
};

// The scores of many patterns on one image, as match_template gives them (the correlation
// coefficient or the normalised correlation under the pattern's mask), through the Fourier
// correlators, which keep the image's spectra between the patterns: per pattern, its two kernels
// are transformed and three correlations transformed back.  The spectra are made up front, so
// that several threads can score at once.
class SweepScorer {
 public:
  SweepScorer(const Mat& img, bool coefficient)
      : coefficient_(coefficient),
        planes_(make_planes(img, coefficient, shift_, largest_)),
        shape_{img.cols, img.rows, 1, 1, img.cols, img.rows, 1},
        fast_(planes_, shape_),
        exact_(planes_, shape_) {
    fast_.prepare(0);
    exact_.prepare(0);
    exact_.prepare(1);
  }

  // out: the scores of the pattern (OV_32FC1; mask OV_8UC1 or empty) at every position where it
  // lies inside the image, OV_32FC1.
  void scores(const Mat& pattern, const Mat& mask, Mat& out) const {
    detail::FourierCorrelator<float> fast = fast_;
    detail::FourierCorrelator<double> exact = exact_;
    const int w = pattern.cols, h = pattern.rows;
    const size_t n = static_cast<size_t>(w) * h;
    std::vector<double> kernel(n), weight(n);
    double sw = 0, swt = 0;
    for (int y = 0; y < h; ++y) {
      const float* t = reinterpret_cast<const float*>(pattern.ptr(y));
      const unsigned char* m = mask.empty() ? nullptr : mask.ptr(y);
      for (int x = 0; x < w; ++x) {
        const double wv = !m || m[x] ? 1.0 : 0.0;
        weight[static_cast<size_t>(y) * w + x] = wv;
        sw += wv;
        swt += wv * t[x];
      }
    }
    const double mean = coefficient_ && sw > 0 ? swt / sw : 0.0;
    double t_energy = 0;
    for (int y = 0; y < h; ++y) {
      const float* t = reinterpret_cast<const float*>(pattern.ptr(y));
      for (int x = 0; x < w; ++x) {
        const size_t i = static_cast<size_t>(y) * w + x;
        kernel[i] = weight[i] * (t[x] - mean);
        t_energy += weight[i] * (t[x] - mean) * (t[x] - mean);
      }
    }
    fast.set_kernel_size(w, h);
    exact.set_kernel_size(w, h);
    Mat num, s1, s2;
    fast.add(0, kernel);
    fast.take(num);
    const Mat weight_spectrum = exact.kernel_spectrum(weight);
    exact.add_spectrum(1, weight_spectrum);
    exact.take(s2);
    if (coefficient_) {
      exact.add_spectrum(0, weight_spectrum);
      exact.take(s1);
    }
    // Sums of squares below this level are rounding noise of a blank or flat window.
    const double zero_level = 1e-12 * sw * largest_ * largest_;
    const int wr = shape_.W - w + 1, hr = shape_.H - h + 1;
    out.create(hr, wr, OV_32FC1);
    const bool blank_t = t_energy <= zero_level;
    for (int y = 0; y < hr; ++y) {
      const float* nr = reinterpret_cast<const float*>(num.ptr(y));
      const double* e = reinterpret_cast<const double*>(s2.ptr(y));
      const double* s = coefficient_ ? reinterpret_cast<const double*>(s1.ptr(y)) : nullptr;
      float* o = reinterpret_cast<float*>(out.ptr(y));
      for (int x = 0; x < wr; ++x) {
        const double energy = s ? e[x] - s[x] * s[x] / sw : e[x];
        const double v = std::clamp(nr[x] / std::sqrt(t_energy * energy), -1.0, 1.0);
        o[x] = static_cast<float>(blank_t || energy <= zero_level ? 0.0 : v);
      }
    }
  }

 private:
  // The image less its mean (for the correlation coefficient) and its square, as float planes.
  static std::vector<detail::FloatPlane> make_planes(const Mat& img, bool coefficient, double& shift, double& largest) {
    double sum = 0;
    largest = 0;
    for (int y = 0; y < img.rows; ++y) {
      const float* r = reinterpret_cast<const float*>(img.ptr(y));
      double row = 0;
      for (int x = 0; x < img.cols; ++x) row += r[x], largest = std::max(largest, std::abs(static_cast<double>(r[x])));
      sum += row;
    }
    shift = coefficient ? sum / (static_cast<double>(img.rows) * img.cols) : 0.0;
    largest += std::abs(shift);
    std::vector<detail::FloatPlane> planes(2);
    for (detail::FloatPlane& p : planes) p.mat.create(img.rows, img.cols, OV_32FC1);
    for (int y = 0; y < img.rows; ++y) {
      const float* r = reinterpret_cast<const float*>(img.ptr(y));
      float* d = planes[0].data() + static_cast<size_t>(y) * img.cols;
      float* d2 = planes[1].data() + static_cast<size_t>(y) * img.cols;
      for (int x = 0; x < img.cols; ++x) {
        const float v = static_cast<float>(r[x] - shift);
        d[x] = v, d2[x] = v * v;
      }
    }
    return planes;
  }

  bool coefficient_;
  double shift_ = 0, largest_ = 0;
  std::vector<detail::FloatPlane> planes_;
  detail::CorrelationShape shape_;
  detail::FourierCorrelator<float> fast_;
  detail::FourierCorrelator<double> exact_;
};

// A pose on a pyramid level: the pivot at (x, y), turned by angle, scaled by scale.
struct Pose {
  double x = 0, y = 0, angle = 0, scale = 1;
};

// The score of a pose at sub-pixel precision: the image's own pixels where the pose puts the
// pattern, each compared with the pattern read (cubic taps of the sampler, on the training
// pyramid) at the point the pose carries it back to.  The support is fixed in the pattern's frame:
// a pixel counts by how deep the point it carries back to lies inside the pattern's rectangle
// kept in by the reach of what blends a pattern value with its surroundings (the cubic taps, and
// on coarser levels the pyramid's smoothing of the training and the query image), rising from 0 on
// that inner rectangle's edge to 1 a pattern pixel inside (and 0 where the trained mask, kept in
// likewise, leaves it out).  So every pose is scored on the same part of the pattern, no counted
// value depends on what lies around the pattern in the training or the query image, and the
// score changes smoothly with every part of the pose, unlike the correlation of a resampled
// pattern over whole-pixel positions, whose pixel grid changes with the pose.
class PoseScorer {
 public:
  // The pattern's pixels on the training pyramid's level model: centres from (x0, y0) to
  // (x1, y1); (ox, oy): the pivot there; to_full: the level's pixel in training-image pixels;
  // inset: how far in from those centres the support lies, in level pixels (along each axis at
  // most so far that two pixels remain); mask_at: null or whether the training pixel (u, v) of
  // the rectangle counts.
  struct Pattern {
    const Mat* model;
    double x0, y0, x1, y1, ox, oy, to_full, inset;
  };
  // bad: null or the marks (OV_8UC1, the image's size) of the image's pixels that hold no value; a
  // pose that counts one of them scores 0.
  template <class MaskAt>
  PoseScorer(const Pattern& pattern, const MaskAt* mask_at, const Mat& img, const Mat* bad, bool coefficient,
             bool ignore_polarity)
      : pattern_(pattern), img_(img), bad_(bad), coefficient_(coefficient), ignore_polarity_(ignore_polarity) {
    const double inx = std::clamp((pattern.x1 - pattern.x0) / 2 - 1, 0.0, pattern.inset);
    const double iny = std::clamp((pattern.y1 - pattern.y0) / 2 - 1, 0.0, pattern.inset);
    sx0_ = pattern.x0 + inx, sx1_ = pattern.x1 - inx, sy0_ = pattern.y0 + iny, sy1_ = pattern.y1 - iny;
    if (mask_at) {
      // Whether each training-image pixel of the pattern counts, on the level's grid of them: it
      // and the pixels at the inset around it (the corners and sides of that square) in the mask,
      // or where that leaves too little of a thin mask, it alone.
      const int cols = static_cast<int>(std::lround((pattern.x1 - pattern.x0) * pattern.to_full)) + 1;
      const int rows = static_cast<int>(std::lround((pattern.y1 - pattern.y0) * pattern.to_full)) + 1;
      keep_ = Mat(rows, cols, OV_8UC1);
      auto in_mask = [&](double u, double v) {
        return (*mask_at)(std::clamp(static_cast<int>(std::lround(u)), 0, cols - 1),
                          std::clamp(static_cast<int>(std::lround(v)), 0, rows - 1));
      };
      for (double reach : {pattern.inset * pattern.to_full, 0.0}) {
        int kept = 0;
        for (int i = 0; i < rows; ++i) {
          for (int j = 0; j < cols; ++j) {
            bool keep = true;
            for (int a = -1; a <= 1 && keep; ++a) {
              for (int b = -1; b <= 1 && keep; ++b) keep = in_mask(j + a * reach, i + b * reach);
            }
            keep_.ptr(i)[j] = keep ? 1 : 0;
            kept += keep;
          }
        }
        if (kept >= 16) break;
      }
    }
    reach_ = 1;
    for (double cx : {pattern.x0 - pattern.ox, pattern.x1 - pattern.ox}) {
      for (double cy : {pattern.y0 - pattern.oy, pattern.y1 - pattern.oy})
        reach_ = std::max(reach_, std::hypot(cx, cy));
    }
  }

  // The image's pixels near the pattern placed by a pose, their values and weights.
  struct Window {
    Rect box;                     // in the image
    std::vector<double> v, w;     // box.width * box.height, row by row
    std::vector<size_t> counted;  // the pixels of weight > 0
    bool spoiled = false;         // a counted pixel holds no value
  };

  void window(const Pose& p, Window& win) const {
    const double c = std::cos(p.angle) * p.scale, s = std::sin(p.angle) * p.scale;
    double minx = 1e300, maxx = -1e300, miny = 1e300, maxy = -1e300;
    for (double cx : {sx0_, sx1_}) {
      for (double cy : {sy0_, sy1_}) {
        const double dx = cx - pattern_.ox, dy = cy - pattern_.oy;
        const double X = p.x + c * dx - s * dy, Y = p.y + s * dx + c * dy;
        minx = std::min(minx, X), maxx = std::max(maxx, X), miny = std::min(miny, Y), maxy = std::max(maxy, Y);
      }
    }
    const double lim = 4.0 * (img_.cols + img_.rows);
    const int x0 = static_cast<int>(std::clamp(std::ceil(minx), 0.0, lim)),
              y0 = static_cast<int>(std::clamp(std::ceil(miny), 0.0, lim));
    const int x1 = static_cast<int>(std::clamp(std::floor(maxx), -1.0, static_cast<double>(img_.cols - 1)));
    const int y1 = static_cast<int>(std::clamp(std::floor(maxy), -1.0, static_cast<double>(img_.rows - 1)));
    win.box = Rect(x0, y0, std::max(0, x1 - x0 + 1), std::max(0, y1 - y0 + 1));
    const size_t n = static_cast<size_t>(win.box.width) * win.box.height;
    win.v.assign(n, 0.0);
    win.w.assign(n, 0.0);
    win.counted.clear();
    win.spoiled = false;
    // The inverse pose: image point to level point of the pattern.
    const double ic = std::cos(p.angle) / p.scale, is = std::sin(p.angle) / p.scale;
    for (int i = 0; i < win.box.height; ++i) {
      const float* row = reinterpret_cast<const float*>(img_.ptr(y0 + i)) + x0;
      const unsigned char* marks = bad_ ? bad_->ptr(y0 + i) + x0 : nullptr;
      const double dy = y0 + i - p.y;
      for (int j = 0; j < win.box.width; ++j) {
        const double dx = x0 + j - p.x;
        const double qx = pattern_.ox + ic * dx + is * dy, qy = pattern_.oy - is * dx + ic * dy;
        // Depth inside the support, in pattern pixels.
        const double depth = std::min(std::min(qx - sx0_, sx1_ - qx), std::min(qy - sy0_, sy1_ - qy));
        double w = std::clamp(depth, 0.0, 1.0);
        if (w > 0 && !keep_.empty()) {
          const int u =
              std::clamp(static_cast<int>(std::lround((qx - pattern_.x0) * pattern_.to_full)), 0, keep_.cols - 1);
          const int v =
              std::clamp(static_cast<int>(std::lround((qy - pattern_.y0) * pattern_.to_full)), 0, keep_.rows - 1);
          if (!keep_.ptr(v)[u]) w = 0;
        }
        const size_t k = static_cast<size_t>(i) * win.box.width + j;
        win.v[k] = row[j];
        win.w[k] = w;
        if (w > 0) {
          win.counted.push_back(k);
          win.spoiled = win.spoiled || (marks && marks[j]);
        }
      }
    }
  }

  // The pattern read at the window's pixels carried back by a pose, for the counted pixels.
  void sample(const Pose& p, const Window& win, std::vector<double>& out) const {
    out.resize(win.counted.size());
    if (win.counted.empty()) return;
    const double ic = std::cos(p.angle) / p.scale, is = std::sin(p.angle) / p.scale;
    auto coords = [&](int i, int n, double* xs, double* ys) {
      const double dy = win.box.y + i - p.y;
      for (int j = 0; j < n; ++j) {
        const double dx = win.box.x + j - p.x;
        xs[j] = pattern_.ox + ic * dx + is * dy;
        ys[j] = pattern_.oy - is * dx + ic * dy;
      }
    };
    Mat dst(win.box.height, win.box.width, OV_32FC1);
    if (ic == 1 && is == 0 && std::abs(win.box.x - p.x) < 1e8 && std::abs(win.box.y - p.y) < 1e8) {
      // Upright and unscaled: one shift for every pixel.
      detail::sample_shifted_cubic(*pattern_.model, dst, pattern_.ox + win.box.x - p.x, pattern_.oy + win.box.y - p.y);
    } else {
      detail::sample_rows(*pattern_.model, dst, kInterCubic, kBorderReplicate, Scalar(), detail::CoordRowFn(coords),
                          "ovix::RegionSearch");
    }
    const float* d = reinterpret_cast<const float*>(dst.data);
    for (size_t k = 0; k < win.counted.size(); ++k) out[k] = d[win.counted[k]];
  }

  // The score of a pose.
  double score_at(const Pose& p) const {
    Window win;
    window(p, win);
    std::vector<double> m;
    sample(p, win, m);
    return score(win, m);
  }

  // The weighted correlation of the window with the pattern's samples m (the coefficient or the
  // normalised correlation, its absolute value when the polarity is ignored).  fit: the samples'
  // mean and the gain taking them (less that mean, for the coefficient) closest to the window.
  struct Fit {
    double mean = 0, gain = 0, window_mean = 0;
  };
  double score(const Window& win, const std::vector<double>& m, Fit* fit = nullptr) const {
    double sw = 0, sm = 0, sv = 0;
    for (size_t k = 0; k < m.size(); ++k) {
      const double w = win.w[win.counted[k]];
      sw += w, sm += w * m[k], sv += w * win.v[win.counted[k]];
    }
    if (!(sw >= 4) || win.spoiled) return 0.0;
    const double mm = coefficient_ ? sm / sw : 0.0, vm = coefficient_ ? sv / sw : 0.0;
    double smm = 0, svv = 0, smv = 0;
    for (size_t k = 0; k < m.size(); ++k) {
      const double w = win.w[win.counted[k]], a = m[k] - mm, b = win.v[win.counted[k]] - vm;
      smm += w * a * a, svv += w * b * b, smv += w * a * b;
    }
    if (fit) *fit = Fit{mm, smm > 0 ? smv / smm : 0.0, vm};
    if (!(smm > 0 && svv > 0)) return 0.0;
    const double r = std::clamp(smv / std::sqrt(smm * svv), -1.0, 1.0);
    return ignore_polarity_ ? std::abs(r) : r;
  }

  // Climbs from p to the best score nearby by damped Gauss-Newton steps on the window less the
  // pattern's samples scaled by the best gain (whose weighted sum of squares is the window's
  // energy times 1 - score^2, with the window's pixels and weights held through each step), the
  // samples' derivatives by central differences; the angle and the scale move only when free,
  // within [angle_lo, angle_hi] and [scale_lo, scale_hi].  Returns the score.
  double climb(Pose& p, bool free_angle, bool free_scale, double angle_lo, double angle_hi, double scale_lo,
               double scale_hi, int iterations) const {
    Window win;
    window(p, win);
    std::vector<double> m, plus, minus;
    sample(p, win, m);
    Fit fit;
    double best = score(win, m, &fit);
    int params[4], n = 0;
    params[n++] = 0, params[n++] = 1;
    if (free_angle) params[n++] = 2;
    if (free_scale) params[n++] = 3;
    double lambda = 1e-3;
    for (int it = 0; it < iterations; ++it) {
      detail::poll_interrupt();
      const size_t count = m.size();
      // One unit of each parameter moves the farthest pattern pixel by about a pixel.
      const double unit[4] = {1.0, 1.0, 1.0 / (reach_ * p.scale), 1.0 / reach_};
      constexpr double h = 0.25;
      std::vector<double> w(count), mc(count), r(count);
      double mm = 0;
      for (size_t i = 0; i < count; ++i) {
        w[i] = win.w[win.counted[i]];
        mc[i] = m[i] - fit.mean;
        r[i] = win.v[win.counted[i]] - fit.window_mean - fit.gain * mc[i];
        mm += w[i] * mc[i] * mc[i];
      }
      double sw = 0;
      for (double x : w) sw += x;
      std::vector<std::vector<double>> cols(static_cast<size_t>(n), std::vector<double>(count));
      for (int k = 0; k < n; ++k) {
        Pose a = p, b = p;
        at(a, params[k]) += h * unit[params[k]];
        at(b, params[k]) -= h * unit[params[k]];
        sample(a, win, plus);
        sample(b, win, minus);
        std::vector<double>& g = cols[static_cast<size_t>(k)];
        for (size_t i = 0; i < count; ++i) g[i] = fit.gain * (plus[i] - minus[i]) / (2 * h);
        // Less its parts along the constant and the samples, which the means and the gain absorb.
        if (coefficient_) {
          double gm = 0;
          for (size_t i = 0; i < count; ++i) gm += w[i] * g[i];
          gm /= sw;
          for (double& x : g) x -= gm;
        }
        double gs = 0;
        for (size_t i = 0; i < count; ++i) gs += w[i] * g[i] * mc[i];
        const double f = mm > 0 ? gs / mm : 0.0;
        for (size_t i = 0; i < count; ++i) g[i] -= f * mc[i];
      }
      Eigen::Matrix4d a = Eigen::Matrix4d::Zero();
      Eigen::Vector4d rhs = Eigen::Vector4d::Zero();
      for (int k = 0; k < n; ++k) {
        const std::vector<double>& gk = cols[static_cast<size_t>(k)];
        for (int l = 0; l <= k; ++l) {
          const std::vector<double>& gl = cols[static_cast<size_t>(l)];
          double s = 0;
          for (size_t i = 0; i < count; ++i) s += w[i] * gk[i] * gl[i];
          a(k, l) = a(l, k) = s;
        }
        double s = 0;
        for (size_t i = 0; i < count; ++i) s += w[i] * gk[i] * r[i];
        rhs(k) = s;
      }
      bool moved = false;
      double largest = 0;
      for (int attempt = 0; attempt < 6 && !moved; ++attempt) {
        Eigen::MatrixXd damped = a.topLeftCorner(n, n);
        for (int k = 0; k < n; ++k) damped(k, k) += lambda * a(k, k) + 1e-12;
        const Eigen::LDLT<Eigen::MatrixXd> ldlt(damped);
        if (ldlt.info() != Eigen::Success || !ldlt.isPositive()) break;
        Eigen::VectorXd step = ldlt.solve(rhs.head(n));
        // In pixels of the farthest pattern pixel's motion, at most one pixel per step.
        largest = 0;
        for (int k = 0; k < n; ++k) largest = std::max(largest, std::abs(step(k)));
        if (!(largest < 1e6)) break;
        // A step this small changes no score that matters: the climb has settled.
        if (largest < 1e-3) break;
        if (largest > 1.0) step *= 1.0 / largest, largest = 1.0;
        Pose next = p;
        for (int k = 0; k < n; ++k) at(next, params[k]) += step(k) * unit[params[k]];
        next.angle = std::clamp(next.angle, angle_lo, angle_hi);
        next.scale = std::clamp(next.scale, scale_lo, scale_hi);
        Window nwin;
        window(next, nwin);
        std::vector<double> nm;
        sample(next, nwin, nm);
        Fit nfit;
        const double ns = score(nwin, nm, &nfit);
        if (ns > best) {
          p = next, win = std::move(nwin), m.swap(nm), fit = nfit, best = ns;
          lambda = std::max(lambda * 0.1, 1e-6);
          moved = true;
        } else {
          // A step of a hundredth of a pixel that does not gain: the top lies within it.
          if (largest < 1e-2) break;
          lambda *= 10;
        }
      }
      if (!moved || largest < 5e-3) break;
    }
    return best;
  }

 private:
  static double& at(Pose& p, int k) { return k == 0 ? p.x : k == 1 ? p.y : k == 2 ? p.angle : p.scale; }

  Pattern pattern_;
  const Mat& img_;
  const Mat* bad_;
  bool coefficient_, ignore_polarity_;
  Mat keep_;  // empty: every pixel counts
  double sx0_ = 0, sx1_ = 0, sy0_ = 0, sy1_ = 0;  // the support on the level
  double reach_ = 1;
};

}  // namespace

class RegionSearch::Impl {
 public:
  // parameters
  Algorithm algorithm = AlgorithmLinearSearch;
  Accuracy accuracy = AccuracyFine;
  int pyramid_layers = 4;
  bool auto_layers = true;
  Radian rotate_low{0.0f}, rotate_high{0.0f};
  Radian rotate_step{0.05f};
  bool auto_rotate_step = true;
  bool scale_enabled = false;
  double scale_step = 0.05;
  bool auto_scale_step = true;
  double accept = 0.8;
  long num_to_find = 1;
  double confusion = 1.0;
  double overlap = 0.6;
  bool ignore_polarity = false;
  bool full_image = false;

  // trained data
  bool trained = false;
  Mat src, model, mask;  // mask: the rectangle's size, OV_8UC1
  Rect rect;
  Point2f origin;
  std::vector<Mat> model_pyramid;  // of the rectangle with its margin, as floats
  Point model_offset;              // where that crop starts in the training image
  bool masked = false;

  // last search
  RegionSearchResultSet results;
  Rect search_rect;

  bool train(const Mat& image, const Mat* mask_in, Rect roi, Point2f org);
  bool execute(const Mat& img, const Rect& roi);

 private:
  struct Pattern {
    Mat image, mask;  // mask empty: every pixel counts
    double ax = 0, ay = 0;
    bool usable = false;
  };
  struct Peak {
    int x = 0, y = 0;  // the pattern's top-left corner on the level
    double score = -2;
    double around[3][3] = {};  // scores at (x - 1 .. x + 1, y - 1 .. y + 1), -2 outside
    // The peak between the whole positions: its offset from (x, y) and its value, from a quadratic
    // surface over the 3 x 3 scores where that has its top within a pixel; otherwise the offset
    // of a parabola along each axis and the value at (x, y), as also where a neighbour is missing.
    struct Top {
      double dx = 0, dy = 0, score = -2;
    };
    Top top() const;
  };

  Point2d pivot() const;   // the centre of the rectangle, about which the search turns and scales
  double radius() const;  // the largest distance from the pivot to a corner of the rectangle
  // inner: on a coarser level, only the pixels that the pyramid's smoothing does not blend with
  // the pattern's surroundings count (while three remain across).
  Pattern pattern(int level, double angle, double scale, bool inner = false) const;
  // inset: how far in from the pattern's border its counted pixels lie, in the level's pixels.
  // bad: null or the marks of img's pixels that hold no value.
  PoseScorer pose_scorer(int level, const Mat& img, const Mat* bad, double inset) const;
  Mat scores(const Mat& img, const Pattern& p, const Rect& positions) const;
  Peak local_peak(const Mat& img, const Pattern& p, int x, int y) const;
  template <class Count>
  int levels_for(const Mat& query, double smallest, Count patterns) const;
};

Point2d RegionSearch::Impl::pivot() const {
  return Point2d(rect.x + (rect.width - 1) / 2.0, rect.y + (rect.height - 1) / 2.0);
}

double RegionSearch::Impl::radius() const {
  double r = 1;
  for (double cx : {static_cast<double>(rect.x), static_cast<double>(rect.x + rect.width - 1)}) {
    for (double cy : {static_cast<double>(rect.y), static_cast<double>(rect.y + rect.height - 1)}) {
      r = std::max(r, std::hypot(cx - pivot().x, cy - pivot().y));
    }
  }
  return r;
}

bool RegionSearch::Impl::train(const Mat& image, const Mat* mask_in, Rect roi, Point2f org) {
  if (!supported_image(image)) return false;
  if (roi.width < 4 || roi.height < 4 || roi.x < 0 || roi.y < 0 || roi.x > image.cols - roi.width ||
      roi.y > image.rows - roi.height) {
    return false;
  }
  if (!std::isfinite(org.x) || !std::isfinite(org.y) || std::abs(org.x) > 1e7f || std::abs(org.y) > 1e7f) return false;
  Mat roi_mask;
  if (mask_in) {
    const Mat& m = *mask_in;
    if (m.empty() || m.dims != 2 || m.type() != OV_8UC1) return false;
    if (m.rows == image.rows && m.cols == image.cols) {
      roi_mask = m(roi).clone();
    } else if (m.rows == roi.height && m.cols == roi.width) {
      roi_mask = m.clone();
    } else {
      return false;
    }
  } else {
    roi_mask = Mat(roi.height, roi.width, OV_8UC1, Scalar(255));
  }
  // The pattern must hold values and have contrast under its mask.
  Mat model_f = to_float(image(roi)), model_bad;
  condition(model_f, &model_bad);
  double n = 0, s1 = 0, s2 = 0;
  for (int y = 0; y < roi.height; ++y) {
    const float* p = reinterpret_cast<const float*>(model_f.ptr(y));
    const unsigned char* m = roi_mask.ptr(y);
    for (int x = 0; x < roi.width; ++x) {
      if (m[x] == 0) continue;
      if (!model_bad.empty() && model_bad.ptr(y)[x]) return false;
      n += 1;
      s1 += p[x];
      s2 += static_cast<double>(p[x]) * p[x];
    }
  }
  if (n < 4 || s2 - s1 * s1 / n <= 1e-9 * (s2 + 1)) return false;

  const int x0 = std::max(0, roi.x - kModelMargin), y0 = std::max(0, roi.y - kModelMargin);
  const int x1 = std::min(image.cols, roi.x + roi.width + kModelMargin);
  const int y1 = std::min(image.rows, roi.y + roi.height + kModelMargin);
  Mat around = to_float(image(Rect(x0, y0, x1 - x0, y1 - y0)));
  condition(around, nullptr);
  model_pyramid = detail::gaussian_pyramid(around, kMaxLevels);
  model_offset = Point(x0, y0);
  src = image.clone();
  model = image(roi).clone();
  mask = roi_mask;
  masked = mask_in != nullptr;
  rect = roi;
  origin = org;
  trained = true;
  return true;
}

// Levels of the search: the set count, or as many as keep the pattern's shorter side at 8 pixels
// or more on the top; and then, while the sweep would score more than kSweepPatterns patterns on
// the top level (a long thin pattern, whose steps of turn and scale follow its length), more as
// long as the pattern keeps 16 pixels on the top (counting it a pixel across where it is less).
// Never so many that the pattern falls below 4 pixels on its shorter side (half a pixel on the
// added levels), that the pattern upright at the smallest scale no longer fits in the query
// image, or beyond the model's pyramid.
// patterns(level): how many patterns the sweep scores on that level.
template <class Count>
int RegionSearch::Impl::levels_for(const Mat& query, double smallest, Count patterns) const {
  const int side = std::min(rect.width, rect.height), length = std::max(rect.width, rect.height);
  auto fits = [&](int levels, double least_side) {
    const double f = std::ldexp(1.0, levels - 1);
    return side / f >= least_side && (rect.width - 1) * smallest / f + 1 <= std::floor(query.cols / f) &&
           (rect.height - 1) * smallest / f + 1 <= std::floor(query.rows / f);
  };
  int levels = 1;
  if (auto_layers) {
    while (levels < kMaxLevels && (side >> levels) >= 8) ++levels;
  } else {
    levels = pyramid_layers;
  }
  levels = std::min(levels, static_cast<int>(model_pyramid.size()));
  while (levels > 1 && !fits(levels, 4)) --levels;
  if (auto_layers) {
    // (a pattern less than a pixel across on a level counts a pixel across there, as its
    // patterns do)
    auto area_on = [&](int level) {
      const double f = std::ldexp(1.0, level);
      return std::max(side / f, 1.0) * (length / f);
    };
    while (levels < static_cast<int>(model_pyramid.size()) && patterns(levels - 1) > kSweepPatterns &&
           fits(levels + 1, 0.5) && area_on(levels) >= 16) {
      ++levels;
    }
  }
  return levels;
}

RegionSearch::Impl::Pattern RegionSearch::Impl::pattern(int level, double angle, double scale, bool inner) const {
  Pattern p;
  const double f = std::ldexp(1.0, -level);
  const double ox = (pivot().x - model_offset.x) * f, oy = (pivot().y - model_offset.y) * f;
  double xlo = (rect.x - model_offset.x) * f, xhi = (rect.x + rect.width - 1 - model_offset.x) * f;
  double ylo = (rect.y - model_offset.y) * f, yhi = (rect.y + rect.height - 1 - model_offset.y) * f;
  // A side less than a pixel across on this level (a thin pattern on a coarse level, whose every
  // pixel there blends it with its surroundings anyway) counts a pixel across about its middle.
  auto widen = [](double& lo, double& hi) {
    if (hi - lo >= 1) return;
    const double mid = (lo + hi) / 2;
    lo = mid - 0.5, hi = mid + 0.5;
  };
  widen(xlo, xhi);
  widen(ylo, yhi);
  const double c = std::cos(angle), s = std::sin(angle);
  double minx = 1e300, maxx = -1e300, miny = 1e300, maxy = -1e300;
  for (double cx : {xlo, xhi}) {
    for (double cy : {ylo, yhi}) {
      const double dx = scale * (c * (cx - ox) - s * (cy - oy)), dy = scale * (s * (cx - ox) + c * (cy - oy));
      minx = std::min(minx, dx), maxx = std::max(maxx, dx), miny = std::min(miny, dy), maxy = std::max(maxy, dy);
    }
  }
  constexpr double eps = 1e-6;
  const double fx = ox - std::floor(ox), fy = oy - std::floor(oy);
  p.ax = fx + std::ceil(-minx - fx - eps);
  p.ay = fy + std::ceil(-miny - fy - eps);
  const int cols = static_cast<int>(std::floor(maxx + p.ax + eps)) + 1;
  const int rows = static_cast<int>(std::floor(maxy + p.ay + eps)) + 1;
  if (cols < 2 || rows < 2) return p;

  // Model point of pattern pixel (j, i): the pivot plus the offset turned back and unscaled.
  const double ic = c / scale, is = s / scale;
  auto model_x = [&](double dx, double dy) { return ox + ic * dx + is * dy; };
  auto model_y = [&](double dx, double dy) { return oy - is * dx + ic * dy; };
  p.image.create(rows, cols, OV_32FC1);
  auto coords = [&](int i, int n, double* xs, double* ys) {
    for (int j = 0; j < n; ++j) {
      xs[j] = model_x(j - p.ax, i - p.ay);
      ys[j] = model_y(j - p.ax, i - p.ay);
    }
  };
  detail::sample_rows(model_pyramid[static_cast<size_t>(level)], p.image, kInterLinear, kBorderReplicate, Scalar(),
                      detail::CoordRowFn(coords), "ovix::RegionSearch");
  Mat m(rows, cols, OV_8UC1);
  int valid = 0;
  const double slack = 1e-4;
  const double smoothing = !inner || level == 0 ? 0.0 : 2.0 - std::ldexp(1.0, 1 - level);
  const double inx = std::clamp((xhi - xlo) / 2 - 1, 0.0, smoothing), iny = std::clamp((yhi - ylo) / 2 - 1, 0.0, smoothing);
  const double mxlo = xlo + inx - slack, mxhi = xhi - inx + slack, mylo = ylo + iny - slack, myhi = yhi - iny + slack;
  for (int i = 0; i < rows; ++i) {
    unsigned char* mr = m.ptr(i);
    for (int j = 0; j < cols; ++j) {
      const double mx = model_x(j - p.ax, i - p.ay), my = model_y(j - p.ax, i - p.ay);
      bool in = mx >= mxlo && mx <= mxhi && my >= mylo && my <= myhi;
      if (in && masked) {
        // The trained mask, read at the nearest full-resolution pixel.
        const int u = std::clamp(static_cast<int>(std::lround(mx / f + model_offset.x - rect.x)), 0, rect.width - 1);
        const int v = std::clamp(static_cast<int>(std::lround(my / f + model_offset.y - rect.y)), 0, rect.height - 1);
        in = mask.ptr(v)[u] != 0;
      }
      mr[j] = in ? 255 : 0;
      valid += in;
    }
  }
  if (valid < 4) return p;
  p.usable = true;
  if (valid == rows * cols) return p;
  // Counted pixels that fill a rectangle (an upright pattern's inner part, a rectangular mask): the
  // pattern is that rectangle, unmasked, which the correlations score on their faster paths.
  int bx0 = cols, bx1 = -1, by0 = rows, by1 = -1;
  for (int i = 0; i < rows; ++i) {
    const unsigned char* mr = m.ptr(i);
    for (int j = 0; j < cols; ++j) {
      if (!mr[j]) continue;
      bx0 = std::min(bx0, j), bx1 = std::max(bx1, j), by0 = std::min(by0, i), by1 = std::max(by1, i);
    }
  }
  if (bx1 > bx0 && by1 > by0 && (bx1 - bx0 + 1) * (by1 - by0 + 1) == valid) {
    p.image = p.image(Rect(bx0, by0, bx1 - bx0 + 1, by1 - by0 + 1)).clone();
    p.ax -= bx0, p.ay -= by0;
  } else {
    p.mask = m;
  }
  return p;
}

// The pattern on a level (the trained rectangle and mask) scored against img at sub-pixel poses.
PoseScorer RegionSearch::Impl::pose_scorer(int level, const Mat& img, const Mat* bad, double inset) const {
  const double f = std::ldexp(1.0, -level);
  const PoseScorer::Pattern pat{&model_pyramid[static_cast<size_t>(level)],
                                (rect.x - model_offset.x) * f,
                                (rect.y - model_offset.y) * f,
                                (rect.x + rect.width - 1 - model_offset.x) * f,
                                (rect.y + rect.height - 1 - model_offset.y) * f,
                                (pivot().x - model_offset.x) * f,
                                (pivot().y - model_offset.y) * f,
                                1.0 / f,
                                inset};
  auto mask_at = [&](int u, int v) { return mask.ptr(v)[u] != 0; };
  return PoseScorer(pat, masked ? &mask_at : nullptr, img, bad, algorithm != AlgorithmLinearCNLPAS, ignore_polarity);
}

// Scores of pattern p with its top-left corner at the positions of the rectangle (inside img).
Mat RegionSearch::Impl::scores(const Mat& img, const Pattern& p, const Rect& positions) const {
  const Mat window = img(Rect(positions.x, positions.y, positions.width + p.image.cols - 1,
                              positions.height + p.image.rows - 1));
  Mat out;
  match_template(window, p.image, out, algorithm == AlgorithmLinearCNLPAS ? kTMCCorrNormed : kTMCCoeffNormed, p.mask);
  if (ignore_polarity) {
    for (int y = 0; y < out.rows; ++y) {
      float* r = reinterpret_cast<float*>(out.ptr(y));
      for (int x = 0; x < out.cols; ++x) r[x] = std::abs(r[x]);
    }
  }
  return out;
}

RegionSearch::Impl::Peak::Top RegionSearch::Impl::Peak::top() const {
  const auto& f = around;
  Top t;
  t.score = score;
  if (!std::all_of(&f[0][0], &f[0][0] + 9, [](double v) { return v > -2; })) return t;
  // f(x, y) ~ a + b x + c y + d x^2 + e x y + g y^2 from the 3 x 3 samples.
  const double b = (f[1][2] - f[1][0]) / 2, c = (f[2][1] - f[0][1]) / 2;
  const double d = (f[1][2] + f[1][0] - 2 * f[1][1]) / 2, g = (f[2][1] + f[0][1] - 2 * f[1][1]) / 2;
  const double e = (f[2][2] - f[2][0] - f[0][2] + f[0][0]) / 4;
  const double det = 4 * d * g - e * e;
  if (d < 0 && g < 0 && det > 0) {
    t.dx = (-2 * g * b + e * c) / det;
    t.dy = (-2 * d * c + e * b) / det;
    if (std::abs(t.dx) <= 1 && std::abs(t.dy) <= 1) {
      t.score = f[1][1] + (b * t.dx + c * t.dy) / 2;
      return t;
    }
  }
  t.dx = fit::detail::parabola_top(f[1][0], f[1][1], f[1][2], 1.0).offset;
  t.dy = fit::detail::parabola_top(f[0][1], f[1][1], f[2][1], 1.0).offset;
  return t;
}

// The best position near (x, y), followed while it lies on the border of the searched square.
RegionSearch::Impl::Peak RegionSearch::Impl::local_peak(const Mat& img, const Pattern& p, int x, int y) const {
  Peak best;
  const int max_x = img.cols - p.image.cols, max_y = img.rows - p.image.rows;
  if (max_x < 0 || max_y < 0) return best;
  constexpr int r = 2;
  for (int round = 0; round < 4; ++round) {
    x = std::clamp(x, 0, max_x), y = std::clamp(y, 0, max_y);
    const int x0 = std::max(0, x - r), y0 = std::max(0, y - r);
    const int x1 = std::min(max_x, x + r), y1 = std::min(max_y, y + r);
    const Mat sc = scores(img, p, Rect(x0, y0, x1 - x0 + 1, y1 - y0 + 1));
    int bx = x, by = y;
    double bs = -2;
    for (int yy = y0; yy <= y1; ++yy) {
      for (int xx = x0; xx <= x1; ++xx) {
        const double v = reinterpret_cast<const float*>(sc.ptr(yy - y0))[xx - x0];
        if (v > bs) bs = v, bx = xx, by = yy;
      }
    }
    best.x = bx, best.y = by, best.score = bs;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const int xx = bx + dx, yy = by + dy;
        best.around[dy + 1][dx + 1] = (xx < x0 || xx > x1 || yy < y0 || yy > y1)
                                          ? -2.0
                                          : reinterpret_cast<const float*>(sc.ptr(yy - y0))[xx - x0];
      }
    }
    const bool on_border = (bx == x0 && bx > 0) || (bx == x1 && bx < max_x) || (by == y0 && by > 0) ||
                           (by == y1 && by < max_y);
    if (!on_border) break;
    x = bx, y = by;
  }
  return best;
}

bool RegionSearch::Impl::execute(const Mat& img, const Rect& roi) {
  results = RegionSearchResultSet();
  if (!trained || !supported_image(img) || img.depth() != src.depth()) return false;
  Rect area = full_image ? Rect(0, 0, img.cols, img.rows) : roi;
  {
    const long long ax0 = std::max<long long>(0, area.x), ay0 = std::max<long long>(0, area.y);
    const long long ax1 = std::min<long long>(img.cols, static_cast<long long>(area.x) + std::max(0, area.width));
    const long long ay1 = std::min<long long>(img.rows, static_cast<long long>(area.y) + std::max(0, area.height));
    area = ax1 > ax0 && ay1 > ay0 ? Rect(static_cast<int>(ax0), static_cast<int>(ay0), static_cast<int>(ax1 - ax0),
                                         static_cast<int>(ay1 - ay0))
                                  : Rect(0, 0, 0, 0);
  }
  search_rect = area;
  const double smallest = scale_enabled ? kMinScale : 1.0;
  if (area.width < rect.width * smallest || area.height < rect.height * smallest) return false;
  Mat query = to_float(img(area)), bad;
  if (img.depth() == OV_32F) condition(query, &bad);

  // Steps on full resolution: a turn or scale change that moves the farthest corner by one pixel;
  // a set step finer than half that counts as half that.  The grid of steps serves the sweep and
  // the climbs down the levels, which need no finer grid than that, since the last level's climb
  // is continuous; a finer one would multiply the sweep's patterns for nothing (and move it to a
  // level too coarse to hold the pattern).
  const double r0 = radius() * (scale_enabled ? kMaxScale : 1.0);
  const double auto_step0 = std::max(1.0 / r0, std::max(kMinRotateStep, kMinScaleStep));
  const double angle_step0 = auto_rotate_step ? auto_step0 : std::max<double>(rotate_step.radian, auto_step0 / 2);
  const double scale_step0 = auto_scale_step ? auto_step0 : std::max(scale_step, auto_step0 / 2);
  const double lo = rotate_low.radian, hi = rotate_high.radian;
  const bool full_turn = hi - lo >= kTwoPi - 1e-6;
  auto angle_step = [&](int level) { return std::min(angle_step0 * std::ldexp(1.0, level), 0.5); };
  auto scale_step_at = [&](int level) { return std::min(scale_step0 * std::ldexp(1.0, level), 0.2); };
  const double s_lo = scale_enabled ? kMinScale : 1.0, s_hi = scale_enabled ? kMaxScale : 1.0;
  auto sweep_patterns = [&](int level) {
    const double turns = hi > lo ? std::min(hi - lo, kTwoPi) / angle_step(level) + 1 : 1.0;
    const double sizes = s_hi > s_lo ? (s_hi - s_lo) / scale_step_at(level) + 1 : 1.0;
    return turns * sizes;
  };

  const int levels = levels_for(query, smallest, sweep_patterns);
  const std::vector<Mat> pyramid = detail::gaussian_pyramid(query, levels);
  const std::vector<Mat> bad_pyramid = marks_pyramid(bad, pyramid.size());
  const int top = static_cast<int>(pyramid.size()) - 1;
  const int last = accuracy == AccuracyCoarse ? std::min(1, top) : 0;

  // The sweep on the top level.
  std::vector<double> angles = sweep(lo, hi, 0.0, angle_step(top));
  if (full_turn) {
    angles.erase(std::remove_if(angles.begin(), angles.end(), [&](double a) { return a > lo + kTwoPi - angle_step(top) / 2; }),
                 angles.end());
  }
  const std::vector<double> scales = sweep(s_lo, s_hi, 1.0, scale_step_at(top));
  const Mat& top_img = pyramid[static_cast<size_t>(top)];
  const double top_threshold = std::max(0.1, 0.6 * accept);
  // Below the top level a candidate's score bounds what it can still reach: the finer levels and
  // the refinement gain it little more than the loss of half a grid step.  Candidates whose score
  // falls below the sweep's threshold, or 0.1 below the accept threshold where that is lower, are
  // dropped.  (At 0.1 below the accept threshold alone, a true pose whose score dips while it
  // climbs on a middle level can be lost.)
  constexpr double kScoreMargin = 0.1;
  const double keep_threshold = std::min(top_threshold, accept - kScoreMargin);
  const double separation = std::max(1.0, 0.5 * radius() * std::ldexp(1.0, -top));
  // Candidates farther apart than `separation`, best first, and at one place up to kPosesPerPlace
  // poses; the pool keeps kPoolPlaces places, or twice the wanted number and eight more where that
  // is more, so that up to that many wanted results the same places are tracked whatever the
  // number asked for (a fine texture's true place can rank below many coarse wrong ones there).
  const size_t keep =
      std::max<size_t>(kPoolPlaces, static_cast<size_t>(std::min<long>(num_to_find, 1000)) * 2 + 8) * kPosesPerPlace;
  std::vector<Candidate> pool;
  // Upright unmasked patterns go through match_template, whose window sums are running box sums;
  // the Fourier scorer pays for its spectra when the sweep has more than one pattern.
  std::optional<SweepScorer> sweep_scorer;
  if (angles.size() * scales.size() > 1) sweep_scorer.emplace(top_img, algorithm != AlgorithmLinearCNLPAS);
  auto thin_out = [&](std::vector<Candidate>& cands, size_t limit, int poses_per_place = kPosesPerPlace) {
    std::stable_sort(cands.begin(), cands.end(), [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    std::vector<Candidate> kept;
    for (const Candidate& c : cands) {
      int poses = 0;
      bool same = false;
      for (const Candidate& k : kept) {
        if (std::hypot(c.x - k.x, c.y - k.y) >= separation) continue;
        ++poses;
        const double turn = full_turn ? std::remainder(c.angle - k.angle, kTwoPi) : c.angle - k.angle;
        same = same || (std::abs(turn) < kPoseApart * angle_step(top) + 1e-9 &&
                        std::abs(c.scale - k.scale) < kPoseApart * scale_step_at(top) + 1e-9);
      }
      if (!same && poses < poses_per_place) kept.push_back(c);
      if (kept.size() >= limit) break;
    }
    cands = std::move(kept);
  };
  // The patterns of a batch of angles are scored side by side; their peaks join the pool in the
  // sweep's order, as if one after the other.
  constexpr size_t kBatch = 16;
  bool confused = false;
  for (size_t si = 0; si < scales.size() && !confused; ++si) {
    const double scale = scales[si];
    for (size_t a0 = 0; a0 < angles.size() && !confused; a0 += kBatch) {
      const size_t count = std::min(kBatch, angles.size() - a0);
      std::vector<std::vector<Candidate>> peaks(count);
      auto band = [&](int b0, int b1) {
        for (int b = b0; b < b1; ++b) {
          detail::poll_interrupt();
          const double angle = angles[a0 + static_cast<size_t>(b)];
          const Pattern p = pattern(top, angle, scale);
          if (!p.usable || p.image.cols > top_img.cols || p.image.rows > top_img.rows) continue;
          Mat sc;
          if (sweep_scorer && !p.mask.empty()) {
            sweep_scorer->scores(p.image, p.mask, sc);
            if (ignore_polarity) {
              for (int y = 0; y < sc.rows; ++y) {
                float* r = reinterpret_cast<float*>(sc.ptr(y));
                for (int x = 0; x < sc.cols; ++x) r[x] = std::abs(r[x]);
              }
            }
          } else {
            sc = scores(top_img, p, Rect(0, 0, top_img.cols - p.image.cols + 1, top_img.rows - p.image.rows + 1));
          }
          for (int y = 0; y < sc.rows; ++y) {
            const float* row = reinterpret_cast<const float*>(sc.ptr(y));
            for (int x = 0; x < sc.cols; ++x) {
              const float v = row[x];
              if (v < top_threshold) continue;
              // A local maximum; on a plateau only its first pixel in row order.
              bool peak = true;
              for (int dy = -1; dy <= 1 && peak; ++dy) {
                const int yy = y + dy;
                if (yy < 0 || yy >= sc.rows) continue;
                const float* nr = reinterpret_cast<const float*>(sc.ptr(yy));
                for (int dx = -1; dx <= 1 && peak; ++dx) {
                  const int xx = x + dx;
                  if ((dx == 0 && dy == 0) || xx < 0 || xx >= sc.cols) continue;
                  const bool before = dy < 0 || (dy == 0 && dx < 0);
                  peak = before ? nr[xx] < v : nr[xx] <= v;
                }
              }
              if (peak) peaks[static_cast<size_t>(b)].push_back(Candidate{x + p.ax, y + p.ay, angle, scale, v});
            }
          }
        }
      };
      // Each pattern costs a few transforms of the top level.
      detail::run_row_bands(static_cast<int>(count), top_img.total() * sizeof(float) * 32, band);
      for (const std::vector<Candidate>& found : peaks) {
        pool.insert(pool.end(), found.begin(), found.end());
        if (pool.size() > 4 * keep) thin_out(pool, keep);
        if (confusion < 1.0) {
          std::vector<Candidate> sure;
          for (const Candidate& c : pool) {
            if (c.score >= confusion) sure.push_back(c);
          }
          thin_out(sure, keep, 1);  // one per place: the instances sure to be there
          confused = static_cast<long>(sure.size()) >= num_to_find;
        }
        if (confused) break;
      }
    }
  }
  thin_out(pool, keep);

  // Down the levels: each candidate climbs from its pose to the best of its neighbouring steps
  // (one axis at a time) near its position, while a neighbour is better, a few steps per level.
  // Poses are compared by their peaks' tops between the whole positions: on a coarse level a
  // sharp pattern half a pixel off its place scores far below its top, and a wrong scale or turn
  // that brings its strongest edge onto the grid would otherwise win.
  const bool search_angle = hi > lo, search_scale = scale_enabled;
  constexpr int kClimbSteps = 4;
  std::vector<Candidate> tracked;
  // The poses each level's climbs ended on: a candidate that ends on one of them goes on as the
  // earlier one did, and is dropped.
  std::vector<std::vector<Candidate>> reached(static_cast<size_t>(top) + 1);
  // The patterns made so far (candidates meet at the same poses: upright, all of them), while
  // they take less than kPatternCacheBytes.
  std::map<std::tuple<int, double, double, bool>, Pattern> patterns;
  size_t cached_bytes = 0;
  auto pattern_at = [&](int level, double angle, double scale, bool inner) {
    const auto key = std::make_tuple(level, angle, scale, inner);
    const auto known = patterns.find(key);
    if (known != patterns.end()) return known->second;
    Pattern p = pattern(level, angle, scale, inner);
    const size_t bytes = p.image.total() * p.image.elem_size() + p.mask.total();
    if (cached_bytes + bytes <= kPatternCacheBytes) patterns.emplace(key, p), cached_bytes += bytes;
    return p;
  };
  for (Candidate c : pool) {
    detail::poll_interrupt();
    bool lost = false;
    // (down to the level above the last: from there the climb on the sub-pixel score takes over)
    for (int level = top > last ? top - 1 : top; level >= std::min(last + 1, top) && !lost; --level) {
      const Mat& im = pyramid[static_cast<size_t>(level)];
      const double as = search_angle ? angle_step(level) : 0, ss = search_scale ? scale_step_at(level) : 0;
      auto at = [&](double angle, double scale, double x, double y) {
        Candidate found;
        if (!full_turn && (angle < lo - 1e-9 || angle > hi + 1e-9)) return found;
        if (scale < s_lo - 1e-9 || scale > s_hi + 1e-9) return found;
        const Pattern p = pattern_at(level, angle, scale, true);
        if (!p.usable || p.image.cols > im.cols || p.image.rows > im.rows) return found;
        const Peak pk = local_peak(im, p, static_cast<int>(std::lround(x - p.ax)), static_cast<int>(std::lround(y - p.ay)));
        if (pk.score > -2) found = Candidate{pk.x + p.ax, pk.y + p.ay, angle, scale, pk.top().score};
        return found;
      };
      Candidate best = level == top ? at(c.angle, c.scale, c.x, c.y) : at(c.angle, c.scale, 2 * c.x, 2 * c.y);
      int from[2] = {0, 0};  // the move that led here, not taken back
      for (int climb = 0; climb < kClimbSteps && best.score > -2; ++climb) {
        const int moves[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
        Candidate next = best;
        int taken[2] = {0, 0};
        for (const auto& mv : moves) {
          if ((mv[0] != 0 && !search_angle) || (mv[1] != 0 && !search_scale)) continue;
          if (mv[0] == -from[0] && mv[1] == -from[1] && (from[0] != 0 || from[1] != 0)) continue;
          const Candidate k = at(best.angle + mv[0] * as, best.scale + mv[1] * ss, best.x, best.y);
          if (k.score > next.score) next = k, taken[0] = mv[0], taken[1] = mv[1];
        }
        if (taken[0] == 0 && taken[1] == 0) break;
        best = next, from[0] = taken[0], from[1] = taken[1];
      }
      lost = best.score <= -2 || (level < top && best.score < keep_threshold);
      std::vector<Candidate>& ends = reached[static_cast<size_t>(level)];
      lost = lost || std::any_of(ends.begin(), ends.end(), [&](const Candidate& t) {
               return t.x == best.x && t.y == best.y && t.angle == best.angle && t.scale == best.scale;
             });
      if (!lost) ends.push_back(best);
      c = best;
    }
    if (!lost) tracked.push_back(c);
  }

  // Refinement on the last level: the whole pose climbs on the sub-pixel score, which also scores
  // it, from the better of two starts there: the position refined by a quadratic surface over the
  // 3 x 3 scores around the peak, and the pose climbed on the sub-pixel score on the level above
  // (where the candidates lie).  The pyramid has smoothed that level's fine structure, whose small
  // maxima along a ridge of nearly equal scores (a rim on a plain ground) can hold the last level's
  // climb pixels short of the top; but a fine texture may have too little structure left there.
  const Mat& fin = pyramid[static_cast<size_t>(last)];
  struct Fit {
    double x = 0, y = 0, score = -2;  // the pivot on the last level and the peak value
  };
  auto fit_at = [&](double angle, double scale, double x, double y) {
    Fit fit;
    const Pattern p = pattern_at(last, angle, scale, false);
    if (!p.usable || p.image.cols > fin.cols || p.image.rows > fin.rows) return fit;
    const Peak pk = local_peak(fin, p, static_cast<int>(std::lround(x - p.ax)), static_cast<int>(std::lround(y - p.ay)));
    const Peak::Top t = pk.top();
    fit.x = pk.x + p.ax + t.dx, fit.y = pk.y + p.ay + t.dy, fit.score = std::min(t.score, 1.0);
    return fit;
  };
  struct Found {
    double x, y, angle, scale, score;
  };
  std::vector<Found> found;
  // The support lies in from the pattern's outer pixel centres by the reach of the cubic taps
  // (a pattern pixel), and on a coarser level by that of the pyramid's smoothing too (less than
  // two of its pixels), on the training pyramid and, carried into the pattern's frame at the
  // smallest scale and the widest turn searched (a turn widens a square by |cos| + |sin|), on the
  // query's.
  double widest = std::max(std::abs(std::cos(lo)) + std::abs(std::sin(lo)), std::abs(std::cos(hi)) + std::abs(std::sin(hi)));
  if (full_turn || std::floor((hi - kTwoPi / 8) / (kTwoPi / 4)) != std::floor((lo - kTwoPi / 8) / (kTwoPi / 4))) {
    widest = std::sqrt(2.0);
  }
  auto scorer_on = [&](int level) {
    const double smoothing = level == 0 ? 0.0 : 2.0 - std::ldexp(1.0, 1 - level);
    const Mat& marks = bad_pyramid[static_cast<size_t>(level)];
    return pose_scorer(level, pyramid[static_cast<size_t>(level)], marks.empty() ? nullptr : &marks,
                       1.0 + smoothing + smoothing * widest / s_lo);
  };
  const PoseScorer scorer = scorer_on(last);
  const std::optional<PoseScorer> coarser = top > last ? std::optional<PoseScorer>(scorer_on(last + 1)) : std::nullopt;
  // (a pattern of little structure, a rim on a plain ground, climbs along a ridge of nearly equal
  // scores, a pixel of motion per step at most, until a step moves it by less than 5e-3 pixel)
  const int iterations = accuracy == AccuracyVeryFine ? 40 : 30;
  const double alo = full_turn ? -1e300 : lo, ahi = full_turn ? 1e300 : hi;
  for (const Candidate& c : tracked) {
    detail::poll_interrupt();
    if (c.score < keep_threshold) continue;
    const double up = coarser ? 2.0 : 1.0;  // c lies on the level above the last
    const Fit fit = fit_at(c.angle, c.scale, up * c.x, up * c.y);
    // The climb gains a candidate less than the margin: one that far below the accept threshold
    // stays below it.
    if (fit.score <= -2 || fit.score < accept - kScoreMargin) continue;
    Pose pose{fit.x, fit.y, c.angle, c.scale};
    // (where only the position is free, the start is the quadratic fit around the best whole
    // position on the last level itself; the climb one level up serves the turn and the scale,
    // whose ridges can hold the last level's climb short of the top)
    if (coarser && (search_angle || search_scale)) {
      Pose climbed{c.x, c.y, c.angle, c.scale};
      coarser->climb(climbed, search_angle, search_scale, alo, ahi, s_lo, s_hi, iterations);
      climbed.x *= 2, climbed.y *= 2;
      if (scorer.score_at(climbed) > scorer.score_at(pose)) pose = climbed;
    }
    const double score = scorer.climb(pose, search_angle, search_scale, alo, ahi, s_lo, s_hi, iterations);
    found.push_back(Found{pose.x, pose.y, pose.angle, pose.scale, score});
  }

  // Accept, order, drop overlapping and repeated matches, keep the wanted number.
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.score > b.score; });
  const double to_full = std::ldexp(1.0, last);
  std::vector<RegionSearchResult> out;
  std::vector<meridex::geometry::RotateRect2f> boxes;
  for (const Found& fd : found) {
    if (fd.score < accept || static_cast<long>(out.size()) >= num_to_find) continue;
    const double px = area.x + fd.x * to_full, py = area.y + fd.y * to_full;
    const double c = std::cos(fd.angle) * fd.scale, s = std::sin(fd.angle) * fd.scale;
    // Training-image point q goes to (px, py) + sR (q - pivot).
    const double tx = px - (c * pivot().x - s * pivot().y), ty = py - (s * pivot().x + c * pivot().y);
    const double cx = rect.x + (rect.width - 1) / 2.0, cy = rect.y + (rect.height - 1) / 2.0;
    const meridex::geometry::RotateRect2f box(
        meridex::geometry::Point2f(static_cast<float>(c * cx - s * cy + tx), static_cast<float>(s * cx + c * cy + ty)),
        meridex::geometry::Size2f(static_cast<float>(rect.width * fd.scale), static_cast<float>(rect.height * fd.scale)),
        Radian(static_cast<float>(fd.angle)));
    bool drop = false;
    for (const auto& kept : boxes) {
      if (std::hypot(kept.center.x - box.center.x, kept.center.y - box.center.y) < 1.0) {
        drop = true;
        break;
      }
      meridex::geometry::MultiPolygon2f common;
      meridex::geometry::intersection(kept, box, common);
      const double smaller = std::min(kept.area(), box.area());
      if (smaller > 0 && meridex::geometry::area(common) / smaller > overlap) {
        drop = true;
        break;
      }
    }
    if (drop) continue;
    boxes.push_back(box);
    Mat transform = Mat::eye(3, 3, OV_64FC1), region = Mat::eye(3, 3, OV_64FC1);
    double* t = reinterpret_cast<double*>(transform.data);
    t[0] = c, t[1] = -s, t[2] = tx, t[3] = s, t[4] = c, t[5] = ty;
    const double left = c * rect.x - s * rect.y + tx, upper = s * rect.x + c * rect.y + ty;
    double* m = reinterpret_cast<double*>(region.data);
    m[0] = c * rect.width, m[1] = -s * rect.height, m[2] = left;
    m[3] = s * rect.width, m[4] = c * rect.height, m[5] = upper;
    out.emplace_back(Point2f(static_cast<float>(left), static_cast<float>(upper)), Radian(static_cast<float>(fd.angle)),
                     fd.scale, fd.score, region, transform, true);
  }
  results = RegionSearchResultSet(std::move(out));
  return true;
}

RegionSearch::RegionSearch() : impl(std::make_shared<Impl>()) {}

bool RegionSearch::train(const Mat& image, Rect roi, Point2f origin) { return impl->train(image, nullptr, roi, origin); }
bool RegionSearch::train(const Mat& image, const Mat& mask, Rect roi, Point2f origin) {
  return impl->train(image, &mask, roi, origin);
}
void RegionSearch::untrain() {
  impl->trained = false;
  impl->src = impl->model = impl->mask = Mat();
  impl->model_pyramid.clear();
}
bool RegionSearch::is_trained() const { return impl->trained; }

namespace {

template <class T>
bool read_back(bool trained, const T& value, T& out) {
  if (trained) out = value;
  return trained;
}

}  // namespace

bool RegionSearch::get_model_origin(Point2f& origin) const { return read_back(impl->trained, impl->origin, origin); }
bool RegionSearch::get_train_src_image(Mat& img) const { return read_back(impl->trained, impl->src.clone(), img); }
bool RegionSearch::get_train_model_image(Mat& img) const { return read_back(impl->trained, impl->model.clone(), img); }
bool RegionSearch::get_train_mask_image(Mat& img) const { return read_back(impl->trained, impl->mask.clone(), img); }
bool RegionSearch::get_train_rect_region(Rect& rect) const { return read_back(impl->trained, impl->rect, rect); }

bool RegionSearch::execute(const Mat& img, const Rect& roi) { return impl->execute(img, roi); }
long RegionSearch::get_result_num() const { return impl->results.get_results_num(); }
RegionSearchResultSet RegionSearch::get_result_set() const { return impl->results; }
Rect RegionSearch::get_search_rect() const { return impl->search_rect; }

// ---- parameters -----------------------------------------------------------------------------------

bool RegionSearch::set_algorithm(Algorithm algo) {
  if (algo != AlgorithmLinearSearch && algo != AlgorithmLinearCNLPAS) return false;
  impl->algorithm = algo;
  return true;
}
RegionSearch::Algorithm RegionSearch::get_algorithm() const { return impl->algorithm; }
bool RegionSearch::set_accuracy(Accuracy accu) {
  if (accu != AccuracyVeryFine && accu != AccuracyFine && accu != AccuracyCoarse) return false;
  impl->accuracy = accu;
  return true;
}
RegionSearch::Accuracy RegionSearch::get_accuracy() const { return impl->accuracy; }
bool RegionSearch::set_pyramid_layers(int layers) {
  if (layers < 1 || layers > kMaxLevels) return false;
  impl->pyramid_layers = layers;
  return true;
}
int RegionSearch::get_pyramid_layers() const { return impl->pyramid_layers; }
void RegionSearch::set_auto_pyramid_layers(bool Auto) { impl->auto_layers = Auto; }
bool RegionSearch::get_auto_pyramid_layers() const { return impl->auto_layers; }
bool RegionSearch::set_rotate_extent(const Radian& low, const Radian& high) {
  const double lo = low.radian, hi = high.radian;
  if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi || hi - lo > kTwoPi + 1e-6) return false;
  impl->rotate_low = low;
  impl->rotate_high = high;
  return true;
}
void RegionSearch::get_rotate_extent(Radian& low, Radian& high) const {
  low = impl->rotate_low;
  high = impl->rotate_high;
}
bool RegionSearch::set_rotate_step(const Radian& step) {
  if (!(step.radian >= static_cast<float>(kMinRotateStep)) || step.radian > 3.1415927f) return false;
  impl->rotate_step = step;
  return true;
}
Radian RegionSearch::get_rotate_step() const { return impl->rotate_step; }
void RegionSearch::set_auto_rotate_step(bool Auto) { impl->auto_rotate_step = Auto; }
bool RegionSearch::get_auto_rotate_step() const { return impl->auto_rotate_step; }
void RegionSearch::set_scale_enabled(bool enable) { impl->scale_enabled = enable; }
bool RegionSearch::get_scale_enabled() const { return impl->scale_enabled; }
bool RegionSearch::set_scale_step(double step) {
  if (!(step >= kMinScaleStep) || step > 0.5) return false;
  impl->scale_step = step;
  return true;
}
double RegionSearch::get_scale_step() const { return impl->scale_step; }
void RegionSearch::set_auto_scale_step(bool Auto) { impl->auto_scale_step = Auto; }
bool RegionSearch::get_auto_scale_step() const { return impl->auto_scale_step; }

namespace {

bool set_fraction(double v, double& target) {
  if (!(v >= 0 && v <= 1)) return false;
  target = v;
  return true;
}

}  // namespace

bool RegionSearch::set_accept_threshold(double accept) { return set_fraction(accept, impl->accept); }
double RegionSearch::get_accept_threshold() const { return impl->accept; }
bool RegionSearch::set_num_to_find(long num) {
  if (num < 1) return false;
  impl->num_to_find = num;
  return true;
}
long RegionSearch::get_num_to_find() const { return impl->num_to_find; }
bool RegionSearch::set_confusion_threshold(double conf_thre) { return set_fraction(conf_thre, impl->confusion); }
double RegionSearch::get_confusion_threshold() const { return impl->confusion; }
bool RegionSearch::set_overlap_threshold(double overlap) { return set_fraction(overlap, impl->overlap); }
double RegionSearch::get_overlap_threshold() const { return impl->overlap; }
void RegionSearch::set_ignore_polarity(bool ignore) { impl->ignore_polarity = ignore; }
bool RegionSearch::get_ignore_polarity() const { return impl->ignore_polarity; }
void RegionSearch::enable_full_image(bool enable) { impl->full_image = enable; }
bool RegionSearch::get_is_full_image() const { return impl->full_image; }

}  // namespace ovix
