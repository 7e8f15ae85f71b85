// The image viewer on an X display: a private Xvfb server is started for the program, and what
// the windows show is read back with XGetImage over a second connection and compared with the
// images.  Skipped when Xvfb (or X11 support) is absent.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "imgutil/detail/viewer_backend.h"
#include "ovix/core/interrupt.h"
#include "ovix/imgutil/imgutil.h"

#ifdef MERIDEX_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using ovix::ImageViewer;
using ovix::Mat;

#ifdef MERIDEX_HAVE_X11

// A private X server for the program, started before the viewer's first use.
class Xvfb : public ::testing::Environment {
 public:
  static bool running() { return !display().empty(); }
  static std::string& display() {
    static std::string name;
    return name;
  }

  void SetUp() override {
    unsetenv("DISPLAY");
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1), dup2(null, 2);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // The server writes its display number once it accepts connections.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return;
    display() = ":" + number;
    setenv("DISPLAY", display().c_str(), 1);
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  pid_t pid_ = -1;
};
const auto* const kXvfb = ::testing::AddGlobalTestEnvironment(new Xvfb);

// The test's own connection to the server.
class Screen {
 public:
  Screen() : dpy_(XOpenDisplay(Xvfb::display().c_str())) {}
  ~Screen() {
    if (dpy_) XCloseDisplay(dpy_);
  }
  Display* dpy() const { return dpy_; }

  // The top-level window titled name, or 0.
  Window find(const std::string& name) const {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    XQueryTree(dpy_, DefaultRootWindow(dpy_), &root, &parent, &children, &n);
    Window found = 0;
    for (unsigned i = 0; i < n && !found; ++i) {
      char* title = nullptr;
      if (XFetchName(dpy_, children[i], &title) && title) {
        if (name == title) found = children[i];
        XFree(title);
      }
    }
    if (children) XFree(children);
    return found;
  }

  // The window's content as 8-bit B G R.
  Mat shot(Window w) const {
    XWindowAttributes a;
    XGetWindowAttributes(dpy_, w, &a);
    XImage* img = XGetImage(dpy_, w, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    Mat out(a.height, a.width, OV_8UC3);
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) {
        const unsigned long p = XGetPixel(img, x, y);
        unsigned char* d = out.ptr(y) + 3 * x;
        d[0] = uint8_t(p & 0xFF), d[1] = uint8_t((p >> 8) & 0xFF), d[2] = uint8_t((p >> 16) & 0xFF);
      }
    XDestroyImage(img);
    return out;
  }

  void send_key(Window w, KeySym sym) const {
    XEvent ev{};
    ev.xkey.type = KeyPress;
    ev.xkey.display = dpy_;
    ev.xkey.window = w;
    ev.xkey.root = DefaultRootWindow(dpy_);
    ev.xkey.same_screen = True;
    ev.xkey.keycode = XKeysymToKeycode(dpy_, sym);
    XSendEvent(dpy_, w, True, KeyPressMask, &ev);
    XFlush(dpy_);
  }

  void send_close(Window w) const {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy_, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(dpy_, "WM_DELETE_WINDOW", False));
    XSendEvent(dpy_, w, False, NoEventMask, &ev);
    XFlush(dpy_);
  }

 private:
  Display* dpy_;
};

#define REQUIRE_XVFB()                                             \
  do {                                                             \
    if (!Xvfb::running()) GTEST_SKIP() << "Xvfb is not available"; \
    ASSERT_FALSE(ovix::detail::viewer_is_headless());              \
  } while (0)

Mat noise(int rows, int cols, int type, unsigned seed) {
  Mat m(rows, cols, type);
  for (int y = 0; y < rows; ++y)
    for (size_t i = 0; i < size_t(cols) * m.channels(); ++i) {
      seed = seed * 1664525u + 1013904223u;
      if (m.depth() == OV_8U) m.ptr(y)[i] = uint8_t(seed >> 24);
      if (m.depth() == OV_16U) reinterpret_cast<uint16_t*>(m.ptr(y))[i] = uint16_t(seed >> 16);
      if (m.depth() == OV_32F) reinterpret_cast<float*>(m.ptr(y))[i] = float(seed >> 8) / float(1 << 24);
    }
  return m;
}

// The 8-bit B G R value the viewer shows for element (y, x).
void expected_bgr(const Mat& m, int y, int x, uint8_t out[3]) {
  const int cn = m.channels();
  for (int c = 0; c < 3; ++c) {
    const int k = x * cn + (cn >= 3 ? c : 0);
    double v = 0;
    if (m.depth() == OV_8U) v = m.ptr(y)[k];
    if (m.depth() == OV_16U) v = reinterpret_cast<const uint16_t*>(m.ptr(y))[k] / 256.0;
    if (m.depth() == OV_32F) v = reinterpret_cast<const float*>(m.ptr(y))[k] * 255.0;
    out[c] = uint8_t(std::min(255.0, std::max(0.0, std::nearbyint(v))));
  }
}

// Lets the viewer handle its events until done() holds (the server and the viewer's connection
// run on their own); false after three seconds.
template <class F>
bool eventually(F done) {
  for (int i = 0; i < 100; ++i) {
    if (done()) return true;
    ImageViewer::wait_key(30);
  }
  return done();
}

int mismatches(const Mat& shown, const Mat& image) {
  int bad = 0;
  for (int y = 0; y < image.rows; ++y)
    for (int x = 0; x < image.cols; ++x) {
      uint8_t e[3];
      expected_bgr(image, y, x, e);
      const unsigned char* s = shown.ptr(y) + 3 * x;
      bad += s[0] != e[0] || s[1] != e[1] || s[2] != e[2];
    }
  return bad;
}

TEST(X11Viewer, AutoSizeWindowsShowTheImageExactly) {
  REQUIRE_XVFB();
  Screen screen;
  ASSERT_NE(screen.dpy(), nullptr);
  const Mat images[] = {noise(23, 37, OV_8UC3, 1), noise(20, 31, OV_8UC1, 2), noise(17, 29, OV_16UC1, 3),
                        noise(19, 27, OV_32FC3, 4), noise(15, 21, OV_8UC4, 5)};
  int i = 0;
  for (const Mat& img : images) {
    const std::string name = "shot " + std::to_string(i++);
    ImageViewer::imshow(name, img);
    EXPECT_EQ(ImageViewer::wait_key(50), -1);
    Window w = 0;
    ASSERT_TRUE(eventually([&] { return (w = screen.find(name)) != 0; })) << name;
    Mat shown;
    EXPECT_TRUE(eventually([&] {
      shown = screen.shot(w);
      return shown.rows == img.rows && shown.cols == img.cols && mismatches(shown, img) == 0;
    })) << name
        << ": " << shown.cols << " x " << shown.rows << ", " << mismatches(shown, img) << " pixels differ";
  }
  // A new image in an existing window replaces the old and resizes the window.  The window lies
  // under the later ones: raised, it is exposed and redrawn.
  const Mat next = noise(11, 13, OV_8UC3, 9);
  ImageViewer::imshow("shot 0", next);
  XRaiseWindow(screen.dpy(), screen.find("shot 0"));
  XSync(screen.dpy(), False);
  EXPECT_TRUE(eventually([&] {
    const Mat shown = screen.shot(screen.find("shot 0"));
    return shown.rows == 11 && shown.cols == 13 && mismatches(shown, next) == 0;
  }));
  ImageViewer::destory_all_windows();
  XSync(screen.dpy(), False);
  EXPECT_EQ(screen.find("shot 0"), 0u);
}

TEST(X11Viewer, NormalWindowsScaleTheImageToTheirSize) {
  REQUIRE_XVFB();
  Screen screen;
  const Mat img = noise(10, 12, OV_8UC3, 6);
  ImageViewer viewer;
  viewer.set_win_mode(ImageViewer::kWindowNormal);
  viewer.show_single_image("scaled", img, 100);
  Window w = 0;
  ASSERT_TRUE(eventually([&] { return (w = screen.find("scaled")) != 0; }));
  XResizeWindow(screen.dpy(), w, 24, 30);
  XSync(screen.dpy(), False);
  int bad = -1;
  EXPECT_TRUE(eventually([&] {
    const Mat shown = screen.shot(w);
    if (shown.rows != 30 || shown.cols != 24) return false;
    bad = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 24; ++x) bad += std::memcmp(shown.ptr(y) + 3 * x, img.ptr(y / 3) + 3 * (x / 2), 3) != 0;
    return bad == 0;
  })) << bad
      << " pixels differ";
  ImageViewer::destory_all_windows();
}

TEST(X11Viewer, KeysAndClosingReachTheViewer) {
  REQUIRE_XVFB();
  Screen screen;
  ImageViewer::imshow("keys", noise(8, 8, OV_8UC1, 7));
  Window w = 0;
  ASSERT_TRUE(eventually([&] { return (w = screen.find("keys")) != 0; }));
  screen.send_key(w, XK_q);
  EXPECT_EQ(ImageViewer::wait_key(2000), 'q');
  screen.send_key(w, XK_Escape);
  EXPECT_EQ(ImageViewer::wait_key(0), 27);

  // ESC ends a looping playback.
  alarm(30);  // a playback that never ends fails the program instead of hanging it
  ImageViewer viewer;
  for (int i = 0; i < 3; ++i) viewer.add_frame(noise(8, 8, OV_8UC1, unsigned(i)));
  screen.send_key(w, XK_Escape);
  EXPECT_TRUE(viewer.show_frames("keys", 100.0, true));
  alarm(0);

  // The window manager's close request closes the window.
  screen.send_close(w);
  EXPECT_TRUE(eventually([] { return !ovix::detail::viewer_backend().has_window("keys"); }));
  XSync(screen.dpy(), False);
  EXPECT_EQ(screen.find("keys"), 0u);
  // With no window left an unbounded wait returns at once.
  EXPECT_EQ(ImageViewer::wait_key(0), -1);
}

// What an interpreter does with Ctrl-C: the signal handler only notes it, the hook reports it.
volatile sig_atomic_t g_interrupted = 0;
void note_interrupt(int) { g_interrupted = 1; }
bool interrupt_noted() { return g_interrupted != 0; }

TEST(X11Viewer, AnUnboundedWaitEndsOnAnInterrupt) {
  REQUIRE_XVFB();
  struct sigaction action {}, old {};
  action.sa_handler = note_interrupt;  // no SA_RESTART, as an interpreter installs it
  sigaction(SIGINT, &action, &old);
  ovix::set_interrupt_hook(interrupt_noted);
  ImageViewer::imshow("interrupted", noise(8, 8, OV_8UC1, 8));
  alarm(30);  // a wait that never ends fails the program instead of hanging it
  // From another thread, so that the signal may land on either: the wait must see it anyway.
  std::thread ctrl_c([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(getpid(), SIGINT);
  });
  EXPECT_THROW(ImageViewer::wait_key(0), ovix::Interrupted);
  ctrl_c.join();
  alarm(0);
  ovix::set_interrupt_hook(nullptr);
  sigaction(SIGINT, &old, nullptr);
  ImageViewer::destory_all_windows();
}

#else

TEST(X11Viewer, NotBuilt) { GTEST_SKIP() << "built without X11"; }

#endif

}  // namespace
