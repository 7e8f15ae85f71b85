// Runtime queries and settings: version, the thread pool, processor affinity of its workers,
// ticks and processor features.
#include <omp.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "detail/cpu_targets.h"
#include "detail/errors.h"
#include "detail/parallel.h"
#include "ovix/core/parallel.h"
#include "ovix/core/base.h"
#include "ovix/core/utility.h"

namespace ovix {
namespace {

constexpr int kVersionMajor = 1, kVersionMinor = 0, kVersionRevision = 11;

// The pool workers' processor set: a generation count tells each worker to re-read it.
std::mutex g_affinity_mutex;
std::vector<int> g_affinity;
std::atomic<unsigned> g_affinity_generation{0};
bool g_allow_nested = false;

}  // namespace

std::string get_version_string() {
  return std::to_string(kVersionMajor) + "." + std::to_string(kVersionMinor) + "." + std::to_string(kVersionRevision);
}
int get_version_major() { return kVersionMajor; }
int get_version_minor() { return kVersionMinor; }
int get_version_revision() { return kVersionRevision; }

void set_thread_num(int nthreads) { set_num_threads(nthreads); }
int get_thread_num() { return get_num_threads(); }
int get_thread_maximum_num() { return detail::processor_count(); }
int get_thread_id() { return omp_in_parallel() ? omp_get_thread_num() : 0; }

void set_cpu_affinity(const std::vector<int>& core_ids) {
  const int limit = std::min(get_thread_maximum_num() - 1, 63);
  for (int id : core_ids)
    if (id < 0 || id > limit)
      detail::throw_arguments_error("a core id lies outside 0 .. " + std::to_string(limit), "ovix::set_cpu_affinity");
  std::vector<int> ids = core_ids;
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  {
    std::lock_guard<std::mutex> lock(g_affinity_mutex);
    g_affinity = ids;
    g_affinity_generation.fetch_add(1);
  }
  detail::refresh_processor_count();
  // The pool's workers take the new set now (the runtime keeps them for later regions); workers
  // started later take it at their first region.
  const int threads = get_num_threads();
  if (threads > 1 && !omp_in_parallel()) {
    // Every worker, not as many as the load would grant.
    const int dynamic = omp_get_dynamic();
    omp_set_dynamic(0);
#pragma omp parallel num_threads(threads)
    detail::pin_pool_worker();
    omp_set_dynamic(dynamic);
  }
}

std::vector<int> get_cpu_affinity() {
  std::lock_guard<std::mutex> lock(g_affinity_mutex);
  return g_affinity;
}

void set_allow_nested_threads(bool allow) {
  g_allow_nested = allow;
  omp_set_max_active_levels(allow ? 8 : 1);
}
bool get_allow_nested_threads() { return g_allow_nested; }

const char* current_parallel_framework() { return "openmp"; }

int64_t get_tick_count() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
double get_tick_frequency() { return 1e9; }

namespace detail {
namespace {
std::atomic<int> g_kernel_tier_limit{OVIX_CPU_TIER_AVX512};
}  // namespace

std::atomic<int> g_clone_tier{-1};

int kernel_tier_limit() { return g_kernel_tier_limit.load(std::memory_order_relaxed); }
void set_kernel_tier_limit(int tier) {
  g_kernel_tier_limit.store(tier, std::memory_order_relaxed);
  choose_clone_tier();
}

int choose_clone_tier() {
  int tier = OVIX_CPU_TIER_AVX512;
  while (tier > OVIX_CPU_TIER_BASELINE && !tier_kernels_available(tier)) --tier;
  g_clone_tier.store(tier, std::memory_order_relaxed);
  return tier;
}
}  // namespace detail

bool check_cpu_intrins() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse4.2") && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}

float cube_root(float val) { return std::cbrt(val); }

float fast_atan2(float y, float x) {
  float a = static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)) * (180.0 / OVIX_PI));
  if (a < 0) a += 360.0f;
  return a >= 360.0f ? 0.0f : a;
}

namespace detail {

void pin_pool_worker() {
  thread_local unsigned seen = 0;
  const unsigned generation = g_affinity_generation.load(std::memory_order_acquire);
  if (generation == seen || omp_get_thread_num() == 0) return;  // the calling thread is the caller's
  seen = generation;
  cpu_set_t set;
  CPU_ZERO(&set);
  {
    std::lock_guard<std::mutex> lock(g_affinity_mutex);
    if (g_affinity.empty()) {
      // Lifted: the processors of the process's main thread, which the library never pins.
      if (sched_getaffinity(getpid(), sizeof set, &set) != 0)
        for (int c = 0; c < CPU_SETSIZE && c < omp_get_num_procs(); ++c) CPU_SET(c, &set);
    } else {
      for (int c : g_affinity) CPU_SET(c, &set);
    }
  }
  pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

}  // namespace detail
}  // namespace ovix
