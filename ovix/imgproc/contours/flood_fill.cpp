// Region growing: scan-line flood fill, the magic wand built on it, and scribble selection by a
// seeded competition of paths.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <queue>
#include <type_traits>
#include <vector>

#include <emmintrin.h>

#include "core/detail/cpu_targets.h"
#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "imgproc/contours/detail/flood_near.h"
#include "engine/runs/regions.h"
#include "meridex/geometry/point.h"
#include "meridex/geometry/sequences.h"
#include "ovix/imgproc/contours.h"

namespace ovix {
namespace detail {
namespace {

namespace mg = meridex::geometry;

struct Span {
  int y, l, r;  // pixels l .. r of row y
  int from;     // the row it grew from (y - 1 or y + 1; y for the seed's span)
  int pl, pr;   // the span it grew from: its pixels of that row are filled already
};

struct FillResult {
  std::vector<Span> spans;  // the queue: spans filled whose neighbours are still to be looked at
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  // When asked for: the columns filled in each row lie within row_l[y] .. row_r[y].
  std::vector<int> row_l, row_r;
};

// ---- fills whose joining test reads only the candidate pixel ------------------------------------
// A fixed range compares with the seed; a floating range of zero width joins equal neighbours only,
// so every filled pixel equals the seed and the test is the same.  Such fills find their spans by
// classifying 64 pixels at a time into a bit word: "unmasked and every channel within bounds".
// As the test never reads a filled pixel they paint as they go; without a mask that needs a new
// value outside the bounds, so that painted pixels stop the fill as marked ones would.

template <class T, int CN>
struct Bounds {
  using W = typename std::conditional<std::is_integral<T>::value, T, double>::type;
  W lo[CN], hi[CN];
};

template <class T, int CN>
inline bool within(const Bounds<T, CN>& b, const T* v) {
  bool ok = true;
  for (int c = 0; c < CN; ++c) {
    const typename Bounds<T, CN>::W x = v[c];
    ok &= (x >= b.lo[c]) & (x <= b.hi[c]);
  }
  return ok;
}

// Bit i: pixel i of p joins (lies within the bounds, and its mask byte m[i] is zero), i < 64.
template <class T, int CN, bool Masked>
inline uint64_t classify(const T* p, const unsigned char* m, const Bounds<T, CN>& b) {
  alignas(16) unsigned char ok[64];
  for (int i = 0; i < 64; ++i) ok[i] = ((!Masked || m[i] == 0) & within(b, p + i * CN)) ? 0xFF : 0;
  uint64_t bits = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(ok + 16 * k));
    bits |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(v))) << (16 * k);
  }
  return bits;
}

#define OVIX_FILL_CLASSIFY(T, CN)                                                                               \
  OVIX_CPU_CLONES(uint64_t, joining, (const T* p, const unsigned char* m, const Bounds<T, CN>& b), (p, m, b)) { \
    return classify<T, CN, true>(p, m, b);                                                                      \
  }                                                                                                             \
  OVIX_CPU_CLONES(uint64_t, joining, (const T* p, const Bounds<T, CN>& b), (p, b)) {                            \
    return classify<T, CN, false>(p, nullptr, b);                                                               \
  }
#define OVIX_FILL_CLASSIFY_CN(T) \
  OVIX_FILL_CLASSIFY(T, 1) OVIX_FILL_CLASSIFY(T, 2) OVIX_FILL_CLASSIFY(T, 3) OVIX_FILL_CLASSIFY(T, 4)
OVIX_FILL_CLASSIFY_CN(unsigned char)
OVIX_FILL_CLASSIFY_CN(unsigned short)
OVIX_FILL_CLASSIFY_CN(int)
OVIX_FILL_CLASSIFY_CN(float)
OVIX_FILL_CLASSIFY_CN(double)
#undef OVIX_FILL_CLASSIFY_CN
#undef OVIX_FILL_CLASSIFY

inline uint64_t low_bits(int n) { return n <= 0 ? 0 : n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1; }

// Bit i: x0 + i lies in lo .. hi.
inline uint64_t range_bits(int x0, int lo, int hi) { return low_bits(hi - x0 + 1) & ~low_bits(lo - x0); }

template <class T, int CN>
struct Filler {
  unsigned char* data;  // the image's first row
  size_t step;
  unsigned char* mdata;  // mask pixel (0, 0) of the image: the padded mask's (1, 1); null without a mask
  size_t mstep;
  int rows, cols;
  bool eight;
  unsigned char value;
  bool independent;  // the joining test reads only the candidate: bounds hold it
  Bounds<T, CN> bounds;
  Tolerance<T, CN> tol;  // otherwise the floating range
  bool painting;         // the new value goes into the image during the fill
  bool extents;          // the columns filled in each row are recorded
  T paint[CN];

  const T* row(int y) const { return reinterpret_cast<const T*>(data + static_cast<size_t>(y) * step); }
  unsigned char* mrow(int y) const { return mdata + static_cast<ptrdiff_t>(y) * static_cast<ptrdiff_t>(mstep); }

  // Bits of the pixels x .. x + 63 of row y that join; none beyond the row's end.
  uint64_t joining_at(int y, int x) const {
    const T* p = row(y) + x * CN;
    if (x + 64 <= cols) return mdata ? joining(p, mrow(y) + x, bounds) : joining(p, bounds);
    uint64_t bits = 0;
    for (int i = 0; i < cols - x; ++i)
      bits |= static_cast<uint64_t>((!mdata || !mrow(y)[x + i]) && within(bounds, p + i * CN)) << i;
    return bits;
  }

  // The first pixel of the joining run of row y that ends at x - 1 (x when x - 1 does not join).
  int run_start(int y, int x) const {
    for (int e = x; e > 0;) {
      const int s = std::max(0, e - 64);
      const uint64_t gaps = ~joining_at(y, s) & low_bits(e - s);
      if (gaps) return s + 64 - __builtin_clzll(gaps);
      e = s;
    }
    return 0;
  }

  // The last pixel of the joining run of row y that starts at x + 1 (x when x + 1 does not join).
  int run_end(int y, int x) const {
    for (int s = x + 1; s < cols; s += 64) {
      const uint64_t gaps = ~joining_at(y, s);
      if (gaps) return s + __builtin_ctzll(gaps) - 1;
    }
    return cols - 1;
  }

  void paint_span(int y, int l, int r) const {
    T* p = reinterpret_cast<T*>(data + static_cast<size_t>(y) * step);
    T v[CN];  // a copy the stores cannot alias
    std::copy(paint, paint + CN, v);
    if (CN == 1) {
      std::fill(p + l, p + r + 1, v[0]);
    } else {
      for (int x = l; x <= r; ++x)
        for (int c = 0; c < CN; ++c) p[x * CN + c] = v[c];
    }
  }

  // Marks the span l .. r of row y and queues it; an independent fill paints it too.
  void add(int y, int l, int r, const Span& parent, FillResult& res) const {
    if (mdata) std::memset(mrow(y) + l, value, static_cast<size_t>(r - l + 1));
    if (painting && independent) paint_span(y, l, r);
    res.spans.push_back({y, l, r, parent.y, parent.l, parent.r});
    res.x0 = std::min(res.x0, l);
    res.x1 = std::max(res.x1, r);
    res.y0 = std::min(res.y0, y);
    res.y1 = std::max(res.y1, y);
    if (extents) {
      res.row_l[static_cast<size_t>(y)] = std::min(res.row_l[static_cast<size_t>(y)], l);
      res.row_r[static_cast<size_t>(y)] = std::max(res.row_r[static_cast<size_t>(y)], r);
    }
  }

  // Adds the runs of row y that join and meet the pixels a .. b.
  void scan(int y, int a, int b, const Span& parent, FillResult& res) const {
    for (int x = a; x <= b;) {
      const uint64_t hits = joining_at(y, x);
      uint64_t want = hits & low_bits(b - x + 1);
      int next = x + 64;
      while (want) {
        // The run of hits from bit t; one reaching the window's end goes on beyond it.
        const int t = __builtin_ctzll(want);
        const uint64_t rest = ~(hits >> t);
        const int n = rest ? __builtin_ctzll(rest) : 64;
        const int l = x + t == a ? run_start(y, a) : x + t;
        if (t + n == 64) {
          const int r = run_end(y, x + 63);
          add(y, l, r, parent, res);
          next = r + 2;  // r + 1 does not join
          break;
        }
        add(y, l, x + t + n - 1, parent, res);
        want &= ~low_bits(t + n);
      }
      x = next;
    }
  }

  // Floating range.  Bit i < n (16 or 64): pixel x0 + i of row y joins next to pixel x0 + i + d of
  // row ry (none outside the row).  Spans of such fills are often short: 16 pixels are tested first.
  uint64_t near_at(int y, int ry, int x0, int d, int n) const {
    const T* v = row(y);
    const T* ref = row(ry);
    const unsigned char* m = mrow(y);
    if (x0 + d >= 0 && x0 + n - 1 + d < cols && x0 >= 0 && x0 + n - 1 < cols) {
      return n == 16 ? joining_near16(ref + (x0 + d) * CN, v + x0 * CN, m + x0, tol)
                     : joining_near(ref + (x0 + d) * CN, v + x0 * CN, m + x0, tol);
    }
    uint64_t bits = 0;
    for (int x = std::max({0, x0, -d}), e = std::min({x0 + n - 1, cols - 1, cols - 1 - d}); x <= e; ++x)
      bits |= static_cast<uint64_t>(!m[x] && near(tol, ref + (x + d) * CN, v + x * CN)) << (x - x0);
    return bits;
  }

  // The first pixel of row y joined step by step leftwards from x.
  int chain_start(int y, int x) const {
    for (int e = x, n = 16; e > 0; e -= n, n = 64) {
      // Pixels e - n .. e - 1, each next to the one on its right.
      const uint64_t gaps = ~near_at(y, y, e - n, 1, n) & low_bits(n);
      if (gaps) return e - n + 64 - __builtin_clzll(gaps);
    }
    return 0;
  }

  // The last pixel of row y joined step by step rightwards from x.
  int chain_end(int y, int x) const {
    for (int s = x + 1, n = 16; s < cols; s += n, n = 64) {
      const uint64_t gaps = ~near_at(y, y, s, -1, n) & low_bits(n);
      if (gaps) return s + __builtin_ctzll(gaps) - 1;
    }
    return cols - 1;
  }

  // Bit i < n (16 or 64): pixel x0 + i of row y is not marked (none beyond the row).
  uint64_t unmarked_at(int y, int x0, int n) const {
    const unsigned char* m = mrow(y) + x0;
    if (x0 + n > cols) {
      uint64_t bits = 0;
      for (int i = 0; i < cols - x0; ++i) bits |= static_cast<uint64_t>(m[i] == 0) << i;
      return bits;
    }
    uint64_t bits = 0;
    for (int k = 0; k < n / 16; ++k) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + 16 * k));
      const __m128i z = _mm_cmpeq_epi8(v, _mm_setzero_si128());
      bits |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(z))) << (16 * k);
    }
    return bits;
  }

  // Adds the spans of row y that join next to the span sp (of a neighbouring row).
  void scan_near(int y, const Span& sp, FillResult& res) const {
    const int e = eight ? 1 : 0;
    const int a = std::max(0, sp.l - e), b = std::min(cols - 1, sp.r + e);
    for (int x0 = a; x0 <= b;) {
      const int n = b - x0 < 16 ? 16 : 64;
      uint64_t hits = 0;
      // Rows met again are mostly filled: their pixels need no test then.
      if (!(unmarked_at(y, x0, n) & low_bits(b - x0 + 1))) {
        x0 += n;
        continue;
      }
      if (eight && x0 > 0 && x0 + n < cols) {
        // The three refs of each pixel in one pass.
        const uint64_t where[3] = {range_bits(x0, sp.l + 1, sp.r + 1), range_bits(x0, sp.l, sp.r),
                                   range_bits(x0, sp.l - 1, sp.r - 1)};
        const T* ref = row(sp.y) + (x0 - 1) * CN;
        const T* v = row(y) + x0 * CN;
        const unsigned char* m = mrow(y) + x0;
        hits = n == 16 ? joining_near3_16(ref, v, m, tol, where) : joining_near3(ref, v, m, tol, where);
      } else {
        for (int d = -e; d <= e; ++d) {
          const uint64_t where = range_bits(x0, sp.l - d, sp.r - d);
          if (where) hits |= near_at(y, sp.y, x0, d, n) & where;
        }
      }
      hits &= low_bits(std::min(n, b - x0 + 1));
      int next = x0 + n;
      while (hits) {
        const int x = x0 + __builtin_ctzll(hits);
        const int r = chain_end(y, x);
        add(y, chain_start(y, x), r, sp, res);
        if (r >= x0 + n - 1) {
          next = r + 1;
          break;
        }
        hits &= ~low_bits(r - x0 + 1);
      }
      x0 = next;
    }
  }

  void run_queue(FillResult& res) const {
    for (size_t k = 0; k < res.spans.size(); ++k) {
      // Spans done are dropped: the queue then holds about the front.
      if (k >= 4096 && 2 * k >= res.spans.size()) {
        res.spans.erase(res.spans.begin(), res.spans.begin() + static_cast<ptrdiff_t>(k));
        k = 0;
      }
      // Asks for the image (and mask) rows next to a span queued a little later, around its start
      // where its scans look: the queue wanders over the image, and without this most scans of a
      // large fill would wait for memory.
      if (k + 24 < res.spans.size()) {
        const Span& q = res.spans[k + 24];
        for (int ny = std::max(0, q.y - 1); ny <= std::min(rows - 1, q.y + 1); ny += 2) {
          __builtin_prefetch(row(ny) + std::max(0, q.l - 64) * CN);
          __builtin_prefetch(row(ny) + q.l * CN);
          __builtin_prefetch(row(ny) + std::min(cols - 1, q.l + 63) * CN);
        }
        if (mdata) {
          for (int ny = std::max(0, q.y - 1); ny <= std::min(rows - 1, q.y + 1); ny += 2) {
            __builtin_prefetch(mrow(ny) + std::max(0, q.l - 64));
            __builtin_prefetch(mrow(ny) + q.l);
            __builtin_prefetch(mrow(ny) + std::min(cols - 1, q.l + 63));
          }
        }
      }
      const Span sp = res.spans[k];
      const int a = std::max(0, sp.l - (eight ? 1 : 0)), b = std::min(cols - 1, sp.r + (eight ? 1 : 0));
      for (int dy = -1; dy <= 1; dy += 2) {
        const int ny = sp.y + dy;
        if (ny < 0 || ny >= rows) continue;
        // Towards the parent row only pixels beyond the parent span can be new (those on it are
        // filled, so they do not join when scanned along).
        if (ny == sp.from && sp.from != sp.y && a >= sp.pl && b <= sp.pr) continue;
        if (independent) {
          scan(ny, a, b, sp, res);
        } else {
          scan_near(ny, sp, res);
        }
      }
      // A floating fill reads a filled pixel only while growing its span or looking next to it:
      // done now, so the new value may go in.
      if (painting && !independent) paint_span(sp.y, sp.l, sp.r);
    }
  }

  void run(Point s, FillResult& res) const {
    res.x0 = res.x1 = s.x;
    res.y0 = res.y1 = s.y;
    if (mdata && mrow(s.y)[s.x]) {
      res.x1 = res.x0 - 1;
      return;
    }
    // The seed joins whatever its value; the pixels next to it join by the bounds or the range.
    const Span none{s.y, 0, -1, s.y, 0, -1};
    if (independent) {
      add(s.y, run_start(s.y, s.x), run_end(s.y, s.x), none, res);
    } else {
      add(s.y, chain_start(s.y, s.x), chain_end(s.y, s.x), none, res);
    }
    run_queue(res);
  }
};

struct FillArgs {
  Point seed;
  Scalar lo, up;
  bool fixed, eight;
  unsigned char value;  // the mask's mark
  Mat* mask;            // the padded mask, or null to paint new_val straight into the image
  Scalar new_val;
  bool paint;    // new_val goes into the image
  bool extents;  // the caller needs the columns filled in each row
};

// Fills from args.seed; false (and nothing done) when a fill without a mask is impossible.
template <class T, int CN>
bool fill_typed(Mat& img, const FillArgs& args, FillResult& res) {
  Filler<T, CN> f;
  f.data = img.ptr(0);
  f.step = img.step.p[0];
  f.mdata = args.mask ? args.mask->ptr(1) + 1 : nullptr;
  f.mstep = args.mask ? args.mask->step.p[0] : 0;
  f.rows = img.rows;
  f.cols = img.cols;
  f.eight = args.eight;
  f.value = args.value;
  const T* s = f.row(args.seed.y) + args.seed.x * CN;
  const double big = 9.0e18;
  // Integer images compare with the bounds rounded inwards, so a floating range below 1 joins only
  // equal neighbours; floating-point ones need an exactly zero range for that.
  bool zero = !args.fixed;
  for (int c = 0; c < CN; ++c) {
    using D = typename Tolerance<T, CN>::D;
    if (std::is_integral<T>::value) {
      const double widest = static_cast<double>(std::numeric_limits<T>::max()) - std::numeric_limits<T>::min();
      f.tol.lo[c] = static_cast<D>(std::min(widest, std::floor(args.lo[c])));
      f.tol.up[c] = static_cast<D>(std::min(widest, std::floor(args.up[c])));
      zero = zero && f.tol.lo[c] == 0 && f.tol.up[c] == 0;
    } else {
      f.tol.lo[c] = static_cast<D>(args.lo[c]);
      f.tol.up[c] = static_cast<D>(args.up[c]);
      zero = zero && args.lo[c] == 0 && args.up[c] == 0;
    }
  }
  f.independent = args.fixed || zero;
  for (int c = 0; c < CN; ++c) {
    // The fixed range about the seed, or the seed's value alone.
    const double seed_lo = zero ? s[c] : static_cast<double>(s[c]) - args.lo[c];
    const double seed_hi = zero ? s[c] : static_cast<double>(s[c]) + args.up[c];
    if (std::is_integral<T>::value) {
      const int64_t l = std::max(static_cast<int64_t>(std::numeric_limits<T>::min()),
                                 static_cast<int64_t>(std::max(-big, std::ceil(seed_lo))));
      const int64_t h = std::min(static_cast<int64_t>(std::numeric_limits<T>::max()),
                                 static_cast<int64_t>(std::min(big, std::floor(seed_hi))));
      f.bounds.lo[c] = static_cast<typename Bounds<T, CN>::W>(l <= h ? l : 1);  // an empty range stays empty
      f.bounds.hi[c] = static_cast<typename Bounds<T, CN>::W>(l <= h ? h : 0);
    } else {
      f.bounds.lo[c] = static_cast<typename Bounds<T, CN>::W>(seed_lo);
      f.bounds.hi[c] = static_cast<typename Bounds<T, CN>::W>(seed_hi);
    }
    f.paint[c] = saturate_cast<T>(args.new_val[c]);
  }
  if (!args.mask && (!f.independent || within(f.bounds, f.paint))) return false;
  f.painting = args.paint;
  f.extents = args.extents;
  if (f.extents) {
    res.row_l.assign(static_cast<size_t>(img.rows), img.cols);
    res.row_r.assign(static_cast<size_t>(img.rows), -1);
  }
  f.run(args.seed, res);
  return true;
}

template <class T>
bool fill_depth(Mat& img, const FillArgs& args, FillResult& res) {
  switch (img.channels()) {
    case 1:
      return fill_typed<T, 1>(img, args, res);
    case 2:
      return fill_typed<T, 2>(img, args, res);
    case 3:
      return fill_typed<T, 3>(img, args, res);
    default:
      return fill_typed<T, 4>(img, args, res);
  }
}

// Checks the arguments and fills: into the padded mask (given or created, its border set to 1), or
// without one by painting new_val (false when new_val could join).  new_val is painted unless
// flags holds kFloodfillMaskOnly.
bool fill(Mat& img, Mat* mask, Point seed, const Scalar& new_val, const Scalar& lo, const Scalar& up, int flags,
          bool extents, FillResult& res) {
  const char* func = "ovix::flood_fill";
  if (img.empty() || img.dims > 2) throw_arguments_error("the image must be a non-empty two-dimensional matrix", func);
  const int depth = img.depth();
  if (img.channels() > 4 || (depth != OV_8U && depth != OV_16U && depth != OV_32S && depth != OV_32F && depth != OV_64F))
    throw_arguments_error("the image must have 1 to 4 channels of 8U, 16U, 32S, 32F or 64F", func);
  const int connectivity = flags & 255;
  if (connectivity != 4 && connectivity != 8) throw_arguments_error("connectivity must be 4 or 8", func);
  if (seed.x < 0 || seed.y < 0 || seed.x >= img.cols || seed.y >= img.rows)
    throw_arguments_error("the seed point lies outside the image", func);
  for (int c = 0; c < 4; ++c)
    if (!(lo[c] >= 0) || !(up[c] >= 0)) throw_arguments_error("lo_diff and up_diff must be non-negative", func);
  if (mask) {
    if (mask->empty()) {
      mask->create(img.rows + 2, img.cols + 2, OV_8UC1);
      mask->set_to(Scalar(0, 0, 0, 0));
    } else if (mask->type() != OV_8UC1 || mask->dims > 2 || mask->rows != img.rows + 2 || mask->cols != img.cols + 2) {
      throw_arguments_error("the mask must be 8UC1 and two pixels wider and taller than the image", func);
    }
    // The border of ones keeps the fill inside the image.
    std::fill(mask->ptr(0), mask->ptr(0) + mask->cols, 1);
    std::fill(mask->ptr(mask->rows - 1), mask->ptr(mask->rows - 1) + mask->cols, 1);
    for (int y = 1; y + 1 < mask->rows; ++y) {
      mask->ptr(y)[0] = 1;
      mask->ptr(y)[mask->cols - 1] = 1;
    }
  }
  int value = (flags >> 8) & 255;
  if (value == 0) value = 1;
  const FillArgs args{seed, lo, up, (flags & kFloodfillFixedRange) != 0, connectivity == 8,
                      static_cast<unsigned char>(value), mask, new_val, !(flags & kFloodfillMaskOnly), extents};
  // The depths without a kernel of their own fill in double.
  return visit_depth(depth, [&](auto tag) {
    using T = typename decltype(tag)::type;
    if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, uint16_t> || std::is_same_v<T, int32_t> ||
                  std::is_same_v<T, float>) {
      return fill_depth<T>(img, args, res);
    } else {
      return fill_depth<double>(img, args, res);
    }
  });
}

int finish(const FillResult& res, Rect* rect) {
  const Rect r = res.x1 < res.x0 ? Rect(0, 0, 0, 0) : Rect(res.x0, res.y0, res.x1 - res.x0 + 1, res.y1 - res.y0 + 1);
  if (rect != nullptr) *rect = r;
  return r.width * r.height;
}

// The padded mask of a selection: 1 (blocked) outside the roi.
Mat selection_mask(const Mat& image, const mg::MultiPolygon2i* roi) {
  Mat mask(image.rows + 2, image.cols + 2, OV_8UC1, Scalar(0, 0, 0, 0));
  if (roi != nullptr) {
    const Mat inside = rasterise_region(*roi, image.rows, image.cols);
    for (int y = 0; y < image.rows; ++y) {
      const unsigned char* s = inside.ptr(y);
      unsigned char* d = mask.ptr(y + 1) + 1;
      for (int x = 0; x < image.cols; ++x) d[x] = s[x] ? 0 : 1;
    }
  }
  return mask;
}

// The image-size 8UC1 view of the pixels of a padded mask equal to value, as 255.
Mat unpad(const Mat& mask, unsigned char value) {
  Mat out(mask.rows - 2, mask.cols - 2, OV_8UC1);
  for (int y = 0; y < out.rows; ++y) {
    const unsigned char* s = mask.ptr(y + 1) + 1;
    unsigned char* d = out.ptr(y);
    for (int x = 0; x < out.cols; ++x) d[x] = s[x] == value ? 255 : 0;
  }
  return out;
}

bool wand(const Mat& image, const mg::Point2i& seed, unsigned int tolerance, const mg::MultiPolygon2i* roi,
          Mat& result) {
  if (image.empty() || image.dims > 2) return false;
  if (seed.x < 0 || seed.y < 0 || seed.x >= image.cols || seed.y >= image.rows) return false;
  Mat mask = selection_mask(image, roi);
  if (mask.ptr(seed.y + 1)[seed.x + 1]) return false;
  const double t = tolerance;
  Mat unchanged = image;  // a fill into a mask leaves the image
  FillResult res;
  fill(unchanged, &mask, Point(seed.x, seed.y), Scalar(), Scalar(t, t, t, t), Scalar(t, t, t, t),
       4 | (255 << 8) | kFloodfillFixedRange | kFloodfillMaskOnly, false, res);
  result = unpad(mask, 255);
  return true;
}

// ---- scribbles ----------------------------------------------------------------------------

template <class T>
bool compete(const Mat& image, const std::vector<mg::Point2i>& fg, const std::vector<mg::Point2i>& bg,
             const mg::MultiPolygon2i* roi, Mat& result) {
  const int w = image.cols, h = image.rows, cn = image.channels();
  const Mat inside = roi != nullptr ? rasterise_region(*roi, h, w) : Mat();
  auto allowed = [&](int x, int y) { return x >= 0 && y >= 0 && x < w && y < h && (roi == nullptr || inside.ptr(y)[x]); };
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  std::vector<double> cost(n, std::numeric_limits<double>::infinity());
  std::vector<unsigned char> label(n, 0), done(n, 0);
  struct Item {
    double cost;
    uint64_t seq;
    uint32_t at;
    bool operator<(const Item& o) const { return cost > o.cost || (cost == o.cost && seq > o.seq); }
  };
  std::priority_queue<Item> queue;
  uint64_t seq = 0;
  bool has_fg = false, has_bg = false;
  auto seed = [&](const std::vector<mg::Point2i>& pts, unsigned char lab, bool& has) {
    for (const mg::Point2i& p : pts) {
      if (!allowed(p.x, p.y)) continue;
      has = true;
      const size_t at = static_cast<size_t>(p.y) * static_cast<size_t>(w) + static_cast<size_t>(p.x);
      if (cost[at] == 0) continue;  // the first set to claim a seed keeps it
      cost[at] = 0;
      label[at] = lab;
      queue.push({0.0, seq++, static_cast<uint32_t>(at)});
    }
  };
  seed(fg, 1, has_fg);
  seed(bg, 2, has_bg);
  if (!has_fg || !has_bg) return false;
  auto pixel = [&](size_t at) {
    return reinterpret_cast<const T*>(image.ptr(static_cast<int>(at / static_cast<size_t>(w)))) +
           (at % static_cast<size_t>(w)) * static_cast<size_t>(cn);
  };
  static const int kDx[4] = {1, -1, 0, 0};
  static const int kDy[4] = {0, 0, 1, -1};
  while (!queue.empty()) {
    const Item it = queue.top();
    queue.pop();
    if (done[it.at]) continue;
    done[it.at] = 1;
    const int x = static_cast<int>(it.at % static_cast<uint32_t>(w)), y = static_cast<int>(it.at / static_cast<uint32_t>(w));
    const T* pv = pixel(it.at);
    for (int k = 0; k < 4; ++k) {
      const int nx = x + kDx[k], ny = y + kDy[k];
      if (!allowed(nx, ny)) continue;
      const size_t q = static_cast<size_t>(ny) * static_cast<size_t>(w) + static_cast<size_t>(nx);
      if (done[q]) continue;
      const T* qv = pixel(q);
      double step = 0;
      for (int c = 0; c < cn; ++c)
        step = std::max(step, std::abs(static_cast<double>(qv[c]) - static_cast<double>(pv[c])));
      const double c = std::max(it.cost, step);
      if (c < cost[q]) {
        cost[q] = c;
        label[q] = label[it.at];
        queue.push({c, seq++, static_cast<uint32_t>(q)});
      }
    }
  }
  result.create(h, w, OV_8UC1);
  for (int y = 0; y < h; ++y) {
    unsigned char* d = result.ptr(y);
    const unsigned char* l = label.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
    for (int x = 0; x < w; ++x) d[x] = l[x] == 1 ? 255 : 0;
  }
  return true;
}

bool scribble(const Mat& image, const std::vector<mg::Point2i>& fg, const std::vector<mg::Point2i>& bg,
              const mg::MultiPolygon2i* roi, Mat& result) {
  if (image.empty() || image.dims > 2) return false;
  if (image.channels() > 4) throw_arguments_error("the image must have 1 to 4 channels", "ovix::scribble_selection");
  if (static_cast<uint64_t>(image.rows) * static_cast<uint64_t>(image.cols) > 0xFFFFFFFFull)
    throw_arguments_error("the image is too large", "ovix::scribble_selection");
  return visit_depth(image.depth(), [&](auto tag) -> bool {
    using T = typename decltype(tag)::type;
    if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, uint16_t> || std::is_same_v<T, float> ||
                  std::is_same_v<T, double>) {
      return compete<T>(image, fg, bg, roi, result);
    } else {
      throw_arguments_error("the image must be 8U, 16U, 32F or 64F", "ovix::scribble_selection");
    }
  });
}

}  // namespace
}  // namespace detail

int flood_fill(Mat& image, Mat& mask, Point seed_point, Scalar new_val, Rect* rect, Scalar lo_diff, Scalar up_diff,
               int flags) {
  detail::FillResult res;
  detail::fill(image, &mask, seed_point, new_val, lo_diff, up_diff, flags, false, res);
  return detail::finish(res, rect);
}

int flood_fill(Mat& image, Point seed_point, Scalar new_val, Rect* rect, Scalar lo_diff, Scalar up_diff, int flags) {
  flags &= ~static_cast<int>(kFloodfillMaskOnly);
  detail::FillResult res;
  if (detail::fill(image, nullptr, seed_point, new_val, lo_diff, up_diff, flags, false, res))
    return detail::finish(res, rect);
  // The new value could join: the fill needs a mask.  The working mask of this thread is kept
  // zeroed between calls: a fill clears what it marked, so a call costs what it fills rather than
  // a fresh image-size allocation.
  thread_local std::vector<unsigned char> store;
  const size_t need = static_cast<size_t>(image.rows + 2) * static_cast<size_t>(image.cols + 2);
  if (store.size() != need) {
    std::vector<unsigned char>().swap(store);
    store.assign(need, 0);
  }
  Mat mask(image.rows + 2, image.cols + 2, OV_8UC1, store.data());
  try {
    detail::fill(image, &mask, seed_point, new_val, lo_diff, up_diff, flags, true, res);
  } catch (...) {
    std::fill(store.begin(), store.end(), 0);
    throw;
  }
  for (int y = 0; y < image.rows; ++y) {
    const int l = res.row_l[static_cast<size_t>(y)], r = res.row_r[static_cast<size_t>(y)];
    if (l <= r) std::memset(mask.ptr(y + 1) + 1 + l, 0, static_cast<size_t>(r - l + 1));
  }
  std::memset(mask.ptr(0), 0, static_cast<size_t>(mask.cols));
  std::memset(mask.ptr(mask.rows - 1), 0, static_cast<size_t>(mask.cols));
  for (int y = 1; y + 1 < mask.rows; ++y) mask.ptr(y)[0] = mask.ptr(y)[mask.cols - 1] = 0;
  return detail::finish(res, rect);
}

bool magic_wand_select(const Mat& image, const meridex::geometry::Point2i& seed_point, unsigned int torlerance,
                       Mat& res_mask) {
  return detail::wand(image, seed_point, torlerance, nullptr, res_mask);
}

bool magic_wand_select(const Mat& image, const meridex::geometry::Point2i& seed_point, unsigned int torlerance,
                       meridex::geometry::MultiPolygon2i& selected_region,
                       const meridex::geometry::MultiPolygon2i* roi) {
  Mat selection;
  if (!detail::wand(image, seed_point, torlerance, roi, selection)) return false;
  detail::trace_region(selection, selected_region);
  return true;
}

bool scribble_selection(const Mat& image, const std::vector<meridex::geometry::Point2i>& fg_pts,
                        const std::vector<meridex::geometry::Point2i>& bg_pts, Mat& res) {
  return detail::scribble(image, fg_pts, bg_pts, nullptr, res);
}

bool scribble_selection(const Mat& image, const std::vector<meridex::geometry::Point2i>& fg_pts,
                        const std::vector<meridex::geometry::Point2i>& bg_pts,
                        meridex::geometry::MultiPolygon2i& selected_region,
                        const meridex::geometry::MultiPolygon2i* roi) {
  Mat selection;
  if (!detail::scribble(image, fg_pts, bg_pts, roi, selection)) return false;
  detail::trace_region(selection, selected_region);
  return true;
}

}  // namespace ovix
