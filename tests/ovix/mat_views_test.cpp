// Views, data movement (copy, conversion, fill), algebra and the array adaptors of the matrix.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <meridex/geometry.h>

#include "core/detail/half.h"
#include "ovix/ovix.h"
#include "support/builders.h"

using ovix::_InputArray;
using ovix::_InputOutputArray;
using ovix::_OutputArray;
using ovix::Mat;
using ovix::MatExpr;
using ovix::Range;
using ovix::Rect;
using ovix::Scalar;
using ArgumentsError = ovix::exceptions::ArgumentsError;

namespace {

int count_of(const Mat& m) { return m.u == nullptr ? 0 : m.u->int_a; }

// Scalar k of a matrix read as a double, for every depth.
double scalar_at(const Mat& m, int row, size_t k) {
  // The index k counts scalars, not pixels: channel c of pixel x is k = x * channels + c.
  const unsigned char* p = m.ptr(row) + k * m.elem_size1();
  // Wider types are read with memcpy, which needs no alignment. The default branch serves the
  // remaining depth, half floats, and widens them to float.
  switch (m.depth()) {
    case OV_8U: return *p;
    case OV_8S: return *reinterpret_cast<const int8_t*>(p);
    case OV_16U: { uint16_t v; std::memcpy(&v, p, 2); return v; }
    case OV_16S: { int16_t v; std::memcpy(&v, p, 2); return v; }
    case OV_32S: { int32_t v; std::memcpy(&v, p, 4); return v; }
    case OV_32F: { float v; std::memcpy(&v, p, 4); return v; }
    case OV_64F: { double v; std::memcpy(&v, p, 8); return v; }
    default: { uint16_t v; std::memcpy(&v, p, 2); return ovix::detail::half_to_float(v); }
  }
}

// The casts do not saturate, so v must fit the matrix's depth; converting an out-of-range double
// to an integer is undefined in C++.
void put_scalar(Mat& m, int row, size_t k, double v) {
  unsigned char* p = m.ptr(row) + k * m.elem_size1();
  switch (m.depth()) {
    case OV_8U: *p = static_cast<uint8_t>(v); break;
    case OV_8S: *reinterpret_cast<int8_t*>(p) = static_cast<int8_t>(v); break;
    case OV_16U: { uint16_t x = static_cast<uint16_t>(v); std::memcpy(p, &x, 2); break; }
    case OV_16S: { int16_t x = static_cast<int16_t>(v); std::memcpy(p, &x, 2); break; }
    case OV_32S: { int32_t x = static_cast<int32_t>(v); std::memcpy(p, &x, 4); break; }
    case OV_32F: { float x = static_cast<float>(v); std::memcpy(p, &x, 4); break; }
    case OV_64F: std::memcpy(p, &v, 8); break;
    default: { uint16_t x = ovix::detail::float_to_half(static_cast<float>(v)); std::memcpy(p, &x, 2); break; }
  }
}

// Representable in every depth: small signed integers.
double sample(int y, size_t k) { return static_cast<double>(static_cast<int>((y * 37 + k * 11) % 41) - 20); }

Mat sample_mat(int rows, int cols, int type) {
  Mat m(rows, cols, type);
  // Scalars per row. Samples run from -20 to 20, and the unsigned depths are shifted by 20 to 0 ..
  // 40, so that put_scalar never gets a negative value for them.
  const size_t n = static_cast<size_t>(cols) * m.channels();
  for (int y = 0; y < rows; ++y)
    for (size_t k = 0; k < n; ++k) put_scalar(m, y, k, m.depth() == OV_8U || m.depth() == OV_16U ? sample(y, k) + 20 : sample(y, k));
  return m;
}

// Round half to even and clamp: the rule the conversions promise, worked out in long double.
double expected_conversion(double v, int depth) {
  // Floating-point depths are returned unrounded. The depths that remain are 0 to 4, which index
  // the two limit tables below, so the table order must follow the depth codes.
  if (depth >= OV_32F) return v;
  if (std::isnan(v)) return 0;
  // Uses the current rounding mode, to nearest even by default: 2.5 becomes 2 and 3.5 becomes 4.
  // NaN has to be handled before this, since clamping gives it no defined place.
  long double r = std::nearbyintl(static_cast<long double>(v));
  const double lo[] = {0, -128, 0, -32768, -2147483648.0};
  const double hi[] = {255, 127, 65535, 32767, 2147483647.0};
  return static_cast<double>(std::min<long double>(std::max<long double>(r, lo[depth]), hi[depth]));
}

using ovix::test::kAllDepths;

}  // namespace

TEST(MatViews, RowsColumnsAndRegionsShareTheData) {
  Mat m = sample_mat(6, 5, OV_16SC2);
  Mat r = m.row(2), c = m.col(3), rr = m.row_range(1, 4), cr = m.col_range(Range(2, 5)), roi = m.roi(1, 2, 3, 4);
  // One reference for m itself and one for each of the five views.
  EXPECT_EQ(count_of(m), 6);
  EXPECT_EQ(r.data, m.ptr(2));
  // A pixel of two 16-bit channels takes 4 bytes, so column 3 starts 12 bytes into the row.
  EXPECT_EQ(c.data, m.ptr(0) + 3 * 4);
  EXPECT_EQ(rr.rows, 3);
  EXPECT_EQ(cr.cols, 3);
  EXPECT_TRUE(roi.is_submatrix());
  // The region starts at x = 1, y = 2, so its first scalar is scalar 1 * 2 = 2 in row 2 of the
  // parent. Writing through the view must show up there.
  put_scalar(roi, 0, 0, 1234);
  EXPECT_EQ(scalar_at(m, 2, 2), 1234);
  Mat copy = m.clone();
  // 77 lies outside the sample range, so finding it in m could come only from shared data.
  put_scalar(copy, 0, 0, 77);
  EXPECT_NE(scalar_at(m, 0, 0), 77);
  m.release();
  EXPECT_EQ(scalar_at(roi, 0, 0), 1234);  // the view holds the data
  EXPECT_THROW(roi.row(4), ArgumentsError);
  // The last int index has no one-element range after it: refused, without overflow.
  const int last = std::numeric_limits<int>::max();
  EXPECT_THROW(roi.row(last), ArgumentsError);
  EXPECT_THROW(roi.col(last), ArgumentsError);
  EXPECT_THROW(MatExpr(roi).row(last), ArgumentsError);
  EXPECT_THROW(MatExpr(roi).col(last), ArgumentsError);
  const MatExpr expr(roi);
  // Here 1 + INT_MAX would overflow an int, so the bounds check must not form that sum.
  EXPECT_THROW(expr(Rect(1, 1, last, last)), ArgumentsError);
}

TEST(MatViews, DiagonalsReshapesAndTransposition) {
  Mat m = sample_mat(3, 4, OV_32FC1);
  // A positive d starts d columns to the right, a negative one -d rows down. For d = -1, entry 0
  // is element (1, 0).
  for (int d : {-2, -1, 0, 1, 3}) {
    Mat dg = m.diag(d);
    ASSERT_EQ(dg.cols, 1);
    for (int i = 0; i < dg.rows; ++i) EXPECT_EQ(scalar_at(dg, i, 0), scalar_at(m, d >= 0 ? i : i - d, d >= 0 ? i + d : i));
  }
  EXPECT_EQ(m.diag(0).rows, 3);
  EXPECT_EQ(m.diag(3).rows, 1);
  // With 3 rows and 4 columns the valid offsets run from -2 to 3; these two are the first beyond
  // each end.
  EXPECT_THROW(m.diag(4), ArgumentsError);
  EXPECT_THROW(m.diag(-3), ArgumentsError);
  // The static form goes the other way: a row of four values becomes a 4 x 4 matrix with those
  // values on the diagonal and zeros elsewhere.
  Mat dm = Mat::diag(m.row(0));
  EXPECT_EQ(dm.rows, 4);
  EXPECT_EQ(scalar_at(dm, 2, 2), scalar_at(m, 0, 2));
  EXPECT_EQ(scalar_at(dm, 2, 1), 0);

  Mat r = m.reshape(2);
  EXPECT_EQ(r.cols, 2);
  EXPECT_EQ(r.channels(), 2);
  EXPECT_EQ(r.data, m.data);
  Mat r2 = m.reshape(1, 6);
  EXPECT_EQ(r2.rows, 6);
  EXPECT_EQ(r2.cols, 2);
  // The 12 floats spread over 6 rows leave 2 per row, which is 8 bytes.
  EXPECT_EQ(r2.step.p[0], 8u);
  // Four scalars per row cannot be grouped in threes, and 12 scalars cannot fill 5 equal rows.
  EXPECT_THROW(m.reshape(3), ArgumentsError);
  EXPECT_THROW(m.reshape(1, 5), ArgumentsError);
  EXPECT_THROW(m.col_range(0, 2).reshape(1, 2), ArgumentsError);  // not continuous
  Mat n = m.reshape(1, std::vector<int>{2, 3, 2});
  EXPECT_EQ(n.dims, 3);
  EXPECT_EQ(n.data, m.data);
  EXPECT_EQ(n.reshape(1, 2).rows, 2);

  Mat t = m.t();
  EXPECT_EQ(t.rows, 4);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(scalar_at(t, x, static_cast<size_t>(y)), scalar_at(m, y, static_cast<size_t>(x)));
  Mat a = m.t(), b = m.t();
  EXPECT_NE(a.data, b.data);  // each evaluation is a matrix of its own
}

TEST(MatViews, LocateAndAdjustRegions) {
  Mat m(10, 12, OV_8UC3, Scalar(1, 2, 3));
  Mat roi = m(Range(2, 5), Range(3, 9));
  ovix::Size whole;
  ovix::Point ofs;
  roi.locate_roi(whole, ofs);
  EXPECT_EQ(whole.width, 12);
  EXPECT_EQ(whole.height, 10);
  EXPECT_EQ(ofs.x, 3);
  EXPECT_EQ(ofs.y, 2);
  // The arguments grow the top, bottom, left and right edges. Rows 2 .. 4 become 1 .. 6, and
  // columns 3 .. 8 become 0 .. 11, as the right side stops at the parent's border.
  Mat& same = roi.adjust_roi(1, 2, 3, 100);
  EXPECT_EQ(&same, &roi);
  EXPECT_EQ(roi.rows, 6);
  EXPECT_EQ(roi.cols, 12);  // clipped at the right border
  EXPECT_EQ(roi.data, m.ptr(1));
  // Growing far past every side ends at the whole parent, so the header no longer counts as a
  // submatrix.
  roi.adjust_roi(100, 100, 100, 100);
  EXPECT_FALSE(roi.is_submatrix());
  EXPECT_EQ(roi.data, m.data);
}

TEST(MatConvert, EveryDepthPairAndChannelCount) {
  for (int sd : kAllDepths)
    for (int dd : kAllDepths)
      for (int cn = 1; cn <= 4; ++cn) {
        SCOPED_TRACE(testing::Message() << "depths " << sd << " -> " << dd << ", channels " << cn);
        Mat src = sample_mat(5, 7, OV_MAKETYPE(sd, cn));
        Mat dst;
        // Both numbers are exact in binary, so the expected value carries no rounding of its own.
        // The fraction makes integer depths round: 20 * 2.5 - 3.25 = 46.75 gives 47. Negative
        // results test the clamp at 0.
        const double alpha = 2.5, beta = -3.25;
        src.convert_to(dst, dd, alpha, beta);
        ASSERT_EQ(dst.type(), OV_MAKETYPE(dd, cn));
        for (int y = 0; y < 5; ++y)
          for (size_t k = 0; k < 7u * cn; ++k) {
            // The check differs by target: half floats have about three decimal digits and get a
            // relative tolerance, 32-bit floats are compared after narrowing, and the others must
            // match exactly.
            const double want = expected_conversion(scalar_at(src, y, k) * alpha + beta, dd);
            if (dd == OV_16F)
              ASSERT_NEAR(scalar_at(dst, y, k), want, std::fabs(want) * 1e-3);
            else if (dd == OV_32F)
              ASSERT_EQ(scalar_at(dst, y, k), static_cast<float>(want));
            else
              ASSERT_EQ(scalar_at(dst, y, k), want);
          }
      }
}

TEST(MatConvert, RoundingSaturationAndNonFiniteValues) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  const std::vector<double> in = {0.5, 1.5, 2.5, -0.5, -1.5, 254.5, 255.5, 1e300, -1e300, inf, -inf, nan, -2.5};
  // The header sits directly on the vector's storage without copying, so the vector must outlive
  // it; src is only read.
  Mat src(1, static_cast<int>(in.size()), OV_64FC1, const_cast<double*>(in.data()));
  struct Case {
    int depth;
    std::vector<double> want;
  };
  // 255.5 rounds to 256 first, which fits 16 bits but clamps to 255 in 8. Infinities go to the
  // limits of the type and NaN becomes 0.
  const Case cases[] = {
      {OV_8U, {0, 2, 2, 0, 0, 254, 255, 255, 0, 255, 0, 0, 0}},
      {OV_8S, {0, 2, 2, 0, -2, 127, 127, 127, -128, 127, -128, 0, -2}},
      {OV_16S, {0, 2, 2, 0, -2, 254, 256, 32767, -32768, 32767, -32768, 0, -2}},
      {OV_32S, {0, 2, 2, 0, -2, 254, 256, 2147483647, -2147483648.0, 2147483647, -2147483648.0, 0, -2}},
  };
  for (const Case& c : cases) {
    Mat dst;
    src.convert_to(dst, c.depth);
    for (size_t k = 0; k < in.size(); ++k) EXPECT_EQ(scalar_at(dst, 0, k), c.want[k]) << c.depth << " " << in[k];
  }
  // Large images go through the row bands; a region destination keeps its parent's other pixels.
  Mat big(700, 900, OV_8UC3, Scalar(10, 20, 30));
  Mat parent(700, 1000, OV_32FC3, Scalar(-1, -1, -1));
  // The region already has the size and type of the result, which is what allows the conversion to
  // write into the parent.
  Mat region = parent.col_range(50, 950);
  big.convert_to(region, OV_32F, 0.5, 1);
  EXPECT_EQ(region.data, parent.ptr(0) + 50 * 12);  // written in place
  // Column 50 is the region's first. Its third channel is 30 * 0.5 + 1 = 16, while column 49, just
  // outside, keeps -1.
  EXPECT_EQ(scalar_at(parent, 699, 50 * 3 + 2), 16.0);
  EXPECT_EQ(scalar_at(parent, 699, 49 * 3 + 2), -1.0);
  // Converting a matrix into itself with another depth.
  Mat self = sample_mat(3, 3, OV_8UC1);
  const double first = scalar_at(self, 0, 0);
  // The new depth needs a larger buffer, so the old pixels must stay readable until the conversion
  // has finished.
  self.convert_to(self, OV_64F, 2);
  EXPECT_EQ(self.type(), OV_64FC1);
  EXPECT_EQ(scalar_at(self, 0, 0), first * 2);
  Mat same;
  // Without a depth the assignment shares the data; with a different one it converts.
  self.assign_to(same);
  EXPECT_EQ(same.data, self.data);
  self.assign_to(same, OV_8U);
  EXPECT_EQ(same.type(), OV_8UC1);
}

TEST(MatCopy, MasksOverDepthsAndChannels) {
  for (int depth : kAllDepths)
    for (int cn : {1, 2, 3, 4, 5}) {
      // A mask has either one channel, which decides for whole pixels, or as many as the matrix,
      // which decides scalar by scalar.
      for (int mask_cn : {1, cn}) {
        SCOPED_TRACE(testing::Message() << "depth " << depth << ", channels " << cn << ", mask channels " << mask_cn);
        const int type = OV_MAKETYPE(depth, cn);
        Mat src = sample_mat(9, 11, type);
        Mat mask(9, 11, OV_MAKETYPE(OV_8U, mask_cn));
        // Every third mask entry is 0 and the rest are 7, so the test also shows that any nonzero
        // value selects, not just 1 or 255.
        for (int y = 0; y < 9; ++y)
          for (size_t k = 0; k < 11u * mask_cn; ++k) mask.ptr(y)[k] = static_cast<unsigned char>((y + k) % 3 == 0 ? 0 : 7);
        // An empty destination must read 0 wherever the mask is off, whereas one that already
        // matches keeps its old value, the 5 set below.
        Mat fresh;
        src.copy_to(fresh, mask);
        Mat old(9, 11, type);
        old.set_to(5.0);
        src.copy_to(old, mask);
        Mat filled = src.clone();
        filled.set_to(-3.0, mask);
        for (int y = 0; y < 9; ++y)
          for (size_t k = 0; k < 11u * cn; ++k) {
            // Pixel that scalar k belongs to: with three channels, scalar 7 is in pixel 2, and a
            // one-channel mask is looked up there.
            const size_t e = k / static_cast<size_t>(cn);
            const bool on = mask.ptr(y)[mask_cn == 1 ? e : k] != 0;
            const double s = scalar_at(src, y, k);
            ASSERT_EQ(scalar_at(fresh, y, k), on ? s : 0.0);
            ASSERT_EQ(scalar_at(old, y, k), on ? s : 5.0);
            // Unsigned depths cannot hold -3, so the fill clamps it to 0.
            const double minus3 = depth == OV_8U || depth == OV_16U ? 0.0 : -3.0;
            ASSERT_EQ(scalar_at(filled, y, k), on ? minus3 : s);
          }
      }
    }
}

TEST(MatCopy, DestinationsAndErrors) {
  Mat src = sample_mat(4, 6, OV_16UC2);
  Mat parent(8, 8, OV_16UC2, Scalar(9, 9));
  Mat region = parent(Rect(1, 2, 6, 4));
  src.copy_to(region);
  // One column to the right is 2 channels * 2 bytes = 4 bytes, so the copy went into the parent's
  // own memory.
  EXPECT_EQ(region.data, parent.ptr(2) + 4);
  EXPECT_EQ(scalar_at(parent, 2, 2), scalar_at(src, 0, 0));
  EXPECT_EQ(scalar_at(parent, 2, 0), 9);
  Mat other(1, 1, OV_8UC1);
  src.copy_to(other);  // reallocated to the source's shape and type
  EXPECT_EQ(other.type(), OV_16UC2);
  EXPECT_EQ(other.rows, 4);
  // Nothing is compared after these two calls; they must simply return without throwing.
  src.copy_to(src);  // onto itself
  src.copy_to(ovix::no_array());
  // Each mask breaks a different rule: this one is not 8-bit, the next has a row too few, and the
  // last has three channels against the source's two.
  Mat bad_mask(4, 6, OV_16UC1);
  EXPECT_THROW(src.copy_to(other, bad_mask), ArgumentsError);
  EXPECT_THROW(src.copy_to(other, Mat(3, 6, OV_8UC1)), ArgumentsError);
  EXPECT_THROW(src.copy_to(other, Mat(4, 6, OV_8UC3)), ArgumentsError);
  // A fixed-size destination refuses another size.
  const Mat fixed(2, 2, OV_16UC2);
  EXPECT_THROW(src.copy_to(_OutputArray(fixed)), ArgumentsError);
  // Empty sources release the destination.
  Mat().copy_to(other);
  EXPECT_TRUE(other.empty());
}

TEST(MatCopy, PolygonMasksCoverThePixelsWhoseCentresTheyHold) {
  using namespace meridex::geometry;
  MultiPolygon2i polys;
  Polygon2i square;
  // The ring is closed by repeating its first point.
  square.outer = Ring2i{{2, 1}, {2, 4}, {6, 4}, {6, 1}, {2, 1}};
  Polygon2i outside;  // partly beyond the image
  outside.outer = Ring2i{{8, -5}, {8, 20}, {20, 20}, {20, -5}, {8, -5}};
  polys.push_back(square);
  polys.push_back(outside);
  Mat src(10, 10, OV_8UC1, Scalar(200, 0));
  Mat dst(10, 10, OV_8UC1, Scalar(0, 0));
  src.copy_to(dst, polys);
  Mat filled(10, 10, OV_8UC1, Scalar(0, 0));
  filled.set_to(_InputArray(7.0), polys);
  // The reference is worked out from plain coordinate comparisons, independent of the polygon
  // code, and holds 1 for each selected pixel.
  Mat ref(10, 10, OV_8UC1, Scalar(0, 0));
  // The square holds the pixel centres of columns 2 .. 5 and rows 1 .. 3; the other polygon
  // every centre from column 8 on.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      if ((x >= 2 && x < 6 && y >= 1 && y < 4) || x >= 8) ref.ptr(y)[x] = 1;
  int selected = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      selected += ref.ptr(y)[x];
      EXPECT_EQ(dst.ptr(y)[x], ref.ptr(y)[x] ? 200 : 0) << x << "," << y;
      EXPECT_EQ(filled.ptr(y)[x], ref.ptr(y)[x] ? 7 : 0) << x << "," << y;
    }
  // Guards against an empty reference that would make the loop pass trivially. The square gives 4
  // * 3 = 12 pixels and the strip 2 * 10 = 20, so 32 are expected.
  EXPECT_GT(selected, 20);
  // Columns 1 and 2 lie on either side of the square's left edge.
  EXPECT_EQ(dst.ptr(2)[1], 0);
  EXPECT_EQ(dst.ptr(2)[2], 200);
  EXPECT_EQ(dst.ptr(9)[9], 200);
}

TEST(MatFill, ValuesPerChannelAndBroadcast) {
  Mat m(3, 4, OV_16SC3);
  // Each channel is clamped by itself, so 70000 becomes 32767 and the other two stay as given.
  // Scalars 9 to 11 below are the last pixel of the row.
  m.set_to(Scalar(1, -2, 70000));
  EXPECT_EQ(scalar_at(m, 2, 9), 1);
  EXPECT_EQ(scalar_at(m, 2, 10), -2);
  EXPECT_EQ(scalar_at(m, 2, 11), 32767);
  m.set_to(2.5);  // a number fills every channel, rounded half to even
  for (size_t k = 0; k < 12; ++k) EXPECT_EQ(scalar_at(m, 1, k), 2);
  const std::vector<float> per_channel = {4, 5, 6};
  Mat value(1, 3, OV_32FC1, const_cast<float*>(per_channel.data()));
  // Columns 1 and 2 cover scalars 3 .. 8. Scalar 9 is the first one beyond the region and must
  // keep the 2 from the previous fill.
  Mat region = m.col_range(1, 3);
  region.set_to(_InputArray(value));
  EXPECT_EQ(scalar_at(m, 0, 3), 4);
  EXPECT_EQ(scalar_at(m, 0, 8), 6);
  EXPECT_EQ(scalar_at(m, 0, 9), 2);
  // Two values fit neither rule, one for all channels or one per channel, as m has three.
  Mat two(1, 2, OV_32FC1);
  EXPECT_THROW(m.set_to(_InputArray(two)), ArgumentsError);
  // A Scalar carries four values and cannot describe six channels, while a single number is still
  // spread over all of them.
  Mat wide(2, 2, OV_MAKETYPE(OV_8U, 6));
  EXPECT_THROW(wide.set_to(Scalar(1, 0)), ArgumentsError);
  wide.set_to(3.0);
  EXPECT_EQ(scalar_at(wide, 1, 11), 3);
}

TEST(MatAlgebra, InverseProductsAndInitialisers) {
  const double values[] = {4, 7, 2, 6};
  Mat a(2, 2, OV_64FC1, const_cast<double*>(values));
  // The determinant is 10, so the inverse is {0.6, -0.7, -0.2, 0.4} whichever decomposition
  // computes it, up to rounding.
  for (int method : {ovix::kDecompLU, ovix::kDecompSVD, ovix::kDecompQR}) {
    Mat inv = a.inv(static_cast<ovix::DecompTypes>(method));
    EXPECT_NEAR(scalar_at(inv, 0, 0), 0.6, 1e-12);
    EXPECT_NEAR(scalar_at(inv, 0, 1), -0.7, 1e-12);
    EXPECT_NEAR(scalar_at(inv, 1, 0), -0.2, 1e-12);
  }
  const float wide[] = {1, 0, 0, 0, 1, 0};  // 2 x 3: the pseudo-inverse is its transpose
  Mat w(2, 3, OV_32FC1, const_cast<float*>(wide));
  Mat pinv = w.inv(ovix::kDecompSVD);
  EXPECT_EQ(pinv.rows, 3);
  EXPECT_NEAR(scalar_at(pinv, 1, 1), 1.0, 1e-6);
  EXPECT_THROW(Mat(2, 2, OV_8UC1).inv(), ArgumentsError);
  Mat singular(2, 2, OV_64FC1, Scalar(1, 1, 1, 1));
  // The second operand is all ones, so this dot product is the sum of the inverse's elements.
  EXPECT_EQ(static_cast<Mat>(singular.inv()).dot(singular), 0.0);  // zeros

  Mat p = sample_mat(3, 3, OV_8UC2);
  Mat q = p.mul(p, 0.5);
  // The sample at row 1, scalar 1 is 7, and 7 * 7 * 0.5 = 24.5 rounds to the even 24.
  EXPECT_EQ(scalar_at(q, 1, 1), expected_conversion(scalar_at(p, 1, 1) * scalar_at(p, 1, 1) * 0.5, OV_8U));
  // The dot product runs over every channel, not just the first, so the reference sums six scalars
  // in each of the three rows.
  EXPECT_DOUBLE_EQ(p.dot(p), [&] {
    double s = 0;
    for (int y = 0; y < 3; ++y)
      for (size_t k = 0; k < 6; ++k) s += scalar_at(p, y, k) * scalar_at(p, y, k);
    return s;
  }());
  const double u[] = {1, 0, 0}, v[] = {0, 1, 0};
  Mat cu(1, 3, OV_64FC1, const_cast<double*>(u)), cv(1, 3, OV_64FC1, const_cast<double*>(v));
  Mat cw = cu.cross(cv);
  EXPECT_EQ(scalar_at(cw, 0, 2), 1.0);
  EXPECT_THROW(p.cross(p), ArgumentsError);

  Mat z = Mat::zeros(2, 3, OV_32FC2);
  // Size takes the width first, so this has 2 rows and 3 columns.
  Mat o = Mat::ones(ovix::Size(3, 2), OV_8UC3);
  Mat e = Mat::eye(3, 2, ovix::kDepth_S16, 2);
  const int sizes[] = {2, 2, 2};
  Mat n = Mat::ones(3, sizes, OV_64FC1);
  EXPECT_EQ(scalar_at(z, 1, 5), 0.0);
  // Scalar 3 is the first channel of pixel 1 and scalar 4 its second; only the first gets the one.
  EXPECT_EQ(scalar_at(o, 1, 3), 1.0);
  EXPECT_EQ(scalar_at(o, 1, 4), 0.0);
  EXPECT_EQ(scalar_at(e, 1, 2), 1.0);
  EXPECT_EQ(scalar_at(e, 1, 3), 0.0);
  // Row 2 lies below the last diagonal element of a 3 x 2 matrix, so it holds zeros.
  EXPECT_EQ(scalar_at(e, 2, 0), 0.0);
  EXPECT_EQ(n.dims, 3);
  EXPECT_EQ(n.total(), 8u);
  EXPECT_THROW(Mat::zeros(2, nullptr, OV_8UC1), ArgumentsError);
}

TEST(MatAdaptors, FlagsWordsOfTheConstructors) {
  Mat m(2, 3, OV_8UC1);
  const Mat& cm = m;
  std::vector<Mat> v(2, m);
  const std::vector<Mat>& cv = v;
  std::vector<bool> bits = {true, false, true};
  double d = 2.5;
  // The output adaptors are stored in the same field type as the input ones, so one loop reads
  // them all through the same getters.
  struct Case {
    _InputArray a;
    unsigned flags;
    void* obj;
    int w, h;
  };
  // A raw flags word is added to the adaptor's default word, not combined bit by bit: 0x02010000 +
  // 0x02000000 gives 0x04010000, where an OR would give 0x02010000. The object pointer is the
  // caller's own, so the variables above must outlive the table.
  const Case cases[] = {
      {_InputArray(), 0u, nullptr, 0, 0},
      {_InputArray(5, &m), 5u, &m, 0, 0},
      {_InputArray(cm), 0x01010000u, &m, 0, 0},
      {_InputArray(cv), 0x01050000u, &v, 0, 0},
      {_InputArray(bits), 0x810C0000u, &bits, 0, 0},
      {_InputArray(d), 0xC1020006u, &d, 1, 1},
      {_OutputArray(), 0x02000000u, nullptr, 0, 0},
      {_OutputArray(0x02010000, &m), 0x04010000u, &m, 0, 0},
      {_OutputArray(m), 0x02010000u, &m, 0, 0},
      {_OutputArray(v), 0x02050000u, &v, 0, 0},
      {_OutputArray(cm), 0xC2010000u, &m, 0, 0},
      {_OutputArray(cv), 0x42050000u, &v, 0, 0},
      {_InputOutputArray(), 0x03000000u, nullptr, 0, 0},
      {_InputOutputArray(0x01010000, &m), 0x04010000u, &m, 0, 0},
      {_InputOutputArray(m), 0x03010000u, &m, 0, 0},
      {_InputOutputArray(v), 0x03050000u, &v, 0, 0},
      {_InputOutputArray(cm), 0xC3010000u, &m, 0, 0},
      {_InputOutputArray(cv), 0x43050000u, &v, 0, 0},
      {_OutputArray(-1, nullptr), 0x01FFFFFFu, nullptr, 0, 0},  // wraps modulo 2^32
  };
  for (const Case& c : cases) {
    // Compared as unsigned because words with the top bit set are negative when read as int.
    EXPECT_EQ(static_cast<unsigned>(c.a.get_flags()), c.flags);
    EXPECT_EQ(c.a.get_obj(), c.obj);
    EXPECT_EQ(c.a.get_size().width, c.w);
    EXPECT_EQ(c.a.get_size().height, c.h);
  }
  // Every call must hand out the same object, so its address can serve to recognise it.
  EXPECT_EQ(&ovix::no_array(), &ovix::no_array());
  EXPECT_FALSE(ovix::no_array().needed());
}

TEST(MatAdaptors, QueriesPerKind) {
  Mat m = sample_mat(3, 4, OV_16SC2);
  _InputArray am(m);
  EXPECT_TRUE(am.is_mat());
  EXPECT_EQ(am.rows(), 3);
  EXPECT_EQ(am.cols(), 4);
  EXPECT_EQ(am.type(), OV_16SC2);
  EXPECT_EQ(am.total(), 12u);
  // Four pixels of two 16-bit channels make 16 bytes. The offset below adds one such row and one
  // 4-byte pixel.
  EXPECT_EQ(am.step(), 16u);
  EXPECT_EQ(am.get_mat().data, m.data);
  EXPECT_EQ(am.get_mat(1).data, m.ptr(1));
  Mat sub = m.roi(1, 1, 2, 2);
  EXPECT_EQ(_InputArray(sub).offset(), 16u + 4u);
  EXPECT_TRUE(_InputArray(sub).is_submatrix());
  double d = 4.0;
  _InputArray ad(d);
  EXPECT_TRUE(ad.is_matx());
  EXPECT_TRUE(ad.is_vector());
  EXPECT_EQ(ad.type(), OV_64FC1);
  EXPECT_EQ(scalar_at(ad.get_mat(), 0, 0), 4.0);
  std::vector<Mat> v = {m, m.row(0)};
  _InputArray av(v);
  EXPECT_TRUE(av.is_mat_vector());
  // For a vector the size is the number of matrices; asking with an index gives the shape of that
  // element.
  EXPECT_EQ(av.size().width, 2);
  EXPECT_EQ(av.rows(1), 1);
  std::vector<Mat> out;
  av.get_mat_vector(out);
  EXPECT_EQ(out.size(), 2u);
  // std::vector<bool> packs its elements as bits, so a matrix cannot simply refer to them and the
  // values have to be unpacked.
  std::vector<bool> bits = {true, false};
  EXPECT_EQ(scalar_at(_InputArray(bits).get_mat(), 0, 0), 1.0);
  EXPECT_TRUE(_InputArray(bits).is_vector());
  MatExpr e = Mat::eye(2, 2, OV_32FC1);
  _InputArray ae(e);
  EXPECT_EQ(ae.kind(), _InputArray::kExpr);
  EXPECT_EQ(ae.rows(), 2);
  EXPECT_TRUE(_InputArray().empty());
  EXPECT_TRUE(am.same_size(_InputArray(m.clone())));
  EXPECT_FALSE(am.same_size(av));
  int sz[3] = {0, 0, 0};
  // Returns the number of dimensions and writes the sizes, rows before columns.
  EXPECT_EQ(am.sizend(sz), 2);
  EXPECT_EQ(sz[1], 4);
  EXPECT_THROW(_InputArray(_InputArray::kStdVector, &v).get_mat(), ovix::exceptions::UnimplementedERROR);

  Mat target;
  _OutputArray out_m(target);
  out_m.create(4, 5, OV_8UC3);
  EXPECT_EQ(target.rows, 4);
  out_m.create(ovix::Size(2, 3), OV_8UC1);
  EXPECT_EQ(target.cols, 2);
  out_m.set_to(_InputArray(d));
  EXPECT_EQ(scalar_at(target, 2, 1), 4.0);
  EXPECT_EQ(&out_m.get_mat_ref(), &target);
  // The move empties its source, so it works on a clone; m is still needed afterwards.
  Mat moved = m.clone();
  unsigned char* moved_data = moved.data;
  out_m.move(moved);
  EXPECT_EQ(target.data, moved_data);
  EXPECT_TRUE(moved.empty());
  // Unlike copy_to at the end, which must produce new data, assign shares the source's block.
  out_m.assign(m);
  EXPECT_EQ(target.data, m.data);
  out_m.release();
  EXPECT_TRUE(target.empty());
  std::vector<Mat> vec;
  _OutputArray out_v(vec);
  // Without an index, create sets the length of the vector; with one, it allocates that element.
  out_v.create(3, 1, OV_8UC1);
  EXPECT_EQ(vec.size(), 3u);
  out_v.create(2, 2, OV_8UC1, 1);
  EXPECT_EQ(vec[1].rows, 2);
  am.copy_to(out_m);
  EXPECT_EQ(target.rows, 3);
  EXPECT_NE(target.data, m.data);
}

TEST(MatConvert, ResultsDoNotDependOnTheThreadCount) {
  Mat src = sample_mat(1500, 1700, OV_16SC3);
  Mat mask(1500, 1700, OV_8UC1);
  // Sets one pixel in five to 1, in a pattern that shifts from row to row, so masked and unmasked
  // pixels mix within every row.
  for (int y = 0; y < 1500; ++y)
    for (int x = 0; x < 1700; ++x) mask.ptr(y)[x] = static_cast<unsigned char>((x * 7 + y * 3) % 5 == 0);
  // Runs the three operations with the given thread count and returns all result bytes in one
  // vector. The destinations are built anew for each run, so nothing carries over from an earlier
  // one.
  auto run = [&](int threads) {
    ovix::set_num_threads(threads);
    Mat converted, copied(1500, 1700, OV_16SC3, Scalar(1, 2, 3)), filled = src.clone();
    src.convert_to(converted, OV_8U, 0.37, 11.5);
    src.copy_to(copied, mask);
    filled.set_to(Scalar(-4, 5, -6), mask);
    std::vector<unsigned char> bytes;
    for (const Mat* m : {&converted, &copied, &filled})
      bytes.insert(bytes.end(), m->data, m->data + m->total() * m->elem_size());
    return bytes;
  };
  // The single-threaded result is the reference, and the others must match it byte for byte.
  const std::vector<unsigned char> one = run(1);
  EXPECT_EQ(run(8), one);
  EXPECT_EQ(run(3), one);
  // The thread count outlives the test, so the 3 set by the last run must not be left for later
  // ones.
  ovix::set_num_threads(-1);
}
