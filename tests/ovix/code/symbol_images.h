#pragma once
// Symbols written by independent encoders (zint, python3-qrcode, dmtxwrite) and the scenes the
// code tests put them in: scaled, turned, tilted, blurred, noised and inverted, with the true
// corners of the symbol carried through every step.

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "meridex/geometry/point.h"
#include "meridex/geometry/sequences.h"
#include "ovix/arithm/layout.h"
#include "ovix/core/mat.h"
#include "ovix/core/mat_expr.h"
#include "ovix/imgcodecs/imgcodecs.h"
#include "ovix/imgproc/filter.h"
#include "ovix/imgproc/warp.h"

namespace code_test {

using meridex::geometry::Point2f;

inline bool have_tool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}
inline bool have_python_module(const std::string& module) {
  return std::system(("/usr/bin/python3 -c 'import " + module + "' >/dev/null 2>&1").c_str()) == 0;
}

// A folder of its own for the encoders' files, removed with the object.
class ScratchDir {
 public:
  ScratchDir() {
    char name[] = "/tmp/ovix_code_test_XXXXXX";
    path_ = mkdtemp(name) ? name : "/tmp";
  }
  ~ScratchDir() {
    if (path_ != "/tmp") std::system(("rm -rf '" + path_ + "'").c_str());
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

inline std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The height of zint's bars, modules.
constexpr int kZintBarModules = 40;

// The symbol with one pixel per module, dark on light, 8-bit gray with a light frame of `quiet`
// modules; empty when the encoder failed.
inline ovix::Mat read_gray(const std::string& path) { return ovix::imread(path, ovix::kImreadGrayscale); }

// With `human_readable` the symbol carries its text below the bars, and the EAN and UPC guard
// bars reach down beside the digits as printed on goods (zint draws no text at one pixel per
// module: it is drawn at two and every other pixel kept).
inline ovix::Mat zint_symbol(const ScratchDir& dir, const std::string& type, const std::string& data,
                             const std::string& extra = "", bool human_readable = false) {
  static int count = 0;
  const std::string out = dir.file(type + std::to_string(count++) + ".png");
  const std::string look = human_readable ? "--guarddescent=5 --scale=1 " : "--notext --guarddescent=0 --scale=0.5 ";
  const std::string cmd = "zint -b " + type + " " + look + "--height=" + std::to_string(kZintBarModules) +
                          " --quietzones " + extra + " -o " + out + " -d " + quoted(data) + " >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return ovix::Mat();
  ovix::Mat symbol = read_gray(out);
  if (human_readable && !symbol.empty())
    ovix::resize(symbol, symbol, ovix::Size(symbol.cols / 2, symbol.rows / 2), 0, 0, ovix::kInterNearest);
  return symbol;
}

inline ovix::Mat qr_symbol(const ScratchDir& dir, const std::string& data) {
  const std::string out = dir.file("qr.png");
  const std::string script = "import qrcode,sys\n"
                             "q=qrcode.QRCode(box_size=1,border=4,error_correction=qrcode.constants.ERROR_CORRECT_M)\n"
                             "q.add_data(sys.argv[1]);q.make(fit=True)\n"
                             "q.make_image().convert('L').save(sys.argv[2])\n";
  const std::string cmd = "/usr/bin/python3 -c " + quoted(script) + " " + quoted(data) + " " + out + " >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return ovix::Mat();
  return read_gray(out);
}

inline ovix::Mat dm_symbol(const ScratchDir& dir, const std::string& data) {
  const std::string out = dir.file("dm.png");
  const std::string cmd = "printf %s " + quoted(data) + " | dmtxwrite -d 1 -m 4 -o " + out + " >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return ovix::Mat();
  return read_gray(out);
}

// The box of the dark pixels: the symbol's edges in pixel-centre coordinates.
struct Box {
  float x0, y0, x1, y1;
};
inline Box dark_box(const ovix::Mat& symbol) {
  int x0 = symbol.cols, y0 = symbol.rows, x1 = -1, y1 = -1;
  for (int y = 0; y < symbol.rows; ++y) {
    const unsigned char* p = symbol.ptr(y);
    for (int x = 0; x < symbol.cols; ++x)
      if (p[x] < 128) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  }
  return {x0 - 0.5f, y0 - 0.5f, x1 + 0.5f, y1 + 0.5f};
}

struct Look {
  int module = 2;         // pixels per module
  double degrees = 0;     // turn, counter-clockwise on screen
  double tilt = 0;        // the far edge narrowed by this share (perspective)
  double blur_sigma = 0;  // pixels
  double noise_sigma = 0;
  bool inverted = false;
  bool mirrored = false;
};

struct Scene {
  ovix::Mat image;
  std::vector<Point2f> corners;  // the symbol's corners: top-left, top-right, bottom-right, bottom-left
};

// The symbol scaled to `module` pixels, placed in the middle of a light canvas and seen as `look`
// says; contrast 40..215.
inline Scene make_scene(const ovix::Mat& symbol, const Look& look, unsigned seed) {
  const int m = look.module;
  ovix::Mat big;
  ovix::resize(symbol, big, ovix::Size(symbol.cols * m, symbol.rows * m), 0, 0, ovix::kInterNearest);
  if (look.mirrored) ovix::flip(big, big, ovix::kHorizontal);
  const Box b = dark_box(symbol);
  std::vector<Point2f> corners = {{(b.x0 + 0.5f) * m - 0.5f, (b.y0 + 0.5f) * m - 0.5f},
                                  {(b.x1 + 0.5f) * m - 0.5f, (b.y0 + 0.5f) * m - 0.5f},
                                  {(b.x1 + 0.5f) * m - 0.5f, (b.y1 + 0.5f) * m - 0.5f},
                                  {(b.x0 + 0.5f) * m - 0.5f, (b.y1 + 0.5f) * m - 0.5f}};
  if (look.mirrored)
    for (Point2f& c : corners) c.x = big.cols - 1 - c.x;
  // Canvas: the symbol's diagonal plus a margin each way; the symbol in the middle.
  const double diag = std::hypot(big.cols, big.rows);
  const int side = static_cast<int>(diag) + 80;
  const double cx = (side - 1) / 2.0, cy = (side - 1) / 2.0;
  const double a = -look.degrees * M_PI / 180.0, c = std::cos(a), s = std::sin(a);
  const double bx = (big.cols - 1) / 2.0, by = (big.rows - 1) / 2.0;
  // Source point p -> rotated about the symbol's centre, moved to the canvas centre; then the
  // tilt: the canvas's top edge narrowed by `tilt`, the bottom kept.
  auto affine = [&](double x, double y) {
    return Point2f(static_cast<float>(cx + c * (x - bx) - s * (y - by)),
                   static_cast<float>(cy + s * (x - bx) + c * (y - by)));
  };
  std::vector<Point2f> canvas = {{0, 0}, {float(side - 1), 0}, {float(side - 1), float(side - 1)}, {0, float(side - 1)}};
  std::vector<Point2f> tilted = canvas;
  const float inset = static_cast<float>(look.tilt * side / 2);
  tilted[0].x += inset;
  tilted[1].x -= inset;
  ovix::Mat h;
  ovix::get_perspective_mat(canvas, tilted, h);
  auto project = [&](Point2f p) {
    const double* r0 = reinterpret_cast<const double*>(h.ptr(0));
    const double* r1 = reinterpret_cast<const double*>(h.ptr(1));
    const double* r2 = reinterpret_cast<const double*>(h.ptr(2));
    const double w = r2[0] * p.x + r2[1] * p.y + r2[2];
    return Point2f(static_cast<float>((r0[0] * p.x + r0[1] * p.y + r0[2]) / w),
                   static_cast<float>((r1[0] * p.x + r1[1] * p.y + r1[2]) / w));
  };
  ovix::Mat m_affine(3, 3, OV_64FC1, ovix::Scalar::all(0));
  double* q0 = reinterpret_cast<double*>(m_affine.ptr(0));
  double* q1 = reinterpret_cast<double*>(m_affine.ptr(1));
  double* q2 = reinterpret_cast<double*>(m_affine.ptr(2));
  q0[0] = c, q0[1] = -s, q0[2] = cx - c * bx + s * by;
  q1[0] = s, q1[1] = c, q1[2] = cy - s * bx - c * by;
  q2[2] = 1;
  ovix::Mat full = h * m_affine;
  Scene scene;
  ovix::warp_perspective(big, scene.image, full, ovix::Size(side, side), ovix::kInterLinear, ovix::kBorderConstant,
                         ovix::Scalar::all(255));
  for (const Point2f& p : corners) scene.corners.push_back(project(affine(p.x, p.y)));
  if (look.blur_sigma > 0) ovix::gaussian_blur(scene.image, scene.image, ovix::Size(0, 0), look.blur_sigma);
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, look.noise_sigma);
  for (int y = 0; y < scene.image.rows; ++y) {
    unsigned char* p = scene.image.ptr(y);
    for (int x = 0; x < scene.image.cols; ++x) {
      double v = 40 + p[x] * (175.0 / 255.0);
      if (look.inverted) v = 255 - v;
      if (look.noise_sigma > 0) v += noise(rng);
      p[x] = static_cast<unsigned char>(std::clamp(std::lround(v), 0L, 255L));
    }
  }
  return scene;
}

// The largest distance between matching corners of two quadrilaterals, over the four turns and
// both orders of the second.
inline double corner_distance(const std::vector<Point2f>& a, const std::vector<Point2f>& b) {
  double best = 1e30;
  for (int dir = 0; dir < 2; ++dir)
    for (int turn = 0; turn < 4; ++turn) {
      double worst = 0;
      for (int i = 0; i < 4; ++i) {
        const int j = dir == 0 ? (i + turn) % 4 : (turn - i + 4) % 4;
        worst = std::max(worst, std::hypot(double(a[i].x) - b[j].x, double(a[i].y) - b[j].y));
      }
      best = std::min(best, worst);
    }
  return best;
}

}  // namespace code_test
