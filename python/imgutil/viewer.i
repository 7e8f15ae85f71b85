/* The image viewer ImageViewer: one image or a list of frames shown in named windows, and the
 * class-level imshow, wait_key and destory_all_windows.
 *
 * Rules of this file beyond the frame's:
 * - a window name is a str (its UTF-8 bytes); flags (loop, destory) are Python bools only; times
 *   and indices are non-negative ints;
 * - the elements of an image or frame must lie in a live data block before the library reads them.
 * The interpreter lock stays held while a window waits or plays.  The help texts come from
 * imgutil/viewer_help.tsv. */

#ifndef PYOVIX_IMGUTIL_VIEWER_I
#define PYOVIX_IMGUTIL_VIEWER_I

%include "frame.i"
%include "core/mat.i"
%include "imgutil/viewer_help.i"

%{
#include "ovix/imgutil/imgutil.h"
%}

namespace ovix {

class ImageViewer {
 public:
  /* Registered with the other constants. */
  enum WindowMode {};

  ImageViewer();
  ~ImageViewer();
  void set_win_mode(WindowMode mode);
  void show_single_image(std::string const &win_name, Mat const &img, size_t during_time = 0, bool destory = false);
  void add_frame(Mat const &frame);
  Mat pop_frame();
  size_t frame_count() const;
  bool show_frames(std::string const &win_name, double frame_rate = 30.0, bool loop = false, size_t start_idx = 0,
                   size_t end_idx = 2147483647, bool destory = false);
  static void imshow(std::string const &win_name, Mat const &img,
                     WindowMode mode = ovix::ImageViewer::kWindowAutoSize);
  static int wait_key(int delay = 0);
  static void destory_all_windows();
};

}  // namespace ovix

#endif
