// The hook through which a host stops the library's long computations.
#include "ovix/core/interrupt.h"

#include <atomic>

namespace ovix {
namespace {

std::atomic<InterruptHook> g_interrupt_hook{nullptr};

}  // namespace

InterruptHook set_interrupt_hook(InterruptHook hook) { return g_interrupt_hook.exchange(hook); }

const char* Interrupted::what() const noexcept { return "the call was interrupted"; }

namespace detail {

void poll_interrupt() {
  const InterruptHook hook = g_interrupt_hook.load(std::memory_order_relaxed);
  if (hook != nullptr && hook()) throw Interrupted();
}

}  // namespace detail
}  // namespace ovix
