// The viewer's X11 backend: one top-level window per name, drawn with XPutImage from a client-side
// image in the screen's pixel format, redrawn on exposure and resizing.  Built only with X11.

#include "imgutil/detail/viewer_backend.h"

#ifdef OVIX_HAVE_X11

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>

#include "ovix/core/interrupt.h"
#include "ovix/imgutil/imgutil.h"

namespace ovix {
namespace detail {
namespace {

// X errors (a window too large for the server, a window closed meanwhile) must not end the
// process, which Xlib's default handler does.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// Position of a colour mask's lowest bit and its width.
void mask_shift(unsigned long mask, int& shift, int& bits) {
  shift = 0, bits = 0;
  if (!mask) return;
  while (!(mask & 1)) mask >>= 1, ++shift;
  while (mask & 1) mask >>= 1, ++bits;
}

class X11Backend final : public ViewerBackend {
 public:
  explicit X11Backend(Display* display) : dpy_(display) {
    screen_ = DefaultScreen(dpy_);
    visual_ = DefaultVisual(dpy_, screen_);
    depth_ = DefaultDepth(dpy_, screen_);
    delete_atom_ = XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
    mask_shift(visual_->red_mask, red_shift_, red_bits_);
    mask_shift(visual_->green_mask, green_shift_, green_bits_);
    mask_shift(visual_->blue_mask, blue_shift_, blue_bits_);
  }
  ~X11Backend() override {
    destroy_all();
    XCloseDisplay(dpy_);
  }

  void show(const std::string& name, const Mat& bgr, int mode) override {
    auto it = windows_.find(name);
    if (it == windows_.end()) it = create(name, bgr, mode);
    View& w = it->second;
    w.image = bgr;
    if (w.mode == ImageViewer::kWindowAutoSize) {
      const auto sz = fit_screen(bgr.cols, bgr.rows);
      if (sz.first != w.width || sz.second != w.height) {
        XSizeHints hints{};
        hints.flags = PMinSize | PMaxSize;
        hints.min_width = hints.max_width = sz.first;
        hints.min_height = hints.max_height = sz.second;
        XSetWMNormalHints(dpy_, w.id, &hints);
        XResizeWindow(dpy_, w.id, unsigned(sz.first), unsigned(sz.second));
        w.width = sz.first, w.height = sz.second;
      }
    }
    w.frame.reset();
    draw(w);
    XFlush(dpy_);
  }

  void destroy(const std::string& name) override {
    auto it = windows_.find(name);
    if (it == windows_.end()) return;
    XDestroyWindow(dpy_, it->second.id);
    windows_.erase(it);
    XSync(dpy_, False);  // gone from the screen when this returns
  }

  void destroy_all() override {
    for (auto& w : windows_) XDestroyWindow(dpy_, w.second.id);
    windows_.clear();
    XSync(dpy_, False);
  }

  bool has_window(const std::string& name) const override { return windows_.count(name) != 0; }
  size_t window_count() const override { return windows_.size(); }

  int wait_key(int delay_ms) override {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(delay_ms > 0 ? delay_ms : 0);
    XFlush(dpy_);
    for (;;) {
      while (XPending(dpy_) > 0) {
        XEvent ev;
        XNextEvent(dpy_, &ev);
        const int key = handle(ev);
        if (key != -1) return key;
      }
      // Nothing can deliver a key without a window.
      if (windows_.empty() && delay_ms <= 0) return -1;
      int timeout = kInterruptPollMs;
      if (delay_ms > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return -1;
        timeout = int(std::min<long long>(left, timeout));
      }
      pollfd fd{ConnectionNumber(dpy_), POLLIN, 0};
      if (poll(&fd, 1, timeout) < 0 && errno != EINTR) return -1;
      if (fd.revents & (POLLERR | POLLHUP)) return -1;
      // A signal (Ctrl-C) ends poll early, or lands just before it: either way it is seen here
      // within one slice.
      poll_interrupt();
    }
  }

 private:
  struct ImageFree {
    void operator()(XImage* image) const { XDestroyImage(image); }  // frees the pixel buffer too
  };
  struct View {
    ::Window id = 0;
    int mode = 0;
    int width = 0, height = 0;
    Mat image;
    std::unique_ptr<XImage, ImageFree> frame;  // the image scaled to the window, in the screen's format
  };

  // The window size that shows w x h: the image's size, scaled down to fit the screen.
  std::pair<int, int> fit_screen(int w, int h) const {
    const double sw = DisplayWidth(dpy_, screen_), sh = DisplayHeight(dpy_, screen_);
    const double f = std::min(1.0, std::min(sw / w, sh / h));
    return {std::max(1, int(w * f)), std::max(1, int(h * f))};
  }

  std::map<std::string, View>::iterator create(const std::string& name, const Mat& bgr, int mode) {
    View w;
    w.mode = mode == ImageViewer::kWindowAutoSize ? ImageViewer::kWindowAutoSize : ImageViewer::kWindowNormal;
    const auto sz = fit_screen(bgr.cols, bgr.rows);
    w.width = sz.first, w.height = sz.second;
    w.id = XCreateSimpleWindow(dpy_, RootWindow(dpy_, screen_), 0, 0, unsigned(w.width), unsigned(w.height), 0,
                               BlackPixel(dpy_, screen_), BlackPixel(dpy_, screen_));
    // The title: the name up to a NUL, which a window title cannot hold.
    XStoreName(dpy_, w.id, name.c_str());
    XSelectInput(dpy_, w.id, ExposureMask | KeyPressMask | StructureNotifyMask);
    XSetWMProtocols(dpy_, w.id, &delete_atom_, 1);
    if (w.mode == ImageViewer::kWindowAutoSize) {
      XSizeHints hints{};
      hints.flags = PMinSize | PMaxSize;
      hints.min_width = hints.max_width = w.width;
      hints.min_height = hints.max_height = w.height;
      XSetWMNormalHints(dpy_, w.id, &hints);
    }
    XMapWindow(dpy_, w.id);
    return windows_.emplace(name, std::move(w)).first;
  }

  std::map<std::string, View>::iterator find(::Window id) {
    for (auto it = windows_.begin(); it != windows_.end(); ++it)
      if (it->second.id == id) return it;
    return windows_.end();
  }

  unsigned long pixel(const unsigned char* bgr) const {
    auto put = [](unsigned v, int shift, int bits) {
      return (bits >= 8 ? (unsigned long)v << (bits - 8) : (unsigned long)v >> (8 - bits)) << shift;
    };
    return put(bgr[2], red_shift_, red_bits_) | put(bgr[1], green_shift_, green_bits_) |
           put(bgr[0], blue_shift_, blue_bits_);
  }

  // The window's image in the screen's format, nearest-neighbour scaled to the window's size.
  bool render(View& w) {
    if (w.frame) return true;
    const int W = w.width, H = w.height;
    const int pad = 32;
    char* data = static_cast<char*>(std::calloc(size_t(W) * size_t(H), 4));
    if (!data) return false;
    XImage* img = XCreateImage(dpy_, visual_, unsigned(depth_), ZPixmap, 0, data, unsigned(W), unsigned(H), pad, 0);
    if (!img) {
      std::free(data);
      return false;
    }
    if (size_t(img->bytes_per_line) * size_t(H) > size_t(W) * size_t(H) * 4) {  // wider than 32 bits per pixel
      XDestroyImage(img);
      return false;
    }
    const bool direct = img->bits_per_pixel == 32 && img->byte_order == LSBFirst;
    for (int y = 0; y < H; ++y) {
      const unsigned char* src = w.image.ptr(int(int64_t(y) * w.image.rows / H));
      uint32_t* row = reinterpret_cast<uint32_t*>(img->data + size_t(y) * size_t(img->bytes_per_line));
      for (int x = 0; x < W; ++x) {
        const unsigned char* p = src + 3 * size_t(int64_t(x) * w.image.cols / W);
        if (direct)
          row[x] = uint32_t(pixel(p));
        else
          XPutPixel(img, x, y, pixel(p));
      }
    }
    w.frame.reset(img);
    return true;
  }

  void draw(View& w) {
    if (!render(w)) return;
    XPutImage(dpy_, w.id, DefaultGC(dpy_, screen_), w.frame.get(), 0, 0, 0, 0, unsigned(w.width), unsigned(w.height));
  }

  // One event; a key's code, or -1.
  int handle(XEvent& ev) {
    auto it = find(ev.xany.window);
    if (it == windows_.end()) return -1;
    View& w = it->second;
    switch (ev.type) {
      case Expose:
        if (ev.xexpose.count == 0) draw(w);
        return -1;
      case ConfigureNotify:
        if (ev.xconfigure.width != w.width || ev.xconfigure.height != w.height) {
          w.width = std::max(1, ev.xconfigure.width), w.height = std::max(1, ev.xconfigure.height);
          w.frame.reset();
          draw(w);
        }
        return -1;
      case ClientMessage:
        if (Atom(ev.xclient.data.l[0]) == delete_atom_) {
          XDestroyWindow(dpy_, w.id);
          windows_.erase(it);
        }
        return -1;
      case KeyPress: {
        char text[8];
        KeySym sym = 0;
        const int n = XLookupString(&ev.xkey, text, sizeof text, &sym, nullptr);
        if (n == 1) return static_cast<unsigned char>(text[0]);
        if (sym == NoSymbol || IsModifierKey(sym)) return -1;
        return int(sym);
      }
      default:
        return -1;
    }
  }

  Display* dpy_;
  int screen_ = 0;
  Visual* visual_ = nullptr;
  int depth_ = 24;
  Atom delete_atom_ = 0;
  int red_shift_ = 16, red_bits_ = 8, green_shift_ = 8, green_bits_ = 8, blue_shift_ = 0, blue_bits_ = 8;
  std::map<std::string, View> windows_;
};

}  // namespace

std::unique_ptr<ViewerBackend> make_x11_viewer_backend() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return nullptr;
  Display* dpy = XOpenDisplay(name);
  if (!dpy) return nullptr;
  if (DefaultVisual(dpy, DefaultScreen(dpy))->c_class != TrueColor) {
    XCloseDisplay(dpy);
    return nullptr;
  }
  XSetErrorHandler(ignore_x_error);
  return std::unique_ptr<ViewerBackend>(new X11Backend(dpy));
}

}  // namespace detail
}  // namespace ovix

#else

namespace ovix {
namespace detail {

std::unique_ptr<ViewerBackend> make_x11_viewer_backend() { return nullptr; }

}  // namespace detail
}  // namespace ovix

#endif
