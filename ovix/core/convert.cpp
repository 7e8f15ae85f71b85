// Data movement between matrices: copies (whole or under a mask), conversions between depths
// with a scale and a shift, and fills.  Each kernel is one row loop written as a template over
// its element types; a table picks the instance for the depths at hand, so the loops see fixed
// types, no per-element calls and no branches on the type, and vectorise.  The row loops are
// built for several vector widths and chosen at run time; large images run in row bands on the
// thread pool, each band computed exactly as serially.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include "detail/cpu_targets.h"
#include "detail/depth.h"
#include "detail/errors.h"
#include "detail/mat_rows.h"
#include "detail/parallel.h"
#include "ovix/core/array.h"

namespace ovix {

using detail::throw_arguments_error;

namespace {

using detail::float16;

// ---- walking the elements of matrices of one shape --------------------------------------

using detail::RunWalk;

// Continuous matrices are walked in pieces of kFlatRow elements.
constexpr size_t kFlatRow = 1 << 14;

RunWalk walk_of(const Mat& shape, std::initializer_list<const Mat*> mats) {
  return RunWalk(shape, mats, kFlatRow, "ovix::Mat::copy_to");
}

bool same_shape(const Mat& a, const Mat& b) {
  if (a.dims != b.dims) return false;
  for (int i = 0; i < a.dims; ++i)
    if (a.size.p[i] != b.size.p[i]) return false;
  return true;
}

// ---- element conversion ------------------------------------------------------------------

// double -> D rounded to nearest, ties to even, and clamped to D's range; NaN gives 0.  Written
// as selects so that it vectorises; the integer cast only ever sees an in-range value.
template <class D>
inline D saturate_value(double v) {
  if constexpr (std::is_same_v<D, float16>) {
    return float16{detail::float_to_half(static_cast<float>(v))};
  } else if constexpr (std::is_floating_point_v<D>) {
    return static_cast<D>(v);  // IEEE conversion: out-of-range values become infinities
  } else {
    constexpr double lo = static_cast<double>(std::numeric_limits<D>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<D>::max());
    double r = std::nearbyint(v);
    r = r < lo ? lo : r;
    r = r > hi ? hi : r;
    r = v == v ? r : 0.0;
    if constexpr (sizeof(D) < 4)
      return static_cast<D>(static_cast<int32_t>(r));
    else
      return static_cast<D>(r);
  }
}

template <class S>
inline double value_of(S v) {
  return detail::to_double(v);
}

// dst[i] = saturate(alpha * src[i] + beta) for n scalars, or the plain conversion when !scaled.
// Source and destination may be the same row (conversion in place between equal sizes).
OVIX_CPU_CLONES_WIDE_T((class S, class D), (S, D), void, convert_row,
                       (const unsigned char* src_bytes, unsigned char* dst_bytes, size_t n, double alpha, double beta,
                        bool scaled),
                       (src_bytes, dst_bytes, n, alpha, beta, scaled)) {
  const S* src = reinterpret_cast<const S*>(src_bytes);
  D* dst = reinterpret_cast<D*>(dst_bytes);
  if (scaled) {
    for (size_t i = 0; i < n; ++i) dst[i] = saturate_value<D>(value_of(src[i]) * alpha + beta);
  } else {
    for (size_t i = 0; i < n; ++i) dst[i] = saturate_value<D>(value_of(src[i]));
  }
}

using ConvertRowFn = void (*)(const unsigned char*, unsigned char*, size_t, double, double, bool);

template <class S>
struct ConvertFrom {
  template <class D>
  static constexpr ConvertRowFn to() {
    return &convert_row<S, D>;
  }
};

// (source depth, destination depth) -> row loop.
template <class S>
constexpr std::array<ConvertRowFn, 8> convert_targets() {
  return {
#define OVIX_CONVERT_TARGET(code, T) ConvertFrom<S>::template to<T>(),
      OVIX_DEPTH_TABLE(OVIX_CONVERT_TARGET)
#undef OVIX_CONVERT_TARGET
  };
}

const std::array<std::array<ConvertRowFn, 8>, 8> kConvertTable = {
#define OVIX_CONVERT_SOURCE(code, T) convert_targets<T>(),
    OVIX_DEPTH_TABLE(OVIX_CONVERT_SOURCE)
#undef OVIX_CONVERT_SOURCE
};

// ---- masked copy and fill ------------------------------------------------------------------

// Elements are moved as unsigned integers of their scalar size: a copy never converts.
template <size_t Size>
using Bits = std::conditional_t<Size == 1, uint8_t,
                                std::conditional_t<Size == 2, uint16_t, std::conditional_t<Size == 4, uint32_t, uint64_t>>>;

// dst element i (cn scalars) takes src element i where mask[i] != 0.  CN 0: cn given at run time.
// A bit blend rather than a conditional store, so that the loop vectorises whatever the mask;
// source and destination never overlap here (a copy onto itself returns before).
OVIX_CPU_CLONES_WIDE_T((class T, int CN), (T, CN), void, copy_masked_row,
                       (const unsigned char* src_bytes, unsigned char* dst_bytes, const unsigned char* mask_bytes,
                        size_t n, int cn_runtime),
                       (src_bytes, dst_bytes, mask_bytes, n, cn_runtime)) {
  const T* __restrict src = reinterpret_cast<const T*>(src_bytes);
  T* __restrict dst = reinterpret_cast<T*>(dst_bytes);
  const unsigned char* __restrict mask = mask_bytes;
  const size_t cn = CN > 0 ? static_cast<size_t>(CN) : static_cast<size_t>(cn_runtime);
  for (size_t i = 0; i < n; ++i) {
    const T take = static_cast<T>(T(0) - static_cast<T>(mask[i] != 0));
    for (size_t c = 0; c < cn; ++c) dst[i * cn + c] = static_cast<T>((src[i * cn + c] & take) | (dst[i * cn + c] & ~take));
  }
}

// dst element i takes the value where mask[i] != 0.
OVIX_CPU_CLONES_WIDE_T((class T, int CN), (T, CN), void, fill_masked_row,
                       (const unsigned char* value_bytes, unsigned char* dst_bytes, const unsigned char* mask_bytes,
                        size_t n, int cn_runtime),
                       (value_bytes, dst_bytes, mask_bytes, n, cn_runtime)) {
  const T* value = reinterpret_cast<const T*>(value_bytes);
  T* __restrict dst = reinterpret_cast<T*>(dst_bytes);
  const unsigned char* __restrict mask = mask_bytes;
  const size_t cn = CN > 0 ? static_cast<size_t>(CN) : static_cast<size_t>(cn_runtime);
  if constexpr (CN > 0) {
    T v[CN];
    for (int c = 0; c < CN; ++c) v[c] = value[c];
    for (size_t i = 0; i < n; ++i) {
      const T take = static_cast<T>(T(0) - static_cast<T>(mask[i] != 0));
      for (size_t c = 0; c < cn; ++c) dst[i * cn + c] = static_cast<T>((v[c] & take) | (dst[i * cn + c] & ~take));
    }
  } else {
    for (size_t i = 0; i < n; ++i)
      if (mask[i] != 0)
        for (size_t c = 0; c < cn; ++c) dst[i * cn + c] = value[c];
  }
}

using MaskedRowFn = void (*)(const unsigned char*, unsigned char*, const unsigned char*, size_t, int);

// (scalar size 1/2/4/8, channels 1-4 or any) -> row loop.
template <template <class, int> class Row>
struct MaskedTable {
  template <size_t Size>
  static constexpr std::array<MaskedRowFn, 5> for_size() {
    return {&Row<Bits<Size>, 0>::run, &Row<Bits<Size>, 1>::run, &Row<Bits<Size>, 2>::run, &Row<Bits<Size>, 3>::run,
            &Row<Bits<Size>, 4>::run};
  }
  static constexpr std::array<std::array<MaskedRowFn, 5>, 4> table() {
    return {for_size<1>(), for_size<2>(), for_size<4>(), for_size<8>()};
  }
};

template <class T, int CN>
struct CopyMasked {
  static void run(const unsigned char* s, unsigned char* d, const unsigned char* m, size_t n, int cn) {
    copy_masked_row<T, CN>(s, d, m, n, cn);
  }
};
template <class T, int CN>
struct FillMasked {
  static void run(const unsigned char* s, unsigned char* d, const unsigned char* m, size_t n, int cn) {
    fill_masked_row<T, CN>(s, d, m, n, cn);
  }
};

const std::array<std::array<MaskedRowFn, 5>, 4> kCopyMaskedTable = MaskedTable<CopyMasked>::table();
const std::array<std::array<MaskedRowFn, 5>, 4> kFillMaskedTable = MaskedTable<FillMasked>::table();

int size_index(size_t size1) { return size1 == 1 ? 0 : size1 == 2 ? 1 : size1 == 4 ? 2 : 3; }

// The row loop for a matrix of type `type` under a mask of mask_cn channels: a mask with one
// channel per scalar is a one-channel mask over the scalars.
struct MaskedPlan {
  MaskedRowFn fn;
  int cn;           // scalars per masked element
  size_t per_elem;  // masked elements per matrix element
};

MaskedPlan masked_plan(const std::array<std::array<MaskedRowFn, 5>, 4>& table, int type, int mask_cn) {
  const int cn = OV_MAT_CN(type);
  const int i = size_index(OV_ELEM_SIZE1(type));
  if (mask_cn == cn && cn > 1) return {table[static_cast<size_t>(i)][1], 1, static_cast<size_t>(cn)};
  return {table[static_cast<size_t>(i)][static_cast<size_t>(cn <= 4 ? cn : 0)], cn, 1};
}

// A usable mask: 8-bit, one channel or the matrix's count, the matrix's shape.
void check_mask(const Mat& mask, const Mat& m, const char* func) {
  if (mask.depth() != OV_8U) throw_arguments_error("the mask must have 8-bit elements", func);
  if (mask.channels() != 1 && mask.channels() != m.channels())
    throw_arguments_error("the mask has " + std::to_string(mask.channels()) + " channels, the matrix " +
                              std::to_string(m.channels()),
                          func);
  if (!same_shape(mask, m)) throw_arguments_error("the mask and the matrix differ in size", func);
  if (mask.data == nullptr && mask.total() > 0) throw_arguments_error("the mask has no data", func);
}

// Runs a masked row loop over dst (and src, for copies) under mask.
void run_masked(const MaskedPlan& plan, const Mat* src, const unsigned char* value, Mat& dst, const Mat& mask) {
  const RunWalk w = walk_of(dst, {&dst, &mask, src});
  if (w.count() == 0) return;
  const size_t esz = dst.elem_size();
  const size_t mask_esz = mask.elem_size();
  detail::for_runs_in_bands(w, esz + mask_esz, [&](int r, size_t n) {
    const unsigned char* s = src != nullptr ? w.at(*src, r) : value;
    plan.fn(s, w.at(dst, r), w.at(mask, r), n * plan.per_elem, plan.cn);
  });
}

// ---- fill values -------------------------------------------------------------------------

// The element (esz bytes) that fills a matrix of `type`: one value per channel from vals, or
// vals[0] in every channel when broadcast.
void make_pattern(int type, const double* vals, bool broadcast, unsigned char* pattern) {
  const int cn = OV_MAT_CN(type);
  detail::visit_depth(OV_MAT_DEPTH(type), [&](auto tag) {
    using T = typename decltype(tag)::type;
    for (int c = 0; c < cn; ++c) {
      const T v = detail::saturate_cast<T>(broadcast ? vals[0] : vals[c]);
      std::memcpy(pattern + static_cast<size_t>(c) * sizeof(T), &v, sizeof(T));
    }
  });
}

// The values of an array given as a fill value: one number (broadcast) or one per channel.
std::vector<double> fill_values(const _InputArray& value, int cn, bool& broadcast) {
  const char* func = "ovix::Mat::set_to";
  const Mat v = value.get_mat();
  if (v.empty() || v.data == nullptr) throw_arguments_error("the fill value is empty", func);
  const size_t scalars = v.total() * static_cast<size_t>(v.channels());
  broadcast = scalars == 1;
  if (!broadcast && (scalars != static_cast<size_t>(cn) || !(v.total() == 1 || v.channels() == 1)))
    throw_arguments_error("the fill value has " + std::to_string(scalars) + " numbers for " + std::to_string(cn) +
                              " channels",
                          func);
  std::vector<double> out;
  out.reserve(scalars);
  const Mat packed = v.is_continuous() ? v : v.clone();
  detail::visit_depth(packed.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    const T* p = reinterpret_cast<const T*>(packed.data);
    for (size_t i = 0; i < scalars; ++i) out.push_back(detail::to_double(p[i]));
  });
  return out;
}

}  // namespace

// ---- the members -------------------------------------------------------------------------

void Mat::copy_to(OutputArray out) const {
  if (!out.needed()) return;
  if (empty() || data == nullptr) {
    out.release();
    return;
  }
  const Mat src = *this;  // holds the data should the destination be this very matrix
  out.create(dims, size.p, type());
  Mat& dst = out.get_mat_ref();
  if (dst.data == src.data) return;  // copying a matrix onto itself
  const RunWalk w = walk_of(src, {&src, &dst});
  const size_t esz = src.elem_size();
  detail::for_runs_in_bands(w, esz, [&](int r, size_t n) { std::memcpy(w.at(dst, r), w.at(src, r), n * esz); });
}

void Mat::copy_to(OutputArray out, const Mat& mask) const {
  if (mask.empty()) {
    copy_to(out);
    return;
  }
  if (!out.needed()) return;
  check_mask(mask, *this, "ovix::Mat::copy_to");
  const Mat src = *this;
  const Mat mask_held = mask;  // the mask may be the destination
  const unsigned char* old_data = out.kind() == _InputArray::kMat ? out.get_mat_ref().data : nullptr;
  out.create(dims, size.p, type());
  Mat& dst = out.get_mat_ref();
  if (dst.data == src.data) return;
  if (dst.data != old_data || old_data == nullptr) dst.set_to(0.0);  // new data starts as zeros
  run_masked(masked_plan(kCopyMaskedTable, type(), mask_held.channels()), &src, nullptr, dst, mask_held);
}

void Mat::convert_to(OutputArray out, int rtype, double alpha, double beta) const {
  if (!out.needed()) return;
  if (empty() || data == nullptr) {
    out.release();
    return;
  }
  const int dtype = rtype < 0 ? type() : OV_MAKETYPE(OV_MAT_DEPTH(rtype), channels());
  const bool scaled = !(alpha == 1.0 && beta == 0.0);
  if (dtype == type() && !scaled) {
    copy_to(out);
    return;
  }
  const Mat src = *this;
  out.create(dims, size.p, dtype);
  Mat& dst = out.get_mat_ref();
  const ConvertRowFn fn = kConvertTable[static_cast<size_t>(src.depth())][static_cast<size_t>(OV_MAT_DEPTH(dtype))];
  const RunWalk w = walk_of(src, {&src, &dst});
  const size_t cn = static_cast<size_t>(channels());
  detail::for_runs_in_bands(w, src.elem_size() + dst.elem_size(),
                            [&](int r, size_t n) { fn(w.at(src, r), w.at(dst, r), n * cn, alpha, beta, scaled); });
}

void Mat::assign_to(Mat& m, int type_) const {
  if (type_ < 0 || OV_MAT_DEPTH(type_) == depth()) {
    if (&m != this) m = *this;
    return;
  }
  convert_to(m, type_);
}

Mat& Mat::set_to(InputArray value, const Mat& mask) {
  const int cn = channels();
  bool broadcast = false;
  const std::vector<double> vals = fill_values(value, cn, broadcast);
  if (empty() || data == nullptr) return *this;
  unsigned char pattern[OV_CN_MAX * 8];
  make_pattern(type(), vals.data(), broadcast, pattern);
  const size_t esz = elem_size();
  if (mask.empty()) {
    const RunWalk w = walk_of(*this, {this});
    detail::for_runs_in_bands(w, esz, [&](int r, size_t n) { detail::fill_run(w.at(*this, r), n, pattern, esz); });
    return *this;
  }
  check_mask(mask, *this, "ovix::Mat::set_to");
  if (mask.channels() == cn && cn > 1) {
    // One mask byte per scalar while the value differs per channel: the rare case, scalar by
    // scalar.
    const Mat held = mask;
    const RunWalk w = walk_of(*this, {this, &held});
    const size_t size1 = elem_size1();
    detail::for_runs_in_bands(w, esz + held.elem_size(), [&](int r, size_t n) {
      unsigned char* d = w.at(*this, r);
      const unsigned char* m = w.at(held, r);
      for (size_t i = 0; i < n * static_cast<size_t>(cn); ++i)
        if (m[i] != 0) std::memcpy(d + i * size1, pattern + (i % static_cast<size_t>(cn)) * size1, size1);
    });
    return *this;
  }
  run_masked(masked_plan(kFillMaskedTable, type(), 1), nullptr, pattern, *this, mask);
  return *this;
}

Mat& Mat::set_to(InputArray value) { return set_to(value, Mat()); }

Mat& Mat::set_to(double value, const Mat& mask) { return set_to(_InputArray(value), mask); }
Mat& Mat::set_to(double value) { return set_to(_InputArray(value), Mat()); }

Mat& Mat::set_to(const Scalar& s, const Mat& mask) {
  const int cn = channels();
  if (cn > 4) throw_arguments_error("a scalar fills at most 4 channels", "ovix::Mat::set_to");
  const Mat value(1, cn, OV_64FC1, const_cast<double*>(s.val));
  return set_to(_InputArray(value), mask);
}
Mat& Mat::set_to(const Scalar& s) { return set_to(s, Mat()); }

}  // namespace ovix
