#pragma once
// The library's own exception family and the process-wide error hooks.
//
// The library raises its own errors by: geo_enable_exception(); build the exception;
// geo_handle_error(it); throw a copy. An exception nobody catches then reaches the terminate
// handler, which reports the last recorded exception on standard error and aborts.

#include <exception>
#include <string>

namespace meridex {
namespace geometry {

class Exception : public std::exception {
 public:
  class ExceptionInfo {
   public:
    std::string msg;
    std::string func;
    std::string file;
    int line = 0;
    int err_code = -20000;
  };

  Exception() = default;
  Exception(int err_code, const std::string& msg, const std::string& func, const std::string& file, int line);
  Exception(const Exception&) = default;
  Exception(Exception&&) = default;
  Exception& operator=(const Exception&) = default;
  Exception& operator=(Exception&&) = default;
  ~Exception() override;

  const char* what() const noexcept override;
  // "class " and the qualified name of the most derived class, e.g. class meridex::geometry::WktReadError.
  virtual std::string name() const;
  virtual int err_code() const;
  const ExceptionInfo& get_info() const { return info_; }

 private:
  ExceptionInfo info_;
};

class WktReadError : public Exception {
 public:
  WktReadError(const std::string& msg, const std::string& func, const std::string& file, int line);
  WktReadError(const WktReadError&) = default;
  WktReadError(WktReadError&&) = default;
  ~WktReadError() override;
};

// Installs the library's terminate handler on the first call in the process; later calls do nothing.
void geo_enable_exception();
// Makes `e` the recorded exception (a copy of what the report needs), replacing any earlier one.
void geo_handle_error(Exception& e);
// Writes the report of the recorded exception to standard error; without a record it says so.
void dump_exception();

}  // namespace geometry
}  // namespace meridex
