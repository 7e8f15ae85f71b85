#pragma once
// The library's default random generators (one per thread) and random fills of caller storage
// and of image matrices.  Every fill draws from the calling thread's generator in element order,
// so a sequence of fills is reproducible from the generator's state.

namespace ovix {

class RNG;  // ovix/core/types.h

class Mat;
class _InputArray;
class _InputOutputArray;

// The calling thread's generator, in its default state until first used: each thread has its own.
RNG& the_rng();
// Sets the state of the calling thread's generator (RNG's seeding: 0 gives the default state).
void set_rng_seed(int seed);

// Whole matrices from the_rng(): low/high and mean/stddev hold one value or one per channel.
void randu(const _InputOutputArray& dst, const _InputArray& low, const _InputArray& high);
void randn(const _InputOutputArray& dst, const _InputArray& mean, const _InputArray& stddev);
// Swaps random pairs of elements, total() * iter_factor times, drawing from rng (null: the_rng()).
void rand_shuffle(const _InputOutputArray& dst, double iter_factor = 1., RNG* rng = nullptr);

// Uniform values in [min(a, b), max(a, b)): the bounds may come in either order, the lower one is
// inclusive, the upper one exclusive (also after rounding to the element type).  Equal bounds give
// that value.
void randu(float* dst, int count, double a, double b);
void randu(double* dst, int count, double a, double b);

// Normal values of the given mean and standard deviation.
void randn(float* dst, int count, double mean, double stddev);
void randn(double* dst, int count, double mean, double stddev);

}  // namespace ovix
