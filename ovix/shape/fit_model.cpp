// The fit models' computations are not provided yet: they throw UnimplementedERROR rather than
// answer a fit that was never made.

#include "ovix/shape/shape.h"

#include "ovix/core/exceptions.h"

namespace ovix {

bool FitModelBase::check_data_valid(const Mat&, std::vector<int>) {
  detail::throw_unimplemented("ovix::FitModelBase::check_data_valid", "shape/fit_model.cpp", __LINE__);
}

bool LineFitModel::init_model(const Mat&, const std::vector<int>&) {
  detail::throw_unimplemented("ovix::LineFitModel::init_model", "shape/fit_model.cpp", __LINE__);
}
bool LineFitModel::fit(const Mat&, const std::vector<int>&) {
  detail::throw_unimplemented("ovix::LineFitModel::fit", "shape/fit_model.cpp", __LINE__);
}
bool LineFitModel::distance(const Mat&, Mat&, const std::vector<int>&) {
  detail::throw_unimplemented("ovix::LineFitModel::distance", "shape/fit_model.cpp", __LINE__);
}

bool CircleFitModel::init_model(const Mat&, const std::vector<int>&) {
  detail::throw_unimplemented("ovix::CircleFitModel::init_model", "shape/fit_model.cpp", __LINE__);
}
bool CircleFitModel::fit(const Mat&, const std::vector<int>&) {
  detail::throw_unimplemented("ovix::CircleFitModel::fit", "shape/fit_model.cpp", __LINE__);
}
bool CircleFitModel::distance(const Mat&, Mat&, const std::vector<int>&) {
  detail::throw_unimplemented("ovix::CircleFitModel::distance", "shape/fit_model.cpp", __LINE__);
}

bool EllipseFitModel::init_model(const Mat&, const std::vector<int>&) {
  detail::throw_unimplemented("ovix::EllipseFitModel::init_model", "shape/fit_model.cpp", __LINE__);
}
bool EllipseFitModel::fit(const Mat&, const std::vector<int>&) {
  detail::throw_unimplemented("ovix::EllipseFitModel::fit", "shape/fit_model.cpp", __LINE__);
}
bool EllipseFitModel::distance(const Mat&, Mat&, const std::vector<int>&) {
  detail::throw_unimplemented("ovix::EllipseFitModel::distance", "shape/fit_model.cpp", __LINE__);
}

bool PlaneFitModel::init_model(const Mat&, const std::vector<int>&) {
  detail::throw_unimplemented("ovix::PlaneFitModel::init_model", "shape/fit_model.cpp", __LINE__);
}
bool PlaneFitModel::fit(const Mat&, const std::vector<int>&) {
  detail::throw_unimplemented("ovix::PlaneFitModel::fit", "shape/fit_model.cpp", __LINE__);
}
bool PlaneFitModel::distance(const Mat&, Mat&, const std::vector<int>&) {
  detail::throw_unimplemented("ovix::PlaneFitModel::distance", "shape/fit_model.cpp", __LINE__);
}

bool SphereFitModel::init_model(const Mat&, const std::vector<int>&) {
  detail::throw_unimplemented("ovix::SphereFitModel::init_model", "shape/fit_model.cpp", __LINE__);
}
bool SphereFitModel::fit(const Mat&, const std::vector<int>&) {
  detail::throw_unimplemented("ovix::SphereFitModel::fit", "shape/fit_model.cpp", __LINE__);
}
bool SphereFitModel::distance(const Mat&, Mat&, const std::vector<int>&) {
  detail::throw_unimplemented("ovix::SphereFitModel::distance", "shape/fit_model.cpp", __LINE__);
}

}  // namespace ovix
