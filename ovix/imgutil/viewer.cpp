// The image viewer (see imgutil.h): the conversion of images for display, the in-memory backend,
// the choice of backend and the viewer's operations on top of it.

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <map>
#include <mutex>
#include <thread>

#include "core/detail/errors.h"
#include "imgutil/detail/viewer_backend.h"
#include "ovix/core/interrupt.h"
#include "ovix/imgutil/imgutil.h"

namespace ovix {
namespace detail {
namespace {

// Windows kept in memory; no key is ever pressed.
class HeadlessBackend final : public ViewerBackend {
 public:
  // Showing a known name again replaces only its image; the mode from the first call stays.
  void show(const std::string& name, const Mat& bgr, int mode) override {
    auto it = windows_.find(name);
    if (it == windows_.end())
      windows_.emplace(name, Window{bgr, mode});
    else
      it->second.image = bgr;
  }
  void destroy(const std::string& name) override { windows_.erase(name); }
  void destroy_all() override { windows_.clear(); }
  bool has_window(const std::string& name) const override { return windows_.count(name) != 0; }
  size_t window_count() const override { return windows_.size(); }
  int wait_key(int delay_ms) override {
    // An unbounded wait would never end: no key can come.
    using Clock = std::chrono::steady_clock;
    // A delay of zero or less puts the deadline at now, so the loop is skipped and -1 returned at
    // once.
    const auto deadline = Clock::now() + std::chrono::milliseconds(delay_ms > 0 ? delay_ms : 0);
    for (auto now = Clock::now(); now < deadline; now = Clock::now()) {
      // Sleeps in slices of at most kInterruptPollMs, so that an interrupt is noticed during a
      // long wait.
      std::this_thread::sleep_for(
          std::min<Clock::duration>(deadline - now, std::chrono::milliseconds(kInterruptPollMs)));
      poll_interrupt();
    }
    return -1;
  }

 private:
  struct Window {
    Mat image;
    int mode;
  };
  std::map<std::string, Window> windows_;
};

// The process-wide viewer state. The functions below hold lock around their backend calls;
// headless is set only while the object is being built, so it is read without the lock.
struct Viewer {
  std::mutex lock;
  std::unique_ptr<ViewerBackend> backend;
  bool headless = false;
};

// The static's initialiser runs once even when threads race to the first call, so the choice of
// backend holds for the life of the process.
Viewer& viewer() {
  static Viewer* v = [] {
    Viewer* made = new Viewer;  // never destroyed: windows may be shown from static destructors
    made->backend = make_x11_viewer_backend();
    // The X11 factory answers null when it has no usable display; the in-memory backend then takes
    // its place.
    if (!made->backend) {
      made->backend.reset(new HeadlessBackend);
      made->headless = true;
    }
    return made;
  }();
  return *v;
}

// The image as 8-bit B G R (see imgutil.h); empty for an empty or non-2-D image.
Mat display_image(const Mat& img) {
  if (img.empty() || img.dims != 2) return Mat();
  const int depth = img.depth(), cn = img.channels();
  // Floats are taken to span 0 to 1, so 1.0 becomes 255. 16-bit unsigned values are divided by 256
  // (32768 becomes 128), and other depths keep their values.
  double scale = 1.0;
  if (depth == OV_16U)
    scale = 1.0 / 256.0;
  else if (depth == OV_32F || depth == OV_64F || depth == OV_16F)
    scale = 255.0;
  Mat eight;
  img.convert_to(eight, OV_MAKETYPE(OV_8U, cn), scale);
  Mat bgr(img.rows, img.cols, OV_8UC3);
  for (int y = 0; y < img.rows; ++y) {
    const unsigned char* s = eight.ptr(y);
    unsigned char* d = bgr.ptr(y);
    for (int x = 0; x < img.cols; ++x, s += cn, d += 3) {
      // Channels after the third are skipped by the s += cn step; with one or two channels the
      // first is shown as grey.
      if (cn >= 3)
        d[0] = s[0], d[1] = s[1], d[2] = s[2];
      else
        d[0] = d[1] = d[2] = s[0];
    }
  }
  return bgr;
}

}  // namespace

ViewerBackend& viewer_backend() { return *viewer().backend; }
bool viewer_is_headless() { return viewer().headless; }

}  // namespace detail

namespace {

void show_in(const std::string& win_name, const Mat& img, int mode, const char* func) {
  // Converting before taking the lock keeps other threads from waiting on it, and a refused image
  // touches no window. The result is a newly allocated matrix, so the backend can keep it while
  // the caller reuses img.
  const Mat bgr = detail::display_image(img);
  if (bgr.empty()) detail::throw_arguments_error("the image to show is empty", func);
  detail::Viewer& v = detail::viewer();
  std::lock_guard<std::mutex> hold(v.lock);
  v.backend->show(win_name, bgr, mode);
}

int wait_locked(int delay) {
  detail::Viewer& v = detail::viewer();
  // Held for the whole wait, so viewer calls from other threads block until it ends.
  std::lock_guard<std::mutex> hold(v.lock);
  return v.backend->wait_key(delay);
}

// Waits up to ms milliseconds (any size_t) for a key; its code or -1.
int wait_for(size_t ms) {
  while (ms > 0) {
    // wait_key() takes an int, so long waits are split: 3000000000 ms becomes 2147483647 and then
    // 852516353. A chunk is never 0, which the X11 backend would treat as a wait without limit.
    const int chunk = int(std::min<size_t>(ms, INT_MAX));
    const int key = wait_locked(chunk);
    if (key != -1) return key;
    ms -= size_t(chunk);
  }
  return -1;
}

void destroy(const std::string& win_name) {
  detail::Viewer& v = detail::viewer();
  std::lock_guard<std::mutex> hold(v.lock);
  v.backend->destroy(win_name);
}

bool window_open(const std::string& win_name) {
  detail::Viewer& v = detail::viewer();
  std::lock_guard<std::mutex> hold(v.lock);
  return v.backend->has_window(win_name);
}

constexpr int kEsc = 27;

}  // namespace

void ImageViewer::show_single_image(const std::string& win_name, const Mat& img, size_t during_time, bool destory) {
  show_in(win_name, img, win_mode, "ovix::ImageViewer::show_single_image");
  // Without a window there is nothing to wait for or destroy.
  if (!window_open(win_name)) return;
  // Zero means wait until a key comes, which wait_for(0) would not do, as it returns at once.
  if (during_time == 0)
    wait_locked(0);
  else
    wait_for(during_time);
  if (destory) destroy(win_name);
}

// Takes the newest frame off the end; an empty list gives an empty Mat.
Mat ImageViewer::pop_frame() {
  if (frames.empty()) return Mat();
  Mat last = std::move(frames.back());
  frames.pop_back();
  return last;
}

bool ImageViewer::show_frames(const std::string& win_name, double frame_rate, bool loop, size_t start_idx,
                              size_t end_idx, bool destory) {
  // Clamped, so an end index past the list plays to the last frame.
  const size_t end = std::min(end_idx, frames.size());
  // The negated form also refuses a NaN rate. An empty range is refused before any window is
  // shown.
  if (!(frame_rate > 0.0 && std::isfinite(frame_rate)) || start_idx >= end) return false;
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::duration<double, std::milli>(1000.0 / frame_rate);
  // Without a display no key can end a loop: the range is played once.
  const bool repeat = loop && !detail::viewer_is_headless();
  bool stopped = false;
  do {
    for (size_t i = start_idx; i < end && !stopped; ++i) {
      // Fixed before drawing, so the time spent on showing counts towards the period. At 25 frames
      // per second the period is 40 ms; if showing takes 12.5 ms, 27.5 remain and the wait is 28.
      const auto due = Clock::now() + period;
      show_in(win_name, frames[i], win_mode, "ovix::ImageViewer::show_frames");
      if (!window_open(win_name)) {
        stopped = true;
        break;
      }
      const double left = std::chrono::duration<double, std::milli>(due - Clock::now()).count();
      // At least 1 ms even when the frame is late, because the wait is also where keys and window
      // closing are noticed. Any key ends it early, but only Esc stops playback.
      const int key = wait_for(size_t(std::max(1.0, std::ceil(left))));
      stopped = key == kEsc || !window_open(win_name);
    }
  } while (repeat && !stopped);
  if (destory) destroy(win_name);
  // True also when playback was stopped early by Esc or a closed window.
  return true;
}

// Returns without waiting; with the X11 backend, later redraws and key presses are handled only
// inside wait_key().
void ImageViewer::imshow(const std::string& win_name, const Mat& img, WindowMode mode) {
  show_in(win_name, img, mode, "ovix::ImageViewer::imshow");
}

int ImageViewer::wait_key(int delay) { return wait_locked(delay); }

void ImageViewer::destory_all_windows() {
  detail::Viewer& v = detail::viewer();
  std::lock_guard<std::mutex> hold(v.lock);
  v.backend->destroy_all();
}

}  // namespace ovix
