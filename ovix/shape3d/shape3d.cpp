// The rigid pose's own matrix handling.

#include "ovix/shape3d/shape3d.h"

#include <cstring>

namespace ovix {
namespace {

// A matrix with its own copy of src's elements (src's rows may lie apart; the copy's are packed).
Mat clone_2d(const Mat& src) {
  if (src.empty()) return Mat();
  Mat dst(src.rows, src.cols, src.type());
  const size_t row_bytes = static_cast<size_t>(src.cols) * src.elem_size();
  for (int r = 0; r < src.rows; ++r) {
    std::memcpy(dst.data + r * dst.step.p[0], src.data + r * src.step.p[0], row_bytes);
  }
  return dst;
}

Mat identity_4x4() {
  Mat m(4, 4, OV_64FC1);
  for (int r = 0; r < 4; ++r) {
    double* row = reinterpret_cast<double*>(m.data + r * m.step.p[0]);
    for (int c = 0; c < 4; ++c) row[c] = r == c ? 1.0 : 0.0;
  }
  return m;
}

}  // namespace

Pose3DRT::Pose3DRT() : rt(identity_4x4()) { type = Pose3DType::kPoseRTMatrix; }

Pose3DRT::Pose3DRT(const Pose3DRT& other) : Pose3DBase(other), rt(clone_2d(other.rt)) {}

Pose3DRT& Pose3DRT::operator=(const Pose3DRT& other) {
  // Cloned before anything changes: a failed allocation leaves the target as it was.
  Mat copy = clone_2d(other.rt);
  Pose3DBase::operator=(other);
  rt = copy;
  return *this;
}

Pose3DRT::~Pose3DRT() = default;

Mat Pose3DRT::get_rt_matrix() { return clone_2d(rt); }

}  // namespace ovix
