#pragma once
// The last stage of the shape search, shared with the search itself (template_search.cpp): the
// model placed by a pose, the sub-pixel fit of the pose to the image's edges along the model's
// normals, and the score of a pose on the full-size gradients.

#include <cmath>
#include <vector>

#include "engine/gradient/gradient.h"
#include "match/template_state.h"

namespace ovix {
namespace detail {

// A model point moved by a pose (level units): offset and unit normal.
struct PlacedPoint {
  float x, y, dx, dy;
};

inline void place(const std::vector<ModelPoint>& pts, const MatchPose& p, std::vector<PlacedPoint>& out) {
  const double c = std::cos(p.angle), s = std::sin(p.angle);
  const float m00 = static_cast<float>(c * p.scale * p.scale_x), m01 = static_cast<float>(-s * p.scale * p.scale_y);
  const float m10 = static_cast<float>(s * p.scale * p.scale_x), m11 = static_cast<float>(c * p.scale * p.scale_y);
  const float fc = static_cast<float>(c), fs = static_cast<float>(s);
  const bool isotropic = p.scale_x == p.scale_y;
  out.resize(pts.size());
  for (size_t i = 0; i < pts.size(); ++i) {
    const ModelPoint& q = pts[i];
    float nx, ny;
    if (isotropic) {
      nx = fc * q.dx - fs * q.dy, ny = fs * q.dx + fc * q.dy;
    } else {
      // Normals move with the inverse transpose of the linear part.
      const float ax = q.dx / static_cast<float>(p.scale_x), ay = q.dy / static_cast<float>(p.scale_y);
      const float inv = 1.0f / std::sqrt(ax * ax + ay * ay);
      nx = (fc * ax - fs * ay) * inv, ny = (fs * ax + fc * ay) * inv;
    }
    out[i] = {m00 * q.x + m01 * q.y, m10 * q.x + m11 * q.y, nx, ny};
  }
}

// Moves each model point (origin-relative, level 0, of a training image whose origin lies at
// (ox, oy)) along its normal onto the sub-pixel edge the pose fit finds there, so that a part
// found where it was trained has no offsets left.  Points without a clear edge stay.
void settle_on_edges(const Mat& gray, double ox, double oy, std::vector<ModelPoint>& pts);

// A borrowed callable answering whether the search has run out of time.
class ExpiredFn {
 public:
  template <class F>
  ExpiredFn(const F& f) : object_(&f), call_(&invoke<F>) {}
  bool operator()() const { return call_(object_); }

 private:
  template <class F>
  static bool invoke(const void* f) {
    return (*static_cast<const F*>(f))();
  }
  const void* object_;
  bool (*call_)(const void*);
};

// The final fit of one candidate on the full-size level.  The model points are relative to the
// centre the pose places (level-0 pixels); gray is the search image as floats and grad its
// gradients.  Everything is borrowed and must outlive the refiner.
class PoseRefiner {
 public:
  PoseRefiner(const TrainedTemplate& t, const std::vector<ModelPoint>& fine, const DofState& dof,
              const RuntimeSettings& rt, const Mat& gray, const GradientField& grad, ExpiredFn expired)
      : t_(t), fine_(fine), dof_(dof), rt_(rt), gray_(gray), grad_(grad), expired_(expired) {}

  // Fits position, angle and (when the DOF lets it vary) scale to the edges along the model's
  // normals, from a pose within a pixel or so; fills the fit's coverage, error and evaluation.
  void fit(MatchPose& p, ResultState& r) const;
  // The mean cosine between the model's normals and the image gradients at the placed points,
  // and the median gradient magnitude of the points that agree (contrast).
  double score(const MatchPose& p, double& contrast) const;

 private:
  void gradient_at(double x, double y, float& gx, float& gy) const;
  void gradient_fit(MatchPose& p, ResultState& r) const;
  bool step_fit(MatchPose& p, ResultState& r) const;

  const TrainedTemplate& t_;
  const std::vector<ModelPoint>& fine_;
  const DofState& dof_;
  const RuntimeSettings& rt_;
  const Mat& gray_;
  const GradientField& grad_;
  ExpiredFn expired_;
};

}  // namespace detail
}  // namespace ovix
