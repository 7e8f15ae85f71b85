// The array functions of per-element arithmetic, logic, minimum and maximum: each reads its
// operands through the adaptors, settles which of them is a broadcast scalar, and hands one
// operation to the element-wise engine.

#include <memory>
#include <string>

#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "engine/kernels/elementwise.h"
#include "ovix/arithm/arithmetic.h"

namespace ovix {

using detail::ElementOp;
using detail::OpParams;
using detail::throw_arguments_error;

namespace {

bool same_shape(const Mat& x, const Mat& y) { return x.dims == y.dims && x.size == y.size; }

// The adaptor's kind read from its flags in place (kind() is a call into another unit, and a call
// on a few elements asks it a dozen times).
_InputArray::KindFlag kind_of(InputArray arr) {
  return static_cast<_InputArray::KindFlag>(arr.get_flags() & _InputArray::kKindMask);
}

// At most four numbers in one row, one column or one pixel stand for a scalar (the numbers are the
// channel values) when they come as numbers (an adaptor over a value, not over a matrix), or when
// their shape differs from the other operand's.
bool reads_as_scalar(const Mat& m, bool given_as_numbers, const Mat& other) {
  if (m.dims > 2 || m.data == nullptr || (!given_as_numbers && same_shape(m, other))) return false;
  if (m.empty() || other.empty()) return false;
  const size_t numbers = m.total() * static_cast<size_t>(m.channels());
  return numbers <= 4 && (m.rows == 1 || m.cols == 1);
}

bool given_as_numbers(InputArray arr) { return kind_of(arr) == _InputArray::kMatx; }

Scalar scalar_of(const Mat& m, int channels, const char* func) {
  const size_t numbers = m.total() * static_cast<size_t>(m.channels());
  if (numbers > static_cast<size_t>(channels) && numbers != 1) {
    throw_arguments_error("a scalar of " + std::to_string(numbers) + " numbers for an array of " +
                              std::to_string(channels) + " channels",
                          func);
  }
  const Mat packed = m.is_continuous() ? m : m.clone();
  Scalar s(0, 0, 0, 0);
  detail::visit_depth(packed.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    const T* p = reinterpret_cast<const T*>(packed.data);
    for (size_t i = 0; i < numbers; ++i) s[static_cast<int>(i)] = detail::to_double(p[i]);
  });
  return s;
}

// The matrix an input adaptor names, read in place when the adaptor names a matrix object (no
// header copy, no round trip of the block's count); otherwise the matrix the adaptor builds, or
// an empty one when `absent`.
class InputMat {
 public:
  explicit InputMat(InputArray arr, bool absent = false) {
    if (absent) {
      at_ = &kNoMatrix;
    } else if (kind_of(arr) == _InputArray::kMat && arr.get_obj() != nullptr) {
      at_ = static_cast<const Mat*>(arr.get_obj());
    } else {
      built_.reset(new Mat(arr.get_mat()));
      at_ = built_.get();
    }
  }
  const Mat& get() const { return *at_; }

 private:
  static const Mat kNoMatrix;
  std::unique_ptr<const Mat> built_;
  const Mat* at_ = nullptr;
};
const Mat InputMat::kNoMatrix;

// The two operands of a binary array function: matrices, or one of them a broadcast scalar.
struct Operands {
  InputMat in_a, in_b;
  const Mat& a;
  const Mat& b;
  Scalar scalar;
  bool a_scalar = false, b_scalar = false;

  Operands(InputArray src1, InputArray src2, const char* func)
      : in_a(src1), in_b(src2), a(in_a.get()), b(in_b.get()) {
    const bool numbers1 = given_as_numbers(src1), numbers2 = given_as_numbers(src2);
    if (numbers1 && numbers2) return;  // two values: matrices of one shape, or a size mismatch
    if (reads_as_scalar(b, numbers2, a)) {
      scalar = scalar_of(b, a.channels(), func);
      b_scalar = true;
    } else if (reads_as_scalar(a, numbers1, b)) {
      scalar = scalar_of(a, b.channels(), func);
      a_scalar = true;
    }
  }
  detail::Operand first() const { return a_scalar ? detail::Operand(scalar) : detail::Operand(a); }
  detail::Operand second() const { return b_scalar ? detail::Operand(scalar) : detail::Operand(b); }
};

// Runs compute(Mat&) on the matrix the output adaptor names, or on a matrix of its own that is
// then assigned to an output of another kind (or of a fixed size or type, which assign checks).
template <class F>
void write_output(OutputArray dst, F&& compute) {
  const _InputArray::KindFlag kind = kind_of(dst);
  if (kind == _InputArray::kNone) return;
  if (kind == _InputArray::kMat && !dst.fixed_size() && !dst.fixed_type()) {
    compute(dst.get_obj() != nullptr ? *static_cast<Mat*>(dst.get_obj()) : dst.get_mat_ref());
    return;
  }
  Mat out = dst.kind() == _InputArray::kMat ? dst.get_mat_ref() : Mat();
  compute(out);
  if (dst.kind() != _InputArray::kMat || out.data != dst.get_mat_ref().data) dst.assign(out);
}

Mat mask_of(InputArray mask) { return mask.empty() ? Mat() : mask.get_mat(); }

void binary(ElementOp op, InputArray src1, InputArray src2, OutputArray dst, InputArray mask, int dtype,
            const OpParams& params, const char* func) {
  const Operands ops(src1, src2, func);
  const InputMat m(mask, kind_of(mask) == _InputArray::kNone || mask.empty());
  write_output(dst, [&](Mat& out) { detail::elementwise(op, ops.first(), ops.second(), out, m.get(), dtype, params, func); });
}

OpParams scaled(double scale) {
  OpParams p;
  p.scale = scale;
  return p;
}

// The operation of an expression whose value is already computed into a: evaluating it copies
// (or converts) a, so that every evaluation gives a matrix of its own.
class EvaluatedOp : public MatOp {
 public:
  void assign(const MatExpr& expr, Mat& m, int type) const override {
    if (type < 0 || OV_MAT_DEPTH(type) == expr.a.depth())
      expr.a.copy_to(m);
    else
      expr.a.convert_to(m, type);
  }
};

const EvaluatedOp kEvaluated;

MatExpr evaluated(ElementOp op, const detail::Operand& a, const detail::Operand& b, const char* func) {
  Mat out;
  detail::elementwise(op, a, b, out, Mat(), -1, OpParams(), func);
  return MatExpr(&kEvaluated, 0, out);
}

}  // namespace

void add(InputArray src1, InputArray src2, OutputArray dst, InputArray mask, int dtype) {
  binary(ElementOp::kAdd, src1, src2, dst, mask, dtype, OpParams(), "ovix::add");
}

void subtract(InputArray src1, InputArray src2, OutputArray dst, InputArray mask, int dtype) {
  binary(ElementOp::kSubtract, src1, src2, dst, mask, dtype, OpParams(), "ovix::subtract");
}

void multiply(InputArray src1, InputArray src2, OutputArray dst, double scale, int dtype) {
  binary(ElementOp::kMultiply, src1, src2, dst, no_array(), dtype, scaled(scale), "ovix::multiply");
}

void divide(InputArray src1, InputArray src2, OutputArray dst, double scale, int dtype) {
  binary(ElementOp::kDivide, src1, src2, dst, no_array(), dtype, scaled(scale), "ovix::divide");
}

void divide(double scale, InputArray src2, OutputArray dst, int dtype) {
  const Mat b = src2.get_mat();
  write_output(dst, [&](Mat& out) {
    detail::elementwise(ElementOp::kScaleDivide, Scalar(), b, out, Mat(), dtype, scaled(scale), "ovix::divide");
  });
}

void absdiff(InputArray src1, InputArray src2, OutputArray dst) {
  binary(ElementOp::kAbsdiff, src1, src2, dst, no_array(), -1, OpParams(), "ovix::absdiff");
}

void add_weighted(const Mat& src1, double alpha, const Mat& src2, double beta, double gamma, Mat& dst, int dtype) {
  OpParams p;
  p.alpha = alpha;
  p.beta = beta;
  p.gamma = gamma;
  detail::elementwise(ElementOp::kWeighted, src1, src2, dst, Mat(), dtype, p, "ovix::add_weighted");
}

void scale_add(const Mat& src1, double alpha, const Mat& src2, Mat& dst) {
  if (src1.type() != src2.type()) throw_arguments_error("the operands must have one type", "ovix::scale_add");
  OpParams p;
  p.alpha = alpha;
  detail::elementwise(ElementOp::kWeighted, src1, src2, dst, Mat(), -1, p, "ovix::scale_add");
}

void convert_scale_abs(const Mat& src, Mat& dst, double alpha, double beta) {
  OpParams p;
  p.alpha = alpha;
  p.beta = beta;
  detail::elementwise(ElementOp::kScaleAbs, src, src, dst, Mat(), -1, p, "ovix::convert_scale_abs");
}

void bitwise_and(InputArray src1, InputArray src2, OutputArray dst, InputArray mask) {
  binary(ElementOp::kAnd, src1, src2, dst, mask, -1, OpParams(), "ovix::bitwise_and");
}

void bitwise_or(InputArray src1, InputArray src2, OutputArray dst, InputArray mask) {
  binary(ElementOp::kOr, src1, src2, dst, mask, -1, OpParams(), "ovix::bitwise_or");
}

void bitwise_xor(InputArray src1, InputArray src2, OutputArray dst, InputArray mask) {
  binary(ElementOp::kXor, src1, src2, dst, mask, -1, OpParams(), "ovix::bitwise_xor");
}

void bitwise_not(InputArray src, OutputArray dst, InputArray mask) {
  const Mat a = src.get_mat();
  const Mat m = mask_of(mask);
  write_output(dst, [&](Mat& out) {
    detail::elementwise(ElementOp::kNot, a, a, out, m, -1, OpParams(), "ovix::bitwise_not");
  });
}

void copy_to(InputArray src, OutputArray dst, const Mat& mask) { src.copy_to(dst, mask); }

void min(InputArray src1, InputArray src2, OutputArray dst) {
  binary(ElementOp::kMin, src1, src2, dst, no_array(), -1, OpParams(), "ovix::min");
}
void min(const Mat& src1, const Mat& src2, Mat& dst) {
  detail::elementwise(ElementOp::kMin, src1, src2, dst, Mat(), -1, OpParams(), "ovix::min");
}
MatExpr min(const Mat& a, const Mat& b) { return evaluated(ElementOp::kMin, a, b, "ovix::min"); }
MatExpr min(const Mat& a, double s) { return evaluated(ElementOp::kMin, a, Scalar::all(s), "ovix::min"); }
MatExpr min(double s, const Mat& a) { return evaluated(ElementOp::kMin, Scalar::all(s), a, "ovix::min"); }

void max(InputArray src1, InputArray src2, OutputArray dst) {
  binary(ElementOp::kMax, src1, src2, dst, no_array(), -1, OpParams(), "ovix::max");
}
void max(const Mat& src1, const Mat& src2, Mat& dst) {
  detail::elementwise(ElementOp::kMax, src1, src2, dst, Mat(), -1, OpParams(), "ovix::max");
}
MatExpr max(const Mat& a, const Mat& b) { return evaluated(ElementOp::kMax, a, b, "ovix::max"); }
MatExpr max(const Mat& a, double s) { return evaluated(ElementOp::kMax, a, Scalar::all(s), "ovix::max"); }
MatExpr max(double s, const Mat& a) { return evaluated(ElementOp::kMax, Scalar::all(s), a, "ovix::max"); }

}  // namespace ovix
