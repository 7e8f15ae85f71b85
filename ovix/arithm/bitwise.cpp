// Per-element bitwise logic.  The engine hands these kernels the operands' bytes whatever their
// depth, so one byte loop serves every element type.

#include "core/detail/cpu_targets.h"
#include "core/detail/errors.h"
#include "engine/kernels/elementwise.h"
#include "engine/kernels/row_kernels.h"

namespace ovix {
namespace detail {
namespace {

// The expression is pasted as text, so it must name its operands a and b; b is marked maybe_unused
// because an expression may read only a. Small integers promote to int before the operator runs,
// and the cast drops the extra high bits: for the byte 0x0F, ~a is 0xFFFFFFF0 and the result 0xF0.
// The table repeats one byte kernel in its eight slots, so n has to count bytes, not elements.
#define OVIX_BITWISE(Name, expr)                                                                                      \
  struct Name {                                                                                                       \
    template <class T>                                                                                                \
    static T apply(T a, [[maybe_unused]] T b, const OpParams&) {                                                      \
      return static_cast<T>(expr);                                                                                    \
    }                                                                                                                 \
  };                                                                                                                  \
  OVIX_CPU_CLONES(void, Name##_bytes, (const void* a, const void* b, void* d, size_t n, const OpParams& p),           \
                  (a, b, d, n, p)) {                                                                                  \
    binary_row<Name, uint8_t, uint8_t>(a, b, d, n, p);                                                                \
  }                                                                                                                   \
  const KernelRow Name##_kernels{{Name##_bytes, Name##_bytes, Name##_bytes, Name##_bytes, Name##_bytes, Name##_bytes, \
                                  Name##_bytes, Name##_bytes}};

// No bit depends on a neighbouring byte, so splitting elements changes nothing: 0x1234 & 0x00FF
// gives 0x34 and 0x00 bytewise, which is 0x0034.
OVIX_BITWISE(And, a & b)
OVIX_BITWISE(Or, a | b)
OVIX_BITWISE(Xor, a ^ b)
OVIX_BITWISE(Not, ~a)
#undef OVIX_BITWISE

}  // namespace

// The reference stays valid after the call because the tables are namespace-scope constants.
const KernelRow& bitwise_kernels(ElementOp op) {
  switch (op) {
    case ElementOp::kAnd: return And_kernels;
    case ElementOp::kOr: return Or_kernels;
    case ElementOp::kXor: return Xor_kernels;
    // The second operand is ignored here; bitwise_not passes its source twice.
    case ElementOp::kNot: return Not_kernels;
    default: break;
  }
  // Reached for an operation without a case above, such as kAdd.
  throw_arguments_error("not a bitwise operation", "ovix::bitwise_kernels");
}

}  // namespace detail
}  // namespace ovix
