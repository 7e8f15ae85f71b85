/* The histogram's figures.  Its bin vectors are IntVec views of the record's own vectors (a view
 * keeps the record's proxy alive); a vector setter copies an IntVec into the record.
 * The help texts come from imgutil/histogram_help.tsv. */

#ifndef PYOVIX_IMGUTIL_VALUES_I
#define PYOVIX_IMGUTIL_VALUES_I

%include "frame.i"
%include "core/mat.i"
%include "imgutil/histogram_help.i"

%{
#include "ovix/imgutil/imgutil.h"
%}

namespace ovix {

class Histogram {
 public:
  Histogram();
  virtual ~Histogram();
  void init(int _bins, int _hist_min, int _hist_max);
  int bin_num;
  int hist_min;
  int hist_max;
  int hist_range;
  double mean;
  double std_dev;
  int total;
  std::vector<int> bin_min;
  std::vector<int> bin_max;
  std::vector<int> bin_mid;
  std::vector<int> bin_count;
};

}  // namespace ovix

#endif
