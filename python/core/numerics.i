/* Random numbers, runtime utilities and bit-level numerics: the generator RNG with the default
 * generator and the random fills, the runtime queries and settings, the small integer helpers,
 * the half-precision value float16_t, the bit views ov16suf / ov32suf / ov64suf, is_nan and
 * is_inf.
 *
 * The random fills take Mat proxies: the library's array adaptors are not offered yet. */

#ifndef PYOVIX_CORE_NUMERICS_I
#define PYOVIX_CORE_NUMERICS_I

%include "frame.i"
%include "core/mat.i"

%{
#include "ovix/core/random.h"
#include "ovix/core/utility.h"
typedef uint64_t uint64;
typedef int64_t int64;
%}

typedef unsigned long long uint64;
typedef long long int64;
typedef unsigned short ushort;
typedef unsigned char uchar;

/* The filled and shuffled matrices are read through their headers. */
%typemap(check, noblock=1) ovix::Mat const &, ovix::Mat & {
  if (!frame_elements_live($1)) SWIG_fail;
}

/* -------------------------------------------------------------------------------------------
 * Help texts.
 * ------------------------------------------------------------------------------------------- */
%feature("docstring") ovix::RNG::RNG "
constructor

These are the RNG constructors. The first form sets the state to some
pre-defined value, equal to 2\\*\\*32-1 in the current implementation. The
second form sets the state to the specified value. If you passed state=0
, the constructor uses the above default value instead to avoid the
singular random number sequence, consisting of all zeros.
";
%feature("docstring") ovix::RNG::next "The method updates the state using the MWC algorithm and returns the next 32-bit random number.";
%feature("docstring") ovix::RNG::operator() "returns a random integer sampled uniformly from [0, N).";
%feature("docstring") ovix::RNG::uniform "
returns uniformly distributed integer random number from [a,b) range

The methods transform the state using the MWC algorithm and return the
next uniformly-distributed random number of the specified type, deduced
from the input parameter type, from the range [a, b) . There is a nuance
illustrated by the following sample: with integer bounds the result is an integer, so
uniform(0, 1) is always 0; use uniform(0.0, 1.0) for a floating-point number.
";
%feature("docstring") ovix::RNG::gaussian "
Returns the next random number sampled from the Gaussian distribution

:type sigma: float
:param sigma: standard deviation of the distribution.

The method transforms the state using the MWC algorithm and returns the
next random number from the Gaussian distribution N(0,sigma) . That is,
the mean value of the returned random numbers is zero and the standard
deviation is the specified sigma .
";
%feature("docstring") ovix::RNG::fill "
Fills arrays with random numbers.

:type mat: :py:class:`Mat`
:param mat: 2D or N-dimensional matrix; currently matrices with more than
    4 channels are not supported by the methods.
:type dist_type: int
:param dist_type: distribution type, RNG::kUniform or RNG::kNormal.
:type a: :py:class:`Mat`
:param a: first distribution parameter; in case of the uniform
    distribution, this is an inclusive lower boundary, in case of the normal
    distribution, this is a mean value.
:type b: :py:class:`Mat`
:param b: second distribution parameter; in case of the uniform
    distribution, this is a non-inclusive upper boundary, in case of the
    normal distribution, this is a standard deviation.
:type saturate_range: boolean, optional
:param saturate_range: pre-saturation flag; for uniform distribution only;
    if true, the method will first convert a and b to the acceptable value
    range (according to the mat datatype) and then will generate uniformly
    distributed random numbers within the range [saturate(a), saturate(b)),
    if saturate_range=false, the method will generate uniformly distributed
    random numbers in the original range [a, b) and then will saturate them.
";
%feature("docstring") ovix::the_rng "
Returns the default random number generator.

The function the_rng returns the default random number generator. For
each thread, there is a separate random number generator, so you can use
the function safely in multi-thread environments.
";
%feature("docstring") ovix::set_rng_seed "
Sets state of default random number generator.

:type seed: int
:param seed: new state for default random number generator
";
%feature("docstring") ovix::randu "
Generates a single uniformly-distributed random number or an array of random numbers.

:type dst: :py:class:`Mat`
:param dst: output array of random numbers; the array must be pre-allocated.
:type low: :py:class:`Mat`
:param low: inclusive lower boundary of the generated random numbers.
:type high: :py:class:`Mat`
:param high: exclusive upper boundary of the generated random numbers.
";
%feature("docstring") ovix::randn "
Fills the array with normally distributed random numbers.

:type dst: :py:class:`Mat`
:param dst: output array of random numbers; the array must be pre-allocated and have 1 to 4 channels.
:type mean: :py:class:`Mat`
:param mean: mean value (expectation) of the generated random numbers.
:type stddev: :py:class:`Mat`
:param stddev: standard deviation of the generated random numbers.
";
%feature("docstring") ovix::rand_shuffle "
Shuffles the array elements randomly.

:type dst: :py:class:`Mat`
:param dst: input/output numerical 1D array.
:type iterFactor: float, optional
:param iterFactor: scale factor that determines the number of random swap
    operations: dst.rows\\*dst.cols\\*iterFactor.
:type rng: :py:class:`RNG`, optional
:param rng: optional random number generator used for shuffling; if it is
    None, the_rng() is used instead.
";
%feature("docstring") ovix::get_version_string "
Returns library version string

For example \"1.0.11_alpha\".
";
%feature("docstring") ovix::set_thread_num "
Sets the number of threads used in the next parallel region.

If nthreads=0, the function disables threading optimizations and runs all
the functions sequentially; a negative nthreads resets the number of
threads to the system default. The function must be called outside of a
parallel region.
:type nthreads: int
:param nthreads: Number of threads used by the library.
";
%feature("docstring") ovix::get_thread_num "
Returns the number of threads used by the library for parallel regions.

Always returns 1 if the library was built without threading support.
";
%feature("docstring") ovix::get_thread_maximum_num "Returns the maximum number of threads, equal to the number of cores of the CPU.";
%feature("docstring") ovix::get_thread_id "Returns the index of the currently executed thread within the current parallel region; 0 outside a parallel region.";
%feature("docstring") ovix::set_cpu_affinity "
Binds the threads of the ovix_threadpool to the given CPU cores.

:type core_ids: IntVec
:param core_ids: core ids from 0 to min(cores - 1, 63); an empty list lifts the binding.
";
%feature("docstring") ovix::get_cpu_affinity "Returns the CPU cores the threads of the ovix_threadpool are bound to.";
%feature("docstring") ovix::set_allow_nested_threads "Allows nested parallelism (off by default).";
%feature("docstring") ovix::get_allow_nested_threads "Tells whether nested parallelism is allowed.";
%feature("docstring") ovix::current_parallel_framework "Returns the name of the parallel framework the library uses.";
%feature("docstring") ovix::get_tick_count "
Returns the number of ticks.

The function returns the number of ticks after the certain event (for
example, when the machine was turned on).
";
%feature("docstring") ovix::get_tick_frequency "Returns the number of ticks per second.";
%feature("docstring") ovix::check_cpu_intrins "Returns true if the CPU has the instructions the library's acceleration needs.";
%feature("docstring") ovix::cube_root "Computes the cube root of an argument.";
%feature("docstring") ovix::fast_atan2 "
Calculates the angle of a 2D vector in degrees.

:type x: float
:param x: x-coordinate of the vector.
:type y: float
:param y: y-coordinate of the vector.

The function calculates the angle in degrees, from 0 to 360, with an accuracy of about 0.3 degrees.
";
%feature("docstring") ovix::is_nan "
Determines if the argument is Not A Number.

:type value: float
:param value: The input floating-point value

:return: 1 if the argument is Not A Number (as defined by IEEE754 standard), 0 otherwise.
";
%feature("docstring") ovix::is_inf "
Determines if the argument is Infinity.

:type value: float
:param value: The input floating-point value

:return: 1 if the argument is positive or negative infinity (as defined by IEEE754 standard), 0 otherwise.
";

/* -------------------------------------------------------------------------------------------
 * Declarations.
 * ------------------------------------------------------------------------------------------- */
%rename(__call__) ovix::RNG::operator();
%nodefaultctor ovix::BufferPoolController;
%nodefaultdtor ovix::BufferPoolController;

namespace ovix {

class RNG {
 public:
  RNG();
  RNG(uint64 state);
  virtual ~RNG();
  unsigned next();
  unsigned operator()();
  unsigned operator()(unsigned N);
  int uniform(int a, int b);
  float uniform(float a, float b);
  double uniform(double a, double b);
  double gaussian(double sigma);
  void fill(Mat &mat, int dist_type, Mat const &a, Mat const &b, bool saturate_range = false);
  bool operator==(RNG const &other) const;
  uint64 state;
};

RNG &the_rng();
void set_rng_seed(int seed);
void randu(Mat &dst, Mat const &low, Mat const &high);
void randn(Mat &dst, Mat const &mean, Mat const &stddev);
void rand_shuffle(Mat &dst, double iterFactor = 1., RNG *rng = 0);

std::string get_version_string();
int get_version_major();
int get_version_minor();
int get_version_revision();
void set_thread_num(int nthreads);
int get_thread_num();
int get_thread_maximum_num();
int get_thread_id();
void set_cpu_affinity(std::vector<int> const &core_ids);
std::vector<int> get_cpu_affinity();
void set_allow_nested_threads(bool allow);
bool get_allow_nested_threads();
const char *current_parallel_framework();
int64 get_tick_count();
double get_tick_frequency();
bool check_cpu_intrins();

size_t get_elem_size(int type);
float cube_root(float val);
double cube_root(double val);
float fast_atan2(float x, float y);
size_t align_size(size_t sz, int n);
int div_up(int a, unsigned int b);
size_t div_up(size_t a, unsigned int b);
int round_up(int a, unsigned int b);
size_t round_up(size_t a, unsigned int b);

class BufferPoolController {
 public:
  virtual size_t get_reserved_size() const = 0;
  virtual size_t get_max_reserved_size() const = 0;
  virtual void set_max_reserved_size(size_t size) = 0;
  virtual void free_all_reserved_buffers() = 0;
};

class float16_t {
 public:
  float16_t();
  explicit float16_t(float x);
  ushort bits() const;
  static float16_t fromBits(ushort b);
  static float16_t zero();
};

int is_nan(double value);
int is_inf(double value);

}  // namespace ovix

union ov16suf {
  short i;
  ushort u;
};
union ov32suf {
  int i;
  unsigned int u;
  float f;
};
union ov64suf {
  int64 i;
  uint64 u;
  double f;
};

%clear ovix::Mat const &, ovix::Mat &;

#endif
