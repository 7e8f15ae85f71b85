// Whole-array statistics on the reduction engine: sums, means and standard deviations, norms,
// normalisation and PSNR.  Each operation file-local functor below supplies one fold; integer
// elements accumulate exactly in 64-bit integers (squares of 32-bit ones in double), floating-
// point elements in double.

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

#include <meridex/geometry.h>

#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "detail/reduce.h"
#include "ovix/arithm/reductions.h"

namespace ovix {

using detail::Partial;
using detail::throw_arguments_error;

namespace {

// The accumulator of sums of T: exact 64-bit integers for integer elements, double otherwise.
template <class T>
using sum_t = std::conditional_t<std::is_integral_v<T>, int64_t, double>;
// The accumulator of sums of squares: 64-bit integers while the squares of 16-bit values fit.
template <class T>
using square_sum_t = std::conditional_t<std::is_integral_v<T> && sizeof(T) <= 2, int64_t, double>;

template <class T>
inline sum_t<T> as_sum(T v) {
  if constexpr (std::is_integral_v<T>) {
    return static_cast<int64_t>(v);
  } else {
    return detail::to_double(v);
  }
}

// The element, or the difference of the two elements, in its accumulator type.
template <bool Diff, class T>
inline sum_t<T> value(T a, T b) {
  if constexpr (Diff) {
    return as_sum(a) - as_sum(b);
  } else {
    (void)b;
    return as_sum(a);
  }
}

// Sums and squares of 8- and 16-bit elements fold into the narrowest lanes that hold kLaneSteps
// of them: 16 bits for 128 bytes, 32 bits for 2^14 elements below 2^16 each.
template <class T, class = void>
struct SumLanes {};
template <class T>
struct SumLanes<T, std::enable_if_t<std::is_integral_v<T> && sizeof(T) == 1>> {
  using Lane = std::conditional_t<std::is_signed_v<T>, int16_t, uint16_t>;
  static constexpr size_t kLaneSteps = 128;
};
template <class T>
struct SumLanes<T, std::enable_if_t<std::is_integral_v<T> && sizeof(T) == 2>> {
  using Lane = std::conditional_t<std::is_signed_v<T>, int32_t, uint32_t>;
  static constexpr size_t kLaneSteps = size_t{1} << 14;
};

template <class T>
struct SumOp : SumLanes<T> {
  using Acc = sum_t<T>;
  Acc identity() const { return 0; }
  template <class L>
  L step(L lane, T a, T, size_t) const {
    return static_cast<L>(lane + static_cast<L>(as_sum(a)));
  }
  Acc merge(Acc x, Acc y) const { return x + y; }
};

// The square of an 8- or 16-bit value, exact in 32 bits (squares below 2^8 in 16 bits, which lets
// them be computed 16 to a vector).
template <class T>
inline uint32_t square32(T v) {
  if constexpr (sizeof(T) == 1) {
    const int16_t w = v;
    return static_cast<uint16_t>(w * w);
  } else if constexpr (std::is_signed_v<T>) {
    const int32_t w = v;
    return static_cast<uint32_t>(w * w);
  } else {
    const uint32_t w = v;
    return w * w;
  }
}

// |a|, or |a - b|, of 8- or 16-bit elements in the unsigned type of their width (a byte's
// magnitude is below 2^8, a 16-bit one's below 2^16).
template <bool Diff, class T>
inline std::make_unsigned_t<T> magnitude(T a, T b) {
  using Wide = std::conditional_t<sizeof(T) == 1, int16_t, int32_t>;
  const Wide v = static_cast<Wide>(Diff ? Wide{a} - Wide{b} : Wide{a});
  return static_cast<std::make_unsigned_t<T>>(v < 0 ? -v : v);
}

// Sums of magnitudes fold as sums do, in unsigned lanes.
template <class T, class = void>
struct MagnitudeLanes {};
template <class T>
struct MagnitudeLanes<T, std::enable_if_t<std::is_integral_v<T> && sizeof(T) <= 2>> {
  using Lane = std::conditional_t<sizeof(T) == 1, uint16_t, uint32_t>;
  static constexpr size_t kLaneSteps = sizeof(T) == 1 ? 128 : size_t{1} << 14;
};

template <class T, class = void>
struct SquareLanes {};
template <class T>
struct SquareLanes<T, std::enable_if_t<std::is_integral_v<T> && sizeof(T) == 1>> {
  using Lane = uint32_t;
  static constexpr size_t kLaneSteps = size_t{1} << 14;
};
template <class T>
struct SquareLanes<T, std::enable_if_t<std::is_integral_v<T> && sizeof(T) == 2>> {
  using Lane = uint64_t;
  static constexpr size_t kLaneSteps = size_t{1} << 30;
};

template <class T>
struct SquareSumOp : SquareLanes<T> {
  using Acc = square_sum_t<T>;
  Acc identity() const { return 0; }
  template <class L>
  L step(L lane, T a, T, size_t) const {
    if constexpr (std::is_integral_v<T> && sizeof(T) <= 2) {
      return lane + static_cast<L>(square32(a));
    } else {
      const Acc v = static_cast<Acc>(as_sum(a));
      return lane + v * v;
    }
  }
  Acc merge(Acc x, Acc y) const { return x + y; }
};

// Squares of the distances from each lane's channel mean.
template <class T>
struct CentredSquareSumOp {
  using Acc = double;
  std::array<double, 4 * detail::kLanesPerChannel> centre{};
  Acc identity() const { return 0; }
  Acc step(Acc lane, T a, T, size_t j) const {
    const double d = detail::to_double(a) - centre[j];
    return lane + d * d;
  }
  Acc merge(Acc x, Acc y) const { return x + y; }
};

template <bool Diff, class T>
struct NormInfOp {
  using Acc = sum_t<T>;
  Acc identity() const { return 0; }
  Acc step(Acc lane, T a, T b, size_t) const {
    const Acc v = value<Diff>(a, b);
    const Acc m = v < 0 ? -v : v;
    return lane < m ? m : lane;
  }
  Acc merge(Acc x, Acc y) const { return x < y ? y : x; }
};

template <bool Diff, class T>
struct NormL1Op : MagnitudeLanes<T> {
  using Acc = sum_t<T>;
  Acc identity() const { return 0; }
  template <class L>
  L step(L lane, T a, T b, size_t) const {
    if constexpr (std::is_integral_v<T> && sizeof(T) <= 2) {
      return static_cast<L>(lane + static_cast<L>(magnitude<Diff>(a, b)));
    } else {
      const Acc v = value<Diff>(a, b);
      return lane + (v < 0 ? -v : v);
    }
  }
  Acc merge(Acc x, Acc y) const { return x + y; }
};

template <bool Diff, class T>
struct NormL2SqrOp : SquareLanes<T> {
  using Acc = square_sum_t<T>;
  Acc identity() const { return 0; }
  template <class L>
  L step(L lane, T a, T b, size_t) const {
    if constexpr (std::is_integral_v<T> && sizeof(T) <= 2) {
      return lane + static_cast<L>(square32(magnitude<Diff>(a, b)));
    } else {
      const Acc v = static_cast<Acc>(value<Diff>(a, b));
      return lane + v * v;
    }
  }
  Acc merge(Acc x, Acc y) const { return x + y; }
};

// Set bits (Hamming) or non-zero bit pairs (Hamming2) of bytes, or of the bytes' exclusive or.
template <bool Diff, bool Pairs, class T>
struct HammingOp {
  using Acc = int64_t;
  Acc identity() const { return 0; }
  Acc step(Acc lane, T a, T b, size_t) const {
    unsigned v = Diff ? static_cast<unsigned>(a ^ b) : a;
    if (Pairs) v = (v | (v >> 1)) & 0x55u;
    return lane + __builtin_popcount(v);
  }
  Acc merge(Acc x, Acc y) const { return x + y; }
};

template <class T>
struct MinOp {
  using Acc = double;
  Acc identity() const { return std::numeric_limits<double>::infinity(); }
  Acc step(Acc lane, T a, T, size_t) const {
    const double v = detail::to_double(a);
    return v < lane ? v : lane;
  }
  Acc merge(Acc x, Acc y) const { return y < x ? y : x; }
};

template <class T>
struct MaxOp {
  using Acc = double;
  Acc identity() const { return -std::numeric_limits<double>::infinity(); }
  Acc step(Acc lane, T a, T, size_t) const {
    const double v = detail::to_double(a);
    return lane < v ? v : lane;
  }
  Acc merge(Acc x, Acc y) const { return x < y ? y : x; }
};

// Makers of the functors for the engine's depth visit.
template <template <class> class Op>
struct Make {
  template <class Tag>
  auto operator()(Tag) const {
    return Op<typename Tag::type>();
  }
};

template <template <bool, class> class Op, bool Diff>
struct MakeNorm {
  template <class Tag>
  auto operator()(Tag) const {
    return Op<Diff, typename Tag::type>();
  }
};

template <bool Diff, bool Pairs>
struct MakeHamming {
  template <class Tag>
  auto operator()(Tag) const {
    if constexpr (std::is_same_v<typename Tag::type, uint8_t>) {
      return HammingOp<Diff, Pairs, uint8_t>();
    } else {
      return detail::NoFold();  // Hamming norms take bytes only
    }
  }
};

// Makers of folds that take 8- and 16-bit integers only.
template <template <class> class Op>
struct MakeNarrow {
  template <class Tag>
  auto operator()(Tag) const {
    using T = typename Tag::type;
    if constexpr (std::is_integral_v<T> && sizeof(T) <= 2) {
      return Op<T>();
    } else {
      return detail::NoFold();
    }
  }
};

Scalar to_scalar(const Partial<>& p, int cn, double divisor) {
  Scalar s(0, 0, 0, 0);
  for (int c = 0; c < cn; ++c) s[c] = p.channel[static_cast<size_t>(c)] / divisor;
  return s;
}

void require_channels(const Mat& src, const char* func) {
  if (src.channels() > 4) throw_arguments_error("at most 4 channels", func);
}

// Per-channel means and population standard deviations of the selected elements.
void moments(const Mat& src, const Mat& mask, Scalar& mean, Scalar& stddev, const char* func) {
  require_channels(src, func);
  const int cn = src.channels();
  mean = stddev = Scalar(0, 0, 0, 0);
  const int depth = src.depth();
  if (depth == OV_8U || depth == OV_8S || depth == OV_16U || depth == OV_16S) {
    // Exact integer sums, of the elements and of their squares in one walk: the variance is
    // E[x^2] - E[x]^2 with a rounding error far below the elements' resolution.
    const auto [sums, squares] = detail::reduce_both(src, mask, MakeNarrow<SumOp>(), MakeNarrow<SquareSumOp>(), func);
    if (sums.pixels == 0) return;
    const double n = static_cast<double>(sums.pixels);
    mean = to_scalar(sums, cn, n);
    for (int c = 0; c < cn; ++c) {
      const double var = squares.channel[static_cast<size_t>(c)] / n - mean[c] * mean[c];
      stddev[c] = std::sqrt(std::max(0.0, var));
    }
    return;
  }
  // Floating-point and 32-bit elements: a second pass around the means, free of cancellation.
  const Partial<> sums = detail::reduce(src, nullptr, mask, Make<SumOp>(), func);
  if (sums.pixels == 0) return;
  const double n = static_cast<double>(sums.pixels);
  mean = to_scalar(sums, cn, n);
  const Partial<> centred = detail::reduce(
      src, nullptr, mask,
      [&](auto tag) {
        using T = typename decltype(tag)::type;
        if constexpr (std::is_integral_v<T> && sizeof(T) <= 2) {
          return detail::NoFold();  // summed exactly above
        } else {
          CentredSquareSumOp<T> op;
          for (size_t j = 0; j < op.centre.size(); ++j) op.centre[j] = mean[static_cast<int>(j % static_cast<size_t>(cn))];
          return op;
        }
      },
      func);
  for (int c = 0; c < cn; ++c) stddev[c] = std::sqrt(centred.channel[static_cast<size_t>(c)] / n);
}

// The mask of the pixels the regions cover, clipped to the image; the region forms take the
// image kinds the region statistics are defined for.
Mat region_mask(const Mat& src, const meridex::geometry::MultiPolygon2i& regions, const char* func) {
  const int type = src.type();
  if (type != OV_8UC1 && type != OV_8UC3 && type != OV_8UC4 && type != OV_16UC1)
    throw_arguments_error("the region form takes 8UC1, 8UC3, 8UC4 and 16UC1 images", func);
  if (src.dims != 2) throw_arguments_error("the region form takes two-dimensional images", func);
  Mat mask(src.rows, src.cols, OV_8UC1, Scalar(0, 0, 0, 0));
  mask.set_to(255.0, regions);
  return mask;
}

// The norm of one array (b null) or of the difference of two, channels together.
double norm_of(const Mat& a, const Mat* b, int type, const Mat& mask, const char* func) {
  if ((type == kNormHamming || type == kNormHamming2) && a.depth() != OV_8U)
    throw_arguments_error("Hamming norms take 8-bit elements", func);
  auto fold = [&](auto maker) { return detail::reduce(a, b, mask, maker, func); };
  Partial<> p;
  const bool diff = b != nullptr;
  switch (type) {
    case kNormInf: p = diff ? fold(MakeNorm<NormInfOp, true>()) : fold(MakeNorm<NormInfOp, false>()); break;
    case kNormL1: p = diff ? fold(MakeNorm<NormL1Op, true>()) : fold(MakeNorm<NormL1Op, false>()); break;
    case kNormL2:
    case kNormL2Sqr: p = diff ? fold(MakeNorm<NormL2SqrOp, true>()) : fold(MakeNorm<NormL2SqrOp, false>()); break;
    case kNormHamming: p = diff ? fold(MakeHamming<true, false>()) : fold(MakeHamming<false, false>()); break;
    case kNormHamming2: p = diff ? fold(MakeHamming<true, true>()) : fold(MakeHamming<false, true>()); break;
    default: throw_arguments_error("unknown norm type " + std::to_string(type), func);
  }
  double r = 0;
  for (int c = 0; c < a.channels(); ++c) {
    const double v = p.channel[static_cast<size_t>(c)];
    r = type == kNormInf ? std::max(r, v) : r + v;
  }
  return type == kNormL2 ? std::sqrt(r) : r;
}

int norm_kind(int norm_type, bool allow_relative, const char* func) {
  const int kind = norm_type & kNormTypeMask;
  const int rest = norm_type & ~(kNormTypeMask | (allow_relative ? kNormRelative : 0));
  if (rest != 0 || kind == 0 || kind == 3)
    throw_arguments_error("unknown norm type " + std::to_string(norm_type), func);
  return kind;
}

}  // namespace

Scalar sum(const Mat& src, const Mat& mask) {
  const char* func = "ovix::sum";
  require_channels(src, func);
  return to_scalar(detail::reduce(src, nullptr, mask, Make<SumOp>(), func), src.channels(), 1);
}

Scalar sum(const Mat& src, const meridex::geometry::MultiPolygon2i& regions) {
  return sum(src, region_mask(src, regions, "ovix::sum"));
}

Scalar mean(const Mat& src, const Mat& mask) {
  const char* func = "ovix::mean";
  require_channels(src, func);
  const Partial<> p = detail::reduce(src, nullptr, mask, Make<SumOp>(), func);
  if (p.pixels == 0) return Scalar(0, 0, 0, 0);
  return to_scalar(p, src.channels(), static_cast<double>(p.pixels));
}

Scalar mean(const Mat& src, const meridex::geometry::MultiPolygon2i& regions) {
  return mean(src, region_mask(src, regions, "ovix::mean"));
}

void mean_std_dev(const Mat& src, Scalar& mean, Scalar& stddev, const Mat& mask) {
  moments(src, mask, mean, stddev, "ovix::mean_std_dev");
}

void mean_std_dev(const Mat& src, Mat& mean, Mat& stddev, const Mat& mask) {
  Scalar m, s;
  moments(src, mask, m, s, "ovix::mean_std_dev");
  const int cn = src.channels();
  mean.create(cn, 1, OV_64FC1);
  stddev.create(cn, 1, OV_64FC1);
  for (int c = 0; c < cn; ++c) {
    mean.at<double>(c, 0) = m[c];
    stddev.at<double>(c, 0) = s[c];
  }
}

void mean_std_dev(const Mat& src, Scalar& mean, Scalar& stddev, const meridex::geometry::MultiPolygon2i& regions) {
  const char* func = "ovix::mean_std_dev";
  moments(src, region_mask(src, regions, func), mean, stddev, func);
}

double norm(InputArray src1, NormTypes norm_type, InputArray mask) {
  const char* func = "ovix::norm";
  const int kind = norm_kind(norm_type, false, func);
  const Mat a = src1.get_mat();
  return norm_of(a, nullptr, kind, mask.empty() ? Mat() : mask.get_mat(), func);
}

double norm(InputArray src1, InputArray src2, NormTypes norm_type, InputArray mask) {
  const char* func = "ovix::norm";
  const int kind = norm_kind(norm_type, true, func);
  const Mat a = src1.get_mat(), b = src2.get_mat();
  const Mat m = mask.empty() ? Mat() : mask.get_mat();
  const double d = norm_of(a, &b, kind, m, func);
  if ((norm_type & kNormRelative) == 0) return d;
  return d / (norm_of(b, nullptr, kind, m, func) + DBL_EPSILON);
}

void normalize(InputArray src, InputOutputArray dst, double alpha, double beta, NormTypes norm_type, int dtype,
               InputArray mask) {
  const char* func = "ovix::normalize";
  const Mat s = src.get_mat();
  const Mat m = mask.empty() ? Mat() : mask.get_mat();
  double scale = 1, shift = 0;
  if (norm_type == kNormMinMax) {
    const Partial<> lo = detail::reduce(s, nullptr, m, Make<MinOp>(), func);
    const Partial<> hi = detail::reduce(s, nullptr, m, Make<MaxOp>(), func);
    double smin = std::numeric_limits<double>::infinity(), smax = -smin;
    for (int c = 0; c < s.channels(); ++c) {
      smin = std::min(smin, lo.channel[static_cast<size_t>(c)]);
      smax = std::max(smax, hi.channel[static_cast<size_t>(c)]);
    }
    const double dmin = std::min(alpha, beta), dmax = std::max(alpha, beta);
    if (lo.pixels == 0) smin = smax = 0;
    scale = smax - smin > DBL_EPSILON ? (dmax - dmin) / (smax - smin) : 0;
    shift = dmin - smin * scale;
  } else if (norm_type == kNormInf || norm_type == kNormL1 || norm_type == kNormL2) {
    const double n = norm_of(s, nullptr, norm_type, m, func);
    scale = n > DBL_EPSILON ? alpha / n : 0;
  } else {
    throw_arguments_error("normalize takes kNormInf, kNormL1, kNormL2 or kNormMinMax", func);
  }
  const int rtype = dtype < 0 ? s.type() : OV_MAKETYPE(OV_MAT_DEPTH(dtype), s.channels());
  if (m.empty()) {
    s.convert_to(dst, rtype, scale, shift);
    return;
  }
  Mat scaled;
  s.convert_to(scaled, rtype, scale, shift);
  scaled.copy_to(dst, m);
}

double psnr(const Mat& src1, const Mat& src2, double R) {
  const char* func = "ovix::psnr";
  if (src1.type() != src2.type()) throw_arguments_error("the arrays must have one type", func);
  if (src1.empty()) throw_arguments_error("the arrays are empty", func);
  const double squares = norm_of(src1, &src2, kNormL2Sqr, Mat(), func);
  const double mse = squares / (static_cast<double>(src1.total()) * src1.channels());
  if (mse == 0) return std::numeric_limits<double>::infinity();
  return 10 * std::log10(R * R / mse);
}

}  // namespace ovix
