/*
 * Compares what elementwise writes with a scalar model evaluated in double, and one route through
 * the engine with another. The function expected turns an operation, a depth and two element
 * values into the wanted number, element reads single values back from a matrix, and expect_same
 * joins the two so that NaN can match. The table kOps drives the first two tests, so an operation
 * added to it also needs a formula in expected. The later tests use hand-computed values or call
 * the 8-bit vector kernels directly. The thread test changes a setting that outlives it and sets
 * it to -1 at its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/kernels/elementwise.h"
#include "engine/kernels/row_kernels.h"
#include "core/detail/depth.h"
#include "ovix/core/exceptions.h"
#include "ovix/core/mat.h"
#include "ovix/core/parallel.h"
#include "support/builders.h"

using ovix::Mat;
using ovix::Scalar;
using ovix::detail::ElementOp;
using ovix::detail::elementwise;
using ovix::detail::OpParams;
using ovix::detail::visit_depth;

namespace {

using ovix::test::full_range_mat;
using ovix::test::kAllDepths;

// Reads one element as a double. The index c counts elements, not pixels: with three channels,
// channel 1 of pixel 2 is c = 2 * 3 + 1 = 7. The row address goes through step, so this also works
// on regions whose rows have gaps. Neither index is checked.
double element(const Mat& m, int r, int c) {
  const unsigned char* row = m.data + static_cast<size_t>(r) * m.step.p[0];
  return visit_depth(m.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    return ovix::detail::to_double(reinterpret_cast<const T*>(row)[c]);
  });
}

// The expected result of op on two elements of depth (as doubles), computed from the rules the
// engine documents, independently of its kernels.
double expected(ElementOp op, int depth, double a, double b, const OpParams& p) {
  // Relies on the numbering of the depth codes: those up to OV_32S are taken as integers, those
  // above as floating point.
  const bool is_int = depth <= OV_32S;
  // Brings a double to the output depth and back, so that both sides of a comparison have gone
  // through the same conversion: 300 on OV_8U becomes 255. For float a plain cast rounds once.
  auto sat = [&](double v) {
    return visit_depth(depth, [&](auto tag) {
      using T = typename decltype(tag)::type;
      if constexpr (std::is_same_v<T, float>) {
        return static_cast<double>(static_cast<float>(v));
      } else {
        return ovix::detail::to_double(ovix::detail::saturate_cast<T>(v));
      }
    });
  };
  // Reduces a sum modulo 2^32: 2147483648 becomes -2147483648. The step through int64_t matters,
  // because converting a double that is out of range straight to a 32-bit integer is undefined,
  // while any sum or difference of two 32-bit values fits 64 bits.
  auto wrap32 = [](double v) {
    return static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(v))));
  };
  const bool f32 = depth == OV_32F || depth == OV_16F;
  // Models arithmetic done in float. On OV_16F a value is rounded twice, first to float here and
  // then to half precision in sat; the other depths pass through unchanged.
  auto fl = [&](double v) { return f32 ? static_cast<double>(static_cast<float>(v)) : v; };
  switch (op) {
    // Only 32-bit sums and differences wrap. Products, quotients and absolute differences of the
    // same depth saturate through sat.
    case ElementOp::kAdd: return depth == OV_32S ? wrap32(a + b) : sat(fl(a + b));
    case ElementOp::kSubtract: return depth == OV_32S ? wrap32(a - b) : sat(fl(a - b));
    case ElementOp::kMultiply: return sat(fl(a * b * p.scale));
    case ElementOp::kDivide:
      // The zero test has to come before the division: an integer quotient by zero is defined as
      // 0, whereas the floating-point line below lets it become infinity or NaN.
      if (is_int) return b == 0 ? 0 : sat(a * p.scale / b);
      return sat(fl(a * p.scale / b));
    case ElementOp::kAbsdiff: return sat(fl(std::abs(a - b)));
    // The minimum and maximum are one of the two operands, so they already fit the depth and need
    // no conversion.
    case ElementOp::kMin: return std::min(a, b);
    case ElementOp::kMax: return std::max(a, b);
    case ElementOp::kWeighted: return sat(a * p.alpha + b * p.beta + p.gamma);
    // Comparisons give 255 or 0 whatever the operand depth, because their output is 8-bit.
    case ElementOp::kCmpGT: return a > b ? 255 : 0;
    case ElementOp::kCmpLE: return a <= b ? 255 : 0;
    case ElementOp::kCmpNE: return a != b ? 255 : 0;
    default: break;
  }
  // An operation without a formula fails loudly here; the 0 alone could match a real result and
  // hide the gap.
  ADD_FAILURE() << "no reference for the operation";
  return 0;
}

// NaN compares unequal to itself, so a wanted NaN is tested by its kind and not by value. The text
// in where names the failing element.
void expect_same(double want, double got, const std::string& where) {
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got)) << where;
  } else {
    EXPECT_EQ(want, got) << where;
  }
}

struct OpCase {
  ElementOp op;
  const char* name;
  // The values stand in the order scale, alpha, beta, gamma. Multiply and divide read the scale,
  // the weighted sum reads the other three, and the remaining operations in expected ignore them
  // all.
  OpParams params;
};

// Multiply and divide appear twice, with the default scale and with another one, so that a scale
// that is ignored shows up as a failure.
const OpCase kOps[] = {
    {ElementOp::kAdd, "add", {}},          {ElementOp::kSubtract, "subtract", {}},
    {ElementOp::kMultiply, "mul", {}},     {ElementOp::kMultiply, "mul*0.37", {0.37, 1, 1, 0}},
    {ElementOp::kDivide, "div", {}},       {ElementOp::kDivide, "div*3", {3, 1, 1, 0}},
    {ElementOp::kAbsdiff, "absdiff", {}},  {ElementOp::kMin, "min", {}},
    {ElementOp::kMax, "max", {}},          {ElementOp::kWeighted, "weighted", {1, 0.5, -1.25, 3.5}},
    {ElementOp::kCmpGT, "gt", {}},         {ElementOp::kCmpLE, "le", {}},
    {ElementOp::kCmpNE, "ne", {}},
};

// Every operation, depth and channel count on regions of larger matrices (non-continuous rows),
// element by element against the documented rules.
TEST(Elementwise, OperationsOverDepthsAndChannels) {
  for (const OpCase& c : kOps) {
    for (int depth : kAllDepths) {
      // 16F computes in float: its reference rounds once more at the end, which the table
      // above does not model for the scaled forms.
      if (depth == OV_16F && c.op != ElementOp::kAdd && c.op != ElementOp::kMin && c.op != ElementOp::kCmpGT) {
        continue;
      }
      for (int cn : {1, 3, 4}) {
        const int type = OV_MAKETYPE(depth, cn);
        const Mat big_a = full_range_mat(9, 13, type, 1u + static_cast<uint32_t>(depth * 10 + cn), 1000, 7);
        const Mat big_b = full_range_mat(9, 13, type, 100u + static_cast<uint32_t>(depth * 10 + cn), 1000, 7);
        // Both regions are 7 rows by 10 columns, since the end of a Range is exclusive, but they
        // start at different rows and columns. Corresponding elements therefore lie at different
        // offsets within their rows.
        const Mat a = big_a(ovix::Range(1, 8), ovix::Range(2, 12));
        const Mat b = big_b(ovix::Range(0, 7), ovix::Range(1, 11));
        Mat d;
        elementwise(c.op, a, b, d, Mat(), -1, c.params, "test");
        // Relies on the enumeration placing the comparisons from kCmpEQ onwards; an arithmetic
        // operation added after it would be expected to give an 8-bit output.
        const bool cmp = c.op >= ElementOp::kCmpEQ;
        ASSERT_EQ(d.type(), OV_MAKETYPE(cmp ? OV_8U : depth, cn));
        for (int r = 0; r < a.rows; ++r) {
          for (int x = 0; x < a.cols * cn; ++x) {
            const double want = expected(c.op, depth, element(a, r, x), element(b, r, x), c.params);
            expect_same(want, element(d, r, x),
                        std::string(c.name) + " depth " + std::to_string(depth) + " cn " + std::to_string(cn) +
                            " at " + std::to_string(r) + "," + std::to_string(x) + " of " +
                            std::to_string(element(a, r, x)) + ", " + std::to_string(element(b, r, x)));
          }
        }
      }
    }
  }
}

// Small continuous operands are one kernel call, larger or strided ones go through the walk:
// both give the same bytes, into a fresh output, into one of the right type that is reused, and
// over an operand.
TEST(Elementwise, ContinuousOperandsGiveWhatRegionsGive) {
  // The four extra operations have no formula in expected. They can be used here because this test
  // only compares the engine with itself.
  std::vector<OpCase> ops(std::begin(kOps), std::end(kOps));
  ops.push_back({ElementOp::kAnd, "and", {}});
  ops.push_back({ElementOp::kNot, "not", {}});
  ops.push_back({ElementOp::kSqrt, "sqrt", {}});
  ops.push_back({ElementOp::kPow, "pow 2", {2, 1, 1, 0}});
  const ovix::Size shapes[] = {{1, 1}, {5, 3}, {16384 + 3, 1}};
  for (const OpCase& c : ops) {
    for (int depth : kAllDepths) {
      for (int cn : {1, 3}) {
        const int type = OV_MAKETYPE(depth, cn);
        for (const ovix::Size& shape : shapes) {
          const std::string where = std::string(c.name) + " depth " + std::to_string(depth) + " cn " +
                                    std::to_string(cn) + " " + std::to_string(shape.width) + "x" +
                                    std::to_string(shape.height);
          // The two spare rows and the spare column leave room for shifted regions. For a 5 x 3
          // shape the matrix is 6 x 5: region_a takes rows 1 to 3 from column 0, region_b rows 2
          // to 4 from column 1.
          const Mat big_a =
              full_range_mat(shape.height + 2, shape.width + 1, type, 7u + static_cast<uint32_t>(depth), 1000, 7);
          const Mat big_b =
              full_range_mat(shape.height + 2, shape.width + 1, type, 70u + static_cast<uint32_t>(cn), 1000, 7);
          const Mat region_a = big_a(ovix::Range(1, shape.height + 1), ovix::Range(0, shape.width));
          const Mat region_b = big_b(ovix::Range(2, shape.height + 2), ovix::Range(1, shape.width + 1));
          const Mat a = region_a.clone(), b = region_b.clone();
          Mat walked;
          // The regions run first and decide whether the depth supports the operation. If they are
          // refused, the packed copies must be refused too, and there is nothing left to compare.
          try {
            elementwise(c.op, region_a, region_b, walked, Mat(), -1, c.params, "test");
          } catch (const ovix::exceptions::ArgumentsError&) {  // an operation the depth does not have
            Mat d;
            EXPECT_THROW(elementwise(c.op, a, b, d, Mat(), -1, c.params, "test"), ovix::exceptions::ArgumentsError)
                << where;
            continue;
          }
          const size_t bytes = walked.total() * walked.elem_size();
          // The copy in over protects a, which the calls for fresh and reused still read; writing
          // over a itself would change their input.
          Mat fresh, reused(shape.height, shape.width, walked.type()), over = a.clone();
          elementwise(c.op, a, b, fresh, Mat(), -1, c.params, "test");
          const unsigned char* kept = reused.data;
          elementwise(c.op, a, b, reused, Mat(), -1, c.params, "test");
          // An unchanged data pointer shows that an output of the right size and type is written
          // in place and not reallocated.
          EXPECT_EQ(reused.data, kept) << where;
          elementwise(c.op, over, b, over, Mat(), -1, c.params, "test");
          for (const Mat* m : {&fresh, &reused, &over}) {
            ASSERT_EQ(m->type(), walked.type()) << where;
            // A single memcmp spans all rows only when neither matrix has gaps between them, so
            // this is asserted before the bytes are compared.
            ASSERT_TRUE(m->is_continuous() && walked.is_continuous()) << where;
            // Comparing bytes is stricter than comparing values: it tells -0 from 0 and also sees
            // the bits of a NaN.
            EXPECT_EQ(0, std::memcmp(m->data, walked.data, bytes)) << where;
          }
        }
      }
    }
  }
}

TEST(Elementwise, SaturationRoundingAndSpecialValues) {
  struct Case {
    ElementOp op;
    int depth;
    double a, b;
    OpParams p;
    // Compared with plain equality, which works for infinities but can never hold for NaN, so a
    // row here cannot ask for a NaN result.
    double want;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Rows of kScaleDivide divide the scale by b and leave a aside: 10 / 4 = 2.5 gives 2. The
  // absolute difference of the two 32-bit extremes is 4294967295 and saturates to 2147483647,
  // unlike the sum above it, which wraps.
  const Case cases[] = {
      {ElementOp::kAdd, OV_8U, 200, 100, {}, 255},
      {ElementOp::kSubtract, OV_8U, 10, 100, {}, 0},
      {ElementOp::kAdd, OV_8S, -100, -100, {}, -128},
      {ElementOp::kAdd, OV_32S, 2147483647, 1, {}, -2147483648.0},  // 32-bit sums wrap
      {ElementOp::kAbsdiff, OV_32S, 2147483647, -2147483648.0, {}, 2147483647},
      {ElementOp::kMultiply, OV_8U, 5, 1, {0.5, 1, 1, 0}, 2},       // 2.5: ties to even
      {ElementOp::kMultiply, OV_8U, 7, 1, {0.5, 1, 1, 0}, 4},       // 3.5
      {ElementOp::kDivide, OV_16S, 7, 0, {}, 0},                    // integer division by zero
      {ElementOp::kDivide, OV_32F, 1, 0, {}, inf},
      {ElementOp::kScaleDivide, OV_32S, 0, 0, {5, 1, 1, 0}, 0},
      {ElementOp::kScaleDivide, OV_16U, 0, 4, {10, 1, 1, 0}, 2},   // 2.5 to even
      {ElementOp::kWeighted, OV_8U, 0, 0, {1, 1, 1, nan}, 0},       // NaN to 0
      {ElementOp::kWeighted, OV_32S, 0, 0, {1, 1, 1, inf}, 2147483647},
      {ElementOp::kWeighted, OV_16S, 0, 0, {1, 1, 1, -inf}, -32768},
  };
  for (const Case& c : cases) {
    const Mat a(1, 1, OV_MAKETYPE(c.depth, 1), Scalar(c.a, 0));
    const Mat b(1, 1, OV_MAKETYPE(c.depth, 1), Scalar(c.b, 0));
    Mat d;
    elementwise(c.op, a, b, d, Mat(), -1, c.p, "test");
    EXPECT_EQ(element(d, 0, 0), c.want) << static_cast<int>(c.op) << " on depth " << c.depth;
  }
}

// 8-bit weighted sums have vector kernels of their own (the engine runs the best one): every
// pair of elements, with weights that make ties, negative and saturating sums and non-finite
// results, and a row length that leaves a tail, through the engine and through each kernel the
// CPU can run.
TEST(Elementwise, EightBitWeightedSumsOverEveryPairOfElements) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Some sets change their result with the operand. With alpha infinite, a = 0 gives inf * 0,
  // which is NaN and becomes 0, while a = 1 gives infinity and becomes 255. In the last set the
  // first term is too small to matter, so b - 0.5 is a tie for every b: 1 gives 0.5 and then 0, 2
  // gives 1.5 and then 2.
  const OpParams params[] = {
      {1, 0.3, 0.7, 5},     {1, 0.5, 0.5, 0},  {1, 0.5, -0.5, 0.5}, {1, -1.25, 2.5, -0.5},
      {1, 1e300, 1, 0},     {1, 0.1, 0.2, 0.3}, {1, 1, 1, nan},      {1, inf, 0, 0},
      {1, 1, -inf, 0},      {1, 2.5e-324, 1, -0.5},
  };
  // 65536 columns hold each pair of bytes once, and the 7 more leave a tail that does not fill a
  // vector.
  const int cols = 65536 + 7;
  Mat a(1, cols, OV_8UC1), b(1, cols, OV_8UC1);
  for (int i = 0; i < cols; ++i) {
    // The low byte of i goes to a and the next byte to b: i = 515 gives the pair 3 and 2. Past
    // 65535 the pairs start again from 0 and 0.
    a.data[i] = static_cast<uint8_t>(i & 255);
    b.data[i] = static_cast<uint8_t>((i >> 8) & 255);
  }
  std::vector<ovix::detail::RowKernel> kernels;
  for (const auto& k : ovix::detail::weighted_u8_simd_kernels()) kernels.push_back(k.fn);
  // The null entry comes last, so in the messages the highest kernel number means the engine. It
  // also keeps the loop from being empty when the CPU has no vector kernel to offer.
  kernels.push_back(nullptr);  // the engine
  for (const OpParams& p : params) {
    for (size_t k = 0; k < kernels.size(); ++k) {
      // A new output for each kernel, so that results left by the previous one cannot pass for its
      // own.
      Mat d(1, cols, OV_8UC1);
      if (kernels[k] != nullptr) {
        kernels[k](a.data, b.data, d.data, static_cast<size_t>(cols), p);
      } else {
        elementwise(ElementOp::kWeighted, a, b, d, Mat(), -1, p, "test");
      }
      int wrong = 0;
      for (int i = 0; i < cols; ++i) {
        const double want = expected(ElementOp::kWeighted, OV_8U, a.data[i], b.data[i], p);
        // The counter moves on each mismatch, but only the first three are printed; a broken
        // kernel could otherwise report tens of thousands of pairs.
        if (want != d.data[i] && ++wrong <= 3) {
          ADD_FAILURE() << "kernel " << k << ": " << int{a.data[i]} << " * " << p.alpha << " + " << int{b.data[i]}
                        << " * " << p.beta << " + " << p.gamma << ": " << want << " expected, " << int{d.data[i]}
                        << " given";
        }
      }
      EXPECT_EQ(wrong, 0) << "kernel " << k;
    }
  }
}

TEST(Elementwise, ScalarOperandsOutputDepthAndMask) {
  const Mat a(2, 3, OV_8UC3, Scalar(10, 20, 30));
  Mat d;
  // scalar - matrix, per channel, into a wider depth
  elementwise(ElementOp::kSubtract, Scalar(5, 6, 7), a, d, Mat(), OV_16S, OpParams(), "test");
  ASSERT_EQ(d.type(), OV_16SC3);
  // Index 2 * 3 + 0 is channel 0 of the last pixel: 5 - 10 = -5, and for channel 2, 7 - 30 = -23.
  // Both would be cut to 0 in the 8-bit depth of the operand.
  EXPECT_EQ(element(d, 1, 2 * 3 + 0), -5);
  EXPECT_EQ(element(d, 1, 2 * 3 + 2), -23);

  // A fractional scalar compared with integers is compared exactly.
  const Mat g(1, 3, OV_8UC1);
  g.data[0] = 2, g.data[1] = 3, g.data[2] = 255;
  elementwise(ElementOp::kCmpGT, g, Scalar(2.5, 0), d, Mat(), -1, OpParams(), "test");
  EXPECT_EQ(d.data[0], 0);
  // 3 > 2.5 holds; had the scalar been rounded up to 3 first, this would give 0.
  EXPECT_EQ(d.data[1], 255);
  elementwise(ElementOp::kCmpLT, g, Scalar(300, 0), d, Mat(), -1, OpParams(), "test");
  // 255 < 300 holds only if the scalar is not first saturated to 255.
  EXPECT_EQ(d.data[2], 255);

  // A fresh output under a mask starts as zeros; an existing one keeps its unmasked elements.
  Mat mask(2, 3, OV_8UC1, Scalar(0, 0));
  // The mask has one element per pixel, so this selects elements 3 to 5 of row 0, all three
  // channels of pixel 1.
  mask.data[1] = 1;
  Mat fresh;
  elementwise(ElementOp::kAdd, a, a, fresh, mask, -1, OpParams(), "test");
  EXPECT_EQ(element(fresh, 0, 0), 0);
  EXPECT_EQ(element(fresh, 0, 3), 20);
  EXPECT_EQ(element(fresh, 0, 5), 60);
  Mat kept(2, 3, OV_8UC3, Scalar(1, 1, 1));
  elementwise(ElementOp::kAdd, a, a, kept, mask, -1, OpParams(), "test");
  EXPECT_EQ(element(kept, 0, 0), 1);
  EXPECT_EQ(element(kept, 0, 4), 40);

  // Bitwise operations act on the bits of any depth.
  const Mat f(1, 1, OV_32FC1, Scalar(-1.5, 0));
  elementwise(ElementOp::kXor, f, f, d, Mat(), -1, OpParams(), "test");
  // Any value XORed with itself has no bits set, which reads as 0.0 in float.
  EXPECT_EQ(element(d, 0, 0), 0.0);
  elementwise(ElementOp::kNot, g, g, d, Mat(), -1, OpParams(), "test");
  // Inverting the bits of 2 in a byte gives 255 - 2 = 253.
  EXPECT_EQ(d.data[0], 253);
}

TEST(Elementwise, OutputMayBeAnInput) {
  Mat a(3, 4, OV_8UC1, Scalar(100, 0));
  const Mat b(3, 4, OV_8UC1, Scalar(27, 0));
  elementwise(ElementOp::kAdd, a, b, a, Mat(), -1, OpParams(), "test");
  EXPECT_EQ(element(a, 2, 3), 127);
  // Into a wider depth the output is reallocated; the operand's data is read before it goes.
  elementwise(ElementOp::kAdd, a, b, a, Mat(), OV_16U, OpParams(), "test");
  ASSERT_EQ(a.type(), OV_16UC1);
  // The first call left 127 in a, so the second gives 127 + 27 = 154.
  EXPECT_EQ(element(a, 2, 3), 154);
}

TEST(Elementwise, ResultsDoNotDependOnTheThreadCount) {
  const Mat a = full_range_mat(700, 600, OV_16SC3, 7, 1000, 7);
  const Mat b = full_range_mat(700, 600, OV_16SC3, 8, 1000, 7);
  Mat one, many;
  ovix::set_num_threads(1);
  elementwise(ElementOp::kWeighted, a, b, one, Mat(), OV_8U, {1, 0.3, 0.7, 1}, "test");
  ovix::set_num_threads(4);
  elementwise(ElementOp::kWeighted, a, b, many, Mat(), OV_8U, {1, 0.3, 0.7, 1}, "test");
  // Ends the fixed count of four, so that later tests do not inherit it.
  ovix::set_num_threads(-1);
  ASSERT_EQ(one.type(), many.type());
  EXPECT_EQ(0, std::memcmp(one.data, many.data, one.total() * one.elem_size()));
}

// Each call breaks one rule and leaves the rest valid: size, channel count, depth and mask type in
// turn, then operands that are both scalars and so give the output no size.
TEST(Elementwise, RefusesMismatchedOperands) {
  const Mat a(2, 2, OV_8UC1, Scalar(1, 0));
  Mat d;
  const OpParams p;
  EXPECT_THROW(elementwise(ElementOp::kAdd, a, Mat(2, 3, OV_8UC1), d, Mat(), -1, p, "t"), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(elementwise(ElementOp::kAdd, a, Mat(2, 2, OV_8UC2), d, Mat(), -1, p, "t"), ovix::exceptions::ArgumentsError);
  // With -1 the output depth follows the operands, which is undecided when they differ; the last
  // call of the test passes the same pair of types with an explicit depth.
  EXPECT_THROW(elementwise(ElementOp::kAdd, a, Mat(2, 2, OV_16UC1), d, Mat(), -1, p, "t"), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(elementwise(ElementOp::kAdd, a, a, d, Mat(2, 2, OV_16UC1), -1, p, "t"), ovix::exceptions::ArgumentsError);
  EXPECT_THROW(elementwise(ElementOp::kAdd, Scalar(1, 0), Scalar(2, 0), d, Mat(), -1, p, "t"), ovix::exceptions::ArgumentsError);
  // Five channels exceed the four values that a Scalar holds.
  EXPECT_THROW(elementwise(ElementOp::kAdd, Mat(2, 2, OV_MAKETYPE(OV_8U, 5)), Scalar(2, 0), d, Mat(), -1, p, "t"),
               ovix::exceptions::ArgumentsError);
  // Different depths are fine with an explicit output depth.
  elementwise(ElementOp::kAdd, a, Mat(2, 2, OV_16UC1, Scalar(300, 0)), d, Mat(), OV_32F, p, "t");
  // 1 + 300 = 301, which fits the requested float output but not the 8-bit depth of the first
  // operand.
  EXPECT_EQ(element(d, 1, 1), 301.0);
}

}  // namespace
