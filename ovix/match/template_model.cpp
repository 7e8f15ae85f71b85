// Shape-model training: edge chains of the template at every pyramid level, and the degrees of
// freedom of a search.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/gradient/gradient.h"
#include "engine/pyramid/pyramid.h"
#include "engine/threshold/otsu.h"
#include "match/template_refine.h"
#include "match/template_state.h"
#include "ovix/region/run_set.h"

namespace ovix {

namespace {

// Trains a shape template from a grey image, holds the angle and scale ranges a search may use,
// and stores or restores the result as bytes. Training checks the input, turns the unit square's
// affine map into a pixel region, finds thin edges level by level, links them into chains and
// thins these into point lists relative to the model origin. The outcome is one shared const
// object, replaced as a whole by train, untrain and deserialize, while the information ID beside
// it is 1 exactly when that object exists. Parameters are read during training, so a later setter
// call has no effect until the next train. The byte writer and reader walk the same fields in the
// same order, and reading checks the ranges and sizes that a search relies on.
constexpr double kTwoPi = 6.283185307179586;

// Guards the setters against NaN and infinity. The test is needed besides the range checks because
// a NaN makes a comparison such as lo > hi false and would slip through.
bool finite_all(std::initializer_list<double> v) {
  for (double x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

// Accepts 0 < low <= high <= 16 with a positive, finite dup. Equal bounds are valid and stand for
// one fixed scale, which is how the nominal setters use it.
bool valid_scale_range(double low, double high, double dup) {
  return finite_all({low, high, dup}) && low > 0 && low <= high && high <= 16.0 && dup > 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Degrees of freedom

class TemplateMatchDof::Impl : public detail::DofState {};

TemplateMatchDof::TemplateMatchDof() : impl(std::make_shared<Impl>()) {}
TemplateMatchDof::~TemplateMatchDof() = default;

// Allows the symmetric range -r to r and leaves rot_dup as it was. The 1e-6 above half a turn is
// needed because pi as a float is about 3.1415927, slightly more than the double it is compared
// with.
bool TemplateMatchDof::set_nominal_rotate(const meridex::geometry::Radian& rotate) {
  const float r = rotate.radian;
  if (!std::isfinite(r) || r < 0 || r > kTwoPi / 2 + 1e-6) return false;
  impl->rot_low = -r;
  impl->rot_high = r;
  return true;
}

// Takes the bounds as given, without wrapping them, so a range such as 3.0 to 3.5 across pi is
// kept. The span may be a full turn, with 1e-5 of room for float rounding. Nothing is written
// unless all three values pass, so a refused call leaves the earlier range whole.
bool TemplateMatchDof::set_zone_rotate(const meridex::geometry::Radian& low, const meridex::geometry::Radian& high,
                                       const meridex::geometry::Radian& dup_range) {
  const double lo = low.radian, hi = high.radian, dup = dup_range.radian;
  if (!finite_all({lo, hi, dup}) || lo > hi || hi - lo > kTwoPi + 1e-5 || dup <= 0) return false;
  impl->rot_low = low.radian;
  impl->rot_high = high.radian;
  impl->rot_dup = dup_range.radian;
  return true;
}

// Generates the nominal setter, zone setter and getter of one scale, whose field holds low, high
// and dup range at indices 0, 1 and 2. The nominal setter makes low and high equal and keeps the
// stored dup range; the 1.0 it passes merely fills the dup argument so that the value alone is
// judged.
#define OVIX_TEMPLATE_DOF_SCALE(name, field)                                                        \
  bool TemplateMatchDof::set_nominal_##name(double value) {                                         \
    if (!valid_scale_range(value, value, 1.0)) return false;                                        \
    impl->field[0] = impl->field[1] = value;                                                        \
    return true;                                                                                    \
  }                                                                                                 \
  bool TemplateMatchDof::set_zone_##name(double low, double high, double dup_range) {               \
    if (!valid_scale_range(low, high, dup_range)) return false;                                     \
    impl->field[0] = low;                                                                           \
    impl->field[1] = high;                                                                          \
    impl->field[2] = dup_range;                                                                     \
    return true;                                                                                    \
  }                                                                                                 \
  bool TemplateMatchDof::get_##name(double& low, double& high, double& dup_range) const {           \
    low = impl->field[0];                                                                           \
    high = impl->field[1];                                                                          \
    dup_range = impl->field[2];                                                                     \
    return true;                                                                                    \
  }
// The three scales are kept and checked independently of one another: setting size does not alter
// size_x or size_y.
OVIX_TEMPLATE_DOF_SCALE(size, size)
OVIX_TEMPLATE_DOF_SCALE(size_x, size_x)
OVIX_TEMPLATE_DOF_SCALE(size_y, size_y)
#undef OVIX_TEMPLATE_DOF_SCALE

bool TemplateMatchDof::get_rotate(meridex::geometry::Radian& low, meridex::geometry::Radian& high,
                                  meridex::geometry::Radian& dup_range) const {
  low.radian = impl->rot_low;
  high.radian = impl->rot_high;
  dup_range.radian = impl->rot_dup;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Model

class TemplateMatchModel::Impl {
 public:
  detail::TemplateParams params;
  // Null while there is no training. It points to const data, so a new training swaps the pointer
  // and a holder of the previous one keeps its data unchanged.
  std::shared_ptr<const detail::TrainedTemplate> trained;
  // Index into kInfoTexts. Training, untraining and reading back keep it equal to 1 exactly when
  // trained is not null.
  int info_id = 0;
};

namespace {

// The position of a text is its information ID, which train_template assigns as a number and the
// stored form records. Reordering or inserting entries would change the meaning of IDs already
// stored; new texts belong at the end.
const char* const kInfoTexts[] = {
    "The model is not trained.",
    "The model is trained.",
    "Training failed: the image must be a non-empty single-channel image.",
    "Training failed: the mask must be an 8-bit single-channel image of the image's size.",
    "Training failed: the region must be a finite, non-empty area inside the image.",
    "Training failed: the region holds too few edges to describe a shape.",
};
constexpr int kInfoCount = static_cast<int>(sizeof(kInfoTexts) / sizeof(kInfoTexts[0]));

// Region corners (u, v) = (0,0), (1,0), (1,1), (0,1) under a 2x3 map.
std::array<detail::ModelPoint, 4> corners_of(const std::array<double, 6>& a) {
  // The corners run around the region's outline, not row by row. train_template uses them directly
  // as a polygon ring, and any other order would make that ring cross itself.
  std::array<detail::ModelPoint, 4> c{};
  const double uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    c[i].x = static_cast<float>(a[0] * uv[i][0] + a[1] * uv[i][1] + a[2]);
    c[i].y = static_cast<float>(a[3] * uv[i][0] + a[4] * uv[i][1] + a[5]);
  }
  return c;
}

// Otsu's threshold of the gradient magnitudes: one bin per grey level of step height, the last
// one for every larger magnitude; magnitudes that are not numbers count nowhere.
int magnitude_threshold(const std::vector<float>& mags) {
  detail::LevelHistogram counts{};
  for (float m : mags)
    if (m >= 0) counts[m < 255 ? static_cast<size_t>(m) : 255] += 1.0;
  return detail::otsu_level(counts);
}

// One thin edge pixel in level coordinates, with its gradient and the length of that gradient. Its
// place in the pixel list is the identity that index and the chains refer to.
struct EdgePixel {
  int x, y;
  float gx, gy, mag;
};

// Thin edges of one level inside `inside` (level pixels): magnitude above thr and a maximum
// across the edge.  Returns a row-major map (index + 1, 0 for none) and the pixel list.
void thin_edges(const detail::GradientField& g, const std::vector<unsigned char>& inside, float thr,
                std::vector<EdgePixel>& pixels, std::vector<int>& index) {
  // Magnitudes are computed for the whole level first, because the maximum test below reads
  // neighbours in the rows above and below.
  const int rows = g.gx.rows, cols = g.gx.cols;
  std::vector<float> mag(static_cast<size_t>(rows) * cols);
  for (int y = 0; y < rows; ++y) {
    const float* gx = reinterpret_cast<const float*>(g.gx.ptr(y));
    const float* gy = reinterpret_cast<const float*>(g.gy.ptr(y));
    for (int x = 0; x < cols; ++x) mag[static_cast<size_t>(y) * cols + x] = std::hypot(gx[x], gy[x]);
  }
  index.assign(mag.size(), 0);
  pixels.clear();
  // The outermost rows and columns are left out so that both neighbours of a tested pixel exist;
  // the reads further down have no bounds check of their own.
  for (int y = 1; y + 1 < rows; ++y) {
    const float* gx = reinterpret_cast<const float*>(g.gx.ptr(y));
    const float* gy = reinterpret_cast<const float*>(g.gy.ptr(y));
    for (int x = 1; x + 1 < cols; ++x) {
      const size_t i = static_cast<size_t>(y) * cols + x;
      const float m = mag[i];
      // Magnitudes that are not finite (pixels of the image that are not) make no edge.
      if (!inside[i] || !(m >= thr && m <= std::numeric_limits<float>::max())) continue;
      // Neighbours across the edge along the quantised gradient direction.
      const float ax = std::fabs(gx[x]), ay = std::fabs(gy[x]);
      // 0.41421356 is the tangent of 22.5 degrees, so directions fall into four sectors of 45
      // degrees. A gradient of (10, 3) gives 3 <= 4.14 and compares left and right; (10, 6) passes
      // neither test and compares along a diagonal, the falling or rising one depending on whether
      // the signs agree.
      int dx, dy;
      if (ay <= ax * 0.41421356f) {
        dx = 1, dy = 0;
      } else if (ax <= ay * 0.41421356f) {
        dx = 0, dy = 1;
      } else {
        dx = 1, dy = (gx[x] > 0) == (gy[x] > 0) ? 1 : -1;
      }
      // For a negative dy the offset wraps in unsigned arithmetic and still lands on the intended
      // pixel, since the loops keep one pixel of border on all sides.
      const float m1 = mag[i + dy * cols + dx], m2 = mag[i - dy * cols - dx];
      // The two tests differ on purpose: equality is allowed on one side only, so a plateau leaves
      // a single pixel. With magnitudes 10, 40, 40, 10 along a row, the first 40 stays, since it
      // is not below its right neighbour, and the second goes, since it equals its left one. Two
      // strict tests would lose the edge, two loose ones would double it.
      if (m < m1 || m <= m2) continue;
      pixels.push_back({x, y, gx[x], gy[x], m});
      // Stored after the push, so the value is the list position plus one and 0 stays free to mean
      // no edge.
      index[i] = static_cast<int>(pixels.size());
    }
  }
}

// Chains of 8-connected edge pixels, each walked from an end where it has one.
std::vector<std::vector<int>> trace_chains(const std::vector<EdgePixel>& pixels, std::vector<int>& index, int cols,
                                           std::vector<bool>& closed) {
  // Straight neighbours come before diagonal ones. At a corner made of (0,0), (1,0) and (1,1), the
  // walk from (0,0) therefore takes (1,0) and then (1,1); with diagonals first it would jump over
  // (1,0) and leave it behind as a fragment.
  static const int nbr[8][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
  const int rows = static_cast<int>(index.size()) / cols;
  // Reads as 0 outside the level, so the neighbour scans need no border cases.
  auto at = [&](int x, int y) -> int {
    if (x < 0 || y < 0 || x >= cols || y >= rows) return 0;
    return index[static_cast<size_t>(y) * cols + x];
  };
  std::vector<bool> used(pixels.size(), false);
  // Counts edge pixels around p that no chain has taken yet. The answer shrinks as chains are
  // walked, so a pixel beside a finished chain can become an end later in the same pass.
  auto free_neighbours = [&](int p) {
    int n = 0;
    for (const auto& d : nbr) {
      const int q = at(pixels[p].x + d[0], pixels[p].y + d[1]);
      if (q && !used[q - 1]) ++n;
    }
    return n;
  };
  std::vector<std::vector<int>> chains;
  closed.clear();
  // Ends first, so that open chains are walked whole; loops are then started anywhere.
  for (int pass = 0; pass < 2; ++pass) {
    for (int s = 0; s < static_cast<int>(pixels.size()); ++s) {
      // The first pass starts at pixels with exactly one free neighbour. The second takes what is
      // left: loops, which have no end, and isolated pixels, which become chains of length one and
      // are dropped later by level_edges.
      if (used[s] || (pass == 0 && free_neighbours(s) != 1)) continue;
      std::vector<int> chain{s};
      used[s] = true;
      int p = s;
      // Walks greedily in one direction until no free neighbour is left. At a junction the first
      // free neighbour in table order wins, and the other branches are left to form chains of
      // their own.
      for (;;) {
        int next = -1;
        for (const auto& d : nbr) {
          const int q = at(pixels[p].x + d[0], pixels[p].y + d[1]);
          if (q && !used[q - 1]) {
            next = q - 1;
            break;
          }
        }
        if (next < 0) break;
        used[next] = true;
        chain.push_back(next);
        p = next;
      }
      const auto& a = pixels[chain.front()];
      const auto& b = pixels[chain.back()];
      // A chain counts as closed when its two ends touch. More than three pixels are required
      // because the ends of a short bend touch as well: (0,0), (1,0), (1,1) is a corner, not a
      // loop.
      closed.push_back(chain.size() > 3 && std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1);
      chains.push_back(std::move(chain));
    }
  }
  return chains;
}

// The edges kept at one level. Entry c of closed belongs to entry c of chains, so both lists must
// grow together.
struct LevelEdges {
  std::vector<std::vector<detail::ModelPoint>> chains;  // every thin edge pixel, origin-relative
  std::vector<bool> closed;
};

// Finds the edges of one level and keeps the chains strong enough to matter. The thresholds and
// the origin must already be scaled to this level by the caller; the points come out in level
// pixels, relative to that origin.
LevelEdges level_edges(const Mat& level_img, const std::vector<unsigned char>& inside, float thr, double abs_total,
                       double rel_total, double ox, double oy) {
  const detail::GradientField g = detail::sobel_gradient(level_img);
  std::vector<EdgePixel> pixels;
  std::vector<int> index;
  thin_edges(g, inside, thr, pixels, index);
  std::vector<bool> closed;
  const auto chains = trace_chains(pixels, index, level_img.cols, closed);
  // A chain's strength is the sum of its magnitudes, so a short strong edge can outweigh a long
  // faint one. The variable longest holds the largest such sum, not a pixel count.
  std::vector<double> totals(chains.size(), 0.0);
  double longest = 0;
  for (size_t c = 0; c < chains.size(); ++c) {
    for (int p : chains[c]) totals[c] += pixels[p].mag;
    longest = std::max(longest, totals[c]);
  }
  // The stricter of the two limits applies. With an absolute limit of 160, a relative one of 0.1
  // and a strongest chain of 5000, a chain needs a total of 500 to stay.
  const double keep = std::max(abs_total, rel_total * longest);
  LevelEdges out;
  for (size_t c = 0; c < chains.size(); ++c) {
    if (totals[c] < keep || chains[c].size() < 3) continue;
    std::vector<detail::ModelPoint> pts;
    pts.reserve(chains[c].size());
    for (int p : chains[c]) {
      const auto& e = pixels[p];
      // Dividing the gradient by its magnitude leaves a unit direction, the form
      // ByteReader::points insists on when a model is read back; the strength is kept separately.
      pts.push_back({static_cast<float>(e.x - ox), static_cast<float>(e.y - oy), e.gx / e.mag, e.gy / e.mag, e.mag});
    }
    out.chains.push_back(std::move(pts));
    out.closed.push_back(closed[c]);
  }
  return out;
}

// Takes every step-th pixel of each chain, restarting at every chain so that even a short one
// contributes its first pixel. Steps may be fractional: 1.5 over five pixels visits 0, 1.5, 3 and
// 4.5 and picks pixels 0, 1, 3 and 4. Steps under 1 are raised to 1, which avoids repeated points
// and an endless loop at 0.
std::vector<detail::ModelPoint> subsample(const LevelEdges& edges, double step) {
  std::vector<detail::ModelPoint> out;
  const double s = std::max(1.0, step);
  for (const auto& chain : edges.chains) {
    for (double t = 0; t < static_cast<double>(chain.size()); t += s) out.push_back(chain[static_cast<size_t>(t)]);
  }
  return out;
}

// Samples the chains just as subsample does, but keeps them apart and converts to full-resolution
// pixels. At level 2 with step 1, a point at (3, -2) becomes (12, -8) with a size of 4 by 4.
// Positions stay relative to the origin.
PointFeatArraySet feature_set(const LevelEdges& edges, double step, int level) {
  PointFeatArraySet set;
  const double f = std::ldexp(1.0, level);
  const double s = std::max(1.0, step);
  for (size_t c = 0; c < edges.chains.size(); ++c) {
    const auto& chain = edges.chains[c];
    std::vector<PointFeat> pts;
    for (double t = 0; t < static_cast<double>(chain.size()); t += s) {
      const auto& p = chain[static_cast<size_t>(t)];
      PointFeat feat;
      feat.pt = meridex::geometry::Point2f(static_cast<float>(p.x * f), static_cast<float>(p.y * f));
      feat.angle = std::atan2(p.dy, p.dx);
      feat.magnitude = p.mag;
      feat.size = Size2d(s * f, s * f);
      feat.pyr_level = level;
      pts.push_back(feat);
    }
    set.point_features.push_back(std::move(pts));
    set.chains_info.push_back({static_cast<bool>(edges.closed[c])});
  }
  return set;
}

// Marks the level pixels that belong to the region by looking up the full-resolution pixel at the
// same scaled position: at level 2, pixel (5, 3) asks for (20, 12). Points and origin are scaled
// by the same plain power of two, so the three stay aligned.
std::vector<unsigned char> level_inside(const RunSet& region, int rows, int cols, int level) {
  std::vector<unsigned char> inside(static_cast<size_t>(rows) * cols, 0);
  const int f = 1 << level;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) inside[static_cast<size_t>(y) * cols + x] = region.contains(x * f, y * f) ? 1 : 0;
  return inside;
}

Mat to_8u(const Mat& f32) {
  Mat out;
  f32.convert_to(out, OV_8U);
  return out;
}

}  // namespace

TemplateMatchModel::TemplateMatchModel() : impl(std::make_shared<Impl>()) {}
TemplateMatchModel::~TemplateMatchModel() = default;

namespace {

// The region of a model: the unit square's corners under the 2x3 map and their box.
struct RegionFrame {
  std::array<detail::ModelPoint, 4> corners;
  double minx, miny, maxx, maxy;
};

// False unless the corners are finite and within the model's coordinate bound, the map is not
// near singular, and the origin lies no farther from the region than the region's size.
bool region_frame(const std::array<double, 6>& unit, double ox, double oy, RegionFrame& f) {
  // Starts with an inverted box so that the first corner sets all four sides.
  f.minx = f.miny = 1e300, f.maxx = f.maxy = -1e300;
  for (int k = 0; k < 4; ++k) {
    const double u = k == 1 || k == 2, v = k >= 2;
    const double x = unit[0] * u + unit[1] * v + unit[2], y = unit[3] * u + unit[4] * v + unit[5];
    // Tested in double before corners_of narrows the values to float. Written as a negated <=, it
    // also refuses NaN, for which every comparison is false.
    if (!(std::fabs(x) <= detail::kModelCoordLimit && std::fabs(y) <= detail::kModelCoordLimit)) return false;
  }
  f.corners = corners_of(unit);
  for (const auto& c : f.corners) {
    f.minx = std::min<double>(f.minx, c.x), f.maxx = std::max<double>(f.maxx, c.x);
    f.miny = std::min<double>(f.miny, c.y), f.maxy = std::max<double>(f.maxy, c.y);
  }
  const double det = unit[0] * unit[4] - unit[1] * unit[3];
  // The larger side of the box is how far outside it the origin may lie. For a box of 100 to 200
  // by 50 to 80 this is 100, so the origin may range over 0 to 300 in x and -50 to 180 in y. The
  // determinant is the region's area in pixels, which must be at least 4.
  const double reach = std::max(f.maxx - f.minx, f.maxy - f.miny);
  return std::fabs(ox) <= detail::kModelCoordLimit && std::fabs(oy) <= detail::kModelCoordLimit &&
         std::fabs(det) >= 4.0 && ox >= f.minx - reach && ox <= f.maxx + reach &&
         oy >= f.miny - reach && oy <= f.maxy + reach;
}

// The training itself; info receives the information ID.
std::shared_ptr<const detail::TrainedTemplate> train_template(const detail::TemplateParams& prm, const Mat& image,
                                                              const Mat* mask, std::array<double, 6> unit,
                                                              double ox, double oy, int& info) {
  if (image.empty() || image.dims > 2 || image.channels() != 1) {
    info = 2;
    return nullptr;
  }
  if (mask && (mask->type() != OV_8UC1 || mask->rows != image.rows || mask->cols != image.cols)) {
    info = 3;
    return nullptr;
  }
  RegionFrame frame;
  // A region entirely beside the image is refused here; one that only overlaps it is accepted and
  // clipped when the polygon is turned into runs.
  if (!region_frame(unit, ox, oy, frame) || frame.maxx < 0 || frame.maxy < 0 || frame.minx > image.cols ||
      frame.miny > image.rows) {
    info = 4;
    return nullptr;
  }
  const auto& corners = frame.corners;
  std::vector<std::vector<Point2d>> rings(1);
  for (const auto& c : corners) rings[0].emplace_back(c.x, c.y);
  const Rect clip(0, 0, image.cols, image.rows);
  RunSet region = RunSet::from_rings(rings, &clip);
  if (mask) region = RunSet::intersect(region, RunSet::from_mask(*mask));
  // Judged after clipping and masking, so a large region with few usable pixels fails as well.
  if (region.area() < 16) {
    info = 4;
    return nullptr;
  }

  auto t = std::make_shared<detail::TrainedTemplate>();
  const Mat gray = detail::to_float_gray(image, "ovix::TemplateMatchModel::train");
  const Rect box = region.bounding_box();
  const double min_side = std::min(box.width, box.height);

  // Automatic choices come from the full-resolution gradients inside the region.
  int noise = prm.noise_thre;
  const detail::GradientField g0 = detail::sobel_gradient(gray);
  if (prm.auto_noise) {
    std::vector<float> mags;
    mags.reserve(static_cast<size_t>(region.area()));
    for (const Run& r : region.runs()) {
      const float* gx = reinterpret_cast<const float*>(g0.gx.ptr(r.y));
      const float* gy = reinterpret_cast<const float*>(g0.gy.ptr(r.y));
      // Runs are half-open, from x0 up to but not including x1.
      for (int x = r.x0; x < r.x1; ++x) mags.push_back(std::hypot(gx[x], gy[x]));
    }
    // Half of Otsu's level, so that edges somewhat weaker than the dominant ones survive. A level
    // of 60 gives 30; a level of 5 gives 2, which is raised to 4 to keep nearly flat regions from
    // turning noise into edges.
    noise = std::clamp(magnitude_threshold(mags) / 2, 4, 128);
  }
  t->noise_thre = static_cast<float>(noise);
  // The automatic limit equals eight pixels at the noise threshold: noise 20 gives 160. The
  // relative limit applies in either mode.
  const double abs_total = prm.auto_total ? 8.0 * noise : static_cast<double>(prm.total_grad_mag_thre);
  const double rel_total = prm.total_grad_mag_relative_thre;

  const std::vector<Mat> pyr = detail::gaussian_pyramid(gray, 6);
  std::vector<LevelEdges> edges;
  for (int l = 0; l < static_cast<int>(pyr.size()); ++l) {
    const double f = std::ldexp(1.0, -l);
    // Coarser levels stop once the region's shorter side falls below 8 level pixels. A side of 40
    // gives 20, 10 and then 5, so levels 0 to 2 are tried.
    if (l > 0 && min_side * f < 8) break;
    const auto inside = level_inside(region, pyr[l].rows, pyr[l].cols, l);
    // An edge covers about half as many pixels one level up, so the absolute total is halved with
    // each level, 160 becoming 80 and then 40. The noise threshold applies to single pixels and
    // stays the same, and the relative limit adapts through the strongest chain of the level.
    LevelEdges e = level_edges(pyr[l], inside, static_cast<float>(noise), abs_total * f, rel_total, ox * f, oy * f);
    size_t n = 0;
    for (const auto& c : e.chains) n += c.size();
    // Too few points on a coarse level merely end the pyramid there, whereas too few at full
    // resolution fail the training. Level 0 is therefore present whenever the code below reads
    // edges[0].
    if (l > 0 && n < 16) break;
    if (l == 0 && n < 8) {
      info = 5;
      return nullptr;
    }
    edges.push_back(std::move(e));
  }
  t->levels = static_cast<int>(edges.size());

  size_t edge_len = 0;
  for (const auto& c : edges[0].chains) edge_len += c.size();
  // Aims at roughly 400 search points at full resolution: 800 edge pixels give a step of 2. The
  // clamp to 4 lets larger shapes exceed that number instead of being thinned further.
  const double gran = prm.auto_granularity ? std::clamp(std::round(static_cast<double>(edge_len) / 400.0), 1.0, 4.0)
                                           : prm.granularity;
  double ratio = prm.downsample_ratio;
  if (prm.auto_downsample) {
    const int w = prm.dataset_width > 0 ? prm.dataset_width : image.cols;
    const int h = prm.dataset_height > 0 ? prm.dataset_height : image.rows;
    // Rounds down to a power of two so that it names a pyramid level. A longer side of 4000 gives
    // 2.67, whose logarithm 1.4 is floored to 1, so the ratio is 2; sides under 3000 give 1.
    ratio = std::max(1.0, std::exp2(std::floor(std::log2(std::max(w, h) / 1500.0))));
  }
  // Turns the ratio into a level, 1 to level 0, 2 to level 1, 4 to level 2, and a manual ratio of
  // 3 to level 2 by rounding. The clamp keeps it on a level that was actually built.
  t->low_level = std::clamp(static_cast<int>(std::lround(std::log2(ratio))), 0, t->levels - 1);

  t->search.resize(t->levels);
  t->radius.resize(t->levels);
  for (int l = 0; l < t->levels; ++l) {
    // The step shrinks with the level because the chains do: a step of 4 becomes 2, then 1, and
    // stays at 1.
    t->search[l] = subsample(edges[l], l == 0 ? gran : std::max(1.0, std::round(gran * std::ldexp(1.0, -l))));
    // The radius is the distance of the farthest search point from the origin, in pixels of its
    // own level, and at least 1 even if the points sit on the origin.
    float r = 1.0f;
    for (const auto& p : t->search[l]) r = std::max(r, std::hypot(p.x, p.y));
    t->radius[l] = r;
  }
  t->fine = subsample(edges[0], prm.granularity_fine);
  // Works on the fine list alone. The high features below are sampled from the chains with the
  // same step and so keep whole-pixel edge positions.
  detail::settle_on_edges(gray, ox, oy, t->fine);
  t->high = feature_set(edges[0], prm.granularity_fine, 0);
  // The three feature sets differ in level and step: high is full resolution at the fine step, low
  // is the level chosen from the ratio, and quick is the coarsest level with each of its points.
  // When low_level is 0 the low set uses the search step, as every pixel would be too dense there.
  t->low = feature_set(edges[t->low_level], t->low_level == 0 ? gran : 1.0, t->low_level);
  t->quick = feature_set(edges[t->levels - 1], 1.0, t->levels - 1);
  t->origin_x = ox;
  t->origin_y = oy;
  t->unit_square = unit;

  // Near-edge map of the model frame for the clutter measure.
  // Edge points lie in the region's pixels, so the map covers their box (inside the image) with
  // a margin of the two pixels and the rounding.
  t->near_x0 = static_cast<int>(std::floor(box.x - ox)) - 2;
  t->near_y0 = static_cast<int>(std::floor(box.y - oy)) - 2;
  // With box.x 10, width 30 and origin 20.5, the map starts at -13 and spans 35 cells, up to 21.
  // The outermost pixels, 10 and 39, lie at -10.5 and 18.5, round to -11 and 19, and with the
  // two-pixel margin reach exactly -13 and 21.
  t->near_w = box.width + 5;
  t->near_h = box.height + 5;
  t->near_edge.assign(static_cast<size_t>(t->near_w) * t->near_h, 0);
  for (const auto& chain : edges[0].chains) {
    for (const auto& p : chain) {
      // Converts an origin-relative point to a cell of the map and marks the 5 by 5 block around
      // it. Cells are addressed as y * near_w + x, the same layout the reader checks the stored
      // size against.
      const int cx = static_cast<int>(std::lround(p.x)) - t->near_x0, cy = static_cast<int>(std::lround(p.y)) - t->near_y0;
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          const int x = cx + dx, y = cy + dy;
          if (x >= 0 && y >= 0 && x < t->near_w && y < t->near_h) t->near_edge[static_cast<size_t>(y) * t->near_w + x] = 1;
        }
    }
  }

  // The images: the source, the region's pixels, the used mask and the edges drawn in.
  t->src = image.clone();
  const Mat gray8 = to_8u(gray);
  t->mask = region.to_mask(image.rows, image.cols);
  // Starts out black, so pixels outside the region stay 0 after the masked copy.
  t->model = Mat(image.rows, image.cols, OV_8UC1, Scalar(0, 0, 0, 0));
  gray8.copy_to(t->model, t->mask);
  t->result = gray8.clone();
  for (const auto& chain : edges[0].chains)
    for (const auto& p : chain) {
      // Adding the origin back returns to image pixels; rounding is needed because the points are
      // floats and the origin may be fractional.
      const int x = static_cast<int>(std::lround(p.x + ox)), y = static_cast<int>(std::lround(p.y + oy));
      if (x >= 0 && y >= 0 && x < image.cols && y < image.rows) t->result.at<unsigned char>(y, x) = 255;
    }
  info = 1;
  return t;
}

// Builds the unit-square map from centre, size and angle: the first column is the rotated width,
// the second the rotated height, and the offset is the centre minus half of both. A centre of (50,
// 40) with size 20 by 10 and angle 0 puts (0,0) at (40, 35) and (1,1) at (60, 45).
std::array<double, 6> unit_from_rect(const meridex::geometry::RotateRect2f& r) {
  const double c = std::cos(r.radian.radian), s = std::sin(r.radian.radian);
  const double ux = c * r.size.w, uy = s * r.size.w, vx = -s * r.size.h, vy = c * r.size.h;
  return {ux, vx, r.center.x - ux / 2 - vx / 2, uy, vy, r.center.y - uy / 2 - vy / 2};
}

// A 3x3 (or 2x3) affine matrix of any numeric depth; false for a projective or malformed one.
bool unit_from_mat(const Mat& m, std::array<double, 6>& a) {
  if (m.empty() || m.dims > 2 || m.channels() != 1 || m.cols != 3 || (m.rows != 3 && m.rows != 2)) return false;
  Mat d;
  m.convert_to(d, OV_64F);
  for (int i = 0; i < 6; ++i) a[i] = d.at<double>(i / 3, i % 3);
  if (m.rows == 3) {
    // A homogeneous matrix may carry any non-zero scale in its last element, so the first six
    // values are divided by it: a matrix multiplied by 2 describes the same region. The finiteness
    // test comes after the division because that step can overflow.
    const double w = d.at<double>(2, 2);
    if (d.at<double>(2, 0) != 0 || d.at<double>(2, 1) != 0 || w == 0 || !std::isfinite(w)) return false;
    for (double& v : a) v /= w;
  }
  for (double v : a)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace


bool TemplateMatchModel::train(const Mat& image, const Mat& affine, double model_origin_X, double model_origin_Y) {
  std::array<double, 6> unit{};
  // Set beforehand because train_template does not run when the matrix is unusable; that case then
  // reports the region error.
  int info = 4;
  impl->trained = unit_from_mat(affine, unit)
                      ? train_template(impl->params, image, nullptr, unit, model_origin_X, model_origin_Y, info)
                      : nullptr;
  impl->info_id = info;
  return impl->trained != nullptr;
}

// Assigns the result even when it is null, so a failed attempt discards an earlier training, as in
// the other overloads. The ID is written next to it to keep the two in agreement.
bool TemplateMatchModel::train(const Mat& image, const meridex::geometry::RotateRect2f roi, double model_origin_X,
                               double model_origin_Y) {
  int info = 4;
  impl->trained = train_template(impl->params, image, nullptr, unit_from_rect(roi), model_origin_X, model_origin_Y, info);
  impl->info_id = info;
  return impl->trained != nullptr;
}

// The mask narrows the region to their common pixels and must match the image in size. An empty
// mask is not taken as no mask: its size differs and the training fails.
bool TemplateMatchModel::train(const Mat& image, const Mat& mask, const Mat& affine, double model_origin_X,
                               double model_origin_Y) {
  std::array<double, 6> unit{};
  int info = 4;
  impl->trained = unit_from_mat(affine, unit)
                      ? train_template(impl->params, image, &mask, unit, model_origin_X, model_origin_Y, info)
                      : nullptr;
  impl->info_id = info;
  return impl->trained != nullptr;
}

bool TemplateMatchModel::train(const Mat& image, const Mat& mask, const meridex::geometry::RotateRect2f roi,
                               double model_origin_X, double model_origin_Y) {
  int info = 4;
  impl->trained = train_template(impl->params, image, &mask, unit_from_rect(roi), model_origin_X, model_origin_Y, info);
  impl->info_id = info;
  return impl->trained != nullptr;
}

// Drops the result but keeps the parameters, so the next train uses the same settings.
void TemplateMatchModel::untrain() {
  impl->trained.reset();
  impl->info_id = 0;
}

bool TemplateMatchModel::is_trained() const { return impl->trained != nullptr; }

// The outputs are left untouched when there is no training. The stored points are relative to the
// model origin; with pattern_coordinate set they are moved into the training image, so a point at
// -10 with origin 100 becomes 90. No scaling by level is needed, as feature_set already converted
// all three sets to full resolution.
bool TemplateMatchModel::get_train_features(PointFeatArraySet& quick, PointFeatArraySet& low, PointFeatArraySet& high,
                                            bool pattern_coordinate) const {
  const auto& t = impl->trained;
  if (!t) return false;
  quick = t->quick;
  low = t->low;
  high = t->high;
  if (pattern_coordinate) {
    for (PointFeatArraySet* set : {&quick, &low, &high})
      for (auto& chain : set->point_features)
        for (auto& f : chain) {
          f.pt.x = static_cast<float>(f.pt.x + t->origin_x);
          f.pt.y = static_cast<float>(f.pt.y + t->origin_y);
        }
  }
  return true;
}

bool TemplateMatchModel::get_model_origin(Point2f& origin) const {
  if (!impl->trained) return false;
  origin = Point2f(static_cast<float>(impl->trained->origin_x), static_cast<float>(impl->trained->origin_y));
  return true;
}

// The getters fail only when the model is not trained. After reading a form that was written
// without images they still return true, although the stored image is empty.
#define OVIX_TEMPLATE_IMAGE_GETTER(name, field)            \
  bool TemplateMatchModel::name(Mat& img) const {          \
    if (!impl->trained) return false;                      \
    img = impl->trained->field.clone();                    \
    return true;                                           \
  }
OVIX_TEMPLATE_IMAGE_GETTER(get_train_src_image, src)
OVIX_TEMPLATE_IMAGE_GETTER(get_train_result_image, result)
OVIX_TEMPLATE_IMAGE_GETTER(get_train_model_image, model)
OVIX_TEMPLATE_IMAGE_GETTER(get_train_mask_image, mask)
#undef OVIX_TEMPLATE_IMAGE_GETTER

Mat TemplateMatchModel::get_train_affine_from_unit_sq() const {
  if (!impl->trained) return Mat();
  Mat m(3, 3, OV_64FC1, Scalar(0, 0, 0, 0));
  for (int i = 0; i < 6; ++i) m.at<double>(i / 3, i % 3) = impl->trained->unit_square[i];
  m.at<double>(2, 2) = 1.0;
  return m;
}

std::string TemplateMatchModel::get_train_info() const {
  return kInfoTexts[std::clamp(impl->info_id, 0, kInfoCount - 1)];
}

int TemplateMatchModel::get_train_info_ID() const { return impl->info_id; }

// The negated range test also refuses NaN. The value is used only while automatic granularity is
// off, and setting it does not switch that off; the downsample ratio, noise threshold and absolute
// total behave alike.
bool TemplateMatchModel::set_granularity(double granularity) {
  if (!(granularity >= 1.0 && granularity <= 16.0)) return false;
  impl->params.granularity = granularity;
  return true;
}
double TemplateMatchModel::get_granularity() const { return impl->params.granularity; }
// Step of the fine points and the high features. It has no automatic counterpart, so it takes
// effect at every training.
bool TemplateMatchModel::set_granularity_fine(double granularity_fine) {
  if (!(granularity_fine >= 1.0 && granularity_fine <= 16.0)) return false;
  impl->params.granularity_fine = granularity_fine;
  return true;
}
double TemplateMatchModel::get_granularity_fine() const { return impl->params.granularity_fine; }
bool TemplateMatchModel::set_downsample_ratio(double ratio) {
  if (!(ratio >= 1.0 && ratio <= 16.0)) return false;
  impl->params.downsample_ratio = ratio;
  return true;
}
double TemplateMatchModel::get_downsample_ratio() const { return impl->params.downsample_ratio; }
bool TemplateMatchModel::set_noise_thre(unsigned char noise_thre) {
  impl->params.noise_thre = noise_thre;
  return true;
}
int TemplateMatchModel::get_noise_thre() const { return impl->params.noise_thre; }
bool TemplateMatchModel::set_total_grad_mag_thre(long total_grad_mag_thre) {
  if (total_grad_mag_thre < 0) return false;
  impl->params.total_grad_mag_thre = total_grad_mag_thre;
  return true;
}
long TemplateMatchModel::get_total_grad_mag_thre() const { return impl->params.total_grad_mag_thre; }
// A fraction of the strongest chain's total, from 0 for no relative limit to 1 for keeping only
// chains as strong as the strongest. The automatic switch for the total does not override it.
bool TemplateMatchModel::set_total_grad_mag_relative_thre(double total_grad_mag_relative_thre) {
  if (!(total_grad_mag_relative_thre >= 0.0 && total_grad_mag_relative_thre <= 1.0)) return false;
  impl->params.total_grad_mag_relative_thre = total_grad_mag_relative_thre;
  return true;
}
double TemplateMatchModel::get_total_grad_mag_relative_thre() const { return impl->params.total_grad_mag_relative_thre; }
void TemplateMatchModel::set_auto_select_granularity(bool Auto) { impl->params.auto_granularity = Auto; }
bool TemplateMatchModel::get_auto_select_granularity() const { return impl->params.auto_granularity; }
void TemplateMatchModel::set_auto_select_downsample_ratio(bool Auto) { impl->params.auto_downsample = Auto; }
bool TemplateMatchModel::get_auto_select_downsample_ratio() const { return impl->params.auto_downsample; }
void TemplateMatchModel::set_auto_select_noiseThre(bool Auto) { impl->params.auto_noise = Auto; }
bool TemplateMatchModel::get_auto_select_noiseThre() const { return impl->params.auto_noise; }
void TemplateMatchModel::set_auto_select_total_grad_mag_thre(bool Auto) { impl->params.auto_total = Auto; }
bool TemplateMatchModel::get_auto_select_total_grad_mag_thre() const { return impl->params.auto_total; }
// Fixes the image size that the automatic downsample ratio is computed from; otherwise the
// training image's own size is used. Both values are set or neither.
bool TemplateMatchModel::set_dataset_width_height_fixed(int dataset_img_width, int dataset_img_height) {
  if (dataset_img_width <= 0 || dataset_img_height <= 0) return false;
  impl->params.dataset_width = dataset_img_width;
  impl->params.dataset_height = dataset_img_height;
  return true;
}
bool TemplateMatchModel::set_dataset_width_height_unfixed() {
  // Zero is the mark for no fixed size, tested by train_template as > 0.
  impl->params.dataset_width = impl->params.dataset_height = 0;
  return true;
}

namespace detail {

// Hands out shared ownership, so the data stays alive and unchanged for its holder even if the
// model is trained again or destroyed.
std::shared_ptr<const TrainedTemplate> TemplateMatchAccess::trained(const TemplateMatchModel& model) {
  return model.impl->trained;
}

// Returns a reference into the object's own state: it shows later setter calls.
const DofState& TemplateMatchAccess::dof(const TemplateMatchDof& dof) { return *dof.impl; }

}  // namespace detail
}  // namespace ovix

// ---------------------------------------------------------------------------------------------
// Stored form: "OVTM", a u32 format version, the parameters, the information ID, then the
// trained data when there is any.  Little-endian fixed-width numbers; every sequence is a u64
// count and its elements; images are rows, cols and type (i32 each) and their element bytes.

namespace ovix {
namespace {

constexpr char kMagic[4] = {'O', 'V', 'T', 'M'};
// The reader accepts this number alone, so a change to the order, width or number of stored fields
// needs a new one.
constexpr uint32_t kFormat = 1;

class ByteWriter {
 public:
  template <class T>
  void num(T v) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    out_.append(reinterpret_cast<const char*>(b), sizeof(T));  // the library runs on little-endian machines
  }
  void bytes(const void* p, size_t n) { out_.append(static_cast<const char*>(p), n); }
  void points(const std::vector<detail::ModelPoint>& pts) {
    // Five floats per point, 20 bytes in all, which is the minimum size the reader passes to
    // count.
    num<uint64_t>(pts.size());
    for (const auto& p : pts) num(p.x), num(p.y), num(p.dx), num(p.dy), num(p.mag);
  }
  void features(const PointFeatArraySet& set) {
    num<uint64_t>(set.point_features.size());
    for (const auto& chain : set.point_features) {
      num<uint64_t>(chain.size());
      for (const PointFeat& f : chain) {
        num(f.pt.x), num(f.pt.y), num(f.angle), num(f.magnitude), num(f.weight), num(f.score);
        num<uint8_t>(f.is_mod_180), num(f.size.width), num(f.size.height), num<int32_t>(f.pyr_level);
      }
    }
    num<uint64_t>(set.chains_info.size());
    for (const auto& c : set.chains_info) num<uint8_t>(c.is_closed);
  }
  void image(const Mat& m) {
    if (m.empty()) {
      // An empty image takes the place of a real one as three zeros, so the fields after it keep
      // their positions.
      num<int32_t>(0), num<int32_t>(0), num<int32_t>(0);
      return;
    }
    num<int32_t>(m.rows), num<int32_t>(m.cols), num<int32_t>(m.type());
    // Goes row by row and writes only the pixels of each row, so padding between rows never
    // reaches the output.
    for (int y = 0; y < m.rows; ++y) bytes(m.ptr(y), m.cols * m.elem_size());
  }
  std::string& str() { return out_; }

 private:
  std::string out_;
};

// Reads the stored form from a string it does not own, which must outlive the reader. Each method
// returns false once the data is short or out of range; the target may then be partly filled, so
// callers give up and discard it.
class ByteReader {
 public:
  // Model points lie within the coordinate bound of the origin, which lies within it itself.
  static constexpr float kPointLimit = static_cast<float>(2 * detail::kModelCoordLimit);

  explicit ByteReader(const std::string& s) : p_(s.data()), end_(s.data() + s.size()) {}
  template <class T>
  bool num(T& v) {
    // Checks the remaining length before copying, and a failed read does not move the position.
    if (static_cast<size_t>(end_ - p_) < sizeof(T)) return false;
    std::memcpy(&v, p_, sizeof(T));
    p_ += sizeof(T);
    return true;
  }
  // A count whose elements, each at least min_bytes long, fit in the bytes left.
  bool count(size_t& n, size_t min_bytes) {
    uint64_t v;
    if (!num(v) || v > static_cast<uint64_t>(end_ - p_) / min_bytes) return false;
    n = static_cast<size_t>(v);
    return true;
  }
  bool finite_float(float& v) { return num(v) && std::isfinite(v); }
  bool finite_double(double& v) { return num(v) && std::isfinite(v); }
  bool points(std::vector<detail::ModelPoint>& pts) {
    size_t n;
    if (!count(n, 20)) return false;
    pts.resize(n);
    // Positions within what a region can span, unit directions: the search converts the
    // moved positions to pixel indices.
    for (auto& p : pts)
      if (!finite_float(p.x) || !finite_float(p.y) || !finite_float(p.dx) || !finite_float(p.dy) ||
          !finite_float(p.mag) || std::fabs(p.x) > kPointLimit || std::fabs(p.y) > kPointLimit ||
          std::fabs(std::hypot(p.dx, p.dy) - 1.0f) > 1e-3f)
        return false;
    return true;
  }
  // Feature points relative to the origin, like the model points.
  static bool finite_feature(const PointFeat& f) {
    return std::fabs(f.pt.x) <= kPointLimit && std::fabs(f.pt.y) <= kPointLimit && std::isfinite(f.angle) &&
           std::isfinite(f.magnitude) && std::isfinite(f.weight) && std::isfinite(f.score) &&
           f.size.width >= 0 && f.size.width <= 1e4 && f.size.height >= 0 && f.size.height <= 1e4;
  }
  bool features(PointFeatArraySet& set) {
    size_t chains;
    if (!count(chains, 8)) return false;
    set.point_features.resize(chains);
    for (auto& chain : set.point_features) {
      size_t n;
      // The 61 must not exceed what ByteWriter::features writes for one feature, or valid data
      // could be refused; it has to follow any change to those fields.
      if (!count(n, 61)) return false;
      chain.resize(n);
      for (PointFeat& f : chain) {
        uint8_t mod;
        int32_t level;
        if (!num(f.pt.x) || !num(f.pt.y) || !num(f.angle) || !num(f.magnitude) || !num(f.weight) || !num(f.score) ||
            !num(mod) || !num(f.size.width) || !num(f.size.height) || !num(level))
          return false;
        // Levels 0 to 7 match the limit of 8 levels in read_trained.
        if (!finite_feature(f) || level < 0 || level > 7) return false;
        f.is_mod_180 = mod != 0;
        f.pyr_level = level;
      }
    }
    size_t infos;
    if (!count(infos, 1)) return false;
    // The closed flags are matched to the chains by position, so the two counts have to agree.
    if (infos != chains) return false;
    set.chains_info.resize(infos);
    for (auto& c : set.chains_info) {
      uint8_t closed;
      if (!num(closed)) return false;
      c.is_closed = closed != 0;
    }
    return true;
  }
  bool image(Mat& m) {
    int32_t rows, cols, type;
    if (!num(rows) || !num(cols) || !num(type)) return false;
    if (rows == 0 && cols == 0) {
      m = Mat();
      return true;
    }
    if (rows <= 0 || cols <= 0 || type < 0 || OV_MAT_CN(type) != 1 || OV_MAT_DEPTH(type) > 7 || type != OV_MAT_TYPE(type))
      return false;
    const size_t esz = static_cast<size_t>(OV_ELEM_SIZE(type));
    if (static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols) * esz > static_cast<uint64_t>(end_ - p_)) return false;
    m.create(rows, cols, type);
    for (int y = 0; y < rows; ++y) {
      std::memcpy(m.ptr(y), p_, cols * esz);
      p_ += cols * esz;
    }
    return true;
  }
  bool at_end() const { return p_ == end_; }

 private:
  const char* p_;
  const char* end_;
};

// The farthest a model point of the top level may lie from the origin, in pixels of that level.
constexpr double kTopReach = 1e4;

// The trained data read back; false for anything a training could not have produced.
bool read_trained(ByteReader& in, detail::TrainedTemplate& t) {
  int32_t levels, low;
  // At least one level is required, because the code indexes level 0 and the top level without
  // asking.
  if (!in.num(levels) || !in.num(low) || levels < 1 || levels > 8 || low < 0 || low >= levels) return false;
  t.levels = levels, t.low_level = low;
  if (!in.finite_float(t.noise_thre) || t.noise_thre < 0 || t.noise_thre > 255 || !in.finite_double(t.origin_x) ||
      !in.finite_double(t.origin_y))
    return false;
  for (double& v : t.unit_square)
    if (!in.finite_double(v)) return false;
  // The region and origin a training could have taken: the search maps them into the image.
  RegionFrame frame;
  if (!region_frame(t.unit_square, t.origin_x, t.origin_y, frame)) return false;
  // Every point, on every level, is an edge of the region's pixels (within a margin for the
  // edge's subpixel position and the settling of the fine points), and lies within the reach of
  // the origin that the top level allows, kTopReach pixels of that level: the search sizes its
  // sweeps and steps by these distances.
  const double reach = kTopReach * std::ldexp(1.0, levels - 1);
  auto inside = [&](const std::vector<detail::ModelPoint>& pts, int level) {
    // Brings each level's points to full resolution before comparing. The margin of two level
    // pixels plus two is 4 at level 0 and 10 at level 2, since one pixel of error on a coarse
    // level is worth more.
    const double f = std::ldexp(1.0, level), margin = 2 * f + 2;
    for (const auto& p : pts) {
      const double x = p.x * f, y = p.y * f;
      if (!(std::hypot(x, y) <= reach && x + t.origin_x >= frame.minx - margin &&
            x + t.origin_x <= frame.maxx + margin && y + t.origin_y >= frame.miny - margin &&
            y + t.origin_y <= frame.maxy + margin))
        return false;
    }
    return true;
  };
  t.search.resize(levels);
  t.radius.resize(levels);
  for (int l = 0; l < levels; ++l) {
    // The stored radius is read to move past it and must be finite, but its value is then
    // replaced. An empty point list is refused on any level.
    if (!in.finite_float(t.radius[l]) || !in.points(t.search[l]) || t.search[l].empty() || !inside(t.search[l], l))
      return false;
    // The reach the search sizes its sweep by comes from the points, never from the bytes.
    float r = 1.0f;
    for (const auto& p : t.search[l]) r = std::max(r, std::hypot(p.x, p.y));
    t.radius[l] = r;
  }
  if (!in.points(t.fine) || t.fine.empty() || !inside(t.fine, 0)) return false;
  int32_t x0, y0, w, h;
  const double near_limit = 2 * detail::kModelCoordLimit + 8;
  if (!in.num(x0) || !in.num(y0) || !in.num(w) || !in.num(h) || w < 0 || h < 0 || std::fabs(static_cast<double>(x0)) > near_limit ||
      std::fabs(static_cast<double>(y0)) > near_limit || w > near_limit || h > near_limit)
    return false;
  t.near_x0 = x0, t.near_y0 = y0, t.near_w = w, t.near_h = h;
  size_t cells;
  // The cells are looked up as y * near_w + x, so a count that differs from width times height
  // would put lookups in the wrong row or past the end.
  if (!in.count(cells, 1) || cells != static_cast<uint64_t>(w) * static_cast<uint64_t>(h)) return false;
  t.near_edge.resize(cells);
  for (auto& c : t.near_edge)
    if (!in.num(c)) return false;
  // Evaluated left to right and stopped at the first failure, so this order has to match the one
  // serialize writes.
  return in.features(t.quick) && in.features(t.low) && in.features(t.high) && in.image(t.src) && in.image(t.result) &&
         in.image(t.model) && in.image(t.mask);
}

}  // namespace

// The parameters and information ID are written even for an untrained model, followed by a flag
// that tells whether trained data comes next. Without images the four image places hold empty
// ones; everything else that training produced is still written.
std::stringstream TemplateMatchModel::serialize(bool with_images) const {
  ByteWriter out;
  out.bytes(kMagic, 4);
  out.num(kFormat);
  const detail::TemplateParams& p = impl->params;
  out.num(p.granularity), out.num(p.granularity_fine), out.num(p.downsample_ratio);
  out.num<int32_t>(p.noise_thre), out.num<int64_t>(p.total_grad_mag_thre), out.num(p.total_grad_mag_relative_thre);
  out.num<uint8_t>(p.auto_granularity), out.num<uint8_t>(p.auto_downsample), out.num<uint8_t>(p.auto_noise);
  out.num<uint8_t>(p.auto_total), out.num<int32_t>(p.dataset_width), out.num<int32_t>(p.dataset_height);
  out.num<int32_t>(impl->info_id);
  const auto& t = impl->trained;
  out.num<uint8_t>(t != nullptr);
  if (t) {
    out.num<int32_t>(t->levels), out.num<int32_t>(t->low_level), out.num(t->noise_thre);
    out.num(t->origin_x), out.num(t->origin_y);
    for (double v : t->unit_square) out.num(v);
    // Radius and points alternate level by level, and levels itself was written before them, so
    // the reader knows how many pairs to expect.
    for (int l = 0; l < t->levels; ++l) out.num(t->radius[l]), out.points(t->search[l]);
    out.points(t->fine);
    out.num<int32_t>(t->near_x0), out.num<int32_t>(t->near_y0), out.num<int32_t>(t->near_w), out.num<int32_t>(t->near_h);
    out.num<uint64_t>(t->near_edge.size());
    out.bytes(t->near_edge.data(), t->near_edge.size());
    out.features(t->quick), out.features(t->low), out.features(t->high);
    const Mat none;
    out.image(with_images ? t->src : none), out.image(with_images ? t->result : none);
    out.image(with_images ? t->model : none), out.image(with_images ? t->mask : none);
  }
  return std::stringstream(std::move(out.str()));
}

// Reads everything into local objects and assigns to the model only at the end, so a refused
// stream leaves the model as it was. It takes the stream's whole content, whatever its current
// read position, and does not advance it.
bool TemplateMatchModel::deserialize(std::stringstream& stream) {
  // Kept in a named variable because the reader holds pointers into it until the last check.
  const std::string bytes = stream.str();
  ByteReader in(bytes);
  char magic[4];
  uint32_t format;
  for (char& c : magic)
    if (!in.num(c)) return false;
  if (std::memcmp(magic, kMagic, 4) != 0 || !in.num(format) || format != kFormat) return false;
  detail::TemplateParams p;
  int32_t noise, w, h, info;
  int64_t total;
  uint8_t flags[4], trained;
  if (!in.num(p.granularity) || !in.num(p.granularity_fine) || !in.num(p.downsample_ratio) || !in.num(noise) ||
      !in.num(total) || !in.num(p.total_grad_mag_relative_thre))
    return false;
  for (uint8_t& f : flags)
    if (!in.num(f)) return false;
  if (!in.num(w) || !in.num(h) || !in.num(info) || !in.num(trained)) return false;
  // The same ranges as in the setters, with 0 allowed for width and height as the mark for no
  // fixed size. A NaN fails these comparisons as well.
  const bool params_ok = p.granularity >= 1 && p.granularity <= 16 && p.granularity_fine >= 1 &&
                         p.granularity_fine <= 16 && p.downsample_ratio >= 1 && p.downsample_ratio <= 16 &&
                         noise >= 0 && noise <= 255 && total >= 0 && total <= INT32_MAX &&
                         p.total_grad_mag_relative_thre >= 0 && p.total_grad_mag_relative_thre <= 1 && w >= 0 &&
                         h >= 0 && info >= 0 && info < kInfoCount;
  if (!params_ok) return false;
  p.noise_thre = noise, p.total_grad_mag_thre = static_cast<long>(total);
  p.auto_granularity = flags[0] != 0, p.auto_downsample = flags[1] != 0, p.auto_noise = flags[2] != 0;
  p.auto_total = flags[3] != 0, p.dataset_width = w, p.dataset_height = h;
  std::shared_ptr<detail::TrainedTemplate> t;
  if (trained) {
    t = std::make_shared<detail::TrainedTemplate>();
    if (!read_trained(in, *t)) return false;
  }
  // Bytes left over mean the content is not what was written, so they are refused. The second test
  // upholds the rule that ID 1 and trained data go together.
  if (!in.at_end() || (trained != 0) != (info == 1)) return false;
  impl->params = p;
  // A null t is stored as well: reading an untrained form removes whatever training the model
  // held.
  impl->trained = std::move(t);
  impl->info_id = info;
  return true;
}

namespace detail {

// Always includes the images, so a model passed through this pair keeps its training pictures.
std::stringstream TemplateMatchAccess::serialize(const TemplateMatchModel& model) { return model.serialize(true); }
bool TemplateMatchAccess::deserialize(TemplateMatchModel& model, std::stringstream& in) {
  return model.deserialize(in);
}

}  // namespace detail
}  // namespace ovix
