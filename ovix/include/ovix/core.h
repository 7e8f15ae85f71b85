#pragma once
// The core domain of the vision library: element types, checks and exceptions, small value
// types, the image matrix and the thread pool setting.

#include "ovix/core/base.h"
#include "ovix/core/exceptions.h"
#include "ovix/core/check.h"
#include "ovix/core/types.h"
#include "ovix/core/mat.h"
#include "ovix/core/mat_iterator.h"
#include "ovix/core/parallel.h"
