/*
 * Implements the exception base class, the process-wide switch for the error hook, and two helpers
 * that raise errors for unimplemented functions and failed checks. An exception carries its
 * message, function, file, line and numeric code, and its printable class name is looked up from
 * that code. Both helpers build the exception, pass it to the hook if the switch is on, then throw
 * it. The switch therefore controls only the hook call: the throw happens either way.
 */
#include "ovix/core/exceptions.h"

#include <atomic>
#include <iostream>

#include "ovix/core/check.h"

namespace ovix {
namespace exceptions {

namespace {

// Off at start. Relaxed ordering is enough because the flag guards no other data: a thread needs
// only an untorn value.
std::atomic<bool> g_exception_enabled{false};

}  // namespace

Exception::Exception() = default;

Exception::Exception(int err_code, const std::string& msg, const std::string& func, const std::string& file,
                     int line)
    : info{msg, func, file, line, err_code} {}

Exception::~Exception() = default;

const char* Exception::what() const noexcept { return info.msg.c_str(); }

const char* Exception::name() const noexcept {
  // The derived classes add nothing but their code, so the code names the class.
  switch (info.err_code) {
    case -20000: return "ovix::exceptions::UnknownError";
    case -20001: return "ovix::exceptions::MemoryError";
    case -20002: return "ovix::exceptions::IOError";
    case -20003: return "ovix::exceptions::ArgumentsError";
    case -20004: return "ovix::exceptions::LogicError";
    case -20005: return "ovix::exceptions::MathError";
    case -20006: return "ovix::exceptions::UnimplementedERROR";
    case -20007: return "ovix::exceptions::GeneralOvixAssertException";
    case -20008: return "ovix::exceptions::GeneralOvixErrorException";
    case -20009: return "ovix::exceptions::PlatformEnvironmentError";
    default: return "ovix::exceptions::Exception";
  }
}

int Exception::err_code() const noexcept { return info.err_code; }

void enable_exception(bool enable) { g_exception_enabled.store(enable, std::memory_order_relaxed); }

bool exception_enabled() { return g_exception_enabled.load(std::memory_order_relaxed); }

// The hook lets nothing escape and changes nothing: callers throw the exception right after it.
void handle_error(Exception& /*e*/) {}

}  // namespace exceptions

namespace detail {

void throw_unimplemented(const char* func, const char* file, int line) {
  exceptions::UnimplementedERROR e(std::string(func) + " is not implemented", func, file, line);
  if (exceptions::exception_enabled()) exceptions::handle_error(e);
  throw e;
}

// Writes the failure to stderr before building the exception, so a trace remains even if a caller
// swallows the throw. For expr "n > 0" the exception message is "CHECK n > 0 FAIL"; the location
// travels in its separate fields.
void check_failed(const char* expr, const char* func, const char* file, int line) {
  std::cerr << "fatal" << "[" << file << "(" << line << ")" << "]: " << "CHECK " << expr << " FAIL." << '\n';
  exceptions::GeneralOvixAssertException e(std::string("CHECK ") + expr + " FAIL", func, file, line);
  if (exceptions::exception_enabled()) exceptions::handle_error(e);
  throw e;
}

}  // namespace detail
}  // namespace ovix
