// The calibration board's shared internal state and the features of one view.

#include <algorithm>
#include <cmath>

#include "calib/detail/board_detection.h"
#include "ovix/calib/calib.h"

namespace ovix {

// Turns one picture of a calibration board into matched image and board points.
// CalibBoardModel::detect picks the detector for the board type, gives each returned mark a board
// position from its place in the row-by-row order, and packs both lists into CameraViewFeatures.
// That constructor decides whether the lists are usable, and the pixel scale estimate relies on
// its verdict. Nothing carries over from one detect call to the next through the features, which
// are reset first.
class CalibBoardModel::Layout {
 public:
  explicit Layout(double diameter_rate) : diameter_rate(diameter_rate) {}

  double diameter_rate;  // circle diameter over the mark distance, for the circle boards
};

class CalibBoardModel::Detector {};

// Arguments are stored unchecked; detect tests the scale. Layout and Detector have to be defined
// above this point because make_shared needs complete types.
CalibBoardModel::CalibBoardModel(BoardType type, BoardBackGround background, int grid_width,
                                 int grid_height, double scale, double diameter_rate)
    : type(type),
      background(background),
      grid_width(grid_width),
      grid_height(grid_height),
      scale(scale),
      layout(std::make_shared<Layout>(diameter_rate)),
      detector(std::make_shared<Detector>()) {}

CalibBoardModel::~CalibBoardModel() = default;

bool CalibBoardModel::detect(const Mat& view_img, CameraViewFeatures& features) const {
  // A failed search leaves empty (invalid) features, never the previous view's points.
  features = CameraViewFeatures();
  // Written as a negated comparison so that a NaN scale is refused together with zero and negative
  // ones.
  if (!(scale > 0.0) || !std::isfinite(scale)) return false;
  std::vector<calib::detail::Vec2> corners;
  // A white background means dark marks. The two chessboard cases do not use this flag.
  const bool dark_marks = background == kWhite;
  bool found = false;
  switch (type) {
    case kChessBoard: found = calib::detail::detect_chessboard(view_img, grid_width, grid_height, corners); break;
    case kChessBoardWithOrigin:
      found = calib::detail::detect_chessboard_with_origin(view_img, grid_width, grid_height, corners);
      break;
    case kOVBoardRect:
      found = calib::detail::detect_circle_grid(view_img, grid_width, grid_height, dark_marks, corners);
      break;
    case kOVBoardThreeWhite:
    case kOVBoardThreeBig:
      found = calib::detail::detect_marked_circle_grid(view_img, grid_width, grid_height, dark_marks,
                                                       type == kOVBoardThreeWhite, corners);
      break;
  }
  if (!found) return false;
  std::vector<meridex::geometry::Point2f> img_pts(corners.size());
  std::vector<Point3f> obj_pts(corners.size());
  std::vector<int> indices(corners.size());
  for (size_t k = 0; k < corners.size(); ++k) {
    // The detectors number marks row by row, so with grid_width 4 and scale 10, mark 6 is row 1,
    // column 2 and gets board point (20, 10, 0).
    const int row = static_cast<int>(k) / grid_width, col = static_cast<int>(k) % grid_width;
    img_pts[k] = meridex::geometry::Point2f(static_cast<float>(corners[k].x), static_cast<float>(corners[k].y));
    obj_pts[k] = Point3f(static_cast<float>(col * scale), static_cast<float>(row * scale), 0.0f);
    indices[k] = static_cast<int>(k);
  }
  features = CameraViewFeatures(img_pts, obj_pts, &indices);
  return features.is_valid();
}

CameraViewFeatures::CameraViewFeatures(const std::vector<meridex::geometry::Point2f>& img_points,
                                       const std::vector<Point3f>& obj_points, std::vector<int>* indices)
    : img_points(img_points), obj_points(obj_points) {
  if (indices) idx = *indices;
  // Every later index into both lists relies on this length check. One non-finite coordinate in
  // either list makes the whole view invalid.
  found = !img_points.empty() && img_points.size() == obj_points.size();
  for (const auto& p : img_points) found = found && std::isfinite(p.x) && std::isfinite(p.y);
  for (const Point3f& p : obj_points) found = found && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
  mark_count = static_cast<int64_t>(img_points.size());
}

void CameraViewFeatures::get_features(std::vector<meridex::geometry::Point2f>& img_out, std::vector<Point3f>& obj_out,
                                      const std::vector<int>* /*idx*/) const {
  img_out = img_points;
  obj_out = obj_points;
}

// Returns board units per pixel as a ratio of summed distances: neighbours 10 units apart on the
// board and 40 pixels apart in the image give 0.25. Returns -1.0 when there is no usable pair.
double CameraViewFeatures::estimate_pixel_scale() const {
  const size_t n = obj_points.size();
  if (!found || n < 2) return -1.0;
  // Each point's nearest board neighbour; a large view samples its first points only.
  const size_t probes = std::min<size_t>(n, 2048);
  double board = 0, image = 0;
  for (size_t i = 0; i < probes; ++i) {
    double best = INFINITY;
    size_t nearest = i;
    for (size_t j = 0; j < n; ++j) {
      if (j == i) continue;
      const double dx = obj_points[j].x - obj_points[i].x, dy = obj_points[j].y - obj_points[i].y,
                   dz = obj_points[j].z - obj_points[i].z;
      const double d = dx * dx + dy * dy + dz * dz;
      // Points at the same board position have distance zero and are skipped, since they say
      // nothing about scale.
      if (d > 0 && d < best) best = d, nearest = j;
    }
    if (nearest == i) continue;
    board += std::sqrt(best);
    // Measures the same pair in the image, even if another mark lies closer there.
    image += std::hypot(img_points[nearest].x - img_points[i].x, img_points[nearest].y - img_points[i].y);
  }
  return board > 0 && image > 0 ? board / image : -1.0;
}

}  // namespace ovix
