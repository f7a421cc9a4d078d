// The program's own colour picker, used when no other picker is installed (Colors.h, AskColor):
// a dialog (view kColorPickerView) with the prompt 'text', the fields 'red ', 'gren' and 'blue'
// (0 to 255 each) inside a TColorPickerView, and a TColorSwatch that shows the colour the fields
// make while the user types.
#pragma once

#include "platform/framework/View.h"
#include "platform/gfx/QDTypes.h"

constexpr ResID kColorPickerView = 9020;

// Poses the picker starting from the colour; true with the colour chosen when the user confirms.
// A component the user left as it was keeps its full 16-bit value.
bool AskColorInDialog(const Str255& prompt, RGBColor& rgb);

// The colour of the fields 'red ', 'gren' and 'blue' inside the view (each 0 to 255, widened to
// 16 bits); components whose field is missing are 0.
RGBColor ColorOfFields(TView* container);

// Holds the component fields; when one of them changes, the swatches inside it are redrawn.
class TColorPickerView : public TView {
 public:
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// Paints the colour of the component fields of the TColorPickerView it sits in, framed.
class TColorSwatch : public TView {
 public:
  void Draw(const VRect& area) override;
};
