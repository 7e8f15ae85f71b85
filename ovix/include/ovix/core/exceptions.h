#pragma once
// The vision library's exception family, its process-wide exception switch and its error hook.
//
// Bad arguments, failed allocations, logic errors and missing computations are always thrown,
// whatever the switch says, so that no caller takes a half-built result for an answer.  The
// switch (enable_exception()) governs two things only: with it on, every exception the library
// throws is first handed to handle_error(); with it off, the few calls that have a failure value
// of their own (report_error below: Mat::from_chars, invert and solve with an unknown method,
// text drawing without its font, Pose3DRT from a matrix of the wrong shape) answer that value
// instead of throwing.

#include <exception>
#include <string>

namespace ovix {
namespace exceptions {

class Exception : public std::exception {
 public:
  struct ExceptionInfo {
    std::string msg;        // error message
    std::string func;       // exception was throw in which function
    std::string file;       // file path that throw exception
    int line = 0;           // exception was throw in which line
    int err_code = -20000;  // error code, every Exception has a specific error code
  };

  Exception();
  Exception(int err_code, const std::string& msg, const std::string& func, const std::string& file, int line);

#ifndef SWIG  // the binding offers no copy constructor or assignment of its own
  // Defined here so that code compiled against this header copies exceptions by itself.
  Exception(const Exception& other) : std::exception(other), info(other.info) {}
  Exception& operator=(const Exception& other) {
    if (this != &other) {
      std::exception::operator=(other);
      info.msg = other.info.msg;
      info.func = other.info.func;
      info.file = other.info.file;
      info.line = other.info.line;
      info.err_code = other.info.err_code;
    }
    return *this;
  }
#endif

  ~Exception() override;

  // The error message.
  const char* what() const noexcept override;
  // The qualified name of the exception class that the error code stands for.
  virtual const char* name() const noexcept;
  virtual int err_code() const noexcept;

  const ExceptionInfo& get_info() const noexcept { return info; }

 private:
  ExceptionInfo info;
};

// The derived classes differ only in the code their constructor stores.  A move copies (the
// source stays intact), and assignment keeps the target's own class.
#define OVIX_DEFINE_EXCEPTION_CLASS(Name, code)                                                   \
  class Name : public Exception {                                                                 \
   public:                                                                                        \
    Name(const std::string& msg, const std::string& func, const std::string& file, int line)     \
        : Exception(code, msg, func, file, line) {}                                               \
    OVIX_EXCEPTION_COPY_MEMBERS(Name)                                                             \
    ~Name() override {}                                                                           \
  }

#ifndef SWIG
#define OVIX_EXCEPTION_COPY_MEMBERS(Name)                                                         \
    Name(const Name& other) : Exception(other) {}                                                 \
    Name(Name&& other) : Exception(static_cast<const Exception&>(other)) {}                      \
    Name& operator=(const Name& other) {                                                          \
      Exception::operator=(other);                                                                \
      return *this;                                                                               \
    }                                                                                             \
    Name& operator=(Name&& other) {                                                               \
      Exception::operator=(static_cast<const Exception&>(other));                                 \
      return *this;                                                                               \
    }
#else
#define OVIX_EXCEPTION_COPY_MEMBERS(Name)
#endif

OVIX_DEFINE_EXCEPTION_CLASS(UnknownError, -20000);
OVIX_DEFINE_EXCEPTION_CLASS(MemoryError, -20001);
OVIX_DEFINE_EXCEPTION_CLASS(IOError, -20002);
OVIX_DEFINE_EXCEPTION_CLASS(ArgumentsError, -20003);
OVIX_DEFINE_EXCEPTION_CLASS(LogicError, -20004);
OVIX_DEFINE_EXCEPTION_CLASS(MathError, -20005);
OVIX_DEFINE_EXCEPTION_CLASS(UnimplementedERROR, -20006);
OVIX_DEFINE_EXCEPTION_CLASS(GeneralOvixAssertException, -20007);
OVIX_DEFINE_EXCEPTION_CLASS(GeneralOvixErrorException, -20008);
OVIX_DEFINE_EXCEPTION_CLASS(PlatformEnvironmentError, -20009);

#undef OVIX_DEFINE_EXCEPTION_CLASS
#undef OVIX_EXCEPTION_COPY_MEMBERS

// Switches the error hook and the exceptions of report_error on or off for the whole process;
// off until first switched on (the Python module switches it on at import).
void enable_exception(bool enable = true);
bool exception_enabled();

// The library's error hook: every exception the library throws passes through it first.
void handle_error(Exception& e);

}  // namespace exceptions

#ifndef SWIG
namespace detail {

// Reports a failure the library's way: with exceptions switched on, builds E, hands it to
// handle_error() and throws it; otherwise returns so that the caller can answer its failure value.
template <class E>
void report_error(const std::string& msg, const char* func, const char* file, int line) {
  if (!exceptions::exception_enabled()) return;
  E e(msg, func, file, line);
  exceptions::handle_error(e);
  throw e;
}

// For operations this library does not provide: always throws, whatever the switch says, so that
// no caller mistakes a missing computation for a result.
[[noreturn]] void throw_unimplemented(const char* func, const char* file, int line);

}  // namespace detail
#endif
}  // namespace ovix
