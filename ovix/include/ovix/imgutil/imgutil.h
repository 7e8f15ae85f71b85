#pragma once
// Image utilities: the histogram, the viewer, sharpness evaluation, enhancement, tiling and the
// stop watch.  All are plain values except EvaluateImageSharpness, a handle whose copies share
// one implementation object.  The viewer's frames share pixel data with the matrices they were
// copied from.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "ovix/core/mat.h"

namespace ovix {

class Histogram {
 public:
  Histogram() = default;
  Histogram(const Histogram&) = default;
  Histogram(Histogram&&) = default;
  Histogram& operator=(const Histogram&) = default;
  Histogram& operator=(Histogram&&) = default;
  virtual ~Histogram() = default;

  // Lays out _bins bins over the values [_hist_min, _hist_max): bin i holds the integers v with
  // (v - _hist_min) * _bins / range == i (rounded down); bin_min/bin_max are its first and last
  // value, bin_mid their mean rounded down.  Counts, total, mean and std_dev become 0.  A layout
  // that cannot hold (no bins, an empty range, a range beyond 2^31 - 1, more bins than values)
  // leaves the record empty: every number 0 and every vector empty.
  void init(int _bins, int _hist_min, int _hist_max);

  int bin_num = 0;
  int hist_min = 0;
  int hist_max = 0;
  int hist_range = 0;
  double mean = 0.0;
  double std_dev = 0.0;
  int total = 0;
  std::vector<int> bin_min;
  std::vector<int> bin_max;
  std::vector<int> bin_mid;
  std::vector<int> bin_count;
};

class ImageViewer {
 public:
  enum WindowMode {
    kWindowNormal = 0,
    kWindowAutoSize = 1,
  };

 protected:
  std::vector<Mat> frames;
  WindowMode win_mode = kWindowNormal;
};

class ImgEnhancementLEPParam {
 public:
  enum ClipType {
    kClipByCDFRate = 0,
    kClipByFullScaleRate = 1,
  };

  ImgEnhancementLEPParam() = default;
  ImgEnhancementLEPParam(const ImgEnhancementLEPParam&) = default;
  ImgEnhancementLEPParam& operator=(const ImgEnhancementLEPParam&) = default;
  virtual ~ImgEnhancementLEPParam() = default;

  int detail_feat_size = 0;
  int rough_feat_size = 0;
  float detail_enhance_scale = 0.0f;
  float rough_enhance_scale = 0.0f;
  float base_keep_rate = 0.0f;
  ClipType clip_type = kClipByCDFRate;
  std::pair<float, float> cdf_keep_rate{0.0f, 0.0f};
  std::pair<float, float> fs_keep_rate{0.0f, 0.0f};
};

enum TileOrder {
  kTileOrderVertical = 0,
  kTileOrderHorizontal = 1,
};

class EvaluateImageSharpness {
 public:
  enum SharpnessMethod {
    kStepDiffer = 0,
    kSelfCorrelation = 1,
    kGradientEnergy = 2,
    kBandPassFilter = 3,
  };

  EvaluateImageSharpness();
  EvaluateImageSharpness(const EvaluateImageSharpness&) = default;
  EvaluateImageSharpness& operator=(const EvaluateImageSharpness&) = default;
  virtual ~EvaluateImageSharpness();

 protected:
  class Impl;
  std::shared_ptr<Impl> impl;
};

// Grids of rotated regions of interest and the images cut out along them; it keeps no data.
class ROIArray {};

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
