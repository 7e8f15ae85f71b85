/* Random numbers, runtime utilities and bit-level numerics: the generator RNG with the default
 * generator and the random fills, the runtime queries and settings, the small integer helpers,
 * the half-precision value float16_t, the bit views ov16suf / ov32suf / ov64suf, is_nan and
 * is_inf.
 *
 * The random fills take array adaptors (RNG.fill also Mat proxies). */

#ifndef PYOVIX_CORE_NUMERICS_I
#define PYOVIX_CORE_NUMERICS_I

%include "frame.i"
%include "core/mat.i"
%include "core/array.i"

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

/* Help texts: core/numerics_help.tsv. */
%include "core/numerics_help.i"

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
  void fill(InputOutputArray mat, int dist_type, InputArray a, InputArray b, bool saturate_range = false);
  void fill(Mat &mat, int dist_type, Mat const &a, Mat const &b, bool saturate_range = false);
  bool operator==(RNG const &other) const;
  uint64 state;
};

RNG &the_rng();
void set_rng_seed(int seed);
void randu(InputOutputArray dst, InputArray low, InputArray high);
void randn(InputOutputArray dst, InputArray mean, InputArray stddev);
void rand_shuffle(InputOutputArray dst, double iterFactor = 1., RNG *rng = 0);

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

#endif
