// Compiled alone: the whole-library header declares a sample of every domain.
#include "ovix/ovix.h"

using ovix::add;
using ovix::Blob;
using ovix::cvt_color;
using ovix::dft;
using ovix::draw;
using ovix::draw_utf8;
using ovix::fit_circle;
using ovix::gaussian_blur;
using ovix::imread;
using ovix::Mat;
using ovix::match_template;
using ovix::MatConstIterator;
using ovix::mean;
using ovix::moments;
using ovix::PointFeat;
using ovix::Region;
using ovix::resize;
using ovix::StopWatch;
using ovix::SVD;
using ovix::threshold;
using ovix::hash::SHA256;
using ovix::serialize::BinaryOutputArchive;
