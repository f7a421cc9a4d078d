// The view in which the user builds a numeric format while watching a sample: the style cluster
// 'styl' (choices 'flot', 'fixd', 'none'), the affix cluster 'sign' (' sgn' for none, else blank,
// 's', 'g' and the character), the digits field 'numb' with its label 'digs', and the sample
// 'samp'. The sample's text in the layout is a number; it is shown in the format chosen (as typed
// for the style that shows numbers as entered), kept up to date at idle time. The label of the
// digits field follows the style as soon as a style is chosen.
#pragma once

#include "platform/framework/View.h"
#include "ui/NumericFormat.h"

class TStaticText;

class TNumericFormatDialog : public TView {
 public:
  // Finds the sample (a layout without one fails with memFullErr), reads its text as the sample
  // value, and asks for idle time every half caret blink.
  void DidCreateFromResource() override;

  virtual void SetFormat(uint8_t style, uint8_t affix, int16_t digits, bool redraw);
  // A style choice the dialog does not know leaves style as it was.
  virtual void GetFormat(uint8_t& style, uint8_t& affix, int16_t& digits);
  virtual void UpdateSample(bool redraw);
  virtual void UpdateDigitsLabel(bool redraw);
  void SetFormat(const NumericFormat& format, bool redraw) { SetFormat(format.style, format.affix, format.digits, redraw); }
  NumericFormat GetFormat();

  // A radio turned on (event 12) updates the digits label at once.
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  bool DoIdle(IdlePhase phase) override;
  // Keeps the sample text and value and the sample view.
  TEventHandler* Clone() override;

  const Str255& GetSampleText() const { return fSampleText; }
  double GetSampleValue() const { return fSampleValue; }

 private:
  Str255 fSampleText;
  double fSampleValue = 0;
  TStaticText* fSample = nullptr;
};
