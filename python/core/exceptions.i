/* The vision library's exception family, its error record and its exception switches.
 *
 * The classes are Python exception classes as well, so that a library exception caught by a
 * wrapper is raised as an instance of its own class and Python code can catch it by class. */

#ifndef PYOVIX_CORE_EXCEPTIONS_I
#define PYOVIX_CORE_EXCEPTIONS_I

%include "frame.i"

%{
#include "ovix/core/exceptions.h"
%}

%feature("flatnested") ovix::exceptions::Exception::ExceptionInfo;
%rename(OvExceptionInfo) ovix::exceptions::Exception::ExceptionInfo;
%exceptionclass ovix::exceptions::Exception;

namespace ovix {
namespace exceptions {

class Exception {
 public:
  struct ExceptionInfo {
    /**error message*/
    std::string msg;
    /**exception was throw in which function*/
    std::string func;
    /**file path that throw exception*/
    std::string file;
    /**exception was throw in which line*/
    int line;
    /**error code,every Exception has a specific error code*/
    int err_code;
  };

  Exception();
  Exception(int err_code, const std::string& msg, const std::string& func, const std::string& file, int line);
  virtual ~Exception();

  /**
   * get error message
   * @return error message.
   */
  virtual const char* what() const;
  /**get current exception type name*/
  virtual const char* name() const;
  /**get err_code, you can also determine the exception type by error code*/
  virtual int err_code() const;
  /**get original exception info @see ExceptionInfo*/
  const ExceptionInfo& get_info() const;
};

%define %vision_exception_class(NAME)
class NAME : public Exception {
 public:
  NAME(const std::string& msg, const std::string& func, const std::string& file, int line);
  virtual ~NAME();
};
%enddef

%vision_exception_class(UnknownError)
%vision_exception_class(MemoryError)
%vision_exception_class(IOError)
%vision_exception_class(ArgumentsError)
%vision_exception_class(LogicError)
%vision_exception_class(MathError)
%vision_exception_class(UnimplementedERROR)
%vision_exception_class(GeneralOvixAssertException)
%vision_exception_class(GeneralOvixErrorException)
%vision_exception_class(PlatformEnvironmentError)

/**
 * global setting, exception is disable by default.
 * exception can carry more error information than return value.
 * you should catch exception if exception is enabled @see exception_enabled
 * @param enable enable flag
 */
void enable_exception(bool enable = true);
/**
 * check whether exception is enabled.
 * @return bool true indicating exception is enabled.
 */
bool exception_enabled();
void handle_error(Exception& e);

}  // namespace exceptions
}  // namespace ovix

/* Printing an exception shows its message. */
%extend ovix::exceptions::Exception {
%pythoncode %{
    def __str__(self):
        return self.what() or ""
%}
}

#endif
