#pragma once
// Stopping long computations from outside.  A host that must stay responsive (an interpreter
// waiting for Ctrl-C, say) installs a hook; the library's long loops and its waits for outside
// events poll it on the thread that made the call, and when it asks to stop the computation ends
// by throwing Interrupted.  Outputs may then be partly written; inputs are untouched.

#include <cstdint>
#include <exception>

namespace ovix {

// Answers whether the call running on the calling thread should stop.  It may be polled from any
// thread, the pool's workers included, and must answer false where it cannot tell.
using InterruptHook = bool (*)();

// Installs the hook (null removes it); the previous hook is returned.
InterruptHook set_interrupt_hook(InterruptHook hook);

// What a call stopped by the hook throws.  Not one of exceptions::Exception's family: nothing
// failed, and the exception switch does not silence it.
class Interrupted : public std::exception {
 public:
  const char* what() const noexcept override;
};

namespace detail {

// Throws Interrupted when the hook asks to stop; costs one load when no hook is installed.
void poll_interrupt();

// For tight loops: polls on every 2^shift-th call.
template <unsigned shift>
class InterruptPoll {
 public:
  void operator()() {
    if ((++count_ & ((uint64_t{1} << shift) - 1)) == 0) poll_interrupt();
  }

 private:
  uint64_t count_ = 0;
};

}  // namespace detail
}  // namespace ovix
