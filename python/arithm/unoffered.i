/* The prototype lists of sqrt, exp, log, pow, min and max open with a line naming the function
 * alone: the library declares one more form there that the module does not offer.  A form over
 * UnofferedForm, a type no Python object converts to, holds that place in each overload set (so
 * the set is a dispatcher whose count and no-match texts list it first), and the wrapper's
 * fix-up (patch_wrapper.py) writes its line as the bare name.  Its wrapper is never called. */

#ifndef PYOVIX_ARITHM_UNOFFERED_I
#define PYOVIX_ARITHM_UNOFFERED_I

%{
namespace ovix {
struct UnofferedForm;
inline void sqrt(const UnofferedForm&) {}
inline void exp(const UnofferedForm&) {}
inline void log(const UnofferedForm&) {}
inline void pow(const UnofferedForm&) {}
inline void min(const UnofferedForm&) {}
inline void max(const UnofferedForm&) {}
}  // namespace ovix
%}

namespace ovix {
struct UnofferedForm;
}  // namespace ovix

#endif
