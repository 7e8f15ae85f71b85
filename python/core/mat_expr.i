/* The matrix expression MatExpr and its operation MatOp.
 *
 * Rules of this file beyond the frame's:
 * - an expression's operation belongs to the library: the op getter answers a borrowed MatOp
 *   proxy that keeps nothing alive, delete_MatOp frees nothing through it, and the op setter
 *   stores the address without taking anything over;
 * - an expression without an operation (the default constructor, or op set to None) is refused
 *   with the library's LogicError wherever it would be evaluated or combined, never called
 *   through;
 * - the field views of a, b, c and s keep the expression alive (the frame's view rule). */

#ifndef PYOVIX_CORE_MAT_EXPR_I
#define PYOVIX_CORE_MAT_EXPR_I

%include "frame.i"
%include "core/types.i"
%include "core/mat.i"

%{
#include "ovix/core/mat.h"
%}

%rename(__call__) ovix::MatExpr::operator();
%ignore ovix::MatExpr::operator ovix::Mat;

/* The operation is the library's: its proxy keeps no expression alive. */
%typemap(ret, noblock=1) ovix::MatOp const *op "";
/* Storing an operation takes nothing over from its proxy. */
%typemap(in, noblock=1) ovix::MatOp const *op (void *argp = 0, int res = 0) {
  res = SWIG_ConvertPtr($input, &argp, $descriptor, 0);
  if (!SWIG_IsOK(res)) {
    %argument_fail(res, "$type", $symname, $argnum);
  }
  $1 = %reinterpret_cast(argp, $ltype);
}

/* The overloaded members' dispatchers refuse None as the expression (their overload message). */
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER, noblock=1) ovix::MatExpr const *self {
  $1 = SWIG_CheckState(SWIG_ConvertPtr($input, 0, $descriptor, SWIG_POINTER_NO_NULL));
}
/* A matrix or scalar field takes a proxy of its class; None is as wrong a type as any other. */
%typemap(memberin, noblock=1) ovix::Mat a, ovix::Mat b, ovix::Mat c, ovix::Scalar s {
  if (!frame_assign_member($1, $input)) {
    SWIG_exception_fail(SWIG_TypeError, "in method '" "$symname" "', argument 2 of type '" "$1_ltype *" "'");
  }
}
/* Stores the address, nothing else. */
%typemap(memberin, noblock=1) ovix::MatOp const *op {
  $1 = $input;
}

namespace ovix {

class MatOp;

class MatExpr {
 public:
  MatExpr();
  MatExpr(Mat const &m);
  MatExpr(MatOp const *op, int flags, Mat const &a = Mat(), Mat const &b = Mat(), Mat const &c = Mat(),
          double alpha = 1, double beta = 1, Scalar const &s = Scalar());
  virtual ~MatExpr();

  Size size() const;
  int type() const;
  MatExpr row(int y) const;
  MatExpr col(int x) const;
  MatExpr diag(int d = 0) const;
  MatExpr operator()(Range const &row_range, Range const &col_range) const;
  MatExpr operator()(Rect const &roi) const;
  MatExpr t() const;
  MatExpr inv(int method = kDecompLU) const;
  MatExpr mul(MatExpr const &e, double scale = 1) const;
  MatExpr mul(Mat const &m, double scale = 1) const;
  Mat cross(Mat const &m) const;
  double dot(Mat const &m) const;
  void swap(MatExpr &b);

  MatOp const *op;
  int flags;
  Mat a;
  Mat b;
  Mat c;
  double alpha;
  double beta;
  Scalar s;
};

class MatOp {
 public:
  virtual ~MatOp();
  virtual bool element_wise(MatExpr const &expr) const;
  virtual void assign(MatExpr const &expr, Mat &m, int type = -1) const = 0;
  virtual void roi(MatExpr const &expr, Range const &row_range, Range const &col_range, MatExpr &res) const;
  virtual void diag(MatExpr const &expr, int d, MatExpr &res) const;
  virtual void aug_assign_add(MatExpr const &expr, Mat &m) const;
  virtual void aug_assign_subtract(MatExpr const &expr, Mat &m) const;
  virtual void aug_assign_multiply(MatExpr const &expr, Mat &m) const;
  virtual void aug_assign_divide(MatExpr const &expr, Mat &m) const;
  virtual void aug_assign_and(MatExpr const &expr, Mat &m) const;
  virtual void aug_assign_or(MatExpr const &expr, Mat &m) const;
  virtual void aug_assign_xor(MatExpr const &expr, Mat &m) const;
  virtual void add(MatExpr const &expr1, MatExpr const &expr2, MatExpr &res) const;
  virtual void add(MatExpr const &expr1, Scalar const &s, MatExpr &res) const;
  virtual void subtract(MatExpr const &expr1, MatExpr const &expr2, MatExpr &res) const;
  virtual void subtract(Scalar const &s, MatExpr const &expr, MatExpr &res) const;
  virtual void multiply(MatExpr const &expr1, MatExpr const &expr2, MatExpr &res, double scale = 1) const;
  virtual void multiply(MatExpr const &expr1, double s, MatExpr &res) const;
  virtual void divide(MatExpr const &expr1, MatExpr const &expr2, MatExpr &res, double scale = 1) const;
  virtual void divide(double s, MatExpr const &expr, MatExpr &res) const;
  virtual void abs(MatExpr const &expr, MatExpr &res) const;
  virtual void transpose(MatExpr const &expr, MatExpr &res) const;
  virtual void matmul(MatExpr const &expr1, MatExpr const &expr2, MatExpr &res) const;
  virtual void invert(MatExpr const &expr, int method, MatExpr &res) const;
  virtual Size size(MatExpr const &expr) const;
  virtual int type(MatExpr const &expr) const;
};

}  // namespace ovix

%clear ovix::MatOp const *op;
%typemap(typecheck) ovix::MatExpr const *self;
%clear ovix::Mat a, ovix::Mat b, ovix::Mat c, ovix::Scalar s;

#endif
