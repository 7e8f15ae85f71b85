#pragma once
// The positions std::shuffle draws with a std::mt19937, made in bulk.
//
// For more than 65535 elements libstdc++'s std::shuffle with a std::mt19937 draws, for each
// element i = 1 .. n - 1, one position uniform in 0 .. i (Lemire's method on the generator's
// 32-bit outputs) and swaps the two entries.  The draws do not depend on the elements, so they can
// be made ahead and apart from the swaps; MersenneBlock makes std::mt19937's outputs 624 at a time
// in loops that vectorise, the same numbers in the same order.
//
// A shuffle of a few elements takes only a few dozen of a fresh generator's outputs, yet
// std::mt19937(seed) makes all 624 words of its state and twists them all before the first one;
// MersenneStream gives the same outputs, making and twisting each word only when an output needs it.

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <random>
#include <type_traits>
#include <vector>

namespace ovix {
namespace fit {
namespace detail {

class MersenneBlock {
 public:
  explicit MersenneBlock(std::uint32_t seed);
  std::uint32_t operator()() {
    if (pos_ == kN) refill();
    return out_[pos_++];
  }

 private:
  static constexpr int kN = 624;
  void refill();
  std::uint32_t state_[kN];
  std::uint32_t out_[kN];
  int pos_ = kN;
};

// std::mt19937(seed)'s outputs in order, a uniform random bit generator of the same result type
// and range (so std::shuffle draws the same positions with it).  Output k of the first round
// twists word k, which reads words k + 1 and k + 397 of the seeded state: the seeding runs only
// that far ahead.  Later rounds twist the whole state at once, as the standard generator does.
class MersenneStream {
 public:
  using result_type = unsigned long;
  static_assert(std::is_same<result_type, std::mt19937::result_type>::value, "the standard generator's type");
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return 0xffffffffu; }
  explicit MersenneStream(std::uint32_t seed) { x_[0] = seed; }
  result_type operator()() {
    if (pos_ == kN) {
      seed_to(kN);
      for (int k = 0; k < kN; ++k) twist(k);
      pos_ = 0;
      first_round_ = false;
    }
    if (first_round_) {
      seed_to(std::min(kN, pos_ + kM + 1));
      twist(pos_);
    }
    std::uint32_t z = x_[pos_++];
    z ^= z >> 11;
    z ^= (z << 7) & 0x9d2c5680u;
    z ^= (z << 15) & 0xefc60000u;
    z ^= z >> 18;
    return z;
  }

 private:
  static constexpr int kN = 624, kM = 397;
  void seed_to(int count) {
    for (; seeded_ < count; ++seeded_) {
      const std::uint32_t p = x_[seeded_ - 1];
      x_[seeded_] = 1812433253u * (p ^ (p >> 30)) + static_cast<std::uint32_t>(seeded_);
    }
  }
  // The standard twist of word k in place: words before k are already new, those after it old.
  void twist(int k) {
    const std::uint32_t y = (x_[k] & 0x80000000u) | (x_[k + 1 < kN ? k + 1 : 0] & 0x7fffffffu);
    x_[k] = x_[k + kM < kN ? k + kM : k + kM - kN] ^ (y >> 1) ^ (-(y & 1u) & 0x9908b0dfu);
  }
  std::uint32_t x_[kN];
  int seeded_ = 1, pos_ = 0;
  bool first_round_ = true;
};

// True when std::shuffle over n elements draws one position per element.
bool draws_one_per_element(size_t n);
// The positions of std::shuffle(n elements, std::mt19937(seed)) into to[1 .. n - 1]; only when
// draws_one_per_element(n).
void draw_positions(std::uint32_t seed, size_t n, std::uint32_t* to);
// The swaps of those positions over v (v.size() == n).
void apply_positions(const std::uint32_t* to, std::vector<int>& v);

}  // namespace detail
}  // namespace fit
}  // namespace ovix
