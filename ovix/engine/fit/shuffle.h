#pragma once
// The positions std::shuffle draws with a std::mt19937, made in bulk.
//
// For more than 65535 elements libstdc++'s std::shuffle with a std::mt19937 draws, for each
// element i = 1 .. n - 1, one position uniform in 0 .. i (Lemire's method on the generator's
// 32-bit outputs) and swaps the two entries.  The draws do not depend on the elements, so they can
// be made ahead and apart from the swaps; MersenneBlock makes std::mt19937's outputs 624 at a time
// in loops that vectorise, the same numbers in the same order.

#include <cstddef>
#include <cstdint>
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
