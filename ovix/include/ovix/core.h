#pragma once
// The core domain of the vision library: element types, checks and exceptions, small value
// types, the fixed-size matrices, the image matrix with its expressions and iterators, the thread
// pool setting, linear algebra, decompositions, moments, random numbers, digests and runtime
// utilities.

#include "ovix/core/algebra.h"
#include "ovix/core/array.h"
#include "ovix/core/base.h"
#include "ovix/core/check.h"
#include "ovix/core/decomp.h"
#include "ovix/core/exceptions.h"
#include "ovix/core/hash.h"
#include "ovix/core/linalg.h"
#include "ovix/core/mat.h"
#include "ovix/core/mat_expr.h"
#include "ovix/core/mat_iterator.h"
#include "ovix/core/matx.h"
#include "ovix/core/moments.h"
#include "ovix/core/parallel.h"
#include "ovix/core/random.h"
#include "ovix/core/types.h"
#include "ovix/core/utility.h"
#include "ovix/core/interrupt.h"
