#pragma once
// The state behind a BlobExc handle, shared with the extraction tool that fills it.

#include <memory>
#include <vector>

#include "ovix/blob/blob.h"
#include "ovix/region/run_set.h"
#include "engine/runs/run_measures.h"

namespace ovix {

class BlobExc::Impl {
 public:
  RunSet pixels;
  int id = 0;
  unsigned char label = 1;
  bool filtered = false;
  int parent = -1, prev = -1, next = -1;
  std::vector<int> children;
  // The image the blob was made from, and statistics a tool computed.
  Mat source;
  bool have_stats = false;
  detail::GrayStats stats;

  void set_pixels(RunSet p) {
    pixels = std::move(p);
    features.reset();
  }
  // Links no longer describe the blob after an in-place change.
  void drop_links() {
    parent = prev = next = -1;
    children.clear();
  }
  // The measures of the pixels, their outline traced on first use and kept until they change.
  detail::PixelMeasures measures() const { return detail::PixelMeasures(pixels, &features); }
  const detail::PixelShape& shape() const { return measures().shape(); }
  // The statistics under the blob of img, or, for an empty img, those the tool computed or those
  // of the image the blob was made from.
  detail::GrayStats gray(const Mat& img) const;

 private:
  mutable std::shared_ptr<const detail::PixelShape> features;
};

}  // namespace ovix
