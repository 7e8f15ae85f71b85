#pragma once
// The library's process-wide random generator and the random fills of small values in caller
// storage (fixed-size matrices).  Every fill draws from the one generator, under a lock, in
// element order, so a sequence of fills is reproducible from the generator's state.

#include "ovix/core/types.h"

namespace ovix {

// The process-wide generator, in its default state until first used.
RNG& the_rng();

// Uniform values in [min(a, b), max(a, b)): the bounds may come in either order, the lower one is
// inclusive, the upper one exclusive (also after rounding to the element type).  Equal bounds give
// that value.
void randu(float* dst, int count, double a, double b);
void randu(double* dst, int count, double a, double b);

// Normal values of the given mean and standard deviation.
void randn(float* dst, int count, double mean, double stddev);
void randn(double* dst, int count, double mean, double stddev);

}  // namespace ovix
