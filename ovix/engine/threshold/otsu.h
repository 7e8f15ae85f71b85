#pragma once
// Otsu's threshold of a 256-bin histogram: the threshold function's automatic level, and the
// tools that choose a level from a histogram of values of their own.

#include <array>

namespace ovix {
namespace detail {

using LevelHistogram = std::array<double, 256>;

// The level t that maximises the between-class variance of the bins 0..t and t+1..255 (the
// first such level on ties); 0 when no level splits the counts into two non-empty classes.
int otsu_level(const LevelHistogram& counts);

}  // namespace detail
}  // namespace ovix
