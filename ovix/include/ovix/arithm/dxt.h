#pragma once
// Discrete Fourier and cosine transforms of 32-bit and 64-bit floating-point matrices.
//
// Real data has one channel, complex data two (real, imaginary).  The spectrum of real data is
// stored packed (complex-conjugate-symmetrical, "CCS") unless kDftComplexOutput asks for the full
// complex array: for an M x N real matrix, row j holds in its columns 1 .. N-2 the pairs
// (Re, Im) of Y(j,1) .. Y(j,N/2-1) (odd N: up to Y(j,(N-1)/2) in columns 1 .. N-1); column 0
// holds Re Y(0,0), the pairs of Y(1,0) .. Y(M/2-1,0) and, for even M, Re Y(M/2,0); for even N
// the last column holds the same for Y(k,N/2).  A single row (or column), and every row under
// kDftRows, is packed like the first row.
//
// Any length is accepted; lengths that factor into 2, 3 and 5 are the fastest (see
// get_optimal_dft_size), others cost a constant factor more (Bluestein's algorithm for lengths
// with a large prime factor).  Neither direction scales unless kDftScale is given (1/N for a
// row, 1/(M N) for a 2-D transform).  dst may be src itself.  Rows run on the thread pool; the
// result does not depend on the number of threads.  Bad arguments throw ArgumentsError.

#include "ovix/core/base.h"
#include "ovix/core/mat.h"

namespace ovix {

// Forward or inverse (kDftInverse) transform; 1-D for a single row or column and under kDftRows,
// 2-D otherwise.  Real input forward: packed spectrum, or complex with kDftComplexOutput.  Real
// input with kDftInverse: the input is a packed spectrum, the output real.  Complex input:
// complex output, except a real one for kDftInverse | kDftRealOutput (the input is then taken as
// the spectrum of real data).  non_zero_rows > 0: only the first non_zero_rows input rows are
// non-zero (forward) or only the first non_zero_rows output rows are wanted (inverse; the others
// are set to zero).
void dft(const Mat& src, Mat& dst, DftFlags flags = kDftDefault, int non_zero_rows = 0);
// dft with kDftInverse added to flags.
void idft(const Mat& src, Mat& dst, DftFlags flags = kDftDefault, int non_zero_rows = 0);

// Orthonormal cosine transform (type II; the inverse, type III, with kDctInverse) of a
// one-channel matrix: of every row with kDctRows, 1-D for a single row or column, 2-D otherwise.
// Every transformed length must be even.
void dct(const Mat& src, Mat& dst, DftFlags flags = kDftDefault);
void idct(const Mat& src, Mat& dst, DftFlags flags = kDftDefault);

// Per-element product of two spectrums of the same size and type: complex (two channels), or
// packed real spectrums laid out as dft writes them (2-D, or per row with kDftRows; the other
// flags are ignored, so the flags of the transforms may be passed on).  conj_b conjugates b
// first (correlation instead of convolution).  c may be a or b.
void mul_spectrums(const Mat& a, const Mat& b, Mat& c, DftFlags flags, bool conj_b = false);

// The least N >= vecsize of the form 2^p 3^q 5^r (1 for vecsize <= 1), or -1 when N would not
// fit an int.
int get_optimal_dft_size(int vecsize);

}  // namespace ovix
