#pragma once
// Always-on precondition checks of the header code.
//
// Each check site passes its own literal texts (expression, function, header path, line) so that
// a failure reads the same whichever compiler built the caller.

#include "ovix/core/exceptions.h"

namespace ovix {
namespace detail {

// Writes "fatal[<file>(<line>)]: CHECK <expr> FAIL." to standard error, then throws a
// GeneralOvixAssertException.  With exceptions switched on the error hook sees the exception
// first.  With them switched off it still throws: the checking code cannot go on, and ending the
// process would take the caller's interpreter down with it.
[[noreturn]] void check_failed(const char* expr, const char* func, const char* file, int line);

}  // namespace detail
}  // namespace ovix

// The passing path costs only the condition: no call, no allocation, no stream access.
#define OVIX_CHECK(cond, expr_text, func_text, file_text, line)            \
  do {                                                                     \
    if (!(cond)) ::ovix::detail::check_failed(expr_text, func_text, file_text, line); \
  } while (0)
