/* The stopwatch: start, stop, reset, restart, is_runing and the two elapsed-time readers.
 * The help texts come from imgutil/stopwatch_help.tsv. */

#ifndef PYOVIX_IMGUTIL_STOPWATCH_I
#define PYOVIX_IMGUTIL_STOPWATCH_I

%include "frame.i"
%include "imgutil/stopwatch_help.i"

%{
#include "ovix/imgutil/imgutil.h"
%}

namespace ovix {

class StopWatch {
 public:
  StopWatch();
  void start();
  void stop();
  void reset();
  void restart();
  bool is_runing() const;
  double elapsed_miliseconds() const;
  double elapsed_microseconds() const;
};

}  // namespace ovix

#endif
