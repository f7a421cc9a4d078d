// Helpers shared by the drawing, text and pixel-copy code of the library (internal).
#pragma once

#include "platform/gfx/QDTypes.h"
#include "platform/gfx/Raster.h"

class CGrafPort;

namespace gfxinternal {

// The pattern form of a pen mode (a source mode given to the pen acts as its pattern form).
int16_t NormalisedPenMode(int16_t mode);
// Whether drawing with this verb now uses the highlight colour (highlight bit clear and an
// inverting verb or XOR pen mode).
bool TakesHilite(const CGrafPort& p, GrafVerb verb);
// Sets the highlight bit again after a drawing that used it.
void HiliteDone(bool used);
gfxraster::CInk MakeInk(const CGrafPort& p, GrafVerb verb, const Pattern* fill, bool hiliteNow);
// Fills the colours and pattern alignment of an ink from the port.
void SetInkColours(const CGrafPort& p, gfxraster::CInk& ink);

}  // namespace gfxinternal
