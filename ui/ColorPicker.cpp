/*
 * Lets the user mix a colour from three components of 0 to 255, held as 16 bits each in RGBColor.
 * AskColorInDialog fills the fields, poses the dialog and reads them back. Meanwhile an edit event
 * makes TColorPickerView redraw its swatches, which work out their colour afresh from the fields.
 */
#include "ui/ColorPicker.h"

#include <algorithm>
#include <memory>

#include "app/DialogSession.h"
#include "platform/framework/Controls.h"
#include "platform/framework/EditText.h"
#include "platform/gfx/QuickDraw.h"
#include "ui/ColorState.h"

namespace {

constexpr IDType kComponentFields[3] = {'red ', 'gren', 'blue'};

uint16_t& Component(RGBColor& rgb, int i) { return i == 0 ? rgb.red : i == 1 ? rgb.green : rgb.blue; }

}  // namespace

bool AskColorInDialog(const Str255& prompt, RGBColor& rgb) {
  std::unique_ptr<MDialogSession> dialog = MakeDialogSession(kColorPickerView);
  if (dialog == nullptr) return false;
  dialog->SetText('text', prompt);
  for (int i = 0; i < 3; ++i) dialog->SetNumber(kComponentFields[i], Component(rgb, i) >> 8);
  // Cancelling returns before rgb is written, so the caller's colour stays as it was.
  if (dialog->Pose() == kCancelButtonID) return false;
  for (int i = 0; i < 3; ++i) {
    int32_t value = std::clamp<int32_t>(dialog->GetNumber(kComponentFields[i]), 0, 255);
    uint16_t& c = Component(rgb, i);
    // A component 0x1234 is shown as 18; left at 18 it keeps its low byte, while 19 becomes
    // 0x1313. Multiplying by 0x101 maps 255 to 0xFFFF.
    if (value != c >> 8) c = uint16_t(value * 0x101);
  }
  return true;
}

RGBColor ColorOfFields(TView* container) {
  RGBColor rgb;
  for (int i = 0; i < 3; ++i)
    if (auto* field = dynamic_cast<TNumberText*>(container->FindSubView(kComponentFields[i])))
      Component(rgb, i) = uint16_t(std::clamp<int32_t>(field->GetValue(), 0, 255) * 0x101);
  return rgb;
}

void TColorPickerView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  if (eventNumber == mEditTextHit)
    for (TView* sub : GetSubViews())
      if (dynamic_cast<TColorSwatch*>(sub) != nullptr) sub->ForceRedraw();
  TView::HandleEvent(eventNumber, source, event);
}

void TColorSwatch::Draw(const VRect&) {
  TView* container = GetSuperView();
  while (container != nullptr && dynamic_cast<TColorPickerView*>(container) == nullptr)
    container = container->GetSuperView();
  Rect r = ViewToQDRect(GetExtent());
  CColorState colors(kBlackRGB);
  FrameRect(&r);
  if (container == nullptr) return;
  // Shrinks by one pixel so that the fill leaves the black frame visible.
  InsetRect(&r, 1, 1);
  colors.SetForeColor(ColorOfFields(container));
  PaintRect(&r);
}
