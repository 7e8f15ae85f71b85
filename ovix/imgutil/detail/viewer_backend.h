#pragma once
// Where the viewer's windows live: an X11 display when one can be opened, memory otherwise.  The
// viewer calls a backend under one lock; images reach it already converted to 8-bit B G R.

#include <memory>
#include <string>
#include <vector>

#include "ovix/core/mat.h"

namespace ovix {
namespace detail {

class ViewerBackend {
 public:
  virtual ~ViewerBackend() = default;
  // Shows an 8-bit three-channel image in the named window, creating it with the mode (an
  // ImageViewer::WindowMode) when it does not exist.
  virtual void show(const std::string& name, const Mat& bgr, int mode) = 0;
  virtual void destroy(const std::string& name) = 0;
  virtual void destroy_all() = 0;
  virtual bool has_window(const std::string& name) const = 0;
  virtual size_t window_count() const = 0;
  // Handles window events until a key is pressed (its code) or delay_ms have passed (-1); delay_ms
  // <= 0 waits without limit while a window is open.  Throws Interrupted when the interrupt hook
  // asks to stop.
  virtual int wait_key(int delay_ms) = 0;
};

// The longest a wait goes without asking the interrupt hook (ovix/core/interrupt.h) whether to
// stop.
constexpr int kInterruptPollMs = 50;

// The process's backend, chosen at the first call: X11 when DISPLAY names a display that opens.
ViewerBackend& viewer_backend();
// Whether that backend is the in-memory one.
bool viewer_is_headless();

// The X11 backend, or null when no display can be opened (or X11 support is not built in).
std::unique_ptr<ViewerBackend> make_x11_viewer_backend();

}  // namespace detail
}  // namespace ovix
