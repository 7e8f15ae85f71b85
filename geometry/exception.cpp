/*
 * Keeps a copy of the latest exception passed to geo_handle_error and prints it to stderr, on
 * request or when the process terminates. geo_enable_exception installs the terminate handler,
 * which calls dump_exception and aborts. Without an earlier geo_handle_error call, the report says
 * that no exception was recorded.
 */
#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <typeinfo>

#include "meridex/geometry/exception.h"

namespace meridex {
namespace geometry {

namespace {

// What the report needs of the recorded exception; the thrown object itself does not outlive
// its handler, so the record keeps its own copy.
struct Record {
  std::string name;
  Exception::ExceptionInfo info;
};

std::mutex g_record_mutex;
std::shared_ptr<const Record> g_record;  // guarded by g_record_mutex
std::once_flag g_handler_installed;

// A terminate handler must not return, hence the abort after the report.
[[noreturn]] void terminate_with_report() {
  dump_exception();
  std::abort();
}

std::string demangled(const char* mangled) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, so the deleter is std::free; on failure the
  // mangled name is returned.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

}  // namespace

Exception::Exception(int err_code, const std::string& msg, const std::string& func, const std::string& file, int line) {
  info_.msg = msg;
  info_.func = func;
  info_.file = file;
  info_.line = line;
  info_.err_code = err_code;
}

Exception::~Exception() = default;

const char* Exception::what() const noexcept { return info_.msg.c_str(); }

std::string Exception::name() const { return "class " + demangled(typeid(*this).name()); }

int Exception::err_code() const { return info_.err_code; }

WktReadError::WktReadError(const std::string& msg, const std::string& func, const std::string& file, int line)
    : Exception(-20000, msg, func, file, line) {}

WktReadError::~WktReadError() = default;

void geo_enable_exception() {
  // Later calls do nothing, even if other code has replaced the handler meanwhile.
  std::call_once(g_handler_installed, [] { std::set_terminate(terminate_with_report); });
}

void geo_handle_error(Exception& e) {
  // The record is filled before the lock is taken, so if a copy throws, the previous record stays
  // in place.
  auto record = std::make_shared<Record>();
  record->name = e.name();
  record->info = e.get_info();
  std::lock_guard<std::mutex> lock(g_record_mutex);
  g_record = std::move(record);
}

void dump_exception() {
  std::shared_ptr<const Record> record;
  {
    // Only the pointer is copied under the lock; this shared ownership keeps the record alive
    // while it is formatted, even if another thread replaces it.
    std::lock_guard<std::mutex> lock(g_record_mutex);
    record = g_record;
  }
  std::string text = "Geometry Exception:";
  if (record) {
    const Exception::ExceptionInfo& info = record->info;
    text += record->name + "(info: " + info.msg + ", code:" + std::to_string(info.err_code) + ") in " + info.func +
            ", file: " + info.file + ", line: " + std::to_string(info.line);
  } else {
    text += "(no exception recorded)";
  }
  text += '\n';
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace geometry
}  // namespace meridex
