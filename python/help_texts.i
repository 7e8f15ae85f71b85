/* The one writer of method-table help texts.  The areas' generated help interfaces
 * (gen_help_texts.py) hand it their `method` rows at start-up: a builtin function reads its help
 * text from its table entry each time it is asked, so an entry written before any Python code
 * runs is all it takes. */

#ifndef PYOVIX_HELP_TEXTS_I
#define PYOVIX_HELP_TEXTS_I

%header %{
#include "frame_support.h"

namespace {
struct pyovix_method_help {
  const char *name;
  const char *text;
};

template <size_t N>
void pyovix_write_method_help(PyMethodDef *methods, const pyovix_method_help (&help)[N]) {
  for (const pyovix_method_help &entry : help) {
    if (PyMethodDef *m = pyovix::frame::find_method(methods, entry.name)) m->ml_doc = entry.text;
  }
}
}  // namespace
%}

#endif
