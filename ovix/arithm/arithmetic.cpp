// Per-element arithmetic: the functors of add, subtract, multiply, divide, absdiff, min, max and
// the weighted sum, run by the element-wise engine.  Scaled float results are computed in double
// and rounded once to the element type.

#include "engine/kernels/elementwise.h"
#include "engine/kernels/row_kernels.h"
#include "core/detail/cpu_targets.h"
#include "core/detail/errors.h"

namespace ovix {
namespace detail {
namespace {

template <class T>
constexpr bool is_float = std::is_floating_point_v<T>;

struct Add {
  template <class T>
  static T apply(T a, T b, const OpParams&) {
    if constexpr (is_float<T>) {
      return a + b;
    } else if constexpr (std::is_unsigned_v<T>) {
      // The unsigned saturating idiom the compiler turns into one saturating vector add.
      const T s = static_cast<T>(a + b);
      return s < a ? std::numeric_limits<T>::max() : s;
    } else if constexpr (sizeof(T) == 4) {
      return static_cast<T>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));  // 32-bit sums wrap
    } else {
      return clamp_to<T>(int{a} + int{b});
    }
  }
};

struct Subtract {
  template <class T>
  static T apply(T a, T b, const OpParams&) {
    if constexpr (is_float<T>) {
      return a - b;
    } else if constexpr (std::is_unsigned_v<T>) {
      return a > b ? static_cast<T>(a - b) : T(0);
    } else if constexpr (sizeof(T) == 4) {
      return static_cast<T>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
    } else {
      return clamp_to<T>(int{a} - int{b});
    }
  }
};

struct Multiply {
  template <class T>
  static T apply(T a, T b, const OpParams& p) {
    if constexpr (is_float<T>) {
      return static_cast<T>(static_cast<double>(a) * static_cast<double>(b) * p.scale);
    } else {
      return round_to<T>(static_cast<double>(a) * static_cast<double>(b) * p.scale);
    }
  }
};

// Integer products of 8- and 16-bit values are exact in int64: the unscaled product needs no
// floating point.
struct MultiplyUnscaled {
  template <class T>
  static T apply(T a, T b, const OpParams&) {
    if constexpr (is_float<T>) {
      return a * b;
    } else {
      return clamp_to<T>(static_cast<int64_t>(a) * static_cast<int64_t>(b));
    }
  }
};

struct Divide {
  template <class T>
  static T apply(T a, T b, const OpParams& p) {
    if constexpr (is_float<T>) {
      return static_cast<T>(static_cast<double>(a) * p.scale / static_cast<double>(b));
    } else {
      const double q = static_cast<double>(a) * p.scale / static_cast<double>(b == 0 ? T(1) : b);
      return b == 0 ? T(0) : round_to<T>(q);
    }
  }
};

struct ScaleDivide {
  template <class T>
  static T apply(T, T b, const OpParams& p) {
    if constexpr (is_float<T>) {
      return static_cast<T>(p.scale / static_cast<double>(b));
    } else {
      const double q = p.scale / static_cast<double>(b == 0 ? T(1) : b);
      return b == 0 ? T(0) : round_to<T>(q);
    }
  }
};

struct Absdiff {
  template <class T>
  static T apply(T a, T b, const OpParams&) {
    if constexpr (is_float<T>) {
      return std::abs(a - b);
    } else {
      const exact_sum_t<T> d = static_cast<exact_sum_t<T>>(a) - static_cast<exact_sum_t<T>>(b);
      return clamp_to<T>(d < 0 ? -d : d);
    }
  }
};

struct Min {
  template <class T>
  static T apply(T a, T b, const OpParams&) {
    return b < a ? b : a;
  }
};

struct Max {
  template <class T>
  static T apply(T a, T b, const OpParams&) {
    return a < b ? b : a;
  }
};

struct Weighted {
  template <class T>
  static T apply(T a, T b, const OpParams& p) {
    return round_to<T>(static_cast<double>(a) * p.alpha + static_cast<double>(b) * p.beta + p.gamma);
  }
};

// The quotients in double of an integer-valued division: 0 for a zero divisor.
struct IntegerDivide {
  template <class T>
  static T apply(T a, T b, const OpParams& p) {
    return b == 0 ? T(0) : static_cast<T>(a * p.scale / b);
  }
};

struct IntegerScaleDivide {
  template <class T>
  static T apply(T, T b, const OpParams& p) {
    return b == 0 ? T(0) : static_cast<T>(p.scale / b);
  }
};

OVIX_DEFINE_FLOAT_KERNELS(IntegerDivide)
OVIX_DEFINE_FLOAT_KERNELS(IntegerScaleDivide)
OVIX_DEFINE_KERNELS(Add, same_t)
OVIX_DEFINE_KERNELS(Subtract, same_t)
OVIX_DEFINE_KERNELS(Multiply, same_t)
OVIX_DEFINE_KERNELS(MultiplyUnscaled, same_t)
OVIX_DEFINE_KERNELS(Divide, same_t)
OVIX_DEFINE_KERNELS(ScaleDivide, same_t)
OVIX_DEFINE_KERNELS(Absdiff, same_t)
OVIX_DEFINE_KERNELS(Min, same_t)
OVIX_DEFINE_KERNELS(Max, same_t)
OVIX_DEFINE_KERNELS(Weighted, same_t)

// 8-bit weighted sums run on a hand-vectorised kernel of the same results where the CPU and the
// kernel tier limit allow: one table per kernel the CPU has, the portable table last.
const KernelRow& weighted_kernels() {
  struct Tiered {
    int tier;
    KernelRow row;
  };
  static const std::vector<Tiered> tables = [] {
    std::vector<Tiered> t;
    for (const TieredKernel& k : weighted_u8_simd_kernels()) {
      t.push_back({k.tier, Weighted_kernels});
      t.back().row.by_depth[OV_8U] = k.fn;
    }
    t.push_back({OVIX_CPU_TIER_BASELINE, Weighted_kernels});
    return t;
  }();
  for (const Tiered& t : tables) {
    if (t.tier <= kernel_tier_limit()) return t.row;
  }
  return tables.back().row;
}

}  // namespace

const KernelRow& integer_quotient_kernels(ElementOp op) {
  return op == ElementOp::kScaleDivide ? IntegerScaleDivide_kernels : IntegerDivide_kernels;
}

const KernelRow& arithmetic_kernels(ElementOp op, const OpParams& params) {
  switch (op) {
    case ElementOp::kAdd: return Add_kernels;
    case ElementOp::kSubtract: return Subtract_kernels;
    case ElementOp::kMultiply: return params.scale == 1 ? MultiplyUnscaled_kernels : Multiply_kernels;
    case ElementOp::kDivide: return Divide_kernels;
    case ElementOp::kScaleDivide: return ScaleDivide_kernels;
    case ElementOp::kAbsdiff: return Absdiff_kernels;
    case ElementOp::kMin: return Min_kernels;
    case ElementOp::kMax: return Max_kernels;
    case ElementOp::kWeighted: return weighted_kernels();
    default: break;
  }
  throw_arguments_error("not an arithmetic operation", "ovix::arithmetic_kernels");
}

}  // namespace detail
}  // namespace ovix
