// cvt_color and demosaicing: the table of conversion codes, the checks every code shares, and the
// hand-over to the family that converts.

#include "ovix/imgproc/color.h"

#include <string>

#include "core/detail/errors.h"
#include "imgproc/color/detail/color.h"

namespace ovix {
namespace detail {
namespace color {

namespace {

// clang-format off
// (code, family, source channels, destination channels, blue index, to colour, variant)
// A Bayer code's blue index is its red position in the 2x2 tile (row * 2 + column) instead.
#define OVIX_COLOR_CODES(X)                                                           \
  X(kColorBGR2BGRA, kReorder, 3, 4, 0, false, 0)                                      \
  X(kColorBGRA2BGR, kReorder, 4, 3, 0, false, 0)                                      \
  X(kColorBGR2RGBA, kReorder, 3, 4, 2, false, 0)                                      \
  X(kColorRGBA2BGR, kReorder, 4, 3, 2, false, 0)                                      \
  X(kColorBGR2RGB, kReorder, 3, 3, 2, false, 0)                                       \
  X(kColorBGRA2RGBA, kReorder, 4, 4, 2, false, 0)                                     \
  X(kColorBGR2Gray, kToGray, 3, 1, 0, false, 0)                                       \
  X(kColorRGB2Gray, kToGray, 3, 1, 2, false, 0)                                       \
  X(kColorGray2BGR, kFromGray, 1, 3, 0, true, 0)                                      \
  X(kColorGray2BGRA, kFromGray, 1, 4, 0, true, 0)                                     \
  X(kColorBGRA2Gray, kToGray, 4, 1, 0, false, 0)                                      \
  X(kColorRGBA2Gray, kToGray, 4, 1, 2, false, 0)                                      \
  X(kColorBGR2BGR565, kToPacked, 3, 2, 0, false, 6)                                   \
  X(kColorRGB2BGR565, kToPacked, 3, 2, 2, false, 6)                                   \
  X(kColorBGR5652BGR, kFromPacked, 2, 3, 0, true, 6)                                  \
  X(kColorBGR5652RGB, kFromPacked, 2, 3, 2, true, 6)                                  \
  X(kColorBGRA2BGR565, kToPacked, 4, 2, 0, false, 6)                                  \
  X(kColorRGBA2BGR565, kToPacked, 4, 2, 2, false, 6)                                  \
  X(kColorBGR5652BGRA, kFromPacked, 2, 4, 0, true, 6)                                 \
  X(kColorBGR5652RGBA, kFromPacked, 2, 4, 2, true, 6)                                 \
  X(kColorGray2BGR565, kGrayToPacked, 1, 2, 0, false, 6)                              \
  X(kColorBGR5652Gray, kPackedToGray, 2, 1, 0, true, 6)                               \
  X(kColorBGR2BGR555, kToPacked, 3, 2, 0, false, 5)                                   \
  X(kColorRGB2BGR555, kToPacked, 3, 2, 2, false, 5)                                   \
  X(kColorBGR5552BGR, kFromPacked, 2, 3, 0, true, 5)                                  \
  X(kColorBGR5552RGB, kFromPacked, 2, 3, 2, true, 5)                                  \
  X(kColorBGRA2BGR555, kToPacked, 4, 2, 0, false, 5)                                  \
  X(kColorRGBA2BGR555, kToPacked, 4, 2, 2, false, 5)                                  \
  X(kColorBGR5552BGRA, kFromPacked, 2, 4, 0, true, 5)                                 \
  X(kColorBGR5552RGBA, kFromPacked, 2, 4, 2, true, 5)                                 \
  X(kColorGray2BGR555, kGrayToPacked, 1, 2, 0, false, 5)                              \
  X(kColorBGR5552Gray, kPackedToGray, 2, 1, 0, true, 5)                               \
  X(kColorBGR2XYZ, kXYZ, 3, 3, 0, false, 0)                                           \
  X(kColorRGB2XYZ, kXYZ, 3, 3, 2, false, 0)                                           \
  X(kColorXYZ2BGR, kXYZ, 3, 3, 0, true, 0)                                            \
  X(kColorXYZ2RGB, kXYZ, 3, 3, 2, true, 0)                                            \
  X(kColorBGR2YCrCb, kYCrCb, 3, 3, 0, false, 0)                                       \
  X(kColorRGB2YCrCb, kYCrCb, 3, 3, 2, false, 0)                                       \
  X(kColorYCrCb2BGR, kYCrCb, 3, 3, 0, true, 0)                                        \
  X(kColorYCrCb2RGB, kYCrCb, 3, 3, 2, true, 0)                                        \
  X(kColorBGR2HSV, kHSV, 3, 3, 0, false, 0)                                           \
  X(kColorRGB2HSV, kHSV, 3, 3, 2, false, 0)                                           \
  X(kColorBGR2Lab, kLab, 3, 3, 0, false, 0)                                           \
  X(kColorRGB2Lab, kLab, 3, 3, 2, false, 0)                                           \
  X(kColorBayerRG2BGR, kBayer, 1, 3, 3, true, kBayerBilinear)                         \
  X(kColorBayerGR2BGR, kBayer, 1, 3, 2, true, kBayerBilinear)                         \
  X(kColorBayerBG2BGR, kBayer, 1, 3, 0, true, kBayerBilinear)                         \
  X(kColorBayerGB2BGR, kBayer, 1, 3, 1, true, kBayerBilinear)                         \
  X(kColorBGR2Luv, kLuv, 3, 3, 0, false, 0)                                           \
  X(kColorRGB2Luv, kLuv, 3, 3, 2, false, 0)                                           \
  X(kColorBGR2HLS, kHLS, 3, 3, 0, false, 0)                                           \
  X(kColorRGB2HLS, kHLS, 3, 3, 2, false, 0)                                           \
  X(kColorHSV2BGR, kHSV, 3, 3, 0, true, 0)                                            \
  X(kColorHSV2RGB, kHSV, 3, 3, 2, true, 0)                                            \
  X(kColorLab2BGR, kLab, 3, 3, 0, true, 0)                                            \
  X(kColorLab2RGB, kLab, 3, 3, 2, true, 0)                                            \
  X(kColorLuv2BGR, kLuv, 3, 3, 0, true, 0)                                            \
  X(kColorLuv2RGB, kLuv, 3, 3, 2, true, 0)                                            \
  X(kColorHLS2BGR, kHLS, 3, 3, 0, true, 0)                                            \
  X(kColorHLS2RGB, kHLS, 3, 3, 2, true, 0)                                            \
  X(kColorBayerRG2BGR_VNG, kBayer, 1, 3, 3, true, kBayerVNG)                          \
  X(kColorBayerGR2BGR_VNG, kBayer, 1, 3, 2, true, kBayerVNG)                          \
  X(kColorBayerBG2BGR_VNG, kBayer, 1, 3, 0, true, kBayerVNG)                          \
  X(kColorBayerGB2BGR_VNG, kBayer, 1, 3, 1, true, kBayerVNG)                          \
  X(kColorBGR2HSVFull, kHSV, 3, 3, 0, false, 1)                                       \
  X(kColorRGB2HSVFull, kHSV, 3, 3, 2, false, 1)                                       \
  X(kColorBGR2HLSFull, kHLS, 3, 3, 0, false, 1)                                       \
  X(kColorRGB2HLSFull, kHLS, 3, 3, 2, false, 1)                                       \
  X(kColorHSV2BGRFull, kHSV, 3, 3, 0, true, 1)                                        \
  X(kColorHSV2RGBFull, kHSV, 3, 3, 2, true, 1)                                        \
  X(kColorHLS2BGRFull, kHLS, 3, 3, 0, true, 1)                                        \
  X(kColorHLS2RGBFull, kHLS, 3, 3, 2, true, 1)                                        \
  X(kColorLBGR2Lab, kLab, 3, 3, 0, false, 1)                                          \
  X(kColorLRGB2Lab, kLab, 3, 3, 2, false, 1)                                          \
  X(kColorLBGR2Luv, kLuv, 3, 3, 0, false, 1)                                          \
  X(kColorLRGB2Luv, kLuv, 3, 3, 2, false, 1)                                          \
  X(kColorLab2LBGR, kLab, 3, 3, 0, true, 1)                                           \
  X(kColorLab2LRGB, kLab, 3, 3, 2, true, 1)                                           \
  X(kColorLuv2LBGR, kLuv, 3, 3, 0, true, 1)                                           \
  X(kColorLuv2LRGB, kLuv, 3, 3, 2, true, 1)                                           \
  X(kColorBGR2YUV, kYUV, 3, 3, 0, false, 0)                                           \
  X(kColorRGB2YUV, kYUV, 3, 3, 2, false, 0)                                           \
  X(kColorYUV2BGR, kYUV, 3, 3, 0, true, 0)                                            \
  X(kColorYUV2RGB, kYUV, 3, 3, 2, true, 0)                                            \
  X(kColorBayerRG2Gray, kBayer, 1, 1, 3, true, kBayerGray)                            \
  X(kColorBayerGR2Gray, kBayer, 1, 1, 2, true, kBayerGray)                            \
  X(kColorBayerBG2Gray, kBayer, 1, 1, 0, true, kBayerGray)                            \
  X(kColorBayerGB2Gray, kBayer, 1, 1, 1, true, kBayerGray)                            \
  X(kColorYUV2RGB_NV12, kYUV420sp, 1, 3, 2, true, 0)                                  \
  X(kColorYUV2BGR_NV12, kYUV420sp, 1, 3, 0, true, 0)                                  \
  X(kColorYUV2RGB_NV21, kYUV420sp, 1, 3, 2, true, 1)                                  \
  X(kColorYUV2BGR_NV21, kYUV420sp, 1, 3, 0, true, 1)                                  \
  X(kColorYUV2RGBA_NV12, kYUV420sp, 1, 4, 2, true, 0)                                 \
  X(kColorYUV2BGRA_NV12, kYUV420sp, 1, 4, 0, true, 0)                                 \
  X(kColorYUV2RGBA_NV21, kYUV420sp, 1, 4, 2, true, 1)                                 \
  X(kColorYUV2BGRA_NV21, kYUV420sp, 1, 4, 0, true, 1)                                 \
  X(kColorYUV2RGB_YV12, kYUV420p, 1, 3, 2, true, 1)                                   \
  X(kColorYUV2BGR_YV12, kYUV420p, 1, 3, 0, true, 1)                                   \
  X(kColorYUV2RGB_IYUV, kYUV420p, 1, 3, 2, true, 0)                                   \
  X(kColorYUV2BGR_IYUV, kYUV420p, 1, 3, 0, true, 0)                                   \
  X(kColorYUV2RGBA_YV12, kYUV420p, 1, 4, 2, true, 1)                                  \
  X(kColorYUV2BGRA_YV12, kYUV420p, 1, 4, 0, true, 1)                                  \
  X(kColorYUV2RGBA_IYUV, kYUV420p, 1, 4, 2, true, 0)                                  \
  X(kColorYUV2BGRA_IYUV, kYUV420p, 1, 4, 0, true, 0)                                  \
  X(kColorYUV2Gray420, kYUV420Gray, 1, 1, 0, true, 0)                                 \
  X(kColorYUV2RGB_UYVY, kYUV422, 2, 3, 2, true, 0)                                 \
  X(kColorYUV2BGR_UYVY, kYUV422, 2, 3, 0, true, 0)                                 \
  X(kColorYUV2RGBA_UYVY, kYUV422, 2, 4, 2, true, 0)                                \
  X(kColorYUV2BGRA_UYVY, kYUV422, 2, 4, 0, true, 0)                                \
  X(kColorYUV2RGB_YUY2, kYUV422, 2, 3, 2, true, 1)                                 \
  X(kColorYUV2BGR_YUY2, kYUV422, 2, 3, 0, true, 1)                                 \
  X(kColorYUV2RGB_YVYU, kYUV422, 2, 3, 2, true, 2)                                 \
  X(kColorYUV2BGR_YVYU, kYUV422, 2, 3, 0, true, 2)                                 \
  X(kColorYUV2RGBA_YUY2, kYUV422, 2, 4, 2, true, 1)                                \
  X(kColorYUV2BGRA_YUY2, kYUV422, 2, 4, 0, true, 1)                                \
  X(kColorYUV2RGBA_YVYU, kYUV422, 2, 4, 2, true, 2)                                \
  X(kColorYUV2BGRA_YVYU, kYUV422, 2, 4, 0, true, 2)                                \
  X(kColorYUV2GrayUYVY, kYUV422Gray, 2, 1, 0, true, 1)                                \
  X(kColorYUV2GrayYUY2, kYUV422Gray, 2, 1, 0, true, 0)                                \
  X(kColorRGBA2mRGBA, kPremultiply, 4, 4, 0, false, 0)                                \
  X(kColormRGBA2RGBA, kUnpremultiply, 4, 4, 0, true, 0)                               \
  X(kColorRGB2YUV_I420, kToYUV420p, 3, 1, 2, false, 0)                                \
  X(kColorBGR2YUV_I420, kToYUV420p, 3, 1, 0, false, 0)                                \
  X(kColorRGBA2YUV_I420, kToYUV420p, 4, 1, 2, false, 0)                               \
  X(kColorBGRA2YUV_I420, kToYUV420p, 4, 1, 0, false, 0)                               \
  X(kColorRGB2YUV_YV12, kToYUV420p, 3, 1, 2, false, 1)                                \
  X(kColorBGR2YUV_YV12, kToYUV420p, 3, 1, 0, false, 1)                                \
  X(kColorRGBA2YUV_YV12, kToYUV420p, 4, 1, 2, false, 1)                               \
  X(kColorBGRA2YUV_YV12, kToYUV420p, 4, 1, 0, false, 1)                               \
  X(kColorBayerRG2BGR_EA, kBayer, 1, 3, 3, true, kBayerEA)                            \
  X(kColorBayerGR2BGR_EA, kBayer, 1, 3, 2, true, kBayerEA)                            \
  X(kColorBayerBG2BGR_EA, kBayer, 1, 3, 0, true, kBayerEA)                            \
  X(kColorBayerGB2BGR_EA, kBayer, 1, 3, 1, true, kBayerEA)                            \
  X(kColorBayerRG2BGRA, kBayer, 1, 4, 3, true, kBayerBilinear)                        \
  X(kColorBayerGR2BGRA, kBayer, 1, 4, 2, true, kBayerBilinear)                        \
  X(kColorBayerBG2BGRA, kBayer, 1, 4, 0, true, kBayerBilinear)                        \
  X(kColorBayerGB2BGRA, kBayer, 1, 4, 1, true, kBayerBilinear)
// clang-format on

struct CodeTable {
  // Indexed directly by the code's value, so a lookup needs no search. Slots whose number no
  // listed code uses are not assigned by the constructor and keep what Conversion has by default.
  Conversion rows[kColorColorCvtMax];
  // Expands the list into one assignment per code. The writes are unchecked, so a listed code has
  // to be at least 0 and below kColorColorCvtMax. If two listed names had the same value, the
  // later row would replace the earlier one.
  CodeTable() {
// The family column is pasted after Family::, which lets the list use bare names such as kHSV. The
// braces initialise by position, so the columns have to stay in the order of Conversion's members.
// The kColorHSV2RGBFull row, for example, becomes rows[kColorHSV2RGBFull] =
// Conversion{Family::kHSV, 3, 3, 2, true, 1}.
#define OVIX_COLOR_ROW(code, family, scn, dcn, blue, inverse, variant) \
  rows[code] = Conversion{Family::family, scn, dcn, blue, inverse, variant};
    OVIX_COLOR_CODES(OVIX_COLOR_ROW)
#undef OVIX_COLOR_ROW
  }
};

}  // namespace

// Answers with a copy of the row, which lets convert change its destination channels for one call
// without touching the shared table. A code outside the table gives a default Conversion instead
// of an error; the callers judge the result by its family.
Conversion conversion_of(int code) {
  // Built on the first call and read-only afterwards. The language makes this initialisation
  // happen once even when several threads arrive together, so lookups need no lock.
  static const CodeTable table;
  // An enum argument can carry a number that was cast into it, so the range is tested before
  // indexing. kColorColorCvtMax itself is already one past the last row.
  if (code < 0 || code >= kColorColorCvtMax) return Conversion{};
  return table.rows[code];
}

}  // namespace color
}  // namespace detail

namespace {

using detail::color::Conversion;
using detail::color::Family;

// Depths each family takes, as a bit set of depth codes.
constexpr unsigned kDepth8U = 1u << OV_8U, kDepth16U = 1u << OV_16U, kDepth32F = 1u << OV_32F;

// The answer depends on the family alone: both directions and all variants of a family share one
// set. convert tests the set against 1u << src.depth(). A combination added here also needs its
// own case in depth_names, or the error text will name 8U only.
unsigned depths_of(Family f) {
  switch (f) {
    case Family::kReorder:
    case Family::kToGray:
    case Family::kFromGray:
    case Family::kXYZ:
    case Family::kYCrCb:
    case Family::kYUV:
    case Family::kPremultiply:
    case Family::kUnpremultiply:
      return kDepth8U | kDepth16U | kDepth32F;
    // 16U is left out for these four. A 16U image with kColorBGR2HSV finds its bit missing from
    // kDepth8U | kDepth32F and is refused with "this conversion takes 8U or 32F images".
    case Family::kHSV:
    case Family::kHLS:
    case Family::kLab:
    case Family::kLuv:
      return kDepth8U | kDepth32F;
    case Family::kBayer:
      return kDepth8U | kDepth16U;
    // Takes in the packed 5-5-5 and 5-6-5 families and the subsampled YUV layouts, whose samples
    // are handled as bytes. A packed pixel counts as two 8U channels, not as one 16U channel. A
    // new family not listed above also ends up here and is limited to 8U.
    default:
      return kDepth8U;
  }
}

// Turns a set from depths_of into words for convert's error message. The results are string
// literals, so they stay valid and are never freed.
const char* depth_names(unsigned depths) {
  switch (depths) {
    case kDepth8U | kDepth16U | kDepth32F:
      return "8U, 16U or 32F";
    case kDepth8U | kDepth32F:
      return "8U or 32F";
    case kDepth8U | kDepth16U:
      return "8U or 16U";
    // kDepth8U alone is the one set depths_of returns that has no case above.
    default:
      return "8U";
  }
}

// Whether a family's colour target takes an alpha channel on request (dstcn 4 for a 3-channel code).
bool takes_alpha_on_request(const Conversion& c) {
  // A 4-channel target already has its alpha, and targets of 1 or 2 channels have no room for the
  // idea. This also turns away the Bayer-to-gray codes, although kBayer is in the list below.
  if (c.dcn != 3) return false;
  switch (c.family) {
    case Family::kFromGray:
    case Family::kFromPacked:
    case Family::kXYZ:
    case Family::kYCrCb:
    case Family::kYUV:
    case Family::kHSV:
    case Family::kHLS:
    case Family::kLab:
    case Family::kLuv:
    case Family::kYUV420sp:
    case Family::kYUV420p:
    case Family::kYUV422:
    case Family::kBayer:
      // Several of these families convert both ways with 3 channels on each side, so the channel
      // count cannot tell the directions apart. kColorHSV2BGR is inverse and may gain alpha;
      // kColorBGR2HSV is not, because its three outputs are hue, saturation and value.
      return c.inverse;
    // Among the rows with 3 destination channels, only those of kReorder get here. kColorBGR2RGB
    // with dstcn 4 is therefore refused; kColorBGR2RGBA is the code for that result.
    default:
      return false;
  }
}

// Runs the checks first, then settles whether dst may share memory with the source, then
// dispatches, so a refused call leaves dst untouched. The checks count on throw_arguments_error
// not returning. c is taken by value because dstcn may alter it, and func is the public name
// reported in errors.
void convert(const Mat& src, Mat& dst, Conversion c, int dstcn, const Scalar& coeffs, const char* func) {
  // Has to come first: a row without a family would get the 8U default from depths_of and could
  // run on into the default branch of the dispatch below.
  if (c.family == Family::kNone) detail::throw_arguments_error("the code names no colour conversion", func);
  if (src.empty() || src.dims > 2) detail::throw_arguments_error("the source must be a non-empty image", func);
  const unsigned depths = depths_of(c.family);
  if ((depths & (1u << src.depth())) == 0) {
    detail::throw_arguments_error(std::string("this conversion takes ") + depth_names(depths) + " images", func);
  }
  // The count has to match exactly. A 4-channel image given to kColorBGR2HSV is refused; its alpha
  // is not dropped silently.
  if (src.channels() != c.scn) {
    detail::throw_arguments_error(
        "this conversion takes images of " + std::to_string(c.scn) + " channel" + (c.scn == 1 ? "" : "s"), func);
  }
  // Zero means the count in the table row, and naming that same count is accepted too. With
  // kColorHSV2BGR, 0 and 3 give 3 channels and 4 gives 4; with kColorBGR2Gray, 3 is an error.
  if (dstcn != 0 && dstcn != c.dcn) {
    if (dstcn == 4 && takes_alpha_on_request(c)) {
      // The in-place test further down sees this new count, so kColorHSV2BGR with dstcn 4 is
      // treated as 3 channels in and 4 out.
      c.dcn = 4;
    } else {
      // The text lists what this code would have accepted: dstcn 2 gives "0 or 3 or 4" for
      // kColorHSV2BGR and "0 or 1" for kColorBGR2Gray.
      detail::throw_arguments_error("dstcn must be 0 or " + std::to_string(c.dcn) +
                                        (takes_alpha_on_request(c) ? " or 4" : "") + " for this conversion",
                                    func);
    }
  }
  // Conversions that read neighbours, or that change the layout, need a source dst cannot touch.
  Mat s = src;
  // Defined by exclusion: a family not named here is taken to compute each output pixel from the
  // input pixel at the same place. A new family that reads neighbours or rearranges planes has to
  // be added, or an in-place call would read values it has already overwritten.
  const bool pixelwise = c.family != Family::kBayer && c.family != Family::kYUV420sp && c.family != Family::kYUV420p &&
                         c.family != Family::kYUV420Gray && c.family != Family::kYUV422 &&
                         c.family != Family::kYUV422Gray && c.family != Family::kToYUV420p;
  // Compares half-open address ranges, so buffers that merely touch do not count: a source at 1000
  // to 1600 and a dst at 1600 to 2200 fail the first comparison. Two views with interleaved rows
  // do count even if they share no pixel, which costs a copy but keeps the result right. A dst
  // without data overlaps nothing.
  const bool overlap = dst.data != nullptr && dst.datastart < s.dataend && s.datastart < dst.dataend;
  // An equal start and an equal row step put each row at the same address in both images. Pixels
  // within a row line up only if their sizes match too, hence the channel comparison in the next
  // test.
  const bool same_pixels = s.data == dst.data && s.step.p[0] == dst.step.p[0];
  // kColorBGR2RGB in place needs no copy, since each pixel is written over itself. kColorBGR2BGRA
  // on one buffer does: output pixel 0 fills bytes 0 to 3, and byte 3 is the start of source pixel
  // 1. The clone is taken before dst is handed on, and the converters read s, not src, which may
  // be the same object as dst.
  if (overlap && !(pixelwise && c.scn == c.dcn && same_pixels)) s = src.clone();
  // The family picks the converter; direction, blue index and variant travel along inside c.
  switch (c.family) {
    case Family::kReorder:
    case Family::kToGray:
    case Family::kFromGray:
    case Family::kToPacked:
    case Family::kFromPacked:
    case Family::kGrayToPacked:
    case Family::kPackedToGray:
    case Family::kPremultiply:
    case Family::kUnpremultiply:
      // The only converter given coeffs, so the argument has no effect on families in the other
      // branches.
      detail::color::convert_rgb(s, dst, c, coeffs);
      break;
    case Family::kXYZ:
    case Family::kYCrCb:
    case Family::kYUV:
      detail::color::convert_linear(s, dst, c);
      break;
    case Family::kHSV:
    case Family::kHLS:
      detail::color::convert_hue(s, dst, c);
      break;
    case Family::kLab:
    case Family::kLuv:
      detail::color::convert_lab(s, dst, c);
      break;
    case Family::kBayer:
      // Splits the tile position into row and column: 3 for kColorBayerRG2BGR gives row 1, column
      // 1, and 2 for kColorBayerGR2BGR gives row 1, column 0.
      detail::color::convert_bayer(s, dst, c, c.blue / 2, c.blue % 2);
      break;
    // Reached by the 4:2:0 and 4:2:2 families in both directions, gray extraction included. A new
    // family without a case of its own would be sent here as well.
    default:
      detail::color::convert_yuv_layout(s, dst, c);
      break;
  }
}

}  // namespace

// Takes the Bayer codes too, with the same result as demosaicing; only the function name in error
// messages differs.
void cvt_color(const Mat& src, Mat& dst, ColorConversionCodes code, int dstcn, Scalar coeffs) {
  convert(src, dst, detail::color::conversion_of(code), dstcn, coeffs, "ovix::cvt_color");
}

void demosaicing(const Mat& src, Mat& dst, ColorConversionCodes code, int dst_cn) {
  const Conversion c = detail::color::conversion_of(code);
  // Tested before the shared checks, so a wrong code is reported ahead of a wrong image. A code
  // outside the table gets this message as well, not the one about naming no conversion.
  if (c.family != Family::kBayer) {
    detail::throw_arguments_error("demosaicing takes only the Bayer codes", "ovix::demosaicing");
  }
  // The empty Scalar is only a filler: the Bayer branch of convert does not pass coefficients on.
  convert(src, dst, c, dst_cn, Scalar(), "ovix::demosaicing");
}

}  // namespace ovix
