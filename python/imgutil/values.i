/* The histogram's figures.  Its bin vectors come with the integer vector container. */

#ifndef PYOVIX_IMGUTIL_VALUES_I
#define PYOVIX_IMGUTIL_VALUES_I

%include "frame.i"

%{
#include "ovix/imgutil/imgutil.h"
%}

namespace ovix {

class Histogram {
 public:
  Histogram();
  virtual ~Histogram();
  int bin_num;
  int hist_min;
  int hist_max;
  int hist_range;
  double mean;
  double std_dev;
  int total;
};

}  // namespace ovix

#endif
