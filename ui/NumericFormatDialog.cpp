/*
 * Links the format dialog's controls with the format rules of NumericFormat. SetFormat writes a
 * format into the clusters and the digits field, and GetFormat reads it back from them, so the
 * controls are where the current choice lives. Idle calls pass that choice through the sample
 * formatting, while radio events refresh the digits label. The sample's text and value are taken
 * once, when the view is created, and stay fixed afterwards.
 */
#include "ui/NumericFormatDialog.h"

#include <algorithm>

#include "app/ViewShape.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Ticks.h"
#include "platform/framework/Controls.h"
#include "platform/framework/EditText.h"
#include "platform/resources/Resources.h"
#include "ui/MenuListFiles.h"

void TNumericFormatDialog::DidCreateFromResource() {
  TView::DidCreateFromResource();
  fSample = dynamic_cast<TStaticText*>(FindSubView('samp'));
  if (fSample == nullptr) ThrowCException(memFullErr);
  fSampleText = TruncatePString(fSample->GetText());
  // Without an affix and with commas skipped, "1,234.5" gives 1234.5; a text that isn't a number
  // leaves the value at 0.
  ParseNumberWithFormat(kDefaultNumericFormat, fSampleText, fSampleValue);
  // At least 1, since a caret time of 0 or 1 would halve to 0.
  SetIdleFreq(std::max<int32_t>(1, int32_t(GetCaretTime() / 2)));
}

void TNumericFormatDialog::SetFormat(uint8_t style, uint8_t affix, int16_t digits, bool redraw) {
  if (auto* cluster = dynamic_cast<TCluster*>(FindSubView('styl'))) cluster->SelectById(NumericStyleChoice(style), redraw);
  if (auto* cluster = dynamic_cast<TCluster*>(FindSubView('sign'))) cluster->SelectById(NumericAffixChoice(affix), redraw);
  if (auto* field = dynamic_cast<TNumberText*>(FindSubView('numb'))) field->SetValue(digits, redraw);
  // Comes last because the label is worked out from the style cluster just set.
  UpdateDigitsLabel(redraw);
}

// A control missing from the layout leaves its argument as the caller passed it. Digits are
// clamped to int16: 40000 reads as 32767.
void TNumericFormatDialog::GetFormat(uint8_t& style, uint8_t& affix, int16_t& digits) {
  if (auto* field = dynamic_cast<TNumberText*>(FindSubView('numb')))
    digits = int16_t(std::clamp<int32_t>(field->GetValue(), INT16_MIN, INT16_MAX));
  if (auto* cluster = dynamic_cast<TCluster*>(FindSubView('sign'))) affix = NumericAffixFromChoice(cluster->GetSelectedId());
  if (auto* cluster = dynamic_cast<TCluster*>(FindSubView('styl'))) NumericStyleFromChoice(cluster->GetSelectedId(), style);
}

NumericFormat TNumericFormatDialog::GetFormat() {
  NumericFormat format;
  GetFormat(format.style, format.affix, format.digits);
  return format;
}

void TNumericFormatDialog::UpdateSample(bool redraw) {
  if (fSample == nullptr) return;
  Str255 text = NumericSampleText(GetFormat(), fSampleText, fSampleValue);
  // Idle time comes often, so the text is set only when it differs.
  if (CompareText(text, fSample->GetText()) != 0) fSample->SetText(text, redraw);
}

void TNumericFormatDialog::UpdateDigitsLabel(bool redraw) {
  auto* label = dynamic_cast<TControl*>(FindSubView('digs'));
  TView* field = FindSubView('numb');
  int16_t item = NumericDigitsLabelItem(GetFormat().style);
  if (label != nullptr) {
    if (item != 0) {
      if (auto* text = dynamic_cast<TStaticText*>(label)) text->SetText(GetIndString(kFormatPromptsList, item), redraw);
    }
    label->DimState(item == 0, redraw);
  }
  // The field stays enabled for every style, even where its label is dimmed.
  if (field != nullptr) field->SetEnabled(true, redraw);
}

void TNumericFormatDialog::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  if (eventNumber == mRadioHit) UpdateDigitsLabel(true);
  TView::HandleEvent(eventNumber, source, event);
}

bool TNumericFormatDialog::DoIdle(IdlePhase phase) {
  UpdateSample(true);
  return TView::DoIdle(phase);
}

TEventHandler* TNumericFormatDialog::Clone() {
  auto* copy = new TNumericFormatDialog;
  CopyViewShape(*this, *copy);
  copy->fSampleText = fSampleText;
  copy->fSampleValue = fSampleValue;
  copy->fSample = fSample;
  copy->SetIdleFreq(GetIdleFreq());
  return copy;
}
