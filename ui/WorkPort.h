// The invisible work port: a port without pixels in which formats are applied to measure text
// without touching the port being drawn. It lives until the program ends.
#pragma once

#include "platform/gfx/QDTypes.h"

GrafPtr GetWorkPort();
