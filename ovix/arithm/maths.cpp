// Per-element mathematical functions: square root, exponent, logarithm, power, the scaled
// absolute value, and the magnitude, angle and coordinates of 2-D vectors, run by the
// element-wise engine on floating-point elements (pow and the scaled absolute value compute
// integer elements in double).

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "core/detail/errors.h"
#include "engine/kernels/elementwise.h"
#include "engine/kernels/row_kernels.h"

namespace ovix {
namespace detail {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct ScaleAbs {
  template <class T>
  static T apply(T a, T, const OpParams& p) {
    return std::abs(a * static_cast<T>(p.alpha) + static_cast<T>(p.beta));
  }
};

struct Sqrt {
  template <class T>
  static T apply(T a, T, const OpParams&) {
    return std::sqrt(a);
  }
};

// e^x for floats without a library call, so that the loop vectorises: x = n ln2 + r with
// |r| <= ln2 / 2 (ln2 split in two parts so that n ln2 is exact enough), e^r by a degree-6
// polynomial (relative error about 1e-7), and 2^n built from its bits in two halves so that every
// n of the range gives normal floats.  Results below the smallest normal float are 0; above the
// largest, inf; NaN stays NaN.
inline float exp_float(float x) {
  constexpr float kHi = 88.7228394f, kLo = -87.3365479f;
  const float xc = x < kLo ? kLo : (x > kHi ? kHi : (x == x ? x : 0.0f));  // NaN: any finite value
  // Round to nearest by the 1.5 * 2^23 shift (|xc log2 e| < 2^22).
  const float n = (xc * 1.44269504088896341f + 12582912.0f) - 12582912.0f;
  float r = xc - n * 0.693359375f;
  r = r - n * -2.12194440e-4f;
  float p = 1.9875691500e-4f;
  p = p * r + 1.3981999507e-3f;
  p = p * r + 8.3334519073e-3f;
  p = p * r + 4.1665795894e-2f;
  p = p * r + 1.6666665459e-1f;
  p = p * r + 5.0000001201e-1f;
  p = p * r * r + r + 1.0f;
  const int32_t k = static_cast<int32_t>(n);
  const int32_t k1 = k >> 1, k2 = k - k1;
  const float s1 = __builtin_bit_cast(float, static_cast<uint32_t>(k1 + 127) << 23);
  const float s2 = __builtin_bit_cast(float, static_cast<uint32_t>(k2 + 127) << 23);
  float e = p * s1 * s2;
  e = x < kLo ? 0.0f : e;
  e = x > kHi ? std::numeric_limits<float>::infinity() : e;
  return x != x ? x : e;
}

struct Exp {
  template <class T>
  static T apply(T a, T, const OpParams&) {
    if constexpr (std::is_same_v<T, float>) {
      return exp_float(a);
    } else {
      return std::exp(a);
    }
  }
};

struct Log {
  template <class T>
  static T apply(T a, T, const OpParams&) {
    return std::log(a);
  }
};

// Powers: the common exponents have loops of their own, so that the loop holds no branch on the
// exponent and 2, 0.5 and -0.5 vectorise.
struct PowSquare {
  template <class T>
  static T apply(T a, T, const OpParams&) {
    return a * a;
  }
};

struct PowHalf {
  template <class T>
  static T apply(T a, T, const OpParams&) {
    return std::sqrt(std::abs(a));
  }
};

struct PowMinusHalf {
  template <class T>
  static T apply(T a, T, const OpParams&) {
    return T(1) / std::sqrt(std::abs(a));
  }
};

struct PowInteger {
  template <class T>
  static T apply(T a, T, const OpParams& p) {
    return static_cast<T>(std::pow(a, static_cast<T>(p.scale)));
  }
};

struct PowReal {
  template <class T>
  static T apply(T a, T, const OpParams& p) {
    return static_cast<T>(std::pow(std::abs(a), static_cast<T>(p.scale)));
  }
};

struct Magnitude {
  template <class T>
  static T apply(T a, T b, const OpParams&) {
    return std::sqrt(a * a + b * b);
  }
};

// atan2 in [0, full turn): the origin (either signed zero) gives 0, and an angle that rounds up
// to the full turn wraps to 0.
struct Phase {
  template <class T>
  static T apply(T x, T y, const OpParams& p) {
    const T turn = static_cast<T>(2 * kPi * p.scale);
    T r = static_cast<T>(std::atan2(y, x) * static_cast<T>(p.scale));
    r = r < T(0) ? r + turn : r;
    r = r >= turn ? T(0) : r;
    return (x == T(0) && y == T(0)) ? T(0) : r + T(0);
  }
};

struct PolarX {
  template <class T>
  static T apply(T magnitude, T angle, const OpParams& p) {
    return magnitude * std::cos(angle * static_cast<T>(p.scale));
  }
};

struct PolarY {
  template <class T>
  static T apply(T magnitude, T angle, const OpParams& p) {
    return magnitude * std::sin(angle * static_cast<T>(p.scale));
  }
};

OVIX_DEFINE_FLOAT_KERNELS(ScaleAbs)
OVIX_DEFINE_FLOAT_KERNELS(Sqrt)
OVIX_DEFINE_LONG_FLOAT_KERNELS(Exp)
OVIX_DEFINE_FLOAT_KERNELS(Log)
OVIX_DEFINE_FLOAT_KERNELS(PowSquare)
OVIX_DEFINE_FLOAT_KERNELS(PowHalf)
OVIX_DEFINE_FLOAT_KERNELS(PowMinusHalf)
OVIX_DEFINE_FLOAT_KERNELS(PowInteger)
OVIX_DEFINE_FLOAT_KERNELS(PowReal)
OVIX_DEFINE_FLOAT_KERNELS(Magnitude)
OVIX_DEFINE_FLOAT_KERNELS(Phase)
OVIX_DEFINE_FLOAT_KERNELS(PolarX)
OVIX_DEFINE_FLOAT_KERNELS(PolarY)

const KernelRow& pow_kernels(double power) {
  if (power == 2) return PowSquare_kernels;
  if (power == 0.5) return PowHalf_kernels;
  if (power == -0.5) return PowMinusHalf_kernels;
  if (power == std::nearbyint(power)) return PowInteger_kernels;
  return PowReal_kernels;
}

}  // namespace

const KernelRow& math_kernels(ElementOp op, const OpParams& params) {
  switch (op) {
    case ElementOp::kScaleAbs: return ScaleAbs_kernels;
    case ElementOp::kSqrt: return Sqrt_kernels;
    case ElementOp::kExp: return Exp_kernels;
    case ElementOp::kLog: return Log_kernels;
    case ElementOp::kPow: return pow_kernels(params.scale);
    case ElementOp::kMagnitude: return Magnitude_kernels;
    case ElementOp::kPhase: return Phase_kernels;
    case ElementOp::kPolarX: return PolarX_kernels;
    case ElementOp::kPolarY: return PolarY_kernels;
    default: break;
  }
  throw_arguments_error("not a mathematical function", "ovix::math_kernels");
}

}  // namespace detail
}  // namespace ovix
