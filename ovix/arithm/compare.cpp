// Per-element comparisons: 255 where the relation holds, 0 elsewhere.

#include "core/detail/errors.h"
#include "engine/kernels/elementwise.h"
#include "engine/kernels/row_kernels.h"

namespace ovix {
namespace detail {
namespace {

// Each relation becomes a small functor expanded into its own set of kernels, and compare_kernels
// maps an operation code to the matching set.
template <class T>
inline uint8_t mask_of(bool v) {
  // True converts to 1 and negates to -1, whose low eight bits are 255; false stays 0, so no
  // branch is needed.
  return static_cast<uint8_t>(-static_cast<int>(v));
}

// The expression is pasted into apply, so it must be written in terms of a and b. With a
// floating-point T, a NaN operand gives 0 for every relation except !=, which gives 255.
#define OVIX_COMPARE(Name, expr)                              \
  struct Name {                                               \
    template <class T>                                        \
    static uint8_t apply(T a, T b, const OpParams&) {         \
      return mask_of<T>(expr);                                \
    }                                                         \
  };                                                          \
  OVIX_DEFINE_KERNELS(Name, mask_t)

OVIX_COMPARE(CmpEQ, a == b)
OVIX_COMPARE(CmpGT, a > b)
OVIX_COMPARE(CmpGE, a >= b)
OVIX_COMPARE(CmpLT, a < b)
OVIX_COMPARE(CmpLE, a <= b)
OVIX_COMPARE(CmpNE, a != b)
#undef OVIX_COMPARE

}  // namespace

const KernelRow& compare_kernels(ElementOp op) {
  switch (op) {
    case ElementOp::kCmpEQ: return CmpEQ_kernels;
    case ElementOp::kCmpGT: return CmpGT_kernels;
    case ElementOp::kCmpGE: return CmpGE_kernels;
    case ElementOp::kCmpLT: return CmpLT_kernels;
    case ElementOp::kCmpLE: return CmpLE_kernels;
    case ElementOp::kCmpNE: return CmpNE_kernels;
    default: break;
  }
  // Any operation outside the six cases breaks out to here, since there is no kernel set to return
  // a reference to.
  throw_arguments_error("not a comparison", "ovix::compare_kernels");
}

}  // namespace detail
}  // namespace ovix
