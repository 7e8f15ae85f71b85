// Histograms of 8- and 16-bit images, equalisation and specification.  Every function starts from
// the exact count of each value (per-band counts summed, so the result does not depend on the
// thread count) and derives bins, statistics and value mappings from it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/kernels/byte_lut.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "imgproc/histogram/detail/counts.h"
#include "ovix/imgproc/histogram.h"

namespace ovix {

// Turns images into exact per-value counts and derives binned histograms, mean and deviation, and
// lookup tables for equalisation and specification from them. value_counts gives each band of rows
// its own table, filled by count_band, and adds the tables up; the mapping functions then build a
// table and pass it to apply_lut. Inputs must be checked before counting, because value_counts
// chooses its table size and element type from the depth alone. Bin layouts come from
// Histogram::init, whose bin formula fill_histogram inverts when it sorts values into bins.
void Histogram::init(int _bins, int _hist_min, int _hist_max) {
  *this = Histogram();
  // The difference of two ints may not fit an int, so it is taken in 64 bits.
  const int64_t range = static_cast<int64_t>(_hist_max) - _hist_min;
  // A refused layout leaves the object in its default state, which histogram() recognises by a
  // bin_num of 0. More bins than values are refused because some bins would then hold no value at
  // all.
  if (_bins <= 0 || range <= 0 || range > std::numeric_limits<int>::max() || _bins > range) return;
  bin_num = _bins;
  hist_min = _hist_min;
  hist_max = _hist_max;
  hist_range = static_cast<int>(range);
  bin_min.resize(static_cast<size_t>(_bins));
  bin_max.resize(static_cast<size_t>(_bins));
  bin_mid.resize(static_cast<size_t>(_bins));
  bin_count.assign(static_cast<size_t>(_bins), 0);
  // The first value of bin i is the smallest v with (v - min) * bins >= i * range.
  const auto first = [&](int64_t i) { return _hist_min + (i * range + _bins - 1) / _bins; };
  // Bins are contiguous and differ in width by at most one value. With 3 bins over [0, 10) first
  // gives 0, 4, 7, 10, so the bins are 0..3, 4..6 and 7..9 with middles 1, 5 and 8.
  for (int i = 0; i < _bins; ++i) {
    const int64_t lo = first(i), hi = first(i + 1) - 1;
    bin_min[static_cast<size_t>(i)] = static_cast<int>(lo);
    bin_max[static_cast<size_t>(i)] = static_cast<int>(hi);
    bin_mid[static_cast<size_t>(i)] = static_cast<int>(lo + (hi - lo) / 2);
  }
}

namespace detail {

namespace {

template <class T>
const T* row(const Mat& m, int y) {
  return reinterpret_cast<const T*>(m.data + static_cast<size_t>(y) * m.step.p[0]);
}
template <class T>
T* row(Mat& m, int y) {
  return reinterpret_cast<T*>(m.data + static_cast<size_t>(y) * m.step.p[0]);
}

// Counts of one band of rows into out (levels entries per counted channel group).  8-bit values
// go through four interleaved 32-bit tables so that runs of equal values do not wait on one
// another's stores; the tables are flushed before they could overflow.
template <class T>
void count_band(const Mat& src, const Mat& mask, bool per_channel, int begin, int end, uint64_t* out) {
  constexpr int levels = sizeof(T) == 1 ? 256 : 65536;
  constexpr int lanes = sizeof(T) == 1 ? 4 : 1;
  const int cn = src.channels(), width = src.cols;
  const int groups = per_channel ? cn : 1;
  // Table l of group g starts at (g * lanes + l) * levels; flush and the counting loops must agree
  // on this layout.
  std::vector<uint32_t> local(static_cast<size_t>(lanes) * levels * groups, 0);
  uint64_t pending = 0;
  const auto flush = [&] {
    // Adds the lanes of a group into one output table, so the caller never sees the split. It
    // accumulates into out, which must therefore start at zero, and may run several times per
    // band.
    for (int g = 0; g < groups; ++g)
      for (int l = 0; l < lanes; ++l) {
        const uint32_t* t = local.data() + (static_cast<size_t>(g) * lanes + l) * levels;
        uint64_t* o = out + static_cast<size_t>(g) * levels;
        for (int v = 0; v < levels; ++v) o[v] += t[v];
      }
    std::fill(local.begin(), local.end(), 0u);
    pending = 0;
  };
  const size_t row_values = static_cast<size_t>(width) * cn;
  for (int y = begin; y < end; ++y) {
    // pending bounds what one 32-bit counter can have gained since the last flush, as each value
    // adds one to a single counter. The test comes before the row because counting does not stop
    // within a row.
    if (pending + row_values > (uint64_t{1} << 31)) flush();
    pending += row_values;
    const T* p = row<T>(src, y);
    const uint8_t* m = mask.empty() ? nullptr : row<uint8_t>(mask, y);
    // Without a mask and with the channels pooled, the row is one flat run of values and needs no
    // per-pixel work.
    if (!m && !per_channel) {
      uint32_t* t = local.data();
      size_t i = 0;
      if constexpr (sizeof(T) == 1) {
        // Eight values per load, taken out of a register: the table stores cannot make the
        // compiler read the row again (bytes may alias anything).
        uint32_t* t0 = t;
        uint32_t* t1 = t + levels;
        uint32_t* t2 = t + 2 * levels;
        uint32_t* t3 = t + 3 * levels;
        // memcpy allows a row that is not aligned for 64-bit loads. The byte order of the machine
        // only decides which lane a value lands in, and flush adds the lanes together.
        for (; i + 8 <= row_values; i += 8) {
          uint64_t w;
          std::memcpy(&w, p + i, sizeof w);
          ++t0[w & 0xff];
          ++t1[(w >> 8) & 0xff];
          ++t2[(w >> 16) & 0xff];
          ++t3[(w >> 24) & 0xff];
          ++t0[(w >> 32) & 0xff];
          ++t1[(w >> 40) & 0xff];
          ++t2[(w >> 48) & 0xff];
          ++t3[w >> 56];
        }
      }
      // Takes the rest in steps of one value per lane, the last few going to lane 0: 15 bytes are
      // counted as 8 + 4 + 3. For 16-bit data there is one lane, so this loop counts the whole
      // row.
      for (; i + lanes <= row_values; i += lanes)
        for (int l = 0; l < lanes; ++l) ++t[static_cast<size_t>(l) * levels + p[i + l]];
      for (; i < row_values; ++i) ++t[p[i]];
      continue;
    }
    for (int x = 0; x < width; ++x) {
      if (m && !m[x]) continue;
      for (int c = 0; c < cn; ++c) {
        // Only lane 0 of a group is used here; the other lanes stay zero and add nothing in flush.
        const size_t group = per_channel ? static_cast<size_t>(c) * lanes * levels : 0;
        ++local[group + p[static_cast<size_t>(x) * cn + c]];
      }
    }
  }
  // Hands over what has been counted since the last flush; without it those counts would be lost.
  flush();
}

}  // namespace

std::vector<uint64_t> value_counts(const Mat& src, const Mat& mask, bool per_channel) {
  // A depth other than 8U is read as 16-bit values, so callers must have ruled out the rest.
  const bool eight = src.depth() == OV_8U;
  const size_t levels = eight ? 256 : 65536;
  const size_t size = levels * (per_channel ? static_cast<size_t>(src.channels()) : 1);
  // A fixed number of bands, each with its own table: integer sums, so the order of the final
  // additions cannot change the result.
  const int bands = std::max(1, std::min(src.rows, eight ? 32 : 8));
  // For 16-bit data a table takes 65536 * 8 bytes = 512 KiB per counted group, so the band count
  // also sets the memory used here.
  std::vector<uint64_t> partial(size * static_cast<size_t>(bands), 0);
  auto body = [&](int b0, int b1) {
    for (int b = b0; b < b1; ++b) {
      // Neighbouring bands share the same boundary formula, so no row is skipped or counted twice.
      // Ten 16-bit rows in 8 bands give bands 3 and 7 two rows and the others one. The product is
      // formed in 64 bits because rows * b could overflow an int.
      const int begin = static_cast<int>(static_cast<int64_t>(src.rows) * b / bands);
      const int end = static_cast<int>(static_cast<int64_t>(src.rows) * (b + 1) / bands);
      uint64_t* out = partial.data() + size * static_cast<size_t>(b);
      if (eight)
        count_band<uint8_t>(src, mask, per_channel, begin, end, out);
      else
        count_band<uint16_t>(src, mask, per_channel, begin, end, out);
    }
  };
  const size_t band_bytes = src.elem_size() * static_cast<size_t>(src.cols) * static_cast<size_t>(src.rows) / bands;
  run_row_bands(bands, band_bytes, RowBandFn(body));
  std::vector<uint64_t> counts(partial.begin(), partial.begin() + static_cast<std::ptrdiff_t>(size));
  for (int b = 1; b < bands; ++b) {
    const uint64_t* p = partial.data() + size * static_cast<size_t>(b);
    for (size_t v = 0; v < size; ++v) counts[v] += p[v];
  }
  return counts;
}

bool countable(const Mat& src, const Mat& mask) {
  const int t = src.type();
  // 16UC3 is not accepted here, which is why the three-histogram overload makes its own type
  // check.
  if (src.empty() || src.dims > 2 || (t != OV_8UC1 && t != OV_8UC3 && t != OV_16UC1)) return false;
  // The sizes must match because count_band and map_rows index the mask with the image's own rows
  // and columns.
  return mask.empty() || (mask.type() == OV_8UC1 && mask.rows == src.rows && mask.cols == src.cols);
}

// Narrows the table to T once, then maps each band of rows through it. Lookups are not
// bounds-checked: lut needs an entry for each value T can hold, and entries outside T's range
// would be cut off by the conversion.
template <class T>
void map_rows(const Mat& source, Mat& dst, const Mat& mask, const std::vector<int>& lut) {
  const std::vector<T> table(lut.begin(), lut.end());
  const T* t = table.data();
  const int cn = source.channels();
  const size_t n = static_cast<size_t>(source.cols) * cn;
  auto body = [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const T* in = row<T>(source, y);
      T* out = row<T>(dst, y);
      if (mask.empty()) {
        if constexpr (sizeof(T) == 1) {
          byte_lut_kernel()(t, in, out, n);
        } else {
          for (size_t i = 0; i < n; ++i) out[i] = t[in[i]];
        }
        continue;
      }
      // Unselected pixels are written too, since dst may be newly allocated and hold nothing
      // useful. One mask byte governs all channels of its pixel.
      const uint8_t* m = row<uint8_t>(mask, y);
      for (int x = 0; x < source.cols; ++x)
        for (int c = 0; c < cn; ++c) {
          const size_t i = static_cast<size_t>(x) * cn + c;
          out[i] = m[x] ? t[in[i]] : in[i];
        }
    }
  };
  run_row_bands(source.rows, n * sizeof(T), RowBandFn(body));
}

void apply_lut(const Mat& src, Mat& dst, const Mat& mask, const std::vector<int>& lut) {
  const Mat source = src;  // keeps the values alive while dst is (re)allocated
  // src and dst may be the same object, so after this call the input is read through source only.
  dst.create(source.rows, source.cols, source.type());
  if (source.depth() == OV_8U)
    map_rows<uint8_t>(source, dst, mask, lut);
  else
    map_rows<uint16_t>(source, dst, mask, lut);
}

}  // namespace detail

namespace {

__extension__ typedef unsigned __int128 u128;  // exact sums of counts times squared values

const char* const kHistogram = "ovix::histogram";

// Fills hist's counts (over its layout) and statistics from exact per-value counts.
void fill_histogram(Histogram& hist, const uint64_t* counts, size_t levels, bool statistics) {
  uint64_t total = 0;
  // With fewer than 2^31 counted values below 2^16, sum_sq stays under 2^63, but its product with
  // total can approach 2^94 and needs the wide type.
  u128 sum = 0, sum_sq = 0;
  std::vector<uint64_t> bins(static_cast<size_t>(hist.bin_num), 0);
  // Clips the layout to values the depth can hold: [-10, 300) on 8-bit data scans 0..255. Values
  // outside the layout enter neither the bins nor total, mean and deviation.
  const int64_t lo = std::max<int64_t>(hist.hist_min, 0);
  const int64_t hi = std::min<int64_t>(hist.hist_max, static_cast<int64_t>(levels));
  for (int64_t v = lo; v < hi; ++v) {
    const uint64_t c = counts[v];
    if (!c) continue;
    // Inverse of the bin starts in Histogram::init: with 3 bins over [0, 10), value 6 gives 6 * 3
    // / 10 = 1, the bin 4..6.
    bins[static_cast<size_t>((v - hist.hist_min) * hist.bin_num / hist.hist_range)] += c;
    total += c;
    sum += static_cast<u128>(c) * static_cast<uint64_t>(v);
    sum_sq += static_cast<u128>(c) * static_cast<uint64_t>(v * v);
  }
  const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int>::max());
  // No bin exceeds total, so this one test covers all the narrowing casts below.
  if (total > limit) detail::throw_arguments_error("more values than a histogram can count (2^31 - 1)", kHistogram);
  for (size_t i = 0; i < bins.size(); ++i) hist.bin_count[i] = static_cast<int>(bins[i]);
  hist.total = static_cast<int>(total);
  hist.mean = hist.std_dev = 0.0;
  if (statistics && total > 0) {
    const double n = static_cast<double>(total);
    const double mean = static_cast<double>(sum) / n;
    // Variance from exact integer sums: n * sum_sq - sum^2 >= 0, computed without cancellation.
    const u128 spread = static_cast<u128>(total) * sum_sq - sum * sum;
    hist.mean = mean;
    // Population deviation: the values 2 and 4 give n = 2, sum = 6, sum_sq = 20, spread = 40 - 36
    // = 4 and sqrt(4) / 2 = 1.
    hist.std_dev = std::sqrt(static_cast<double>(spread)) / n;
  }
}

// Checks that range and vector sizes agree, so that the bins can be indexed up to bin_num. It does
// not look at the bin contents, so negative counts pass and must be tested separately.
bool valid_layout(const Histogram& h) {
  const size_t n = static_cast<size_t>(h.bin_num);
  return h.bin_num > 0 && h.hist_max > h.hist_min &&
         static_cast<int64_t>(h.hist_range) == static_cast<int64_t>(h.hist_max) - h.hist_min &&
         h.bin_num <= h.hist_range && h.bin_min.size() == n && h.bin_max.size() == n && h.bin_mid.size() == n &&
         h.bin_count.size() == n;
}

// The value mapping that moves src's cumulative distribution onto the target's: v goes to the
// value of the first target bin whose cumulative count share reaches that of v.
std::vector<int> specification_lut(const std::vector<uint64_t>& src_counts, const std::vector<uint64_t>& target_counts,
                                   const std::vector<int>& target_values, int max_value) {
  std::vector<int> lut(src_counts.size(), 0);
  u128 n_src = 0, n_target = 0;
  for (uint64_t c : src_counts) n_src += c;
  for (uint64_t c : target_counts) n_target += c;
  u128 cum_src = 0, cum_target = 0;
  size_t bin = 0;
  // The first bin is counted in advance because the loop below adds a bin only when it moves on to
  // it.
  if (!target_counts.empty()) cum_target = target_counts[0];
  // bin only moves forward, since cum_src never falls, so one walk serves all values. Source
  // counts {1, 1, 2} against target counts {2, 2} with values {10, 20} give the table {10, 10,
  // 20}. If the mask selected nothing, both products are 0 and bin stays at 0.
  for (size_t v = 0; v < src_counts.size(); ++v) {
    cum_src += src_counts[v];
    // cum_target / n_target >= cum_src / n_src, compared exactly.
    while (bin + 1 < target_counts.size() && cum_target * n_src < cum_src * n_target) cum_target += target_counts[++bin];
    // Bin values may lie outside the depth, for example when a layout starts below zero, and
    // apply_lut needs entries that fit.
    lut[v] = std::min(std::max(target_values[bin], 0), max_value);
  }
  return lut;
}

bool specify(const Mat& src, Mat& dst, const Mat& mask, std::vector<uint64_t> target_counts,
             std::vector<int> target_values) {
  uint64_t target_total = 0;
  for (uint64_t c : target_counts) target_total += c;
  // Leaves before dst is touched. It also ensures that specification_lut gets at least one bin to
  // index.
  if (target_total == 0) return false;
  const std::vector<uint64_t> counts = detail::value_counts(src, mask, false);
  const int max_value = src.depth() == OV_8U ? 255 : 65535;
  detail::apply_lut(src, dst, mask, specification_lut(counts, target_counts, target_values, max_value));
  return true;
}

}  // namespace

void histogram(const std::vector<Mat>& images, Histogram& hist, int bins, int hist_min, int hist_max,
               const Mat& mask, bool cal_mean_std_dev) {
  if (images.empty()) detail::throw_arguments_error("no images", kHistogram);
  // The images are all checked before counting starts, because they add into one table whose size
  // comes from the first image.
  for (const Mat& m : images) {
    if (!detail::countable(m, Mat()))
      detail::throw_arguments_error("the images must be non-empty 8UC1, 8UC3 or 16UC1 matrices", kHistogram);
    if (m.type() != images[0].type() || m.rows != images[0].rows || m.cols != images[0].cols)
      detail::throw_arguments_error("the images must share one type and size", kHistogram);
  }
  if (!detail::countable(images[0], mask))
    detail::throw_arguments_error("the mask must be empty or an 8UC1 matrix of the images' size", kHistogram);
  // Built aside and moved into hist at the end, so an exception leaves the caller's histogram as
  // it was.
  Histogram result;
  result.init(bins, hist_min, hist_max);
  if (result.bin_num == 0)
    detail::throw_arguments_error("the bins need 0 < bins <= hist_max - hist_min < 2^31", kHistogram);
  const size_t levels = images[0].depth() == OV_8U ? 256 : 65536;
  // Counts are pooled over the images before binning, so mean and deviation describe all of them
  // together.
  std::vector<uint64_t> counts(levels, 0);
  for (const Mat& m : images) {
    const std::vector<uint64_t> c = detail::value_counts(m, mask, false);
    for (size_t v = 0; v < levels; ++v) counts[v] += c[v];
  }
  fill_histogram(result, counts.data(), levels, cal_mean_std_dev);
  hist = std::move(result);
}

void histogram(const Mat& src, Histogram& hist0, Histogram& hist1, Histogram& hist2, const Mat& mask) {
  const int t = src.type();
  if (src.empty() || src.dims > 2 || (t != OV_8UC3 && t != OV_MAKETYPE(OV_16U, 3)))
    detail::throw_arguments_error("the image must be a non-empty 8UC3 or 16UC3 matrix", kHistogram);
  if (!mask.empty() && (mask.type() != OV_8UC1 || mask.rows != src.rows || mask.cols != src.cols))
    detail::throw_arguments_error("the mask must be empty or an 8UC1 matrix of the image's size", kHistogram);
  const size_t levels = src.depth() == OV_8U ? 256 : 65536;
  const std::vector<uint64_t> counts = detail::value_counts(src, mask, true);
  Histogram* hists[3] = {&hist0, &hist1, &hist2};
  Histogram results[3];
  for (int c = 0; c < 3; ++c) {
    const Histogram& h = *hists[c];
    // The histograms are input as well as output: a consistent layout is kept and refilled,
    // otherwise the channel gets one bin per value.
    if (valid_layout(h))
      results[c].init(h.bin_num, h.hist_min, h.hist_max);
    else
      results[c].init(static_cast<int>(levels), 0, static_cast<int>(levels));
    fill_histogram(results[c], counts.data() + levels * static_cast<size_t>(c), levels, true);
  }
  // Stored only after all three are filled, so a throw on a later channel does not leave some of
  // them replaced.
  for (int c = 0; c < 3; ++c) *hists[c] = std::move(results[c]);
}

bool histogram_equalization(const Mat& src, Mat& dst, const Mat& mask) {
  if (!detail::countable(src, mask)) return false;
  const std::vector<uint64_t> counts = detail::value_counts(src, mask, false);
  const size_t levels = counts.size();
  uint64_t n = 0, cdf_min = 0;
  for (uint64_t c : counts) {
    // Overwritten until the first non-zero count has been added, so counts {0, 0, 5, 3} give
    // cdf_min = 5.
    if (n == 0) cdf_min = c;
    n += c;
  }
  std::vector<int> lut(levels);
  if (n == cdf_min) {  // one value (or none) counted: nothing to spread
    for (size_t v = 0; v < levels; ++v) lut[v] = static_cast<int>(v);
  } else {
    uint64_t cdf = 0;
    const double span = static_cast<double>(n - cdf_min), top = static_cast<double>(levels - 1);
    for (size_t v = 0; v < levels; ++v) {
      cdf += counts[v];
      // Below the first occurring value cdf is still 0, and the unsigned difference would wrap
      // around without this test.
      const double share = cdf > cdf_min ? static_cast<double>(cdf - cdf_min) / span : 0.0;
      // The lowest counted value goes to 0 and the highest to the top level. Counts of 1, 1 and 2
      // for the 8-bit values 100, 101 and 102 give a span of 3 and map them to 0, 85 and 255.
      lut[v] = static_cast<int>(std::nearbyint(share * top));
    }
  }
  detail::apply_lut(src, dst, mask, lut);
  return true;
}

bool histogram_specification(const Mat& src, Mat& dst, Histogram& hist, const Mat& mask) {
  if (!detail::countable(src, mask) || !valid_layout(hist)) return false;
  std::vector<uint64_t> counts(static_cast<size_t>(hist.bin_num));
  for (size_t i = 0; i < counts.size(); ++i) {
    // A negative count would become a huge one in the unsigned cast and dominate the distribution.
    if (hist.bin_count[i] < 0) return false;
    counts[i] = static_cast<uint64_t>(hist.bin_count[i]);
  }
  // Each target bin is represented by its middle value, so the output takes on at most bin_num
  // different values where the mask selects.
  return specify(src, dst, mask, std::move(counts), hist.bin_mid);
}

bool histogram_specification(const Mat& src, Mat& dst, const Mat& target, const Mat& mask) {
  // The target may differ from src in size and channel count; only the depth has to match. The
  // mask applies to src alone.
  if (!detail::countable(src, mask) || !detail::countable(target, Mat()) || target.depth() != src.depth()) return false;
  std::vector<uint64_t> counts = detail::value_counts(target, Mat(), false);
  std::vector<int> values(counts.size());
  // Each value acts as its own bin, so the target's distribution is matched at full resolution.
  for (size_t v = 0; v < values.size(); ++v) values[v] = static_cast<int>(v);
  return specify(src, dst, mask, std::move(counts), std::move(values));
}

}  // namespace ovix
