#pragma once
// The reduction engine: folds the elements of one or two matrices of one shape (optionally under
// an 8-bit one-channel mask) into per-channel partial results.
//
// The elements are cut into fixed pieces (a number of pixels that depends only on the shape, never
// on the thread count); the pieces run on the thread pool, each into its own partial result, and
// the partials are merged in piece order.  So a floating-point reduction gives the same bits for
// any number of threads.
//
// An operation is a functor with
//   using Acc = ...;                       // the accumulator of one lane
//   Acc identity() const;                   // the empty fold
//   Acc step(Acc lane, T a, T b, size_t j) const;  // folds one element into lane j (b repeats a
//                                                  // for one operand)
//   Acc merge(Acc x, Acc y) const;          // combines two lanes or two partials
// Within a piece the elements are folded into kLanesPerChannel * cn lanes (lane j holds channel
// j % cn) so that the loop vectorises; the lanes of a channel are merged in lane order.
//
// An exact integer fold may also name a narrower lane type:
//   using Lane = ...;                      // e.g. uint16_t for sums of bytes
//   static constexpr size_t kLaneSteps;    // elements a Lane takes without overflow
//   template <class L> L step(L lane, T a, T b, size_t j) const;  // for Lane and Acc lanes
// Its unmasked elements then fold into Lane lanes started at zero, as many as fill whole vectors
// (lane j still holds channel j % cn), merged into the Acc lanes every kLaneSteps elements per
// lane: narrow lanes fit more to a vector, and exact sums do not depend on where they are split.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <type_traits>
#include <vector>

#include "core/detail/cpu_targets.h"
#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/mat_rows.h"
#include "core/detail/parallel.h"
#include "ovix/core/mat.h"

namespace ovix {
namespace detail {

// Per-channel results of a reduction and the number of pixels it counted.
template <class Acc = double>
struct Partial {
  std::array<Acc, 4> channel{};
  uint64_t pixels = 0;
};

// The elements are folded in pieces of about kPiecePixels pixels: runs of that many when every
// matrix is continuous, otherwise as many whole rows of the last dimension as fill one.
constexpr size_t kPiecePixels = 1 << 16;

constexpr size_t kLanesPerChannel = 8;

template <class Op, class = void>
struct NarrowLanes {
  static constexpr bool kUsed = false;
};
template <class Op>
struct NarrowLanes<Op, std::void_t<typename Op::Lane>> {
  static constexpr bool kUsed = true;
};

// Folds n elements into W lanes (a compile-time count, so that the lanes stay in registers and
// the loop vectorises); element i goes to lane i % W.
template <size_t W, class T, class Op, class L>
__attribute__((always_inline)) inline void fold_lanes(const Op& op, const T* a, const T* b, size_t n, L* lanes) {
  L acc[W];
  for (size_t j = 0; j < W; ++j) acc[j] = lanes[j];
  size_t i = 0;
  for (; i + W <= n; i += W) {
    for (size_t j = 0; j < W; ++j) acc[j] = op.step(acc[j], a[i + j], b[i + j], j);
  }
  for (size_t j = 0; i + j < n; ++j) acc[j] = op.step(acc[j], a[i + j], b[i + j], j);
  for (size_t j = 0; j < W; ++j) lanes[j] = acc[j];
}

template <size_t W, class T, class Op>
__attribute__((always_inline)) inline void fold_unmasked(const Op& op, const T* a, const T* b, size_t n,
                                                         typename Op::Acc* lanes) {
  if constexpr (NarrowLanes<Op>::kUsed) {
    // Exact sums may take any number of lanes: a multiple of W that fills whole vectors of
    // elements (narrow lane j still holds channel j % cn), unless the lanes are too wide for the
    // registers.
    using Lane = typename Op::Lane;
    constexpr size_t kNarrow = sizeof(Lane) <= 4 ? std::lcm(W, size_t{32}) : W;
    for (size_t done = 0; done < n;) {
      const size_t m = std::min(n - done, Op::kLaneSteps * kNarrow);
      Lane narrow[kNarrow] = {};
      fold_lanes<kNarrow>(op, a + done, b + done, m, narrow);
      for (size_t j = 0; j < kNarrow; ++j)
        lanes[j % W] = op.merge(lanes[j % W], static_cast<typename Op::Acc>(narrow[j]));
      done += m;
    }
  } else {
    fold_lanes<W>(op, a, b, n, lanes);
  }
}

// What a maker answers for an element type its operation does not take (callers refuse such
// depths before they reduce): no loop is compiled for it.
struct NoFold {};

// Two folds in one walk of the elements (sums and sums of squares for a mean and a deviation).
// Each run is folded by the first and then by the second, so that the second reads it from the
// cache; each keeps its own lanes, so both loops vectorise as they do alone.
template <class First, class Second>
struct Both {
  First first;
  Second second;
  struct Acc {
    typename First::Acc first;
    typename Second::Acc second;
  };
  Acc identity() const { return {first.identity(), second.identity()}; }
  template <class T>
  Acc step(Acc lane, T a, T b, size_t j) const {
    return {first.step(lane.first, a, b, j), second.step(lane.second, a, b, j)};
  }
  Acc merge(Acc x, Acc y) const { return {first.merge(x.first, y.first), second.merge(x.second, y.second)}; }
};

template <size_t W, class T, class First, class Second>
__attribute__((always_inline)) inline void fold_unmasked(const Both<First, Second>& op, const T* a, const T* b,
                                                         size_t n, typename Both<First, Second>::Acc* lanes) {
  typename First::Acc x[W];
  typename Second::Acc y[W];
  for (size_t j = 0; j < W; ++j) x[j] = lanes[j].first, y[j] = lanes[j].second;
  fold_unmasked<W>(op.first, a, b, n, x);
  fold_unmasked<W>(op.second, a, b, n, y);
  for (size_t j = 0; j < W; ++j) lanes[j] = {x[j], y[j]};
}

// Compiled for several instruction sets; the best one the running CPU has within the tier limit runs.
OVIX_CPU_CLONES_T((class T, class Op), (T, Op), void, fold_run,
                  (const Op& op, const T* a, const T* b, const uint8_t* mask, size_t pixels, int cn,
                   typename Op::Acc* lanes, uint64_t& counted),
                  (op, a, b, mask, pixels, cn, lanes, counted)) {
  if (mask == nullptr) {
    const size_t n = pixels * static_cast<size_t>(cn);
    switch (cn) {
      case 1: fold_unmasked<kLanesPerChannel>(op, a, b, n, lanes); break;
      case 2: fold_unmasked<2 * kLanesPerChannel>(op, a, b, n, lanes); break;
      case 3: fold_unmasked<3 * kLanesPerChannel>(op, a, b, n, lanes); break;
      default: fold_unmasked<4 * kLanesPerChannel>(op, a, b, n, lanes); break;
    }
    counted += pixels;
    return;
  }
  uint64_t selected = 0;  // a local count: the loop then keeps it in a register
  for (size_t p = 0; p < pixels; ++p) {
    if (mask[p] == 0) continue;
    ++selected;
    for (int c = 0; c < cn; ++c) {
      const size_t e = p * static_cast<size_t>(cn) + static_cast<size_t>(c);
      lanes[c] = op.step(lanes[c], a[e], b[e], static_cast<size_t>(c));
    }
  }
  counted += selected;
}

// Reduces a (and b, of a's shape and type, when given) under mask with op, whose functor is
// built for the element type by make_op(depth_tag<T>), and hands the per-channel totals, merged
// in the operation's accumulator, and the pixel count to finish(totals, pixels).
template <class MakeOp, class Finish>
void reduce_into(const Mat& a, const Mat* b, const Mat& mask, MakeOp&& make_op, Finish&& finish, const char* func) {
  const int cn = a.channels();
  if (cn > 4) throw_arguments_error("at most 4 channels", func);
  if (b != nullptr && (b->dims != a.dims || b->size != a.size || b->type() != a.type()))
    throw_arguments_error("the arrays differ in size or type", func);
  if (!mask.empty() && (mask.type() != OV_8UC1 || mask.dims != a.dims || mask.size != a.size))
    throw_arguments_error("the mask must be an 8-bit one-channel matrix of the array's size", func);
  if (a.empty() || a.data == nullptr) return;
  const RunWalk walk(a, {&a, b, &mask}, kPiecePixels, func);
  const int per_piece = walk.flat() ? 1 : static_cast<int>(std::max<size_t>(1, kPiecePixels / walk.run_pixels()));
  const int pieces = (walk.count() - 1) / per_piece + 1;
  visit_depth(a.depth(), [&](auto tag) {
    if constexpr (std::is_same_v<decltype(make_op(tag)), NoFold>) {
      throw_arguments_error("the operation does not take this depth", func);
    } else {
      using T = typename decltype(tag)::type;
      const auto op = make_op(tag);
      using Acc = typename decltype(op)::Acc;
      std::vector<Partial<Acc>> partials(static_cast<size_t>(pieces));
      auto band = [&](int begin, int end) {
        std::vector<Acc> lanes(static_cast<size_t>(cn) * kLanesPerChannel);
        for (int i = begin; i < end; ++i) {
          std::fill(lanes.begin(), lanes.end(), op.identity());
          Partial<Acc>& part = partials[static_cast<size_t>(i)];
          const int end_run = std::min(walk.count(), (i + 1) * per_piece);
          for (int r = i * per_piece; r < end_run; ++r) {
            const T* pa = reinterpret_cast<const T*>(walk.at(a, r));
            const T* pb = b != nullptr ? reinterpret_cast<const T*>(walk.at(*b, r)) : pa;
            const uint8_t* pm = mask.empty() ? nullptr : walk.at(mask, r);
            fold_run<T>(op, pa, pb, pm, walk.pixels(r), cn, lanes.data(), part.pixels);
          }
          for (int c = 0; c < cn; ++c) {
            Acc v = lanes[static_cast<size_t>(c)];
            for (size_t j = static_cast<size_t>(c + cn); j < lanes.size(); j += static_cast<size_t>(cn))
              v = op.merge(v, lanes[j]);
            part.channel[static_cast<size_t>(c)] = v;
          }
        }
      };
      run_row_bands(pieces, kPiecePixels * a.elem_size(), RowBandFn(band));
      std::array<Acc, 4> total;
      total.fill(op.identity());
      uint64_t pixels = 0;
      for (const Partial<Acc>& part : partials) {
        for (size_t c = 0; c < static_cast<size_t>(cn); ++c) total[c] = op.merge(total[c], part.channel[c]);
        pixels += part.pixels;
      }
      finish(total, pixels);
    }
  });
}

// The per-channel results of one fold, converted to double at the end.
template <class MakeOp>
Partial<double> reduce(const Mat& a, const Mat* b, const Mat& mask, MakeOp&& make_op, const char* func) {
  Partial<double> result;
  const size_t cn = static_cast<size_t>(a.channels());
  reduce_into(
      a, b, mask, make_op,
      [&](const auto& total, uint64_t pixels) {
        for (size_t c = 0; c < cn; ++c) result.channel[c] = static_cast<double>(total[c]);
        result.pixels = pixels;
      },
      func);
  return result;
}

// The results of two folds of a alone, computed in one walk.
template <class MakeFirst, class MakeSecond>
std::array<Partial<double>, 2> reduce_both(const Mat& a, const Mat& mask, MakeFirst&& make_first,
                                           MakeSecond&& make_second, const char* func) {
  std::array<Partial<double>, 2> result;
  const size_t cn = static_cast<size_t>(a.channels());
  auto make = [&](auto tag) {
    using First = decltype(make_first(tag));
    using Second = decltype(make_second(tag));
    if constexpr (std::is_same_v<First, NoFold> || std::is_same_v<Second, NoFold>) {
      return NoFold();
    } else {
      return Both<First, Second>{make_first(tag), make_second(tag)};
    }
  };
  reduce_into(
      a, nullptr, mask, make,
      [&](const auto& total, uint64_t pixels) {
        for (size_t c = 0; c < cn; ++c) {
          result[0].channel[c] = static_cast<double>(total[c].first);
          result[1].channel[c] = static_cast<double>(total[c].second);
        }
        result[0].pixels = result[1].pixels = pixels;
      },
      func);
  return result;
}

}  // namespace detail
}  // namespace ovix
