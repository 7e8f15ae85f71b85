#pragma once
// Runtime queries and settings (version, threads, ticks, processor features), small numeric
// helpers, the half-precision value and the bit views of 16-, 32- and 64-bit numbers.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ovix/core/check.h"

namespace ovix {

std::string get_version_string();
int get_version_major();
int get_version_minor();
int get_version_revision();

// The threads of the library's pool (see parallel.h): 0 runs everything on the calling thread,
// a negative count restores the default (the processor count).
void set_thread_num(int nthreads);
int get_thread_num();
int get_thread_maximum_num();
// The index of the calling thread inside a parallel region of the pool, 0 outside.
int get_thread_id();
// Pins the pool's threads to these processors (0 .. min(cores - 1, 63)); an empty list lifts the
// pinning.  ArgumentsError for an id outside that range.
void set_cpu_affinity(const std::vector<int>& core_ids);
std::vector<int> get_cpu_affinity();
void set_allow_nested_threads(bool allow);
bool get_allow_nested_threads();
const char* current_parallel_framework();

// A monotonic clock: ticks since an unspecified start, get_tick_frequency() ticks per second.
int64_t get_tick_count();
double get_tick_frequency();
// Whether the processor has the instructions the library's kernels are dispatched to (SSE4.2,
// AVX2 and FMA on x86-64).
bool check_cpu_intrins();

float cube_root(float val);
inline double cube_root(double val) { return std::cbrt(val); }
// atan2 in degrees, 0 to 360, accurate to about 0.3 degrees; the first argument is the y part.
float fast_atan2(float y, float x);

inline size_t get_elem_size(int type) {
  return static_cast<size_t>(((0x28442211u >> ((type & 7) * 4)) & 15u) * (((type >> 3) & 0x1ff) + 1));
}

// The check and the negation in wrapping 32-bit arithmetic (INT_MIN passes, as its own negation).
inline size_t align_size(size_t sz, int n) {
  const uint32_t u = static_cast<uint32_t>(n);
  OVIX_CHECK((u & (u - 1u)) == 0, "(n & (n - 1)) == 0", "ovix::align_size", "core/utility", 311);
  const int32_t negated = static_cast<int32_t>(0u - u);
  return (sz + static_cast<size_t>(static_cast<int64_t>(n)) - 1) & static_cast<size_t>(static_cast<int64_t>(negated));
}
namespace detail {
// The core's refusal of bad arguments: an ArgumentsError whatever the exception switch says.
[[noreturn]] void throw_arguments_error(const std::string& msg, const char* func);
// A zero divisor has no rounded quotient: refused rather than left to the processor's trap.
inline void check_divisor(unsigned int b, const char* func) {
  if (b == 0) throw_arguments_error("the divisor is zero", func);
}
}  // namespace detail
inline int div_up(int a, unsigned int b) {
  OVIX_CHECK(a >= 0, "a >= 0", "ovix::div_up", "core/utility", 323);
  detail::check_divisor(b, "ovix::div_up");
  return static_cast<int>((static_cast<unsigned>(a) + b - 1) / b);
}
inline size_t div_up(size_t a, unsigned int b) {
  detail::check_divisor(b, "ovix::div_up");
  return (a + b - 1) / b;
}
inline int round_up(int a, unsigned int b) {
  detail::check_divisor(b, "ovix::round_up");
  const unsigned r = (static_cast<unsigned>(a) + b - 1) % b;
  return static_cast<int>(static_cast<unsigned>(a) + b - 1 - r);
}
inline size_t round_up(size_t a, unsigned int b) {
  detail::check_divisor(b, "ovix::round_up");
  const size_t r = (a + b - 1) % b;
  return a + b - 1 - r;
}

// Pools of reusable buffers; the library keeps none of its own.
class BufferPoolController {
 public:
  virtual size_t get_reserved_size() const = 0;
  virtual size_t get_max_reserved_size() const = 0;
  virtual void set_max_reserved_size(size_t size) = 0;
  virtual void free_all_reserved_buffers() = 0;

 protected:
  ~BufferPoolController() {}
};

// IEEE 754 binary16.  From float with round to nearest even; every NaN becomes the quiet NaN
// 0x7E00 with its sign kept.
class float16_t {
 public:
  float16_t() : w(0) {}
  explicit float16_t(float x) {
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    const uint32_t s = b & 0x80000000u;
    const uint32_t a = b ^ s;
    uint32_t h;
    if (a >= 0x47800000u) {
      h = a > 0x7f800000u ? 0x7e00u : 0x7c00u;
    } else if (a >= 0x38800000u) {
      h = ((a + 0xc8000fffu + ((a >> 13) & 1u)) >> 13) & 0xffffu;
    } else {
      // Adding 0.5 leaves the magnitude rounded to whole units of 2^-24 in the low bits.
      float m;
      std::memcpy(&m, &a, sizeof m);
      const volatile float g = m + 0.5f;
      const float gv = g;
      uint32_t gb;
      std::memcpy(&gb, &gv, sizeof gb);
      h = gb & 0xffffu;
    }
    w = static_cast<uint16_t>(h | (s >> 16));
  }
  uint16_t bits() const { return w; }
  static float16_t fromBits(uint16_t b) {
    float16_t r;
    r.w = b;
    return r;
  }
  static float16_t zero() { return float16_t(); }

 private:
  uint16_t w;
};

inline int is_nan(double value) {
  uint64_t d;
  std::memcpy(&d, &value, sizeof d);
  const uint32_t hi = static_cast<uint32_t>(d >> 32), lo = static_cast<uint32_t>(d);
  return ((hi & 0x7fffffffu) + (lo != 0 ? 1u : 0u)) > 0x7ff00000u;
}
inline int is_inf(double value) {
  uint64_t d;
  std::memcpy(&d, &value, sizeof d);
  const uint32_t hi = static_cast<uint32_t>(d >> 32), lo = static_cast<uint32_t>(d);
  return (hi & 0x7fffffffu) == 0x7ff00000u && lo == 0;
}

}  // namespace ovix

// Bit views: every member covers the whole storage.
union ov16suf {
  short i;
  unsigned short u;
};
union ov32suf {
  int i;
  unsigned int u;
  float f;
};
union ov64suf {
  int64_t i;
  uint64_t u;
  double f;
};
