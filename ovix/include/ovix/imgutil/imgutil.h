#pragma once
// Image utilities: the histogram, the viewer, sharpness evaluation, enhancement, tiling and the
// stop watch.  All are plain values except EvaluateImageSharpness, a handle whose copies share
// one implementation object.  The viewer's frames share pixel data with the matrices they were
// copied from.  The enumerations that callers may pass any int for (and that the setters then
// check) have int as their underlying type, so that every int is a value of theirs.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "meridex/geometry/shapes.h"
#include "ovix/core/enums.h"
#include "ovix/core/histogram.h"
#include "ovix/core/mat.h"

namespace ovix {

// Image windows.  Where an X display can be opened (DISPLAY set and reachable) windows are X11
// windows; otherwise every window lives in memory only: showing records the image, waits sleep
// for their time (an unbounded wait returns at once, since no key can come) and no key is ever
// pressed, so waits answer -1 and looping playback plays its range once.  The choice is made at
// the first use in the process.
//
// Images of any depth are shown as 8 bits: 16-bit unsigned values divided by 256, floating-point
// values multiplied by 255 (0 to 1 is black to white), other depths saturated; one channel is
// grey, three or four are B G R (alpha ignored), two channels show their first.  A window of
// kWindowAutoSize takes the image's size (scaled down to fit the screen when larger) and cannot
// be resized; a kWindowNormal window can be resized and scales the image to its size.  Showing
// an empty (or not 2-D) image throws ArgumentsError.
class ImageViewer {
 public:
  enum WindowMode : int {
    kWindowNormal = 0,
    kWindowAutoSize = 1,
  };

  // The mode of this viewer's windows (show_single_image, show_frames); any value other than
  // kWindowAutoSize acts as kWindowNormal.
  void set_win_mode(WindowMode mode) { win_mode = mode; }
  // Shows img in the window win_name, then waits during_time milliseconds, or until a key is
  // pressed when during_time is 0 (a key also ends a timed wait); destory closes the window after.
  void show_single_image(const std::string& win_name, const Mat& img, size_t during_time = 0, bool destory = false);
  // Frames share their pixel data with the matrices given.
  void add_frame(const Mat& frame) { frames.push_back(frame); }
  // Removes and answers the last frame; an empty matrix when there is none.
  Mat pop_frame();
  size_t frame_count() const { return frames.size(); }
  // Plays frames [start_idx, min(end_idx, frame_count())) in win_name at frame_rate frames per
  // second, again and again when loop; ESC (or closing the window) ends playback.  False, showing
  // nothing, when the range holds no frame or the rate is not a positive finite number.
  bool show_frames(const std::string& win_name, double frame_rate = 30.0, bool loop = false, size_t start_idx = 0,
                   size_t end_idx = 2147483647, bool destory = false);

  // Shows img in the window win_name, created with mode unless it exists (it keeps its own mode).
  static void imshow(const std::string& win_name, const Mat& img, WindowMode mode = kWindowAutoSize);
  // Waits for a key for delay milliseconds, or without limit when delay <= 0 (such a wait returns
  // at once when no window is open, or without a display, as no key can come), and answers its
  // code (its character code where it has one, such as 27 for ESC, else its X keysym), or -1 when
  // none was pressed.
  static int wait_key(int delay = 0);
  static void destory_all_windows();

 protected:
  std::vector<Mat> frames;
  WindowMode win_mode = kWindowNormal;
};

// Parameters of img_enhancement_LEP; each setter answers false, keeping the former value, for a
// value outside its range.
class ImgEnhancementLEPParam {
 public:
  enum ClipType : int {
    kClipByCDFRate = 0,
    kClipByFullScaleRate = 1,
  };

  ImgEnhancementLEPParam() = default;
  ImgEnhancementLEPParam(const ImgEnhancementLEPParam&) = default;
  ImgEnhancementLEPParam& operator=(const ImgEnhancementLEPParam&) = default;
  virtual ~ImgEnhancementLEPParam() = default;

  // Radii (1 to 1000 pixels) of the fine and the coarse edge-preserving smoothing.
  bool set_detail_feat_size(int size);
  int get_detail_feat_size() const { return detail_feat_size; }
  bool set_rough_feat_size(int size);
  int get_rough_feat_size() const { return rough_feat_size; }
  // Gains (0 to 100) of the fine and the coarse detail layers.
  bool set_detail_enhance_scale(float scale);
  float get_detail_enhance_scale() const { return detail_enhance_scale; }
  bool set_rough_enhance_scale(float scale);
  float get_rough_enhance_scale() const { return rough_enhance_scale; }
  // How much of the base layer's contrast is kept (0 to 1).
  bool set_base_keep_rate(float rate);
  float get_base_keep_rate() const { return base_keep_rate; }
  bool set_clip_type(ClipType type);
  ClipType get_clip_type() const { return clip_type; }
  // Clipping limits, low < high within [0, 1]: fractions of the values (by their distribution)
  // for kClipByCDFRate, fractions of the result's [min, max] span for kClipByFullScaleRate.
  bool set_cdf_keep_rate(float low, float high);
  void get_cdf_keep_rate(float& low, float& high) const { low = cdf_keep_rate.first, high = cdf_keep_rate.second; }
  bool set_fs_keep_rate(float low, float high);
  void get_fs_keep_rate(float& low, float& high) const { low = fs_keep_rate.first, high = fs_keep_rate.second; }

 protected:
  int detail_feat_size = 2;
  int rough_feat_size = 16;
  float detail_enhance_scale = 2.0f;
  float rough_enhance_scale = 1.5f;
  float base_keep_rate = 0.6f;
  ClipType clip_type = kClipByCDFRate;
  std::pair<float, float> cdf_keep_rate{0.001f, 0.999f};
  std::pair<float, float> fs_keep_rate{0.0f, 1.0f};
};

// Local edge-preserving enhancement of low-contrast (X-ray) images.  Each channel is split by
// self-guided edge-preserving smoothing at the two feature sizes into a base layer, a coarse
// detail layer and a fine detail layer; the result is
//   mean + base_keep_rate * (base - mean) + rough_enhance_scale * coarse + detail_enhance_scale * fine
// (mean: the base layer's mean over the image), clipped at the limits the clip type gives
// (computed over all channels together) and stretched linearly onto the output range: 0-255 for
// 8U, 0-65535 for 16U, the source's own [min, max] for 32F.  src is 8U, 16U or 32F with one or
// three channels; dst receives an image of src's type and size.  False, leaving dst as it was,
// for another type, an empty image or non-finite float values.
bool img_enhancement_LEP(const Mat& src, Mat& dst, const ImgEnhancementLEPParam& param);

// Sharpness of an 8-bit single-channel image inside a region; higher is sharper.  The scores:
// - kStepDiffer: the mean of (I(x + dx, y) - I(x, y))^2 over pixel pairs inside the region, plus
//   the same in y with dy (a step of 0 leaves its direction out);
// - kSelfCorrelation: Vollath's autocorrelation measure, the mean of I(p) I(p + 1) - I(p) I(p + 2)
//   over the rows and over the columns of the region;
// - kGradientEnergy: the mean of gx^2 + gy^2 of the central-difference gradient of the region
//   after Gaussian smoothing with the two sigmas;
// - kBandPassFilter: the part of the region's intensity variance carried by the spatial
//   frequencies (of its discrete Fourier transform) whose radius lies in [low, high] cycles per
//   pixel, the mean excluded.
// Defaults: kStepDiffer, steps (1, 1), sigmas (1, 1), band (0.1, 0.5).
class EvaluateImageSharpness {
 public:
  enum SharpnessMethod : int {
    kStepDiffer = 0,
    kSelfCorrelation = 1,
    kGradientEnergy = 2,
    kBandPassFilter = 3,
  };

  EvaluateImageSharpness();
  EvaluateImageSharpness(const EvaluateImageSharpness&) = default;
  EvaluateImageSharpness& operator=(const EvaluateImageSharpness&) = default;
  virtual ~EvaluateImageSharpness();

  // Each setter answers false, keeping the former values, for a value outside its range.
  bool set_sharpness_method(SharpnessMethod method);
  SharpnessMethod get_sharpness_method() const;
  // Steps of at least 0, not both 0 (and below the region's extent, checked by execute).
  bool set_differ_step(int dx, int dy);
  void get_differ_step(int& dx, int& dy) const;
  // Sigmas above 0.5 and at most 100.
  bool set_gradient_smooth_sigma(double sigma_x, double sigma_y);
  void get_gradient_smooth_sigma(double& sigma_x, double& sigma_y) const;
  // 0 <= low <= high <= 0.5.
  bool set_bandpass_filter_range(double low, double high);
  void get_bandpass_filter_range(double& low, double& high) const;
  // Scores img (8-bit, one channel) inside roi, which must lie inside the image.  False, with the
  // result set to 0, for another image type, a region outside the image or too small for the
  // method (the steps of kStepDiffer, three pixels across for kSelfCorrelation).
  bool execute(const Mat& img, const meridex::geometry::Rect2i& roi);
  // The score of the last run (0 before any).
  double get_result() const;

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
};

// Grids of rotated regions of interest and the images cut out along them; it keeps no data.
class ROIArray {
 public:
  // row x col rectangles of width x height and rotation angle (absolute, not relative to the
  // range), row by row.  Their centres lie on the range's centre line for one row (column) and are
  // spread evenly from one side of the range to the other for more.  res is replaced; False
  // (res untouched) for counts or sizes below 1, more than 2^20 rectangles or a non-finite range.
  bool gen_rrect_array(const meridex::geometry::RotateRect2f& roi_range, int row, int col, int width, int height,
                       const meridex::geometry::Radian& angle, std::vector<meridex::geometry::RotateRect2f>& res);
  // One image per rectangle, of src's type, replacing imgs: crop_roi of the rectangle
  // (ovix/imgproc/warp.h) kept whole beyond src, zeros outside it.  Without straight: the pixels
  // of the rectangle's bounding box whose centres lie in the rectangle, 0 elsewhere.  With
  // straight: the rectangle turned upright, round(width) x round(height) bilinear samples, the
  // rectangle's centre on the crop's centre.  False (imgs untouched) for an empty src, a rectangle with a
  // non-finite value or a size below 1, one that misses src, or a crop of more than 2^26 pixels.
  bool crop_image(const std::vector<meridex::geometry::RotateRect2f>& rects, const Mat& src, std::vector<Mat>& imgs,
                  bool straight);
};

// A stopwatch on the monotonic clock: the measured time adds up over start/stop intervals.
class StopWatch {
 public:
  // Start or continue measuring; no effect while running.
  void start();
  // End the current interval; no effect while stopped.
  void stop();
  // Stop and set the measured time to zero.
  void reset();
  // Set the measured time to zero and start measuring.
  void restart();
  bool is_runing() const { return running != 0; }
  // The total measured time, the running interval included.
  double elapsed_miliseconds() const;
  double elapsed_microseconds() const;

 protected:
  int64_t start_ns = 0;
  int64_t elapsed_ns = 0;
  int64_t running = 0;
};

}  // namespace ovix
