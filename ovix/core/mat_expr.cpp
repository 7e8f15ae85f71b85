// Expression holders and the default slots of matrix operations.  Evaluation belongs to the
// expression engine; until it exists the default slots refuse rather than answer a guess.
#include "ovix/core/exceptions.h"
#include "ovix/core/mat.h"

namespace ovix {

// The empty expression can be copied and assigned, but converting it to a matrix throws until an
// operation is set.
MatExpr::MatExpr() : op(nullptr), flags(0), a(), b(), c(), alpha(0), beta(0), s() {}

// The operands are held as Mat headers, which share their data instead of duplicating it. The
// expression therefore keeps that data alive, and changes made to it before evaluation show in the
// result.
MatExpr::MatExpr(const MatOp* op_, int flags_, const Mat& a_, const Mat& b_, const Mat& c_, double alpha_, double beta_,
                 const Scalar& s_)
    : op(op_), flags(flags_), a(a_), b(b_), c(c_), alpha(alpha_), beta(beta_), s(s_) {}

MatExpr::MatExpr(const MatExpr& e)
    : op(e.op), flags(e.flags), a(e.a), b(e.b), c(e.c), alpha(e.alpha), beta(e.beta), s(e.s) {}

MatExpr& MatExpr::operator=(const MatExpr& e) {
  op = e.op;
  flags = e.flags;
  a = e.a;
  b = e.b;
  c = e.c;
  alpha = e.alpha;
  beta = e.beta;
  s = e.s;
  return *this;
}

// The operation is only referenced and never deleted here, so it must outlive every expression
// that points to it.
MatExpr::~MatExpr() { op = nullptr; }

namespace {
// The installed handler gets the error first, if errors are enabled. The throw afterwards runs
// whenever the handler is skipped or returns, so no caller continues with a null op.
[[noreturn]] void no_operation(const char* func) {
  exceptions::LogicError e("an expression without an operation cannot be evaluated", func, "core/mat_expr.cpp", 0);
  if (exceptions::exception_enabled()) exceptions::handle_error(e);
  throw e;
}
}  // namespace

// Evaluates into a new matrix on every conversion. The result is not kept, so converting the same
// expression twice does the work twice.
MatExpr::operator Mat() const {
  if (op == nullptr) no_operation("ovix::MatExpr::operator Mat");
  Mat m;
  op->assign(*this, m, -1);
  return m;
}

// The operation is handed this matrix itself as the target, and it may also be an operand of e.
// Coping with that overlap is up to the operation's assign.
Mat& Mat::operator=(const MatExpr& e) {
  if (e.op == nullptr) no_operation("ovix::Mat::operator =");
  e.op->assign(e, *this, -1);
  return *this;
}

namespace {
// Never returns, so a slot that should fill an output argument cannot come back with it unset.
[[noreturn]] void no_engine(const char* func) { detail::throw_unimplemented(func, "core/mat_expr.cpp", 0); }
}  // namespace

// Unlike most slots below, this one answers: an operation counts as not element-wise unless it
// overrides this.
bool MatOp::element_wise(const MatExpr&) const { return false; }
// From here to invert, each slot throws under its own name, so an operation needs to override just
// those it supports, and the error tells which one was missing.
void MatOp::roi(const MatExpr&, const Range&, const Range&, MatExpr&) const { no_engine("ovix::MatOp::roi"); }
void MatOp::diag(const MatExpr&, int, MatExpr&) const { no_engine("ovix::MatOp::diag"); }
void MatOp::aug_assign_add(const MatExpr&, Mat&) const { no_engine("ovix::MatOp::aug_assign_add"); }
void MatOp::aug_assign_subtract(const MatExpr&, Mat&) const { no_engine("ovix::MatOp::aug_assign_subtract"); }
void MatOp::aug_assign_multiply(const MatExpr&, Mat&) const { no_engine("ovix::MatOp::aug_assign_multiply"); }
void MatOp::aug_assign_divide(const MatExpr&, Mat&) const { no_engine("ovix::MatOp::aug_assign_divide"); }
void MatOp::aug_assign_and(const MatExpr&, Mat&) const { no_engine("ovix::MatOp::aug_assign_and"); }
void MatOp::aug_assign_or(const MatExpr&, Mat&) const { no_engine("ovix::MatOp::aug_assign_or"); }
void MatOp::aug_assign_xor(const MatExpr&, Mat&) const { no_engine("ovix::MatOp::aug_assign_xor"); }
void MatOp::add(const MatExpr&, const Scalar&, MatExpr&) const { no_engine("ovix::MatOp::add"); }
void MatOp::add(const MatExpr&, const MatExpr&, MatExpr&) const { no_engine("ovix::MatOp::add"); }
void MatOp::subtract(const Scalar&, const MatExpr&, MatExpr&) const { no_engine("ovix::MatOp::subtract"); }
void MatOp::subtract(const MatExpr&, const MatExpr&, MatExpr&) const { no_engine("ovix::MatOp::subtract"); }
void MatOp::multiply(const MatExpr&, double, MatExpr&) const { no_engine("ovix::MatOp::multiply"); }
void MatOp::multiply(const MatExpr&, const MatExpr&, MatExpr&, double) const { no_engine("ovix::MatOp::multiply"); }
void MatOp::divide(double, const MatExpr&, MatExpr&) const { no_engine("ovix::MatOp::divide"); }
void MatOp::divide(const MatExpr&, const MatExpr&, MatExpr&, double) const { no_engine("ovix::MatOp::divide"); }
void MatOp::abs(const MatExpr&, MatExpr&) const { no_engine("ovix::MatOp::abs"); }
void MatOp::transpose(const MatExpr&, MatExpr&) const { no_engine("ovix::MatOp::transpose"); }
void MatOp::matmul(const MatExpr&, const MatExpr&, MatExpr&) const { no_engine("ovix::MatOp::matmul"); }
void MatOp::invert(const MatExpr&, int, MatExpr&) const { no_engine("ovix::MatOp::invert"); }
// Reads operand a alone, so an operation whose result has another shape has to override it. Size
// takes the width first: an a of 3 rows and 4 columns gives Size(4, 3). More than two dimensions
// do not fit a Size and give (-1, -1).
Size MatOp::size(const MatExpr& expr) const { return expr.a.dims <= 2 ? Size(expr.a.cols, expr.a.rows) : Size(-1, -1); }
// Likewise assumes that the result has the type of a.
int MatOp::type(const MatExpr& expr) const { return expr.a.type(); }

}  // namespace ovix
