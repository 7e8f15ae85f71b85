#pragma once
// The core domain of the vision library: element types, checks and exceptions, small value
// types, the image matrix, the thread pool setting, linear algebra, decompositions, random
// numbers and runtime utilities.

#include "ovix/core/base.h"
#include "ovix/core/exceptions.h"
#include "ovix/core/check.h"
#include "ovix/core/types.h"
#include "ovix/core/mat.h"
#include "ovix/core/mat_iterator.h"
#include "ovix/core/parallel.h"
#include "ovix/core/algebra.h"
#include "ovix/core/decomp.h"
#include "ovix/core/linalg.h"
#include "ovix/core/random.h"
#include "ovix/core/utility.h"
#include "ovix/core/interrupt.h"
