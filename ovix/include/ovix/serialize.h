#pragma once
// Binary archives: the byte buffer, the output and input archives and the archivable types.

#include "ovix/serialize/buffer.h"
#include "ovix/serialize/archive.h"
