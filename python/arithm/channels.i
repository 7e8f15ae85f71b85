/* Channels: merge, split, mix_channels, extract_channel, insert_channel.
 *
 * Matrix lists are OvMatVec proxies only; the channel pairs of the list form of mix_channels are
 * an IntVec or any iterable of ints.  In the pointer form of mix_channels each Python object
 * supplies at most one matrix, and the pair address must reach 2 * npairs ints.
 * The help texts come from arithm/channels_help.tsv. */

#ifndef PYOVIX_ARITHM_CHANNELS_I
#define PYOVIX_ARITHM_CHANNELS_I

%include "frame.i"
%include "core/mat.i"
%include "core/array.i"
%include "arithm/detail/array_args.i"
%include "arithm/channels_help.i"

%typemap(check, noblock=1) size_t nsrcs {
  if (!arithm_matrix_count(arg1, $1, "$symname", $argnum, "$type")) SWIG_fail;
}
%typemap(check, noblock=1) size_t ndsts {
  if (!arithm_matrix_count(arg3, $1, "$symname", $argnum, "$type")) SWIG_fail;
}
%typemap(check, noblock=1) size_t npairs {
  if (arg5 && !arithm_pointer_reaches(swig_obj[4], $1 > (size_t)(PY_SSIZE_T_MAX / 2) ? PY_SSIZE_T_MAX : (Py_ssize_t)(2 * $1),
                                      "$symname", 5, "int const *")) SWIG_fail;
}

namespace ovix {

void merge(std::vector<Mat> const &mv, Mat &dst);
void split(Mat const &src, std::vector<Mat> &mv);
void mix_channels(Mat const *src, size_t nsrcs, Mat *dst, size_t ndsts, int const *from_to, size_t npairs);
void mix_channels(std::vector<Mat> const &src, std::vector<Mat> &dst, std::vector<int> const &from_to);
void extract_channel(Mat const &src, Mat &dst, int coi);
void insert_channel(Mat const &src, Mat &dst, int coi);

}  // namespace ovix

%typemap(check) size_t nsrcs, size_t ndsts, size_t npairs;

#endif
