// Compiled alone: the core umbrella declares a sample of every core header's names.
#include "ovix/core.h"

using ovix::abs;
using ovix::calc_covar_matrix;
using ovix::check_cpu_intrins;
using ovix::determinant;
using ovix::get_num_threads;
using ovix::invert;
using ovix::LDA;
using ovix::Mat;
using ovix::MatConstIterator;
using ovix::MatExpr;
using ovix::Matx;
using ovix::moments;
using ovix::no_array;
using ovix::PCA;
using ovix::randu;
using ovix::Rect;
using ovix::solve;
using ovix::SVD;
using ovix::Vec;
using ovix::exceptions::enable_exception;
using ovix::hash::SHA256;
