#pragma once
// The interface of the models that the robust fits and the RANSAC driver work on.

#include <vector>

#include "ovix/core/mat.h"

namespace ovix {

// The model interface of the RANSAC driver: points are the rows of a one-channel matrix of 64-bit
// floats (2 columns for the planar models, 3 for plane and sphere), and a sample or a subset of
// them is a list of row indices, the empty list meaning every row.  Every operation answers false,
// leaving the model as it was, for a matrix of another type or column count, an index out of
// range, a sample of another size than get_min_sample_num, or points the model cannot be built
// from (see ovix/fit/robust_fit.h).  distance writes one signed distance per listed point into
// the first column of an n x 1 64-bit float matrix (created or reused).
class FitModelBase {
 public:
  FitModelBase() = default;
  FitModelBase(const FitModelBase&) = default;
  FitModelBase& operator=(const FitModelBase&) = default;
  virtual ~FitModelBase() = default;

  // Get the minimum samples number of build fitmodel.
  virtual int get_min_sample_num() = 0;
  // Build the model from the minimal sample that idxs names.
  virtual bool init_model(const Mat& pts_mat, const std::vector<int>& idxs) = 0;
  // Fit the model to the points idxs names; defaultly all points paticipate.
  virtual bool fit(const Mat& pts_mat, const std::vector<int>& idxs) = 0;
  // Distances of the points idxs names (all when empty): each row indicate one distance along idxs.
  virtual bool distance(const Mat& pts_mat, Mat& distance_mat, const std::vector<int>& idxs) = 0;

 protected:
  // true when pts_mat is a non-empty one-channel 64-bit float matrix and every index names a row
  virtual bool check_data_valid(const Mat& pts_mat, std::vector<int> idxs);
};

}  // namespace ovix
