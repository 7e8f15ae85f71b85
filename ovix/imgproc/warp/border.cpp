// Borders and sub-pixel patches: copy_make_border copies rows and extends them through the border
// mode (a region of a larger matrix first takes the pixels around it); get_rect_sub_pix samples a
// patch with the sampling engine's bilinear taps, the edge replicated.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/detail/depth.h"
#include "core/detail/errors.h"
#include "core/detail/parallel.h"
#include "engine/border/border.h"
#include "engine/sampler/sampler.h"
#include "ovix/imgproc/filter.h"
#include "ovix/imgproc/warp.h"

namespace ovix {
namespace {

// Where a region lies in the block its data belongs to: its offset and the block's extent.
void locate_in_block(const Mat& m, Point& ofs, Size& whole) {
  const size_t esz = m.elem_size(), step = m.step.p[0];
  const ptrdiff_t delta1 = m.data - m.datastart, delta2 = m.datalimit - m.datastart;
  ofs = Point(0, 0);
  // Dividing the byte offset by the step gives the row, and the remainder divided by the pixel
  // size gives the column. With a step of 100 and one-byte pixels, an offset of 205 is row 2,
  // column 5.
  if (delta1 > 0) {
    ofs.y = static_cast<int>(static_cast<size_t>(delta1) / step);
    ofs.x = static_cast<int>((static_cast<size_t>(delta1) - step * static_cast<size_t>(ofs.y)) / esz);
  }
  const size_t minstep = (static_cast<size_t>(ofs.x) + static_cast<size_t>(m.cols)) * esz;
  // The last row of the block may stop short of a full step, so the height is counted from the end
  // of the region's own columns. For the region above with 20 columns and 990 bytes to the limit,
  // (990 - 25) / 100 + 1 gives 10 rows, and the width below is 990 - 900 = 90.
  whole.height = static_cast<int>((static_cast<size_t>(delta2) - minstep) / step + 1);
  // The extent never ends before the region does, so the caller's subtractions for the pixels
  // below and to the right cannot go negative.
  whole.height = std::max(whole.height, ofs.y + m.rows);
  whole.width = static_cast<int>((static_cast<size_t>(delta2) - step * static_cast<size_t>(whole.height - 1)) / esz);
  whole.width = std::max(whole.width, ofs.x + m.cols);
}

}  // namespace

// Rows are built in one of two ways. When src already sits at its place inside dst, only margin
// pixels are written, one by one; otherwise the source is widened by whatever its parent block
// offers, each row is copied in one piece and the rest is extended through the border mode.
void copy_make_border(const Mat& src_in, Mat& dst, int top, int bottom, int left, int right, BorderTypes type,
                      const Scalar& value) {
  static const char* const func = "ovix::copy_make_border";
  if (src_in.empty() || src_in.dims > 2) detail::throw_arguments_error("the source must be a non-empty image", func);
  if (top < 0 || bottom < 0 || left < 0 || right < 0)
    detail::throw_arguments_error("the margins must not be negative", func);
  const bool isolated = (type & kBorderIsolated) != 0;
  const BorderTypes mode = detail::extension_mode(type, func);
  // Summed in 64 bits because two large int margins could overflow before the range check sees
  // them.
  const int64_t drows = int64_t(src_in.rows) + top + bottom, dcols = int64_t(src_in.cols) + left + right;
  if (drows > (1 << 30) || dcols > (1 << 30)) detail::throw_arguments_error("the bordered size is out of range", func);
  const size_t esz = src_in.elem_size();

  // The source already in the middle of dst: only the margins are written.
  const bool in_middle =
      dst.u != nullptr && dst.u == src_in.u && dst.type() == src_in.type() && dst.dims == 2 && dst.rows == drows &&
      dst.cols == dcols &&
      src_in.data == dst.data + static_cast<size_t>(top) * dst.step.p[0] + static_cast<size_t>(left) * esz &&
      src_in.step.p[0] == dst.step.p[0];
  // When dst shares src's buffer in any other position, writing dst could overwrite source pixels
  // still to be read, so the source is copied before dst is created.
  const Mat src = (!in_middle && dst.u != nullptr && dst.u == src_in.u) ? src_in.clone() : src_in;
  if (!in_middle) dst.create(static_cast<int>(drows), static_cast<int>(dcols), src.type());

  // The rows and columns around a region that its parent block supplies.
  int at = 0, ab = 0, al = 0, ar = 0;
  // In the in-place case the pixels around src are dst's own margins, which are about to be
  // overwritten, so they must not serve as source.
  if (!isolated && !in_middle) {
    Point ofs;
    Size whole;
    locate_in_block(src, ofs, whole);
    at = std::min(top, ofs.y);
    ab = std::min(bottom, whole.height - ofs.y - src.rows);
    al = std::min(left, ofs.x);
    ar = std::min(right, whole.width - ofs.x - src.cols);
  }
  const size_t sstep = src.step.p[0];
  // From here on, base, rows and cols describe the widened source, which starts at rows above and
  // al columns left of src.
  const unsigned char* base = src.data - static_cast<size_t>(at) * sstep - static_cast<size_t>(al) * esz;
  const int rows = src.rows + at + ab, cols = src.cols + al + ar;
  // What remains to be extrapolated: with top = 5 and two parent rows above the region, at is 2
  // and mtop is 3, so output row 3 takes the first parent row.
  const int mtop = top - at, mleft = left - al;

  // One ready-made border pixel in the source's depth; channels past the fourth get zero because a
  // Scalar has only four values.
  std::vector<unsigned char> fill(esz);
  detail::visit_depth(src.depth(), [&](auto tag) {
    using T = typename decltype(tag)::type;
    T* p = reinterpret_cast<T*>(fill.data());
    for (int c = 0; c < src.channels(); ++c) p[c] = detail::saturate_cast<T>(c < 4 ? value[c] : 0.0);
  });
  // Maps each output column to a column of the widened source; a negative entry selects the fill
  // pixel.
  const detail::BorderMap xmap(cols, mleft, static_cast<int>(dcols) - mleft - cols, mode);

  auto band = [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      unsigned char* out = dst.data + static_cast<size_t>(y) * dst.step.p[0];
      const int sy = border_interpolate(y - mtop, rows, mode);
      const bool middle_row = y >= top && y < top + src.rows;
      if (in_middle && middle_row) {
        // Only the left and right margins of a row that already holds the source.
        const unsigned char* row = out + static_cast<size_t>(left) * esz;
        for (int x = 0; x < dcols; ++x) {
          if (x >= left && x < left + src.cols) continue;
          const int sx = border_interpolate(x - left, src.cols, mode);
          std::memcpy(out + static_cast<size_t>(x) * esz, sx < 0 ? fill.data() : row + static_cast<size_t>(sx) * esz,
                      esz);
        }
        continue;
      }
      // The row lies outside the source and has no counterpart in it, so all of it is fill,
      // corners included.
      if (sy < 0) {
        for (int x = 0; x < dcols; ++x) std::memcpy(out + static_cast<size_t>(x) * esz, fill.data(), esz);
        continue;
      }
      const unsigned char* row =
          in_middle ? dst.data + static_cast<size_t>(top + sy) * dst.step.p[0] + static_cast<size_t>(left) * esz
                    : base + static_cast<size_t>(sy) * sstep;
      if (in_middle) {
        // A margin row of an in-place call: the source rows are those of dst's middle.
        for (int x = 0; x < dcols; ++x) {
          const int sx = border_interpolate(x - left, src.cols, mode);
          std::memcpy(out + static_cast<size_t>(x) * esz, sx < 0 ? fill.data() : row + static_cast<size_t>(sx) * esz,
                      esz);
        }
        continue;
      }
      std::memcpy(out + static_cast<size_t>(mleft) * esz, row, static_cast<size_t>(cols) * esz);
      auto margin = [&](int x0, int x1) {
        for (int x = x0; x < x1; ++x) {
          const int sx = xmap[x];
          std::memcpy(out + static_cast<size_t>(x) * esz, sx < 0 ? fill.data() : row + static_cast<size_t>(sx) * esz,
                      esz);
        }
      };
      margin(0, mleft);
      margin(mleft + cols, static_cast<int>(dcols));
    }
  };
  if (in_middle) {
    // Margin rows read middle rows, which this call does not write: any order is safe.
    band(0, static_cast<int>(drows));
  } else {
    // Each output row depends only on the source, fill and xmap, none of which the bands change,
    // so the split into bands does not affect the result.
    detail::run_row_bands(static_cast<int>(drows), static_cast<size_t>(dcols) * esz, detail::RowBandFn(band));
  }
}

// Samples the patch on a unit-spaced grid centred on center. Only the centre must lie inside the
// image; the patch itself may reach past the edges.
void get_rect_sub_pix(const Mat& image_in, Size patch_size, Point2f center, Mat& patch, int patch_type) {
  static const char* const func = "ovix::get_rect_sub_pix";
  if (image_in.empty() || image_in.dims > 2) detail::throw_arguments_error("the image must be a non-empty image", func);
  const int cn = image_in.channels();
  if (cn != 1 && cn != 3) detail::throw_arguments_error("the image must have one or three channels", func);
  if (patch_size.width <= 0 || patch_size.height <= 0)
    detail::throw_arguments_error("the patch size must be positive", func);
  // Written as a negated conjunction so that a NaN coordinate, which fails every comparison, is
  // rejected too.
  if (!(center.x >= 0 && center.x <= image_in.cols - 1 && center.y >= 0 && center.y <= image_in.rows - 1)) {
    detail::throw_arguments_error("the centre must lie inside the image", func);
  }
  // patch_type gives only a depth, with a negative value keeping the image's; the channel count
  // always follows the image.
  const int depth = patch_type < 0 ? image_in.depth() : patch_type;
  if (depth > OV_16F) detail::throw_arguments_error("unknown patch depth", func);
  const Mat image = (patch.u != nullptr && patch.u == image_in.u) ? image_in.clone() : image_in;
  patch.create(patch_size.height, patch_size.width, OV_MAKETYPE(depth, cn));
  // Position of the patch's first pixel. For a centre at x = 10, a width of 3 samples 9, 10 and
  // 11, while a width of 4 samples 8.5 to 11.5, halfway between pixels.
  const double ox = center.x - (patch_size.width - 1) * 0.5, oy = center.y - (patch_size.height - 1) * 0.5;
  detail::visit_depth(image.depth(), [&](auto stag) {
    using S = typename decltype(stag)::type;
    // The nested dispatch fixes both source and patch types at compile time, so the pixel loops
    // contain no branch on depth.
    detail::visit_depth(depth, [&](auto dtag) {
      using D = typename decltype(dtag)::type;
      const detail::BilinearTaps<S> taps(image);
      for (int y = 0; y < patch.rows; ++y) {
        D* out = reinterpret_cast<D*>(patch.data + static_cast<size_t>(y) * patch.step.p[0]);
        for (int x = 0; x < patch.cols; ++x) {
          // The tap depends only on the position, so it is computed once per pixel and shared by
          // the channels.
          const auto tap = taps.clamped_tap(ox + x, oy + y);
          for (int c = 0; c < cn; ++c) out[x * cn + c] = detail::saturate_cast<D>(taps.blend(tap, c));
        }
      }
    });
  });
}

}  // namespace ovix
