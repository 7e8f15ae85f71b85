#pragma once
// Colour conversion and demosaicing.
//
// Colour images are stored in BGR order unless the code says RGB; the codes are the
// ColorConversionCodes of ovix/imgproc/imgproc.h.  Depths and ranges:
//   - 8U (0..255), 16U (0..65535) and 32F (0..1) for the channel reorders, alpha, grey, XYZ,
//     YCrCb, YUV and premultiplied alpha; 8U and 32F for HSV, HLS, Lab and Luv; 8U for the packed
//     16-bit 565/555 forms and the 4:2:0 and 4:2:2 YUV layouts; 8U and 16U for Bayer images.
//   - An added alpha channel is set to the top of the range (255, 65535 or 1).
//   - Grey: Y = 0.299 R + 0.587 G + 0.114 B (BT.601); 8-bit data in 14-bit fixed point.
//   - XYZ: linear sRGB primaries with the D65 white; values are not clipped for 32F.
//   - YCrCb (full range, JPEG): Y as grey, Cr = 0.713 (R - Y) + d, Cb = 0.564 (B - Y) + d;
//     YUV: U = 0.492 (B - Y) + d, V = 0.877 (R - Y) + d; d = 128, 32768 or 0.5.
//   - HSV, HLS: 32F hue in degrees [0, 360), S, V, L in 0..1; 8U hue H / 2 (0..179), or
//     H * 256 / 360 (0..255) for the "Full" codes, S, V, L scaled to 0..255.
//   - Lab, Luv (D65 white; the LBGR/LRGB codes take linear values, the others sRGB-encoded ones):
//     32F L in 0..100, a, b, u, v unscaled; 8U L * 255 / 100, a + 128, b + 128,
//     (u + 134) * 255 / 354, (v + 140) * 255 / 262.
//   - 4:2:0 and 4:2:2 YUV layouts (NV12, NV21, YV12, I420; UYVY, YUY2, YVYU) use BT.601 video
//     range: Y in 16..235, U and V in 16..240.  A 4:2:0 image is one 8-bit one-channel matrix of
//     rows * 3 / 2 rows holding the Y plane followed by the chroma planes; width and height even.
//     Converting to 4:2:0 takes the chroma of each 2 x 2 block from the block's mean colour.
//   - Premultiplied alpha (mRGBA): each colour channel times alpha / max; the inverse divides
//     (a pixel of alpha 0 becomes 0).
//   - Bayer: the two letters of a code name the colours of the second and third pixel of the
//     second row (BayerBG: the image starts R G / G B).  Borders are mirrored.
// dst is reallocated unless it already has the size and type of the result; src and dst may be
// the same matrix.  dstcn 0 takes the channel count from the code; a colour target of three
// channels also accepts 4 (an alpha channel is added).  Codes that name no conversion, depths
// and channel counts a code does not take, and other dstcn values throw ArgumentsError.
//
// coeffs: the grey weights (Y = coeffs[0] B + coeffs[1] G + coeffs[2] R, whatever the channel
// order) of kColorBGR2Gray, kColorRGB2Gray, kColorBGRA2Gray and kColorRGBA2Gray; all zero means
// the BT.601 weights above.

#include "ovix/core/mat.h"
#include "ovix/core/types.h"
#include "ovix/imgproc/imgproc.h"

namespace ovix {

void cvt_color(const Mat& src, Mat& dst, ColorConversionCodes code, int dstcn = 0, Scalar coeffs = Scalar());

// Bayer images (8U or 16U, one channel) to BGR/RGB (bilinear, _VNG: variable number of gradients,
// _EA: edge-aware, directional green with colour-difference chroma), BGRA or grey (bilinear).
void demosaicing(const Mat& src, Mat& dst, ColorConversionCodes code, int dst_cn = 0);

}  // namespace ovix
