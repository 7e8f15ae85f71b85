#pragma once
// Iterators over image matrices.
//
// MatConstIterator walks the elements of one matrix in row-major order.  The current element lies
// in a run of elements stored back to back ([slice_start, slice_end)); a step that stays inside the
// run is pointer arithmetic done inline, a step that leaves it finds the next place with a function
// that writes nothing, so a walk keeps the iterator in registers.  A continuous matrix is
// a single run, any other matrix one run per row of its last dimension.
//
// The iterator keeps its own header of the matrix it walks (sharing the data's reference count),
// and m points at that header: releasing, re-creating or destroying the caller's matrix cannot
// leave the iterator on freed memory.
//
// NAryMatIterator steps several matrices of one shape together, plane by plane: a plane is the
// largest block of trailing dimensions that is continuous in all of them.

#include <cstddef>
#include <cstdint>

#include "ovix/core/mat.h"

namespace ovix {

class MatConstIterator {
 public:
  // Every field zero or null; every step leaves it unchanged.
  MatConstIterator();
  // At the first element.  A null matrix is refused (ArgumentsError).
  explicit MatConstIterator(const Mat* m);
  // At row `row`, column `col` of a matrix of at most two dimensions.
  MatConstIterator(const Mat* m, int row, int col = 0);
  // At row pt.y, column pt.x.
  MatConstIterator(const Mat* m, Point pt);
  MatConstIterator(const MatConstIterator& it);
  MatConstIterator& operator=(const MatConstIterator& it);
  // Clears m, ptr, slice_start and slice_end; elem_size keeps its value.
  virtual ~MatConstIterator();

  const unsigned char* operator*() const { return ptr; }
  // The address i elements on; the iterator does not move.
  const unsigned char* operator[](ptrdiff_t i) const;

  MatConstIterator& operator+=(ptrdiff_t ofs) {
    if (!m || ofs == 0) return *this;
    // Unsigned address arithmetic: a candidate outside the run is only compared, never used.
    const uintptr_t candidate = reinterpret_cast<uintptr_t>(ptr) + static_cast<uintptr_t>(ofs) * elem_size;
    if (candidate >= reinterpret_cast<uintptr_t>(slice_start) && candidate < reinterpret_cast<uintptr_t>(slice_end)) {
      ptr = reinterpret_cast<const unsigned char*>(candidate);
    } else {
      relocate(ofs, true);
    }
    return *this;
  }
  // The most negative offset has no negation; the largest forward step lands where it would.
  MatConstIterator& operator-=(ptrdiff_t ofs) { return *this += ofs == PTRDIFF_MIN ? PTRDIFF_MAX : -ofs; }
  // Without a matrix every step goes to relocate, which leaves such an iterator alone.
  MatConstIterator& operator++() {
    const uintptr_t candidate = reinterpret_cast<uintptr_t>(ptr) + elem_size;
    if (__builtin_expect(candidate < reinterpret_cast<uintptr_t>(slice_end) && m, 1)) {
      ptr = reinterpret_cast<const unsigned char*>(candidate);
    } else {
      relocate(1, true);
    }
    return *this;
  }
  MatConstIterator& operator--() {
    const uintptr_t candidate = reinterpret_cast<uintptr_t>(ptr) - elem_size;
    if (__builtin_expect(candidate >= reinterpret_cast<uintptr_t>(slice_start) && m, 1)) {
      ptr = reinterpret_cast<const unsigned char*>(candidate);
    } else {
      relocate(-1, true);
    }
    return *this;
  }
  MatConstIterator operator++(int) {
    MatConstIterator before(*this);
    *this += 1;
    return before;
  }
  MatConstIterator operator--(int) {
    MatConstIterator before(*this);
    *this += -1;
    return before;
  }

  // Row and column of the current element (a matrix of at most two dimensions); (0, 0) without a
  // matrix.
  Point pos() const;
  // The index of the current element along each of the matrix's dims dimensions.
  void pos(int* idx) const;
  // The row-major linear index of the current element (0 without a matrix).
  ptrdiff_t lpos() const;
  // To the element of linear index ofs (counted from the current one when relative); positions
  // before the first element go to the first, positions past the last to the end (one past the
  // last element).
  void seek(ptrdiff_t ofs, bool relative = false);
  // To the element of the multi-index idx (one index per dimension; null: the first element).
  void seek(const int* idx, bool relative = false);

  // Points m at a header of the iterator's own over *matrix (null: no matrix); the position
  // fields are left as they are.
  void assign_matrix(const Mat* matrix);
  // Whether both walk the same matrix object (the one given at construction or assignment).
  bool same_matrix(const MatConstIterator& other) const noexcept { return origin_ == other.origin_ && (m == nullptr) == (other.m == nullptr); }

  const Mat* m;
  size_t elem_size;
  const unsigned char* ptr;
  const unsigned char* slice_start;
  const unsigned char* slice_end;

 private:
  // The header m points at (unless m was set to another matrix from outside).
  Mat held_;
  // The matrix object the iterator was given: compared, never read.
  const Mat* origin_;

  // A position: the element and the run holding it.
  struct Place {
    const unsigned char* ptr;
    const unsigned char* slice_start;
    const unsigned char* slice_end;
  };
  // The place ofs elements from (ptr, slice_start) in a, or from the first element when not
  // relative, clamped to [first element, end].  It writes nothing: a loop of steps that calls it
  // when a run ends keeps the iterator's fields in registers.
  static Place locate(const Mat& a, size_t elem_size, const unsigned char* ptr, const unsigned char* slice_start,
                      ptrdiff_t ofs, bool relative) noexcept __attribute__((pure));
  [[noreturn]] static void refuse_zero_element(const char* function);

  // seek(ofs, relative), inline so that the only call left in a walk of steps is pure.
  void relocate(ptrdiff_t ofs, bool relative) {
    if (!m) return;
    if (elem_size == 0) refuse_zero_element("ovix::MatConstIterator::seek");
    const Place p = locate(*m, elem_size, ptr, slice_start, ofs, relative);
    ptr = p.ptr;
    slice_start = p.slice_start;
    slice_end = p.slice_end;
  }

  void attach(const Mat* m);
};

MatConstIterator operator+(const MatConstIterator& a, ptrdiff_t ofs);
MatConstIterator operator+(ptrdiff_t ofs, const MatConstIterator& a);
MatConstIterator operator-(const MatConstIterator& a, ptrdiff_t ofs);
// The number of elements from b to a; PTRDIFF_MAX when they walk different matrices.  An element
// size of 0 (an iterator without a matrix) is refused with MathError instead of being divided by.
ptrdiff_t operator-(const MatConstIterator& a, const MatConstIterator& b);
// Equal: the same matrix and the same element.  The orderings compare the element addresses.
bool operator==(const MatConstIterator& a, const MatConstIterator& b);
bool operator!=(const MatConstIterator& a, const MatConstIterator& b);
bool operator<(const MatConstIterator& a, const MatConstIterator& b);
bool operator<=(const MatConstIterator& a, const MatConstIterator& b);
bool operator>(const MatConstIterator& a, const MatConstIterator& b);
bool operator>=(const MatConstIterator& a, const MatConstIterator& b);

class NAryMatIterator {
 public:
  NAryMatIterator();
  // arrays: narrays matrices of one shape (narrays < 0: up to the first null entry); ptrs
  // receives the data pointer of the current plane of each.
  NAryMatIterator(const Mat** arrays, unsigned char** ptrs, int narrays = -1);
  // planes receives a one-row header of the current plane of each matrix.
  NAryMatIterator(const Mat** arrays, Mat* planes, int narrays = -1);
  NAryMatIterator(const NAryMatIterator&) = default;
  NAryMatIterator& operator=(const NAryMatIterator&) = default;
  virtual ~NAryMatIterator();

  void init(const Mat** arrays, Mat* planes, unsigned char** ptrs, int narrays = -1);
  // To the next plane (past the last one the planes and pointers are left as they are).
  NAryMatIterator& operator++();
  NAryMatIterator operator++(int);

  const Mat** arrays;
  Mat* planes;
  unsigned char** ptrs;
  int narrays;
  size_t nplanes;
  size_t size;

 protected:
  int iter_depth;
  size_t iter_index;

 private:
  void set_plane();
};

}  // namespace ovix
