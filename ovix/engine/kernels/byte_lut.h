#pragma once
// Byte-to-byte table lookup on vector registers.  A plain loop over the bytes does one load and
// one store per byte and no compiler vectorises it; the kernels here look up a whole vector of
// bytes at once.  They return exactly what d[i] = table[s[i]] gives.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ovix {
namespace detail {

// d[i] = table[s[i]] for i < n; s and d may be the same row.
using ByteLutKernel = void (*)(const uint8_t* table, const uint8_t* s, uint8_t* d, size_t n);

// The kernels this CPU (and this build's target) has, fastest first, each with the CPU tier it
// needs; the plain loop is last.
struct TieredByteLut {
  int tier;
  ByteLutKernel fn;
};
const std::vector<TieredByteLut>& byte_lut_tiers();
// The fastest kernel the kernel tier limit allows (core/detail/cpu_targets.h).
ByteLutKernel byte_lut_kernel();

}  // namespace detail
}  // namespace ovix
