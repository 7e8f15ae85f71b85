// Compiled alone: the drawing umbrella declares the shapes, markers and text.
#include "ovix/draw.h"

using ovix::draw;
using ovix::draw_ellipse;
using ovix::draw_marker;
using ovix::draw_utf8;
