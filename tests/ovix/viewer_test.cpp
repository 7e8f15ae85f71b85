// The image viewer without a display: windows kept in memory, timed waits, no key (-1), loops
// that end, the frame list.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "imgutil/detail/viewer_backend.h"
#include "ovix/core/exceptions.h"
#include "ovix/core/interrupt.h"
#include "ovix/imgutil/imgutil.h"

namespace {

using ovix::ImageViewer;
using ovix::Mat;
using Clock = std::chrono::steady_clock;

// The backend is chosen at the first use: make sure no display is found.
class NoDisplay : public ::testing::Environment {
 public:
  // googletest runs this before the first test, and so before a test body can make the first call
  // that picks the backend.
  void SetUp() override { unsetenv("DISPLAY"); }
};
// Registered during static initialization, since this file has no main of its own. googletest
// takes ownership of the object and deletes it, so nothing here may.
const auto* const kNoDisplay = ::testing::AddGlobalTestEnvironment(new NoDisplay);

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

ovix::detail::ViewerBackend& backend() { return ovix::detail::viewer_backend(); }

TEST(HeadlessViewer, WindowsAreKeptByNameUntilClosed) {
  ASSERT_TRUE(ovix::detail::viewer_is_headless());
  ImageViewer::imshow("a", Mat(4, 5, OV_8UC1, ovix::Scalar(9)));
  ImageViewer::imshow("b", Mat(4, 5, OV_32FC3, ovix::Scalar(0.5)), ImageViewer::kWindowNormal);
  // Showing "a" again, with another size and type, replaces its image rather than adding a window,
  // so the count below is 2 and not 3.
  ImageViewer::imshow("a", Mat(2, 2, OV_16UC4, ovix::Scalar(1)));
  EXPECT_TRUE(backend().has_window("a"));
  EXPECT_EQ(backend().window_count(), 2u);
  ImageViewer::destory_all_windows();
  EXPECT_EQ(backend().window_count(), 0u);
  // An empty image is an error, and no window is made for it.
  EXPECT_THROW(ImageViewer::imshow("c", Mat()), ovix::exceptions::ArgumentsError);
  EXPECT_FALSE(backend().has_window("c"));
}

TEST(HeadlessViewer, WaitsAreTimedAndNoKeyComes) {
  ImageViewer::imshow("w", Mat(3, 3, OV_8UC3, ovix::Scalar(1, 2, 3)));
  auto t = Clock::now();
  EXPECT_EQ(ImageViewer::wait_key(40), -1);
  EXPECT_GE(ms_since(t), 40.0);
  // An unbounded wait would never end here.
  t = Clock::now();
  EXPECT_EQ(ImageViewer::wait_key(0), -1);
  EXPECT_EQ(ImageViewer::wait_key(-5), -1);
  EXPECT_LT(ms_since(t), 1000.0);  // at once (a generous bound for loaded machines)

  ImageViewer viewer;
  t = Clock::now();
  // The final true closes the window once the 30 ms are over; the call for "kept" leaves it out
  // and its window stays.
  viewer.show_single_image("single", Mat(3, 3, OV_8UC1, ovix::Scalar(1)), 30, true);
  EXPECT_GE(ms_since(t), 30.0);
  EXPECT_FALSE(backend().has_window("single"));
  viewer.show_single_image("kept", Mat(3, 3, OV_8UC1, ovix::Scalar(1)));  // until a key: at once
  EXPECT_TRUE(backend().has_window("kept"));
  // The backend is shared by the whole program: a window left open here would upset the window
  // counts of another test.
  ImageViewer::destory_all_windows();
}

TEST(HeadlessViewer, WaitsEndOnAnInterrupt) {
  ImageViewer::imshow("a", Mat(4, 5, OV_8UC1, ovix::Scalar(9)));
  // This hook reports an interrupt on every poll, so the ten-minute wait below must throw instead
  // of running its course.
  ovix::set_interrupt_hook([] { return true; });
  EXPECT_THROW(ImageViewer::wait_key(600000), ovix::Interrupted);
  ImageViewer viewer;
  viewer.add_frame(Mat(2, 2, OV_8UC1));
  // At 0.001 frames per second one frame lasts 1000 s, so only the interrupt can end this soon.
  EXPECT_THROW(viewer.show_frames("a", 0.001), ovix::Interrupted);
  // The hook is global too; left set, it would interrupt the waits of later tests.
  ovix::set_interrupt_hook(nullptr);
  ImageViewer::destory_all_windows();
}

TEST(HeadlessViewer, FramesPlayAtTheirRateAndLoopsEnd) {
  ImageViewer viewer;
  for (int i = 0; i < 4; ++i) viewer.add_frame(Mat(2, 2, OV_8UC1, ovix::Scalar(i)));
  ASSERT_EQ(viewer.frame_count(), 4u);
  auto t = Clock::now();
  // The end is cut to the frame count: start 1 of 4 frames plays 1, 2 and 3, about 60 ms. Looping
  // is on, yet without a display it stops after one pass.
  EXPECT_TRUE(viewer.show_frames("play", 50.0, true, 1, 2147483647, false));  // 3 frames at 20 ms
  const double took = ms_since(t);
  EXPECT_GE(took, 55.0);
  EXPECT_LT(took, 1000.0);
  EXPECT_TRUE(backend().has_window("play"));
  // The end is exclusive, so this plays frames 0 and 1, then closes the window.
  EXPECT_TRUE(viewer.show_frames("play", 1000.0, false, 0, 2, true));
  EXPECT_FALSE(backend().has_window("play"));

  const struct {
    double rate;
    // With four frames, start 4 is already past the last; 2 to 2 is empty and 3 to 1 reversed. The
    // other rows have valid ranges but rates that are zero, negative, NaN or infinite.
    size_t start, end;
  } refused[] = {{30, 4, 10}, {30, 2, 2}, {30, 3, 1}, {0, 0, 4}, {-1, 0, 4}, {std::nan(""), 0, 4}, {HUGE_VAL, 0, 4}};
  for (const auto& r : refused) {
    EXPECT_FALSE(viewer.show_frames("none", r.rate, false, r.start, r.end, false)) << r.rate << " " << r.start;
    // A refused call returns before it makes a window.
    EXPECT_FALSE(backend().has_window("none"));
  }
}

TEST(HeadlessViewer, FramesShareTheirPixelsAndPopFromTheBack) {
  ImageViewer viewer;
  EXPECT_TRUE(viewer.pop_frame().empty());
  Mat a(2, 2, OV_8UC1, ovix::Scalar(1)), b(2, 2, OV_8UC1, ovix::Scalar(2));
  viewer.add_frame(a);
  viewer.add_frame(b);
  const Mat last = viewer.pop_frame();
  // Equal data pointers show that the list holds the same pixels, not a copy: writing to b after
  // add_frame would change the stored frame.
  EXPECT_EQ(last.data, b.data);
  EXPECT_EQ(viewer.frame_count(), 1u);
  EXPECT_EQ(viewer.pop_frame().data, a.data);
  EXPECT_EQ(viewer.frame_count(), 0u);
}

}  // namespace
