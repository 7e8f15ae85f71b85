/* The module-level operators over matrices, expressions, scalars, numbers, matrix iterators and
 * the flag enumerations: __add__ ... __truediv__, the comparisons, __and__, __or__, __xor__,
 * __invert__, abs and the in-place forms.
 *
 * Rules of this file beyond the frame's:
 * - the two-operand functions answer NotImplemented when no operand pair fits (fewer than two
 *   arguments included) and raise the count TypeError for more than two; __invert__, abs and
 *   the in-place functions raise their prototype list instead;
 * - an in-place function answers its target argument itself (the frame's in-place rule), the
 *   flag targets included;
 * - a scalar operand is an OvScalar only, a number never passes for one;
 * - the flag enumerations travel as plain 32-bit ints. */

#ifndef PYOVIX_CORE_MAT_OPERATORS_I
#define PYOVIX_CORE_MAT_OPERATORS_I

%include "frame.i"
%include "core/types.i"
%include "core/mat.i"
%include "core/array.i"
%include "core/mat_expr.i"
%include "core/mat_iterator.i"

%{
#include <cstdint>
#include "ovix/core/mat_expr.h"
#include "ovix/core/mat_iterator.h"
%}

/* The library's operators on its flag enumerations and the absolute values of plain integers. */
%{
typedef signed char schar;
typedef unsigned char uchar;
typedef unsigned short ushort;
typedef uint64_t uint64;
namespace ovix {
inline _InputArray::KindFlag operator&(int a, _InputArray::KindFlag b) { return static_cast<_InputArray::KindFlag>(a & static_cast<int>(b)); }
inline AccessFlag operator&(AccessFlag a, AccessFlag b) { return static_cast<AccessFlag>(static_cast<int>(a) & static_cast<int>(b)); }
inline AccessFlag operator&(int a, AccessFlag b) { return static_cast<AccessFlag>(a & static_cast<int>(b)); }
inline _InputArray::KindFlag operator&(_InputArray::KindFlag a, _InputArray::KindFlag b) { return static_cast<_InputArray::KindFlag>(static_cast<int>(a) & static_cast<int>(b)); }
inline _InputArray::KindFlag operator|(_InputArray::KindFlag a, _InputArray::KindFlag b) { return static_cast<_InputArray::KindFlag>(static_cast<int>(a) | static_cast<int>(b)); }
inline AccessFlag operator|(AccessFlag a, AccessFlag b) { return static_cast<AccessFlag>(static_cast<int>(a) | static_cast<int>(b)); }
inline _InputArray::KindFlag operator^(_InputArray::KindFlag a, _InputArray::KindFlag b) { return static_cast<_InputArray::KindFlag>(static_cast<int>(a) ^ static_cast<int>(b)); }
inline AccessFlag operator^(AccessFlag a, AccessFlag b) { return static_cast<AccessFlag>(static_cast<int>(a) ^ static_cast<int>(b)); }
inline AccessFlag operator~(AccessFlag const &a) { return static_cast<AccessFlag>(~static_cast<int>(a)); }
inline _InputArray::KindFlag operator~(_InputArray::KindFlag const &a) { return static_cast<_InputArray::KindFlag>(~static_cast<int>(a)); }
inline bool operator==(_InputArray::KindFlag const &a, int b) { return static_cast<int>(a) == b; }
inline bool operator==(AccessFlag const &a, int b) { return static_cast<int>(a) == b; }
inline bool operator!=(_InputArray::KindFlag const &a, int b) { return static_cast<int>(a) != b; }
inline bool operator!=(AccessFlag const &a, int b) { return static_cast<int>(a) != b; }
inline AccessFlag &operator&=(AccessFlag &a, AccessFlag const &b) { return a = static_cast<AccessFlag>(static_cast<int>(a) & static_cast<int>(b)); }
inline _InputArray::KindFlag &operator&=(_InputArray::KindFlag &a, _InputArray::KindFlag const &b) { return a = static_cast<_InputArray::KindFlag>(static_cast<int>(a) & static_cast<int>(b)); }
inline AccessFlag &operator|=(AccessFlag &a, AccessFlag const &b) { return a = static_cast<AccessFlag>(static_cast<int>(a) | static_cast<int>(b)); }
inline _InputArray::KindFlag &operator|=(_InputArray::KindFlag &a, _InputArray::KindFlag const &b) { return a = static_cast<_InputArray::KindFlag>(static_cast<int>(a) | static_cast<int>(b)); }
inline AccessFlag &operator^=(AccessFlag &a, AccessFlag const &b) { return a = static_cast<AccessFlag>(static_cast<int>(a) ^ static_cast<int>(b)); }
inline _InputArray::KindFlag &operator^=(_InputArray::KindFlag &a, _InputArray::KindFlag const &b) { return a = static_cast<_InputArray::KindFlag>(static_cast<int>(a) ^ static_cast<int>(b)); }
/* Magnitudes: a negative 8- or 16-bit value gives its magnitude as an int, never narrowed back. */
inline int abs(schar x) { return x < 0 ? -static_cast<int>(x) : x; }
inline int abs(short x) { return x < 0 ? -static_cast<int>(x) : x; }
inline uchar abs(uchar x) { return x; }
inline ushort abs(ushort x) { return x; }
inline unsigned int abs(unsigned int x) { return x; }
inline uint64 abs(uint64 x) { return x; }
}  // namespace ovix
%}

/* Const twins and same-test flag forms are listed in the prototype lists but never chosen. */
%warnfilter(509) ovix::operator==;
%warnfilter(509) ovix::operator!=;
%warnfilter(509) ovix::operator&;
%warnfilter(509) ovix::operator|;
%warnfilter(509) ovix::operator^;
%warnfilter(509) ovix::operator~;
%warnfilter(509) ovix::operator+=;
%warnfilter(509) ovix::operator-=;
%warnfilter(509) ovix::operator*=;
%warnfilter(509) ovix::operator/=;
%warnfilter(509) ovix::operator&=;
%warnfilter(509) ovix::operator|=;
%warnfilter(509) ovix::operator^=;
%rename(__add__) ovix::operator+;
%rename(__sub__) ovix::operator-;
%rename(__mul__) ovix::operator*;
%rename(__truediv__) ovix::operator/;
%rename(__eq__) ovix::operator==;
%rename(__ne__) ovix::operator!=;
%rename(__lt__) ovix::operator<;
%rename(__le__) ovix::operator<=;
%rename(__gt__) ovix::operator>;
%rename(__ge__) ovix::operator>=;
%rename(__and__) ovix::operator&;
%rename(__or__) ovix::operator|;
%rename(__xor__) ovix::operator^;
%rename(__invert__) ovix::operator~;
%rename(__iadd__) ovix::operator+=;
%rename(__isub__) ovix::operator-=;
%rename(__imul__) ovix::operator*=;
%rename(__itruediv__) ovix::operator/=;
%rename(__iand__) ovix::operator&=;
%rename(__ior__) ovix::operator|=;
%rename(__ixor__) ovix::operator^=;

%feature("docstring") ovix::abs " Calculates an absolute value of each matrix element.

abs is a meta-function that is expanded to one of absdiff or convert_scale_abs forms:
- C = abs(A-B) is equivalent to `absdiff(A, B, C)`
- C = abs(A) is equivalent to `absdiff(A, Scalar::all(0), C)`

The output matrix has the same size and the same type as the input one except for the last case,
where C is depth=OV_8U .
:type m: :py:class:`Mat`
:param m: matrix.
See also: 'MatrixExpressions', absdiff, convert_scale_abs";

typedef signed char schar;
typedef unsigned char uchar;
typedef unsigned short ushort;
typedef unsigned long long uint64;

namespace ovix {

/* Its enumerators are registered with the module's other constants. */
enum AccessFlag {};

MatExpr operator+(Mat const &a, Mat const &b);
MatExpr operator+(Mat const &a, Scalar const &s);
MatExpr operator+(Scalar const &s, Mat const &a);
MatExpr operator+(MatExpr const &e, Mat const &m);
MatExpr operator+(Mat const &m, MatExpr const &e);
MatExpr operator+(MatExpr const &e, Scalar const &s);
MatExpr operator+(Scalar const &s, MatExpr const &e);
MatExpr operator+(MatExpr const &e1, MatExpr const &e2);
MatConstIterator operator+(MatConstIterator const &a, ptrdiff_t ofs);
MatConstIterator operator+(ptrdiff_t ofs, MatConstIterator const &a);

MatExpr operator-(Mat const &a, Mat const &b);
MatExpr operator-(Mat const &a, Scalar const &s);
MatExpr operator-(Scalar const &s, Mat const &a);
MatExpr operator-(MatExpr const &e, Mat const &m);
MatExpr operator-(Mat const &m, MatExpr const &e);
MatExpr operator-(MatExpr const &e, Scalar const &s);
MatExpr operator-(Scalar const &s, MatExpr const &e);
MatExpr operator-(MatExpr const &e1, MatExpr const &e2);
MatExpr operator-(Mat const &m);
MatExpr operator-(MatExpr const &e);
MatConstIterator operator-(MatConstIterator const &a, ptrdiff_t ofs);
ptrdiff_t operator-(MatConstIterator const &a, MatConstIterator const &b);

MatExpr operator*(Mat const &a, Mat const &b);
MatExpr operator*(Mat const &a, double s);
MatExpr operator*(double s, Mat const &a);
MatExpr operator*(MatExpr const &e, Mat const &m);
MatExpr operator*(Mat const &m, MatExpr const &e);
MatExpr operator*(MatExpr const &e, double s);
MatExpr operator*(double s, MatExpr const &e);
MatExpr operator*(MatExpr const &e1, MatExpr const &e2);

MatExpr operator/(Mat const &a, Mat const &b);
MatExpr operator/(Mat const &a, double s);
MatExpr operator/(double s, Mat const &a);
MatExpr operator/(MatExpr const &e, Mat const &m);
MatExpr operator/(Mat const &m, MatExpr const &e);
MatExpr operator/(MatExpr const &e, double s);
MatExpr operator/(double s, MatExpr const &e);
MatExpr operator/(MatExpr const &e1, MatExpr const &e2);

MatExpr operator<(Mat const &a, Mat const &b);
MatExpr operator<(Mat const &a, double s);
MatExpr operator<(double s, Mat const &a);
bool operator<(MatConstIterator const &a, MatConstIterator const &b);
MatExpr operator<=(Mat const &a, Mat const &b);
MatExpr operator<=(Mat const &a, double s);
MatExpr operator<=(double s, Mat const &a);
bool operator<=(MatConstIterator const &a, MatConstIterator const &b);
MatExpr operator==(Mat const &a, Mat const &b);
MatExpr operator==(Mat const &a, double s);
MatExpr operator==(double s, Mat const &a);
bool operator==(MatConstIterator const &a, MatConstIterator const &b);
bool operator==(_InputArray::KindFlag const &a, int b);
bool operator==(AccessFlag const &a, int b);
MatExpr operator!=(Mat const &a, Mat const &b);
MatExpr operator!=(Mat const &a, double s);
MatExpr operator!=(double s, Mat const &a);
bool operator!=(MatConstIterator const &a, MatConstIterator const &b);
bool operator!=(_InputArray::KindFlag const &a, int b);
bool operator!=(AccessFlag const &a, int b);
MatExpr operator>=(Mat const &a, Mat const &b);
MatExpr operator>=(Mat const &a, double s);
MatExpr operator>=(double s, Mat const &a);
bool operator>=(MatConstIterator const &a, MatConstIterator const &b);
MatExpr operator>(Mat const &a, Mat const &b);
MatExpr operator>(Mat const &a, double s);
MatExpr operator>(double s, Mat const &a);
bool operator>(MatConstIterator const &a, MatConstIterator const &b);

MatExpr operator&(Mat const &a, Mat const &b);
MatExpr operator&(Mat const &a, Scalar const &s);
MatExpr operator&(Scalar const &s, Mat const &a);
_InputArray::KindFlag operator&(int a, _InputArray::KindFlag b);
AccessFlag operator&(AccessFlag a, AccessFlag b);
AccessFlag operator&(int a, AccessFlag b);
_InputArray::KindFlag operator&(_InputArray::KindFlag a, _InputArray::KindFlag b);
MatExpr operator|(Mat const &a, Mat const &b);
MatExpr operator|(Mat const &a, Scalar const &s);
MatExpr operator|(Scalar const &s, Mat const &a);
_InputArray::KindFlag operator|(_InputArray::KindFlag a, _InputArray::KindFlag b);
AccessFlag operator|(AccessFlag a, AccessFlag b);
MatExpr operator^(Mat const &a, Mat const &b);
MatExpr operator^(Mat const &a, Scalar const &s);
MatExpr operator^(Scalar const &s, Mat const &a);
_InputArray::KindFlag operator^(_InputArray::KindFlag a, _InputArray::KindFlag b);
AccessFlag operator^(AccessFlag a, AccessFlag b);
AccessFlag operator~(AccessFlag const &a);
_InputArray::KindFlag operator~(_InputArray::KindFlag const &a);
MatExpr operator~(Mat const &m);

int abs(schar x);
int abs(short x);
uchar abs(uchar x);
ushort abs(ushort x);
unsigned int abs(unsigned int x);
uint64 abs(uint64 x);
MatExpr abs(Mat const &m);
MatExpr abs(MatExpr const &e);

Mat &operator+=(Mat &a, MatExpr const &e);
Mat const &operator+=(Mat const &a, MatExpr const &e);
Mat &operator+=(Mat &a, Mat const &b);
Mat const &operator+=(Mat const &a, Mat const &b);
Mat &operator+=(Mat &a, Scalar const &s);
Mat const &operator+=(Mat const &a, Scalar const &s);
Mat &operator-=(Mat &a, MatExpr const &e);
Mat const &operator-=(Mat const &a, MatExpr const &e);
Mat &operator-=(Mat &a, Mat const &b);
Mat const &operator-=(Mat const &a, Mat const &b);
Mat &operator-=(Mat &a, Scalar const &s);
Mat const &operator-=(Mat const &a, Scalar const &s);
Mat &operator*=(Mat &a, MatExpr const &e);
Mat const &operator*=(Mat const &a, MatExpr const &e);
Mat &operator*=(Mat &a, Mat const &b);
Mat const &operator*=(Mat const &a, Mat const &b);
Mat &operator*=(Mat &a, double const &s);
Mat const &operator*=(Mat const &a, double const &s);
Mat &operator/=(Mat &a, MatExpr const &e);
Mat const &operator/=(Mat const &a, MatExpr const &e);
Mat &operator/=(Mat &a, Mat const &b);
Mat const &operator/=(Mat const &a, Mat const &b);
Mat &operator/=(Mat &a, double const &s);
Mat const &operator/=(Mat const &a, double const &s);
AccessFlag &operator&=(AccessFlag &a, AccessFlag const &b);
_InputArray::KindFlag &operator&=(_InputArray::KindFlag &a, _InputArray::KindFlag const &b);
Mat &operator&=(Mat &a, Mat const &b);
Mat const &operator&=(Mat const &a, Mat const &b);
Mat &operator&=(Mat &a, Scalar const &s);
Mat const &operator&=(Mat const &a, Scalar const &s);
AccessFlag &operator|=(AccessFlag &a, AccessFlag const &b);
_InputArray::KindFlag &operator|=(_InputArray::KindFlag &a, _InputArray::KindFlag const &b);
Mat &operator|=(Mat &a, Mat const &b);
Mat const &operator|=(Mat const &a, Mat const &b);
Mat &operator|=(Mat &a, Scalar const &s);
Mat const &operator|=(Mat const &a, Scalar const &s);
AccessFlag &operator^=(AccessFlag &a, AccessFlag const &b);
_InputArray::KindFlag &operator^=(_InputArray::KindFlag &a, _InputArray::KindFlag const &b);
Mat &operator^=(Mat &a, Mat const &b);
Mat const &operator^=(Mat const &a, Mat const &b);
Mat &operator^=(Mat &a, Scalar const &s);
Mat const &operator^=(Mat const &a, Scalar const &s);

}  // namespace ovix

/* Python's operators on the classes call the module-level functions; the reflected forms pass
 * the operands in the library's order. */
%pythoncode %{
def _bind_operators():
    def binary(function):
        return lambda self, other: function(self, other)

    def reflected(function):
        return lambda self, other: function(other, self)

    for cls in (Mat, MatExpr):
        cls.__add__, cls.__radd__ = binary(_pyovix.__add__), reflected(_pyovix.__add__)
        cls.__sub__, cls.__rsub__ = binary(_pyovix.__sub__), reflected(_pyovix.__sub__)
        cls.__mul__, cls.__rmul__ = binary(_pyovix.__mul__), reflected(_pyovix.__mul__)
        cls.__truediv__, cls.__rtruediv__ = binary(_pyovix.__truediv__), reflected(_pyovix.__truediv__)
        cls.__neg__ = lambda self: _pyovix.__sub__(self)
        cls.__abs__ = lambda self: _pyovix.abs(self)
    for name in ("__eq__", "__ne__", "__lt__", "__le__", "__gt__", "__ge__"):
        setattr(Mat, name, binary(getattr(_pyovix, name)))
        setattr(MatConstIterator, name, binary(getattr(_pyovix, name)))
    for name in ("and", "or", "xor"):
        function = getattr(_pyovix, "__%s__" % name)
        setattr(Mat, "__%s__" % name, binary(function))
        setattr(Mat, "__r%s__" % name, reflected(function))
    Mat.__invert__ = lambda self: _pyovix.__invert__(self)
    for name in ("add", "sub", "mul", "truediv", "and", "or", "xor"):
        setattr(Mat, "__i%s__" % name, binary(getattr(_pyovix, "__i%s__" % name)))
    Mat.__hash__ = object.__hash__
    MatConstIterator.__hash__ = object.__hash__
    MatConstIterator.__add__, MatConstIterator.__radd__ = binary(_pyovix.__add__), reflected(_pyovix.__add__)
    MatConstIterator.__sub__ = binary(_pyovix.__sub__)


_bind_operators()
del _bind_operators
%}

#endif
