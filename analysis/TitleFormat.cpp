/*
 * Keeps a title's settings (whether it shows, its text and its text style) and checks and converts
 * the residue positions typed into number fields. The title format moves its show flag and text to
 * and from a control panel and writes them with the style to a stream, whose reading order must
 * match the writing order. A residue field stands between two scales, the residue numbers the user
 * sees and the indexes the program counts by. SetNumbering supplies the numbering and the index
 * bounds; until it is called, number and index are the same.
 */
#include "analysis/TitleFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <memory>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/Controls.h"
#include "platform/framework/EditText.h"
#include "platform/framework/View.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/resources/Resources.h"
#include "ui/WorkPort.h"

namespace {

// The record is 12 bytes: font 2, face 1, a filler byte, size 2 and three colour values of 2 each.
// WriteStyle must keep the same layout, filler included.
void ReadStyle(CStream_AC& stream, TitleTextStyle& style) {
  style.font = stream.ReadShort();
  style.face = stream.ReadByte();
  stream.ReadByte();
  style.size = stream.ReadShort();
  style.color.red = stream.ReadUnsignedShort();
  style.color.green = stream.ReadUnsignedShort();
  style.color.blue = stream.ReadUnsignedShort();
}

void WriteStyle(CStream_AC& stream, const TitleTextStyle& style) {
  stream.WriteShort(style.font);
  stream.WriteByte(style.face);
  stream.WriteByte(0);
  stream.WriteShort(style.size);
  stream.WriteUnsignedShort(style.color.red);
  stream.WriteUnsignedShort(style.color.green);
  stream.WriteUnsignedShort(style.color.blue);
}

}  // namespace

// The title is cut to what a Pascal string holds. A 'TxSt' resource that is absent or shorter than
// the 12 bytes ReadStyle takes leaves the style at its initial value.
TTitleFormat::TTitleFormat(const Str255& title) : fTitle(title.substr(0, kMaxPString)) {
  if (Handle h = GetResource('TxSt', kTitleTextStyleID)) {
    if (GetHandleSize(h) >= 12) {
      CHandleStream_AC stream(h);
      ReadStyle(stream, fStyle);
    }
  }
}

TTitleFormat::TTitleFormat(const TTitleFormat& other, TEventHandler* handler)
    : TControlPanelItem(other, handler), fShow(other.fShow), fTitle(other.fTitle), fStyle(other.fStyle) {}

TTitleFormat* TTitleFormat::Clone(TEventHandler* handler) const { return new TTitleFormat(*this, handler); }

void TTitleFormat::UpdateView() {
  TView* panel = GetView();
  if (panel == nullptr) return;
  if (auto* show = RequireCast<TCheckBox>(panel->FindSubView('show'))) show->SetOn(fShow, true);
  if (auto* title = RequireCast<TEditText>(panel->FindSubView('titl'))) title->SetText(fTitle, true);
}

void TTitleFormat::UpdateFromView() {
  if (TView* panel = GetView()) {
    if (auto* show = RequireCast<TCheckBox>(panel->FindSubView('show'))) fShow = show->IsOn();
    if (auto* title = RequireCast<TEditText>(panel->FindSubView('titl'))) SetTitle(title->GetText());
  }
  // The inherited step comes last, so that it runs with the fields already holding the panel's
  // values; it runs without a panel too.
  TControlPanelItem::UpdateFromView();
}

void TTitleFormat::WriteTo(CStream_AC& stream) const {
  TControlPanelItem::WriteTo(stream);
  stream.WriteByte(fShow ? 1 : 0);
  WriteStyle(stream, fStyle);
  stream.WritePString(fTitle);
}

void TTitleFormat::ReadFrom(CStream_AC& stream) {
  TControlPanelItem::ReadFrom(stream);
  fShow = stream.ReadByte() != 0;
  ReadStyle(stream, fStyle);
  fTitle = stream.ReadPString();
}

// A hidden title takes no height. Otherwise the font's line height gets 5 pixels more: ascent 12,
// descent 3 and leading 0 give 20.
int16_t TTitleFormat::GetTitleHeight() const {
  if (!fShow) return 0;
  CPortSaver saver(GetWorkPort());
  TextFont(fStyle.font);
  TextFace(StyleParameter(fStyle.face));
  TextSize(fStyle.size);
  FontInfo info;
  GetFontInfo(&info);
  return int16_t(info.ascent + info.descent + info.leading + 5);
}

// The caller owns the result. An object of another class is deleted here and answered as null.
TTitleFormat* ReadTitleFormatObject(CStream_AC& stream) {
  std::unique_ptr<TObject> object(stream.ReadObject());
  auto* format = dynamic_cast<TTitleFormat*>(object.get());
  if (format != nullptr) object.release();
  return format;
}

// ---- Residue position fields ----------------------------------------------------------------------

namespace {

// The field's text as a decimal number: answers 0 and the value when it is a whole number as the
// residue fields take them (digits, an optional sign, a point with no digits after it), else the
// validation code (6 empty, 4 anything else).
int32_t ReadResidueNumber(const std::string& text, double& value) {
  if (text.empty()) return 6;
  size_t i = 0;
  if (text[0] == '-' || text[0] == '+') ++i;
  const size_t digitsStart = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == digitsStart) return 4;
  // The value is set before the rest of the text is checked, so "12.5" answers 4 with 12 in value,
  // while "12." answers 0.
  value = std::stod(text.substr(0, i));
  if (i < text.size() && text[i] == '.') ++i;
  return i == text.size() ? 0 : 4;
}

}  // namespace

TResidueText::TResidueText() { InitDefaultResidueNumbering(fNumbering); }

int32_t TResidueText::Validate() {
  double value = 0;
  if (const int32_t code = ReadResidueNumber(GetText(), value)) return code;
  if (!fNumbered) return 0;
  if (value == 0) return kResidueZeroCode;
  // The range test must come before the conversion, because converting a double outside int32_t is
  // undefined.
  if (value < INT32_MIN || value > INT32_MAX || !NumberingContains(fNumbering, int32_t(value))) return kResidueOutsideCode;
  return 0;
}

void TResidueText::ReportValidationError(int32_t code) {
  if (code != kResidueZeroCode && code != kResidueOutsideCode) return TNeedsCharsNumberText::ReportValidationError(code);
  BecomeTarget();
  SelectAll(true);
  ShowFieldMessage(kResidueRangeMessage);
}

// Unlike Validate this accepts any text: empty gives 1, text without a leading number gives 0,
// "-2.9" gives -2, and larger numbers are held to the int32_t range.
int32_t TResidueText::GetValue() const {
  if (GetText().empty()) return 1;
  char* end = nullptr;
  const double value = std::strtod(GetText().c_str(), &end);
  if (!(value == value)) return 0;
  return int32_t(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX)));
}

void TResidueText::SetValue(int32_t number, bool redraw) {
  if (fNumbered) {
    // The bounds are indexes, so the number is turned into its index, clamped and turned back.
    // Zero, which Validate rejects in a numbered field, is taken as 1.
    const int32_t index = std::clamp(ResidueIndexOf(fNumbering, number == 0 ? 1 : number), fLowest, fHighest);
    number = ResidueNumberAt(fNumbering, index);
  }
  TNeedsCharsNumberText::SetValue(number, redraw);
}

// The two indexes may come in either order: 200 and 50 give the bounds 50 and 200. The inherited
// minimum and maximum are residue numbers, so fNumbering must be set first. The text shown stays
// as it was until a value is set.
void TResidueText::SetNumbering(const ResidueNumbering& numbering, int32_t lowestIndex, int32_t highestIndex, bool lower) {
  fNumbering = numbering;
  fNumbered = true;
  fLowest = std::min(lowestIndex, highestIndex);
  fHighest = std::max(lowestIndex, highestIndex);
  SetMinimum(ResidueNumberAt(fNumbering, fLowest));
  SetMaximum(ResidueNumberAt(fNumbering, fHighest));
  fLower = lower;
}

void TResidueText::SetIndexValue(int32_t index, bool redraw) {
  int32_t value = index;
  if (fNumbered) value = ResidueNumberAt(fNumbering, std::clamp(index, fLowest, fHighest));
  // The inherited method is called directly because value is already a clamped residue number.
  TNeedsCharsNumberText::SetValue(value, redraw);
}

// The index is not clamped to fLowest and fHighest, so run Validate first where the bounds matter.
int32_t TResidueText::GetIndexValue() const {
  const int32_t value = GetValue();
  return fNumbered ? ResidueIndexOf(fNumbering, value) : value;
}

void TResidueText::ResetToBound() { SetIndexValue(fLower ? fLowest : fHighest, true); }

// A hit on 'left' resets 'minV'; any other source, or none, resets 'maxV'. Which bound the field
// returns to depends on its own fLower, not on the button.
void TResidueCluster::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  if (eventNumber != mButtonHit) return TCluster::HandleEvent(eventNumber, source, event);
  const bool left = source != nullptr && source->GetIdentifier() == 'left';
  if (auto* field = dynamic_cast<TResidueText*>(FindSubView(left ? 'minV' : 'maxV'))) field->ResetToBound();
}

void RegisterTitleFormatClasses() {
  RegisterClass<TTitleFormat>("TTitleFormat", kTitleFormatClassID);
  RegisterClass<TResidueText>("TResidueText");
  RegisterClass<TResidueCluster>("TResidueCluster");
  RegisterClass<TGraphTitle>("TGraphTitle");
  RegisterClass<TSimpleTitle>("TSimpleTitle");
}
