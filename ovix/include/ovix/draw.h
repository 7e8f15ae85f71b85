#pragma once
// Drawing of geometry values, markers and text into images.

#include "ovix/draw/draw.h"
#include "ovix/draw/shapes.h"
#include "ovix/draw/text.h"
