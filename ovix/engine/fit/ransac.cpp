// The RANSAC driver.
//
// Every iteration shuffles the whole index vector, and for many points that shuffle costs more
// than the model's sample, distances and inlier count together.  Its random positions depend only
// on the iteration's seed, and its swaps only on the order the previous iteration left, so a run
// is a three-stage pipeline: while iteration k builds its model and counts its inliers, the swaps
// of iteration k + 1 are applied and the positions of iteration k + 2 are drawn.  The stages of
// one step touch disjoint buffers, the seeds are drawn in iteration order on the calling thread,
// and the best inlier list is chosen there in iteration order: the answer is the serial one.

#include "core/detail/cpu_targets.h"
#include "ovix/fit/ransac.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <numeric>
#include <utility>

#include "core/detail/parallel.h"
#include "engine/fit/shuffle.h"
#include "ovix/core/interrupt.h"
#include "ovix/fit/fit_model.h"

namespace ovix {
namespace fit {
namespace {

using Distribution = std::uniform_int_distribution<unsigned long>;

// The inlier rows of a distance matrix (first column, 64-bit floats) written to `rows`, their
// count answered.
size_t collect_inliers(const Mat& distances, int count, double thresh, int* rows) {
  size_t n = 0;
  const size_t step = distances.step.p[0];
  const unsigned char* base = distances.data;
  if (step == sizeof(double)) {
    const double* d = reinterpret_cast<const double*>(base);
    for (int k = 0; k < count; ++k) {
      rows[n] = k;
      n += static_cast<size_t>((d[k] > -thresh) & (d[k] < thresh));
    }
    return n;
  }
  for (int k = 0; k < count; ++k) {
    const double d = *reinterpret_cast<const double*>(base + static_cast<size_t>(k) * step);
    rows[n] = k;
    n += static_cast<size_t>((d > -thresh) & (d < thresh));
  }
  return n;
}

// One iteration's shuffle, split into its draws and its swaps.
struct PendingShuffle {
  std::uint32_t seed = 0;
  std::vector<std::uint32_t> positions;  // when drawn ahead (one draw per element)
  bool drawn = false;

  void draw(size_t n) {
    if (!detail::draws_one_per_element(n)) return;
    positions.resize(n);
    detail::draw_positions(seed, n, positions.data());
    drawn = true;
  }
  void apply(std::vector<int>& order) {
    if (drawn) {
      detail::apply_positions(positions.data(), order);
    } else {
      detail::MersenneStream g(seed);
      std::shuffle(order.begin(), order.end(), g);
    }
    drawn = false;
  }
};

// The iterations after which, with probability `confidence`, some sample was drawn from inliers
// alone when a share `ratio` of the points are inliers and a sample holds n of them: log(1 - p) /
// log(1 - ratio^n), rounded up; INT_MAX when that many cannot be counted.
int needed_iterations(double ratio, int n, double confidence) {
  if (ratio >= 1) return 0;
  const double all_inliers = std::pow(ratio, std::max(n, 1));
  const double needed = std::ceil(std::log1p(-confidence) / std::log1p(-all_inliers));
  return needed >= 0 && needed < static_cast<double>(INT_MAX) ? static_cast<int>(needed) : INT_MAX;
}

}  // namespace

namespace detail {

MersenneBlock::MersenneBlock(std::uint32_t seed) {
  state_[0] = seed;
  for (int i = 1; i < kN; ++i) state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
}

// The generator's twist and tempering of its kTwistWords words, each a loop over independent words.
namespace {
constexpr int kTwistWords = 624;
OVIX_CPU_CLONES(void, twist_and_temper, (std::uint32_t* __restrict x, std::uint32_t* __restrict out), (x, out)) {
  constexpr int kN = kTwistWords;
  constexpr std::uint32_t kUpper = 0x80000000u, kLower = 0x7fffffffu, kMatrix = 0x9908b0dfu;
  constexpr int kM = 397;
  for (int k = 0; k < kN - kM; ++k) {
    const std::uint32_t y = (x[k] & kUpper) | (x[k + 1] & kLower);
    x[k] = x[k + kM] ^ (y >> 1) ^ (-(y & 1u) & kMatrix);
  }
  for (int k = kN - kM; k < kN - 1; ++k) {
    const std::uint32_t y = (x[k] & kUpper) | (x[k + 1] & kLower);
    x[k] = x[k + kM - kN] ^ (y >> 1) ^ (-(y & 1u) & kMatrix);
  }
  const std::uint32_t y = (x[kN - 1] & kUpper) | (x[0] & kLower);
  x[kN - 1] = x[kM - 1] ^ (y >> 1) ^ (-(y & 1u) & kMatrix);
  for (int k = 0; k < kN; ++k) {
    std::uint32_t z = x[k];
    z ^= z >> 11;
    z ^= (z << 7) & 0x9d2c5680u;
    z ^= (z << 15) & 0xefc60000u;
    z ^= z >> 18;
    out[k] = z;
  }
}
}  // namespace

void MersenneBlock::refill() {
  static_assert(kN == kTwistWords, "the twist is written for the state's size");
  twist_and_temper(state_, out_);
  pos_ = 0;
}

bool draws_one_per_element(size_t n) {
  const unsigned long range = std::mt19937::max() - std::mt19937::min();
  return n != 0 && range / n < n;
}

void draw_positions(std::uint32_t seed, size_t n, std::uint32_t* to) {
  MersenneBlock g(seed);
  for (size_t i = 1; i < n; ++i) {
    // Lemire's nearly divisionless draw in 0 .. i, as libstdc++ makes it from 32-bit outputs.
    const std::uint32_t range = static_cast<std::uint32_t>(i + 1);
    std::uint64_t product = std::uint64_t{g()} * range;
    std::uint32_t low = static_cast<std::uint32_t>(product);
    if (low < range) {
      const std::uint32_t threshold = (0u - range) % range;
      while (low < threshold) {
        product = std::uint64_t{g()} * range;
        low = static_cast<std::uint32_t>(product);
      }
    }
    to[i] = static_cast<std::uint32_t>(product >> 32);
  }
}

void apply_positions(const std::uint32_t* to, std::vector<int>& v) {
  // The target of a later swap is fetched ahead so that the cache misses overlap.
  constexpr size_t kAhead = 32;
  int* a = v.data();
  const size_t n = v.size();
  for (size_t i = 1; i < n; ++i) {
    if (i + kAhead < n) __builtin_prefetch(a + to[i + kAhead], 1);
    std::swap(a[i], a[to[i]]);
  }
}

}  // namespace detail

void shuffle_indices(std::vector<int>& v, std::mt19937& g) {
  // The caller's generator must end where std::shuffle leaves it: draw through it.
  if (!detail::draws_one_per_element(v.size())) {
    std::shuffle(v.begin(), v.end(), g);
    return;
  }
  std::vector<std::uint32_t> to(v.size());
  Distribution d;
  for (size_t i = 1; i < v.size(); ++i) to[i] = static_cast<std::uint32_t>(d(g, Distribution::param_type(0, i)));
  detail::apply_positions(to.data(), v);
}

bool ransac(FitModelBase& model, const Mat& data, double inner_thresh, int iter_num,
            const std::function<std::uint32_t()>& next_seed, double confidence) {
  const Mat points(data);
  if (points.empty() || points.channels() != 1) return false;
  const int rows = points.rows;
  if (rows < model.get_min_sample_num()) return false;
  const size_t n = static_cast<size_t>(rows);
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::vector<int> current(n), best(n);
  std::vector<int> samples[2];
  const std::vector<int> all;
  size_t best_count = 0;
  Mat distances;
  PendingShuffle shuffles[2];

  // The sample of an iteration: its shuffle applied, then the first n_sample entries (none when
  // the size is out of range, which skips the iteration).
  auto shuffle_and_sample = [&](PendingShuffle& s, int n_sample, std::vector<int>& sample, bool& usable) {
    s.apply(order);
    usable = n_sample >= 0 && n_sample <= rows;
    if (usable) sample.assign(order.begin(), order.begin() + n_sample);
  };
  // Iteration k's model and inliers; the count is 0 when its sample builds no model.
  auto evaluate = [&](const std::vector<int>& sample, bool usable) -> size_t {
    if (!usable || !model.init_model(points, sample)) return 0;
    model.distance(points, distances, all);
    if (distances.rows < rows || distances.empty()) {
      // Reading the first missing row fails the matrix's own row check.
      (void)distances.ptr(std::max(1, distances.rows));
      return 0;
    }
    return collect_inliers(distances, rows, inner_thresh, current.data());
  };

  bool usable[2] = {false, false};
  // The iterations to run: iter_num, lowered as better consensus sets turn up.  The pipeline
  // prepares iterations k + 1 and k + 2 only while they lie below the count known when iteration
  // k starts; what it prepared beyond a count lowered later is dropped.  The counts depend only
  // on the inliers found in iteration order, so the answer stays the serial one.
  int limit = iter_num;
  if (limit > 0) {
    const int n0 = model.get_min_sample_num();
    shuffles[0].seed = next_seed();
    shuffles[0].draw(n);
    shuffle_and_sample(shuffles[0], n0, samples[0], usable[0]);
    if (limit > 1) {
      shuffles[1].seed = next_seed();
      shuffles[1].draw(n);
    }
  }
  // Below this many points one thread does everything: the pool would cost more than it saves.
  const size_t stage_bytes = n >= 65536 ? n * sizeof(int) : 0;
  for (int k = 0; k < limit; ++k) {
    if (k > 0) ovix::detail::poll_interrupt();
    const bool next = k + 1 < limit, after_next = k + 2 < limit;
    const int n_next = next ? model.get_min_sample_num() : 0;
    const int n_this = static_cast<int>(samples[k % 2].size());
    if (after_next) shuffles[k % 2].seed = next_seed();  // iteration k + 2 reuses k's slot
    size_t count = 0;
    auto stage = [&](int begin, int end) {
      for (int s = begin; s < end; ++s) {
        if (s == 0 && after_next) shuffles[k % 2].draw(n);
        if (s == 1 && next) shuffle_and_sample(shuffles[(k + 1) % 2], n_next, samples[(k + 1) % 2], usable[(k + 1) % 2]);
        if (s == 2) count = evaluate(samples[k % 2], usable[k % 2]);
      }
    };
    ovix::detail::run_row_bands(3, stage_bytes, ovix::detail::RowBandFn(stage));
    if (count > best_count) {
      best_count = count;
      std::swap(current, best);
      const int needed = needed_iterations(static_cast<double>(best_count) / rows, n_this, confidence);
      limit = std::min(limit, std::max(needed, k + 1));
    }
  }
  if (best_count == 0) return false;
  best.resize(best_count);
  return model.fit(points, best);
}

}  // namespace fit
}  // namespace ovix
