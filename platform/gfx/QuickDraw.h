// The whole 2-D drawing library: types, geometry, regions, ports, drawing, text, offscreen
// worlds and pictures.
#pragma once

#include "platform/gfx/Drawing.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Icons.h"
#include "platform/gfx/Offscreen.h"
#include "platform/gfx/Pictures.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/QDTypes.h"
#include "platform/gfx/Regions.h"
#include "platform/gfx/Text.h"
