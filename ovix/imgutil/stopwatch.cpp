// The stopwatch: nanoseconds of the monotonic clock.

#include <chrono>

#include "ovix/imgutil/imgutil.h"

namespace ovix {
namespace {

// Sums running time over start/stop intervals: elapsed_ns holds the closed ones, start_ns the
// beginning of the open one, and a reading adds the open interval without closing it.
int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void StopWatch::start() {
  // A repeated start must not move start_ns, or the time already running would be lost.
  if (running) return;
  start_ns = now_ns();
  running = 1;
}

void StopWatch::stop() {
  if (!running) return;
  elapsed_ns += now_ns() - start_ns;
  running = 0;
}

void StopWatch::reset() {
  elapsed_ns = 0;
  running = 0;
}

void StopWatch::restart() {
  elapsed_ns = 0;
  start_ns = now_ns();
  running = 1;
}

double StopWatch::elapsed_microseconds() const {
  const int64_t ns = running ? elapsed_ns + (now_ns() - start_ns) : elapsed_ns;
  return double(ns) / 1e3;
}

double StopWatch::elapsed_miliseconds() const { return double(running ? elapsed_ns + (now_ns() - start_ns) : elapsed_ns) / 1e6; }

}  // namespace ovix
