/*
 * Implements the parts of a results view: shared selection, highlighting and style handling, then
 * labels, titles and axis labels. A part receives its result through SetResultsItem, and the text
 * parts draw nothing until fItem is set. In layout, ReserveLayoutSpace adds a label's line height
 * to the margins and PlaceInLayout later takes a strip of that same height, so both must rely on
 * GetTextHeight. Formats reach a part through ApplyFormat, directly or from a style sheet, and
 * CPartPen and CPartTextStyle do the conversion to format attributes and stream records.
 */
#include "analysis/OutputParts.h"

#include "analysis/AxisFormat.h"
#include "analysis/GraphResults.h"
#include "analysis/GraphSelection.h"
#include "analysis/TitleFormat.h"
#include "analysis/VerticalText.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/gfx/QuickDraw.h"
#include "ui/DrawingUtilities.h"
#include "ui/ShapeView.h"
#include "ui/StyleSheet.h"
#include "ui/WorkPort.h"

namespace {

// Four ASCII blanks: the entry for parts that have none under their own identifier.
constexpr OSType kBlankStyleKey = 0x20202020;

// Counts the entries of the sheet under the key (to know whether one follows the first).
bool HasSecondStyle(const TStyleSheet& sheet, OSType key) {
  int32_t count = 0;
  // The sheet counts from 1, and the count rises only when the key matches, because && skips the
  // increment otherwise.
  for (ArrayIndex_AC i = 1; i <= sheet.GetCount(); ++i)
    if (sheet.At(i)->key == key && ++count == 2) return true;
  return false;
}

}  // namespace

// Uses the font metrics of the current port, so the caller must set the text style first.
void DrawStringInBox(const Str255& text, const Rect& box, int16_t justification) {
  FontInfo info;
  GetFontInfo(&info);
  DrawJustifiedString(text, box, info.ascent, justification, 0, true);
}

int16_t MeasureLineHeight(int16_t font, int16_t size, Style face) {
  // The saver comes first so that the font changes below are made in the work port and not in the
  // one being drawn.
  CPortSaver saver(GetWorkPort());
  TextFont(font);
  TextSize(size);
  TextFace(StyleParameter(face));
  TextMode(srcOr);
  FontInfo info;
  GetFontInfo(&info);
  return int16_t(info.ascent + info.descent + info.leading);
}

TGraphResults* AsGraphResults(TAnalysisResults* item) {
  if (item == nullptr) return nullptr;
  auto* graph = dynamic_cast<TGraphResults*>(item);
  // Thrown rather than returned as null, so callers can take a null answer to mean that there was
  // no item.
  if (graph == nullptr) RequireThrow();
  return graph;
}

bool IsGraphResultsOrNone(TAnalysisResults* item) {
  return item == nullptr || dynamic_cast<TGraphResults*>(item) != nullptr;
}

VRect ContainerRect(TView* container) {
  if (container == nullptr) return VRect{};
  if (auto* shape = dynamic_cast<TShapeView*>(container)) return shape->GetShapeRect();
  return container->GetExtent();
}

// Components are unsigned 16-bit values stored as signed ones. The casts keep the bits: 65535 is
// written as -1 and ReadPartColor turns it back into 65535.
void WritePartColor(CStream_AC& stream, const RGBColor& color) {
  stream.WriteShort(int16_t(color.red));
  stream.WriteShort(int16_t(color.green));
  stream.WriteShort(int16_t(color.blue));
}

void ReadPartColor(CStream_AC& stream, RGBColor& color) {
  color.red = uint16_t(stream.ReadShort());
  color.green = uint16_t(stream.ReadShort());
  color.blue = uint16_t(stream.ReadShort());
}

void WritePartPattern(CStream_AC& stream, const FillPatternRecord& pattern) {
  stream.WriteByte(pattern.filled);
  stream.WriteBytes(pattern.pattern.pat, 8);
}

void ReadPartPattern(CStream_AC& stream, FillPatternRecord& pattern) {
  pattern.filled = stream.ReadByte() != 0 ? 1 : 0;
  stream.ReadBytes(pattern.pattern.pat, 8);
}

// ---- CPartPen ----

FillPatternRecord CPartPen::SolidPattern() {
  FillPatternRecord record;
  record.filled = 1;
  GetQDGlobalsBlack(&record.pattern);
  return record;
}

void CPartPen::AddTo(TFormatString& format) const {
  SetFormatRGB(format, kFormatPenColor, color);
  SetFormatFillPattern(pattern, format, true);
}

// Each value is fetched into a copy and stored only when the format really holds it, so a missing
// attribute leaves the pen as it was. The answer is true even if the value found equals the old
// one.
bool CPartPen::TakeFrom(const TFormatString& format) {
  bool any = false, has = false;
  RGBColor newColor = color;
  if (GetFormatPenColor(newColor, format, has) && has) {
    color = newColor;
    any = true;
  }
  FillPatternRecord newPattern = pattern;
  if (GetFormatFillPattern(newPattern, format, has) && has) {
    pattern = newPattern;
    any = true;
  }
  return any;
}

// The record is 15 bytes: 6 of colour, 1 flag and 8 of pattern. Read must take them in the same
// order.
void CPartPen::Write(CStream_AC& stream) const {
  WritePartColor(stream, color);
  WritePartPattern(stream, pattern);
}

void CPartPen::Read(CStream_AC& stream) {
  ReadPartColor(stream, color);
  ReadPartPattern(stream, pattern);
}

// ---- CPartTextStyle ----

void CPartTextStyle::SetUp() const {
  TextMode(srcOr);
  TextFont(font);
  TextSize(size);
  // QDFace keeps only the low seven style bits, so a set of 0x101 reaches QuickDraw as 1, bold;
  // the full value stays in the record.
  TextFace(StyleParameter(QDFace()));
}

int16_t CPartTextStyle::LineHeight() const { return MeasureLineHeight(font, size, QDFace()); }

void CPartTextStyle::AddTo(TFormatString& format, uint8_t colorTag) const {
  SetFormatRGB(format, colorTag, color);
  SetFormatShort(format, kFormatFont, font);
  SetFormatShort(format, kFormatSize, size);
  SetFormatTextFace(format, face);
}

bool CPartTextStyle::TakeFrom(const TFormatString& format, uint8_t colorTag) {
  bool any = false, has = false;
  RGBColor newColor = color;
  // Only the pen colour tag uses the pen lookup; any other tag is read as the text foreground
  // colour.
  const bool found = colorTag == kFormatPenColor ? GetFormatPenColor(newColor, format, has)
                                                  : GetFormatTextForeColor(newColor, format, has);
  if (found && has) {
    color = newColor;
    any = true;
  }
  int16_t value = 0;
  if (GetFormatShort(format, kFormatFont, value, has) && has) {
    font = value;
    any = true;
  }
  if (GetFormatShort(format, kFormatSize, value, has) && has) {
    size = value;
    any = true;
  }
  TextFaceRecord newFace = face;
  // Cleared so that a true left over from the size lookup cannot pass for a face value.
  has = false;
  if (GetFormatTextFace(newFace, format, has) && has) {
    face = newFace;
    any = true;
  }
  return any;
}

// Read mirrors this order field by field. The record carries no version, so a change to one side
// alone would misread stored formats.
void CPartTextStyle::Write(CStream_AC& stream) const {
  WritePartColor(stream, color);
  stream.WriteShort(font);
  stream.WriteShort(size);
  stream.WriteLong(int32_t(face.applicable));
  stream.WriteLong(int32_t(face.set));
  stream.WriteLong(int32_t(face.uniform));
}

void CPartTextStyle::Read(CStream_AC& stream) {
  ReadPartColor(stream, color);
  font = stream.ReadShort();
  size = stream.ReadShort();
  face.applicable = uint32_t(stream.ReadLong());
  face.set = uint32_t(stream.ReadLong());
  face.uniform = uint32_t(stream.ReadLong());
}

// ---- TOutputPart ----------------------------------------------------------------------------------

TOutputPart::TOutputPart(const TOutputPart& other, TEventHandler* handler) : TOutputView(other, handler), fItem(other.fItem) {
  // A copy is selectable as its original was, and starts unselected.
  if (TGraphSelectorBehavior* selector = other.GetSelector()) AddBehavior(new TGraphSelectorBehavior(selector->GetAntsMode()));
}

// Parts made from a resource get their selector here, and copies get theirs in the copy
// constructor. A part without one counts as unselected, and selecting it does nothing.
void TOutputPart::DidCreateFromResource() {
  TOutputView::DidCreateFromResource();
  AddBehavior(new TGraphSelectorBehavior(false));
}

TGraphSelectorBehavior* TOutputPart::GetSelector() const {
  return dynamic_cast<TGraphSelectorBehavior*>(GetBehaviorWithIdentifier(kGraphSelectorID));
}

bool TOutputPart::IsPartSelected() {
  TGraphSelectorBehavior* selector = GetSelector();
  return selector != nullptr && selector->IsActiveState();
}

void TOutputPart::SetPartSelected(bool on) {
  if (TGraphSelectorBehavior* selector = GetSelector()) selector->SetActiveState(on);
}

void TOutputPart::DeselectAll(bool redraw) {
  (void)redraw;
  if (IsPartSelected()) SetPartSelected(false);
}

void TOutputPart::SetResultsItem(TAnalysisResults* item) {
  TOutputView::SetResultsItem(item);
  // Another class of result leaves fItem null, and the text parts then behave as if they had no
  // results.
  fItem = dynamic_cast<TNotebookResults*>(item);
}

void TOutputPart::GetContentRect(Rect& rect) { rect = ViewToQDRect(GetExtent()); }

// Tests the virtual content rectangle, so a label answers only around its text. The top and left
// edges count as inside, the bottom and right do not: in a box from 0 to 10, 0 hits and 10 misses,
// so parts that touch never both claim a point.
bool TOutputPart::ContainsPoint(const VPoint& where) {
  if (!IsShown()) return false;
  Rect content;
  GetContentRect(content);
  const VRect r = QDToViewRect(content);
  return where.v >= r.top && where.v < r.bottom && where.h >= r.left && where.h < r.right;
}

void TOutputPart::SetFrame(const VRect& frame, bool invalidate) {
  // Read before the inherited call overwrites it. Only a change of size forces a redraw, since the
  // content is laid out from the extent; a plain move does not.
  const VRect old = GetFrame();
  TOutputView::SetFrame(frame, invalidate);
  if (old.Width() != frame.Width() || old.Height() != frame.Height()) ForceRedraw();
}

void TOutputPart::GetHighlightRegion(RgnHandle region) {
  Rect content;
  GetContentRect(content);
  RectRgn(region, &content);
}

void TOutputPart::DoHighlightSelection(HLState fromHL, HLState toHL) {
  if (fromHL == toHL) return;
  RgnHandle region = NewRgn();
  GetHighlightRegion(region);
  // The sum is the same in both directions, so off to dim and dim to off share a branch. The frame
  // is drawn in exclusive-or mode, so drawing it a second time erases it.
  const int32_t sum = int32_t(fromHL) + int32_t(toHL);
  if (sum == hlOff + hlDim) {
    PenNormal();
    PenMode(patXor);
    // QuickDraw sets this bit again after drawing, so it is cleared just before the call that
    // should use the highlight colour.
    LMSetHiliteMode(uint8_t(LMGetHiliteMode() & ~kHiliteModeBit));
    FrameRgn(region);
  } else if (sum == hlOff + hlOn || sum == hlDim + hlOn) {
    PenNormal();
    LMSetHiliteMode(uint8_t(LMGetHiliteMode() & ~kHiliteModeBit));
    InvertRgn(region);
  }
  DisposeRgn(region);
}

void TOutputPart::AddToStyleSheet(TStyleSheet& sheet, int16_t part) {
  TFormatString format;
  GetSelectionFormat(format, part);
  sheet.AddStyle(GetIdentifier(), format);
}

void TOutputPart::ApplyStyleSheet(const TStyleSheet* sheet, int16_t part, bool redraw) {
  if (sheet == nullptr) return;
  TFormatString format;
  // The part's own identifier wins over the blank entry. If two entries share a key, the first
  // part takes one and removes it, and the next part finds the other. The last entry stays, so
  // further parts with that identifier all receive it.
  if (sheet->GetStyle(GetIdentifier(), format)) {
    ApplyFormat(&format, part, redraw);
    // The sheet is the results view's own copy: taking the entry lets the next part with the
    // same identifier find the next one.
    if (HasSecondStyle(*sheet, GetIdentifier())) const_cast<TStyleSheet*>(sheet)->RemoveStyle(GetIdentifier());
  } else if (sheet->GetStyle(kBlankStyleKey, format)) {
    ApplyFormat(&format, part, redraw);
  }
}

// ---- TOutputLabel ---------------------------------------------------------------------------------

TOutputLabel::TOutputLabel(const TOutputLabel& other, TEventHandler* handler)
    : TOutputPart(other, handler), fStyle(other.fStyle), fHorizontal(other.fHorizontal) {}

// A hidden label answers 0, so it reserves no margin and is placed in a strip without height.
// Subclasses change this through IsLabelShown.
int16_t TOutputLabel::GetTextHeight() { return IsLabelShown() ? fStyle.LineHeight() : 0; }

void TOutputLabel::GetContentRect(Rect& rect) {
  int32_t width = 0;
  {
    CPortSaver saver(GetWorkPort());
    fStyle.SetUp();
    width = StringWidth(GetText());
  }
  // Rounded up to a multiple of 8: a width of 50 becomes 56, and 48 stays 48.
  width = (width + 7) & ~7;
  rect = ViewToQDRect(GetExtent());
  // Half of the spare room goes to each end: in an extent 200 wide, a width of 56 gives insets of
  // 72. Text longer than the extent makes the inset negative and the box grows past the extent. A
  // vertical label does the same along its height.
  if (fHorizontal) InsetRect(&rect, int16_t((int32_t(rect.right) - rect.left - width) / 2), 0);
  else InsetRect(&rect, 0, int16_t((int32_t(rect.bottom) - rect.top - width) / 2));
}

void TOutputLabel::Draw(const VRect& area) {
  (void)area;
  VRect visible;
  if (fItem == nullptr || !GetVisibleRect(visible)) return;
  const Str255 text = GetText();
  // Text is centred in the whole extent; the narrower content rectangle serves only for hits and
  // highlighting.
  const Rect box = ViewToQDRect(GetExtent());
  PenNormal();
  RGBForeColor(&fStyle.color);
  fStyle.SetUp();
  if (fHorizontal) DrawStringInBox(text, box, 1);
  else DrawVerticalText(text, box, 1, true);
}

bool TOutputLabel::ReserveLayoutSpace(LayoutMargins& stacked, LayoutMargins& overhang) {
  (void)overhang;
  const int16_t h = GetTextHeight();
  // Adds to what other parts have reserved on that edge: 12 already at the bottom and a height of
  // 15 make 27.
  if (IsHorizontalCode()) stacked.bottom = int16_t(stacked.bottom + h);
  else stacked.left = int16_t(stacked.left + h);
  return true;
}

void TOutputLabel::GetSelectionFormat(TFormatString& format, int16_t part) {
  TOutputPart::GetSelectionFormat(format, part);
  fStyle.AddTo(format, kFormatTextForeColor);
}

void TOutputLabel::ApplyFormat(const TFormatString* format, int16_t part, bool redraw) {
  TOutputPart::ApplyFormat(format, part, redraw);
  // TakeFrom stands before the redraw test, so the style is taken even when no redraw is asked
  // for.
  if (format != nullptr && fStyle.TakeFrom(*format, kFormatTextForeColor) && redraw) ForceRedraw();
}

void TOutputLabel::WriteFormatData(CStream_AC& stream, int16_t part) {
  (void)part;
  fStyle.Write(stream);
}

void TOutputLabel::ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) {
  (void)part;
  fStyle.Read(stream);
  if (redraw) ForceRedraw();
}

// ---- TOutputTitle ---------------------------------------------------------------------------------

void TOutputTitle::SetResultsItem(TAnalysisResults* item) {
  TOutputLabel::SetResultsItem(item);
  // A title runs horizontally whatever its part code, unlike an axis label.
  if (fItem != nullptr) fHorizontal = true;
  ForceRedraw();
}

Str255 TOutputTitle::GetText() {
  if (fItem == nullptr || fItem->GetTitleFormat() == nullptr) return Str255();
  return fItem->GetTitleFormat()->GetTitle();
}

// The title format's own flag and the view's visibility must both allow it; either one alone can
// bring the reserved height to 0.
bool TOutputTitle::IsLabelShown() {
  return fItem != nullptr && fItem->GetTitleFormat() != nullptr && fItem->GetTitleFormat()->IsShown() && IsShown();
}

bool TOutputTitle::ReserveLayoutSpace(LayoutMargins& stacked, LayoutMargins& overhang) {
  (void)overhang;
  // Reserves at the top without looking at the part code, matching the strip that PlaceInLayout
  // takes there.
  stacked.top = int16_t(stacked.top + GetTextHeight());
  return true;
}

void TOutputTitle::PlaceInLayout(const LayoutMargins& stacked, const LayoutMargins& overhang) {
  (void)stacked;
  (void)overhang;
  VRect frame = ContainerRect(GetSuperView());
  // The strip spans the container's full width, and a hidden title collapses to an empty frame
  // instead of keeping its old place.
  frame.bottom = frame.top + GetTextHeight();
  SetFrame(frame, true);
}

// ---- TAxisLabel -----------------------------------------------------------------------------------

void TAxisLabel::SetResultsItem(TAnalysisResults* item) {
  // The results may have replaced (and so destroyed) the format since.
  StopDependingOn(fFormat);
  fFormat = nullptr;
  TOutputLabel::SetResultsItem(item);
  // A null item passes and leaves no format, so the label has no text and takes no space. A result
  // that is not a graph throws here.
  if (TGraphResults* graph = AsGraphResults(item)) {
    fFormat = IsHorizontalCode() ? graph->GetXAxis() : graph->GetYAxis();
    // Registered with the new format so that the label is told of its changes; the next
    // SetResultsItem withdraws from it first.
    if (fFormat != nullptr) fFormat->AddDependent(this);
    fHorizontal = IsHorizontalCode();
  }
  ForceRedraw();
}

Str255 TAxisLabel::GetText() {
  if (fItem == nullptr || fFormat == nullptr) return Str255();
  return fFormat->GetTitle();
}

bool TAxisLabel::IsLabelShown() { return fItem != nullptr && fFormat != nullptr && fFormat->fShowTitle && IsShown(); }

bool TAxisLabel::ReserveLayoutSpace(LayoutMargins& stacked, LayoutMargins& overhang) {
  return TOutputLabel::ReserveLayoutSpace(stacked, overhang);
}

void TAxisLabel::PlaceInLayout(const LayoutMargins& stacked, const LayoutMargins& overhang) {
  (void)stacked;
  (void)overhang;
  TView* super = GetSuperView();
  if (super == nullptr) return;
  VRect frame = super->GetExtent();
  const int16_t h = GetTextHeight();
  if (IsHorizontalCode()) {
    // A legend in the same group has the bottom strip: the title goes just above it, as the
    // reservations of both allow, rather than over it.
    if (auto* legend = dynamic_cast<TOutputLabel*>(super->FindSubView('Lege')); legend != nullptr && legend != this)
      frame.bottom -= legend->GetTextHeight();
    // In an extent 200 high with a legend of 15 and a title of 12, the bottom moves to 185 and the
    // top to 173. A hidden legend has height 0 and shifts nothing.
    frame.top = frame.bottom - h;
  } else {
    // The vertical title takes a strip one line height wide along the left edge, over the full
    // height of the extent.
    frame.right = frame.left + h;
  }
  SetFrame(frame, true);
}
