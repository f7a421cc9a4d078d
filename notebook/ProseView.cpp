/*
 * Shows and edits one styled text in a view: it owns the text object and keeps the engine
 * document's device, scale, scroll, page area and visible area in step with the view's window,
 * frame and zoom. Focusing or drawing first picks the port, then sets scroll and visible area, and
 * the engine draws after that. Edits go to the text object, and a changed height leads back to the
 * frame and the scroller limits. Long texts are laid out in steps at idle time. Three units meet
 * here: unscaled document units, zoomed view units, and drawing coordinates, which are view units
 * less the QuickDraw origin.
 */
#include "notebook/ProseView.h"

#include <algorithm>
#include <map>

#include "app/EditingPreferences.h"
#include "notebook/ProseCommands.h"
#include "notebook/ViewCommands.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/core/Ticks.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Application.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Printing.h"
#include "platform/framework/Window.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "textengine/mac/GrafTextPort.h"

namespace {

// Never destroyed: views may still be deleted while the process ends.
std::map<StyledDoc, TProseView*>& Views() {
  static auto* views = new std::map<StyledDoc, TProseView*>;
  return *views;
}

constexpr ResID kProseAlert = 1002;
constexpr ResID kShortTexts = 1007;
constexpr int16_t kTextTooLongItem = 6;

}  // namespace

// The three switches read the preferences at each call, so a changed preference counts from the
// next question on.
bool TextDragAndDropEnabled() { return EditingPreferences.textDragAndDrop != 0; }
bool FigureDragAndDropEnabled() { return EditingPreferences.notebookDragAndDrop != 0; }
bool FigureRegionHighlighting() { return EditingPreferences.figureRegionSelection != 0; }

// ---- making and copying -----------------------------------------------------------------------

TProseView::TProseView() = default;

TProseView::TProseView(TDocument* document, const VPoint& location, const VPoint& size, SizeDeterminer h,
                       SizeDeterminer v)
    : TDocumentView(nullptr, location, size, h, v) {
  SetDocument(document);
  SetProse(std::make_unique<TProse>());
}

// The copy gets its own clone of the text, so the two views never share a document. The insets and
// the zoom are copied before SetProse runs, because it computes the page area and the scale from
// them. The undo record and the typing command stay with the other view.
TProseView::TProseView(const TProseView& other, TEventHandler* handler)
    : TDocumentView(other, handler),
      fEditable(other.fEditable),
      fFilterInsertedText(other.fFilterInsertedText),
      fFilterTypedChars(other.fFilterTypedChars),
      fReportRefusedChars(other.fReportRefusedChars),
      fTextInsets(other.fTextInsets),
      fApplicableFaces(other.fApplicableFaces),
      fChangeCount(other.fChangeCount),
      fZoom(other.fZoom),
      fFormatAbilities(other.fFormatAbilities) {
  if (other.fProse) SetProse(other.fProse->Clone());
}

TProseView::~TProseView() {
  // The command history releases the commands that refer to this view while it still exists; the
  // typing command is one of them and is only forgotten here.
  ReleaseCommandsOfView(this);
  fTypingCommand = nullptr;
  DisposeProseUndo(fUndo);
  fUndo = nullptr;
  if (StyledDoc doc = GetDoc()) {
    Views().erase(doc);
    // The document may outlive the port of this view: it measures with the default device again.
    SetProseDevice(doc, nullptr);
  }
  fProse.reset();
}

TProseView* TProseView::ViewOfDocument(StyledDoc doc) {
  auto it = Views().find(doc);
  return it != Views().end() ? it->second : nullptr;
}

void TProseView::DidCreateFromResource() {
  TDocumentView::DidCreateFromResource();
  // The text is made after the base class has done its part, because SetProse takes the page area
  // from the view's size.
  SetProse(std::make_unique<TProse>());
}

void TProseView::AddMemorySize(int32_t& total, int32_t ignored, bool includeSelf) const {
  if (includeSelf) total += int32_t(sizeof(TProseView));
  // The base class is told to leave out its own object size: sizeof(TProseView) already includes
  // the base part and would otherwise be counted twice.
  TDocumentView::AddMemorySize(total, ignored, false);
  if (fProse) fProse->AddMemorySize(total, true);
}

// ---- stream -----------------------------------------------------------------------------------

void TProseView::WriteTo(CStream_AC& stream) {
  Require(fProse != nullptr);
  fProse->WriteStyledData(stream);
  stream.WriteBoolean(fFilterInsertedText);
  stream.WriteBoolean(fFilterTypedChars);
  stream.WriteBoolean(fReportRefusedChars);
  stream.WriteLong(fZoom);
  stream.WriteLong(fChangeCount);
}

void TProseView::ReadFrom(CStream_AC& stream) {
  if (!fProse) SetProse(std::make_unique<TProse>());
  fProse->ReadStyledData(stream);
  fFilterInsertedText = stream.ReadBoolean();
  fFilterTypedChars = stream.ReadBoolean();
  fReportRefusedChars = stream.ReadBoolean();
  const int32_t zoom = stream.ReadLong();
  fChangeCount = stream.ReadLong();
  // A zoom no view can show (a divisor outside 1/255..128) is taken as 100 per cent.
  const double divisor = GetMagnificationDivisor(zoom);
  fZoom = divisor > 0.0 && divisor <= 128.0 ? zoom : kMagnification100;
  // The checked zoom is handed to the engine before the areas are computed, since MakePageArea
  // converts the view's size with it. Scale code 0 stands for 100 per cent.
  StyledDoc doc = GetDoc();
  SetProseScale(doc, fZoom == kMagnification100 ? 0 : fZoom, kProseDrawNone);
  SetProseTabBase(doc, -2);
  UpdatePageArea();
  UpdateVisibleArea();
  // Only what is shown first is laid out now (drawing lays out what it draws); the rest follows
  // at idle time, so that a long text opens at once.
  fIdleLayoutThrough = 0;
  AdjustFrame();
}

// One step of the deferred layout; answers whether more is left. fIdleLayoutThrough is the offset
// reached so far, and -1 means finished. With 10000 characters and steps of 4000 it goes 4000,
// 8000, then 10000, which becomes -1, so the third call answers false. A step counts at least one
// character, so that a zero or negative argument still makes progress.
bool TProseView::LayOutSomeMore(int32_t characters) {
  StyledDoc doc = GetDoc();
  if (doc == nullptr || fIdleLayoutThrough < 0) return false;
  const int32_t length = ProseTextLength(doc);
  fIdleLayoutThrough = std::min(length, fIdleLayoutThrough + std::max(1, characters));
  const int32_t before = ProseTextHeight(doc, false);
  LayOutProseThrough(doc, fIdleLayoutThrough);
  if (fIdleLayoutThrough >= length) fIdleLayoutThrough = -1;
  // The frame is adjusted when this step changed the height, and once more at the end, when the
  // height is final.
  if (ProseTextHeight(doc, false) != before || fIdleLayoutThrough < 0) AdjustFrame();
  if (fIdleLayoutThrough < 0) LaidOutWhole();
  return fIdleLayoutThrough >= 0;
}

// ---- text and layout --------------------------------------------------------------------------

void TProseView::SetProse(std::unique_ptr<TProse> prose) {
  // The old document is taken out of the map while it can still be asked for: the assignment below
  // ends the old text object.
  if (StyledDoc old = GetDoc()) Views().erase(old);
  fProse = std::move(prose);
  StyledDoc doc = GetDoc();
  if (doc == nullptr) return;
  Views()[doc] = this;
  // Forgetting the port makes PrepareDevice build a new text port when there is a port, as the new
  // document has not been given one yet. The device and the scale are set before the areas,
  // because layout measures through them.
  fDevicePort = nullptr;
  fTextPort.reset();
  PrepareDevice();
  SetProseScale(doc, fZoom == kMagnification100 ? 0 : fZoom, kProseDrawNone);
  SetProsePageArea(doc, MakePageArea());
  SetProseVisibleArea(doc, MakeVisibleArea());
  SetProseTabBase(doc, -2);
  AdjustFrame();
}

// The page in unscaled document units: the view's size with the zoom taken out, then the insets.
// The insets are added on each side, so right and bottom ones that narrow the page are negative: a
// width of 500 with insets 4 and -4 gives a page from 4 to 496. The page keeps at least one unit
// each way, even when the insets use up the whole view.
std::vector<LongRect> TProseView::MakePageArea() const {
  VRect extent{0, 0, fSize.v, fSize.h};
  if (fZoom != kMagnification100) ScaleLongRect(fZoom, false, extent);
  VRect page{extent.top + fTextInsets.top, extent.left + fTextInsets.left, extent.bottom + fTextInsets.bottom,
             extent.right + fTextInsets.right};
  if (page.right < page.left + 1) page.right = page.left + 1;
  if (page.bottom < page.top + 1) page.bottom = page.top + 1;
  return {page};
}

LongRect TProseView::MakeVisibleArea() const {
  VRect visible;
  // When no part of the view is visible, the whole extent is used instead, so the engine still has
  // an area to work with. The result is moved to drawing coordinates, which is what the engine
  // expects.
  if (!GetVisibleRect(visible)) visible = GetExtent();
  const VPoint origin = GetQDOrigin();
  OffsetVRect(visible, -origin.h, -origin.v);
  return visible;
}

void TProseView::UpdatePageArea() {
  StyledDoc doc = GetDoc();
  if (doc == nullptr) return;
  SetProsePageArea(doc, MakePageArea());
  // Laid out anew as it is drawn, and the rest at idle time.
  fIdleLayoutThrough = 0;
}

void TProseView::UpdateVisibleArea() {
  if (StyledDoc doc = GetDoc()) SetProseVisibleArea(doc, MakeVisibleArea());
}

void TProseView::PrepareDevice() {
  StyledDoc doc = GetDoc();
  if (doc == nullptr) return;
  // Without a window and without a port set for printing or a picture there is no port to ask for;
  // the document then measures with the default device.
  CGrafPtr port = GetWindow() != nullptr || framework::GetFocusPortOverride().port != nullptr ? GetFocusPort() : nullptr;
  // The second test catches a document whose device was changed elsewhere while the port stayed
  // the same.
  if (port != fDevicePort || (port != nullptr && GetProseDevicePort(doc) != fTextPort.get())) {
    fDevicePort = port;
    if (port != nullptr) {
      auto textPort = std::make_unique<CGrafTextPort>(port);
      // The document is switched to the new port before the old one is released by the assignment,
      // so it does not refer to a destroyed port in between.
      SetProseDevice(doc, textPort.get());
      fTextPort = std::move(textPort);
    } else {
      SetProseDevice(doc, nullptr);
      fTextPort.reset();
    }
  }
}

// The engine takes the scroll in unscaled units, so the zoom is taken out of the origin first. The
// visible area depends on the same origin and is therefore renewed along with it.
void TProseView::RecomputeCoordinates() {
  StyledDoc doc = GetDoc();
  if (doc == nullptr) return;
  VPoint scroll = GetQDOrigin();
  if (fZoom != kMagnification100) ScaleLongPoint(fZoom, false, scroll);
  SetProseScroll(doc, scroll);
  UpdateVisibleArea();
}

bool TProseView::Focus() {
  if (!TDocumentView::Focus()) return false;
  PrepareDevice();
  RecomputeCoordinates();
  return true;
}

// Despite the unscaled units of the page area, points given to the engine stay zoomed: just the
// origin is taken off here. EngineToView is the exact reverse.
LongPoint TProseView::ViewToEngine(const VPoint& point) const {
  const VPoint origin = GetQDOrigin();
  return LongPoint{point.v - origin.v, point.h - origin.h};
}

VRect TProseView::EngineToView(const LongRect& rect) const {
  const VPoint origin = GetQDOrigin();
  VRect r = rect;
  OffsetVRect(r, origin.h, origin.v);
  return r;
}

// The width of the whole view in unscaled units, insets included: it undoes what MakePageArea did.
// A page from 4 to 496 with insets 4 and -4 gives 492 + 4 + 4 = 500.
int32_t TProseView::GetPageWidth() const {
  StyledDoc doc = GetDoc();
  if (doc == nullptr) return 0;
  const LongRect bounds = GetProsePageAreaBounds(doc);
  return bounds.Width() + fTextInsets.left - fTextInsets.right;
}

void TProseView::SetPageWidth(int32_t width, bool redraw) {
  StyledDoc doc = GetDoc();
  if (doc == nullptr || width == GetPageWidth()) return;
  LongRect bounds = GetProsePageAreaBounds(doc);
  // A stored frame may be as wide as 32 bits allow: the sum is taken in 64 bits and kept in range.
  const int64_t right = int64_t(bounds.left) + width + fTextInsets.right - fTextInsets.left;
  bounds.right = int32_t(std::clamp<int64_t>(right, int64_t(bounds.left) + 1, INT32_MAX));
  SetProsePageArea(doc, {bounds});
  // With a variable height the frame depends on the new line breaks, so the text is laid out to
  // its end before the frame is adjusted.
  if (GetSizeDeterminer(vSel) == sizeVariable) {
    LayOutProseThrough(doc, ProseTextLength(doc));
    AdjustFrame();
  }
  if (redraw) ForceRedraw();
}

// Without layOutAll the height covers what the engine knows so far and may still grow while idle
// layout is under way. The insets are added as in GetPageWidth.
int32_t TProseView::GetTextHeight(bool layOutAll) const {
  StyledDoc doc = GetDoc();
  if (doc == nullptr) return 0;
  return ProseTextHeight(doc, layOutAll) + fTextInsets.top - fTextInsets.bottom;
}

int32_t TProseView::GetNaturalHeight() const { return GetTextHeight(false); }

VRect TProseView::GetNaturalFrame() const {
  VPoint size;
  if (GetDoc() != nullptr) {
    size = VPoint{GetNaturalHeight(), GetPageWidth()};
    if (fZoom != kMagnification100) ScaleLongPoint(fZoom, true, size);
  }
  // Inside a scroller the view is at least as large as the scroller itself, so a short text still
  // fills the area shown.
  if (TScroller* scroller = GetScroller(true)) {
    size.v = std::max(size.v, scroller->GetSize().v);
    size.h = std::max(size.h, scroller->GetSize().h);
  }
  return VRect{0, 0, size.v, size.h};
}

void TProseView::AdjustFrame() {
  // SetFrame can lead back here through the resizing of views; the flag stops that recursion, and
  // the guard clears it on every way out, exceptions included.
  if (fAdjustingFrame) return;
  fAdjustingFrame = true;
  ScopeGuard done([&] { fAdjustingFrame = false; });
  const bool variableV = GetSizeDeterminer(vSel) == sizeVariable || GetSizeDeterminer(vSel) == sizeFillPages;
  const bool variableH = GetSizeDeterminer(hSel) == sizeVariable || GetSizeDeterminer(hSel) == sizeFillPages;
  if (!variableV && !variableH) return;
  const VRect natural = GetNaturalFrame();
  VRect frame = GetFrame();
  // The top left corner stays and the far edges move. Directions with another size determiner keep
  // their size.
  if (variableV) frame.bottom = frame.top + natural.Height();
  if (variableH) frame.right = frame.left + natural.Width();
  if (frame != GetFrame()) {
    SetFrame(frame, false);
    ForceRedraw();
  }
  UpdateScrollerLimits(false);
}

void TProseView::HeightChanged() {
  AdjustFrame();
  DispatchEvent(kTextHeightChangedEvent, this, nullptr);
}

void TProseView::InvalidateCursor() {
  if (TDispatcher* d = TDispatcher::Get()) d->InvalidateCursor();
}

void TProseView::SuperViewChangedSize(const VPoint& delta, bool invalidate) { SuperViewResized(delta, invalidate); }

void TProseView::SuperViewResized(const VPoint& delta, bool invalidate) {
  const SizeDeterminer h = GetSizeDeterminer(hSel);
  if (h != sizeSuperView && h != sizeRelSuperView) return;
  // The base class is called by name: the override of this method forwards to SuperViewResized and
  // would recurse. It also has to come first, because the page width below is read from the view's
  // new size.
  TDocumentView::SuperViewChangedSize(delta, invalidate);
  if (delta.h != 0) {
    int32_t width = fSize.h;
    if (fZoom != kMagnification100) ScaleLongValue(fZoom, false, width);
    SetPageWidth(width, invalidate);
  }
}

VRect TProseView::GetPageRect(int16_t page, bool scaled) const {
  StyledDoc doc = GetDoc();
  if (doc == nullptr) return VRect{};
  VRect r = GetProsePageAreaRect(doc, page, false);
  if (scaled && fZoom != kMagnification100) ScaleLongRect(fZoom, true, r);
  return r;
}

// Changes the zoom and keeps the same text at the top left. That corner is turned into document
// units with the old zoom and back with the new one: going from 100 to 200 per cent, view position
// 300 is document position 300 and becomes 600. The frame is adjusted in between, so that there is
// room to scroll to the new position.
void TProseView::SetScale(int32_t zoom, bool redraw) {
  VRect visible;
  const bool shown = GetVisibleRect(visible);
  VPoint topLeft{visible.top, visible.left};
  if (shown) ScaleLongPoint(fZoom, false, topLeft);
  fZoom = zoom;
  if (StyledDoc doc = GetDoc()) SetProseScale(doc, zoom == kMagnification100 ? 0 : zoom, kProseDrawNone);
  AdjustFrame();
  if (shown) {
    ScaleLongPoint(fZoom, true, topLeft);
    const VRect r{topLeft.v, topLeft.h, topLeft.v + visible.Height(), topLeft.h + visible.Width()};
    RevealRect(r, VPoint{r.Height(), r.Width()}, redraw);
  }
  if (redraw) ForceRedraw();
}

// ---- characters -------------------------------------------------------------------------------

int32_t TProseView::GetTextLength() const { return fProse ? fProse->GetTextLength() : 0; }

std::string TProseView::GetText(int32_t from, int32_t to) const { return fProse ? fProse->GetText(from, to) : std::string(); }

int32_t TProseView::FindText(int32_t from, int32_t to, const CNotebookSearchState& settings) const {
  return fProse ? fProse->FindText(from, to, settings) : -1;
}

// Answers the mode for an edit that should show at once. It also focuses the view as a side
// effect, so the engine draws with the right port, scroll and visible area; when that fails, the
// edit is made without drawing.
int16_t TProseView::EditDrawMode() {
  if (!IsVisible() || GetWindow() == nullptr) return kProseDrawNone;
  return Focus() ? kProseDrawEngine : kProseDrawNone;
}

void TProseView::ReplaceText(int32_t from, int32_t to, const uint8_t* chars, int32_t count, bool redraw,
                             bool layOutAll) {
  if (!fProse) return;
  const int32_t before = GetTextHeight(false);
  fProse->ReplaceText(from, to, chars, count, redraw ? EditDrawMode() : kProseDrawNone);
  if (layOutAll) LayOutProseThrough(GetDoc(), GetTextLength());
  // The height is compared before and after, so that the frame and the listeners of the height
  // event are bothered just when it really changed.
  if (GetTextHeight(false) != before) HeightChanged();
}

void TProseView::SetTextFromHandle(Handle handle, bool redraw) {
  const size_t size = GetHandleSize(handle);
  // The end 0x7FFFFFFF is beyond any 32-bit text length, so the range covers the whole text. An
  // empty handle is not dereferenced: a null pointer goes along with the count 0.
  ReplaceText(0, 0x7FFFFFFF, reinterpret_cast<const uint8_t*>(size > 0 ? *handle : nullptr), int32_t(size), redraw,
              false);
}

void TProseView::SetTextFromString(const std::string& text, bool redraw) {
  // The text is cut to 255 characters, the length of a Pascal string; longer texts go through
  // SetTextFromHandle.
  const std::string kept = text.substr(0, 255);
  ReplaceText(0, 0x7FFFFFFF, reinterpret_cast<const uint8_t*>(kept.data()), int32_t(kept.size()), redraw, false);
}

void TProseView::CopyTextToHandle(Handle handle) const {
  if (fProse) fProse->WriteTextToHandle(handle);
}

void TProseView::WriteStyledTextToHandle(Handle handle) const {
  if (fProse) fProse->WriteToHandle(handle);
}

void TProseView::ReadStyledTextFromHandle(Handle handle, bool redraw) {
  if (!fProse) SetProse(std::make_unique<TProse>());
  fProse->ReadFromHandle(handle);
  UpdateVisibleArea();
  // This also starts the idle layout again from offset 0, as the text just read has not been laid
  // out.
  UpdatePageArea();
  AdjustFrame();
  if (redraw) ForceRedraw();
}

std::unique_ptr<CStream_AC> TProseView::NewTextStream() {
  Require(fProse != nullptr);
  auto stream = std::make_unique<TProseStream>(GetDoc(), this);
  stream->AddBigEndianFilter();
  return stream;
}

void TProseView::NoteChange(int32_t command) {
  // An undo counts back instead of forward, so two edits and one undo leave the count at 1.
  fChangeCount += command == cProseUndo ? -1 : 1;
  DispatchEvent(kTextChangedEvent, this, nullptr);
}

void TProseView::AppendStreamText(CStream_AC& stream, bool redraw) {
  Require(fProse != nullptr);
  fProse->AppendFromStream(stream);
  LayOutProseThrough(GetDoc(), GetTextLength());
  AdjustFrame();
  if (redraw) ForceRedraw();
}

void TProseView::AppendStoredText(const StoredText& text, bool redraw) {
  Require(fProse != nullptr);
  fProse->AppendStoredText(text);
  // Laid out after the runs are set: they change the widths the lines were broken at.
  LayOutProseThrough(GetDoc(), GetTextLength());
  AdjustFrame();
  if (redraw) ForceRedraw();
}

void TProseView::AppendDataSetText(TDataSet& dataSet, bool redraw) {
  Require(fProse != nullptr);
  fProse->AppendFromDataSet(dataSet);
  LayOutProseThrough(GetDoc(), GetTextLength());
  AdjustFrame();
  if (redraw) ForceRedraw();
}

// ---- selection and highlight ------------------------------------------------------------------

void TProseView::GetSelection(int32_t& start, int32_t& end) const {
  start = end = 0;
  if (StyledDoc doc = GetDoc()) GetProseSelection(doc, start, end);
}

int32_t TProseView::GetSelectionLength() const {
  int32_t start = 0;
  int32_t end = 0;
  GetSelection(start, end);
  return end - start;
}

// Offsets are compared after clamping to the text: with 10 characters and the caret at 10, asking
// for 50 to 60 changes nothing. In that case the typing command goes on, too.
void TProseView::SetSelection(int32_t start, int32_t end, bool redraw) {
  StyledDoc doc = GetDoc();
  if (doc == nullptr) return;
  int32_t s = 0;
  int32_t e = 0;
  GetSelection(s, e);
  const int32_t length = GetTextLength();
  if (s == std::clamp(start, 0, length) && e == std::clamp(end, 0, length)) return;
  // What is typed at a new selection is a new command: the one before knows only its own place.
  EndTyping();
  const int16_t draw = redraw ? EditDrawMode() : kProseDrawNone;
  SetProseSelection(doc, start, end, draw);
  InvalidateCursor();
}

void TProseView::TargetAndSelect(int32_t start, int32_t end, bool redraw) {
  if (!IsTarget()) BecomeTarget();
  // Ended here as well, because SetSelection returns before doing so when the selection is already
  // the one wanted.
  EndTyping();
  SetSelection(start, end, redraw);
}

void TProseView::SelectParagraphs(bool redraw) {
  StyledDoc doc = GetDoc();
  if (doc == nullptr) return;
  int32_t start = 0;
  int32_t end = 0;
  GetSelection(start, end);
  int32_t ps = 0;
  int32_t pe = 0;
  ProseParagraphBounds(doc, start, ps, pe);
  int32_t newEnd = pe;
  // A selection that goes beyond its first paragraph is extended to the end of the one holding its
  // end. With paragraphs 0-10, 10-20 and 20-30, selecting 5 to 25 gives 0 to 30, while 5 to 10
  // gives just 0 to 10.
  if (end > pe) {
    int32_t es = 0;
    ProseParagraphBounds(doc, end, es, newEnd);
  }
  SetSelection(ps, newEnd, redraw);
}

void TProseView::GetHighlightStates(int16_t& selection, int16_t& secondary) const {
  selection = secondary = kProseHighlightInactive;
  if (StyledDoc doc = GetDoc()) GetProseHighlightStates(doc, selection, secondary);
}

void TProseView::SetHighlightStates(int16_t selection, int16_t secondary, bool redraw) {
  StyledDoc doc = GetDoc();
  if (doc == nullptr) return;
  int16_t s = 0;
  int16_t c = 0;
  GetProseHighlightStates(doc, s, c);
  // A 0 asks for no change, so it counts as already met. Returning here also avoids focusing the
  // view for nothing.
  if ((selection == 0 || selection == s) && (secondary == 0 || secondary == c)) return;
  const int16_t draw = redraw ? EditDrawMode() : kProseDrawNone;
  SetProseHighlightStates(doc, selection, secondary, draw);
}

void TProseView::Activate(bool active) {
  TDocumentView::Activate(active);
  ActivationChanged(active);
}

void TProseView::ActivationChanged(bool active) {
  SetHighlightStates(active ? kProseHighlightActive : kProseHighlightInactive, kProseHighlightUnchanged, true);
}

void TProseView::HighlightSelection(HLState from, HLState to) {
  int16_t selection = 0;
  int16_t secondary = 0;
  GetHighlightStates(selection, secondary);
  // The selection's state follows the framework's request just while the caret's state is active.
  if (secondary != kProseHighlightActive) return;
  SetHighlightStates(to == hlOn ? kProseHighlightActive : kProseHighlightInactive, kProseHighlightUnchanged,
                     from != to);
}

void TProseView::EndTyping() {
  if (fTypingCommand != nullptr) fTypingCommand->EndTyping();
  // Forgetting the command is enough here: it is not deleted, since the command history owns it. A
  // second call does nothing.
  fTypingCommand = nullptr;
}

// ---- target and idle --------------------------------------------------------------------------

void TProseView::DoBecomeTarget() {
  const uint32_t caret = GetCaretTime();
  // Idling at half the caret time gives two passes per blink: a caret time of 32 ticks gives 16.
  // Below 4 the frequency is 1, so that halving cannot bring it to 0.
  SetIdleFreq(caret < 4 ? 1 : int32_t(caret / 2));
  TDocumentView::DoBecomeTarget();
}

void TProseView::DoResignTarget() {
  SetIdleFreq(kMaxIdleTime);
  TDocumentView::DoResignTarget();
}

bool TProseView::WantsToBeTarget() { return IsShown() && IsEnabled() && GetDoc() != nullptr; }

bool TProseView::DoIdle(IdlePhase) {
  StyledDoc doc = GetDoc();
  if (doc != nullptr && IsTarget() && IsVisible()) {
    // The focus is put back at the end of this block, before the layout step, which also runs for
    // views that are not the target.
    FocusSaver saver;
    if (Focus()) BlinkProseCaret(doc);
  }
  // About a page and a half of text per idle pass: well under a frame.
  LayOutSomeMore(kIdleLayoutCharacters);
  return false;
}

// ---- drawing and printing ---------------------------------------------------------------------

void TProseView::Draw(const VRect& area) {
  StyledDoc doc = GetDoc();
  if (doc == nullptr) return;
  PrepareDevice();
  RecomputeCoordinates();
  int16_t selection = 0;
  int16_t secondary = 0;
  GetProseHighlightStates(doc, selection, secondary);
  // Pictures and printed pages show the text without its selection.
  const bool plain = framework::IsDrawingIntoPicture() || framework::GetFocusPortOverride().port != nullptr;
  if (plain) SetProseHighlightStates(doc, kProseHighlightInactive, kProseHighlightInactive, kProseDrawNone);
  ScopeGuard restore([&] {
    if (plain) SetProseHighlightStates(doc, selection, secondary, kProseDrawNone);
  });
  // Restricting the range to what the area shows keeps a long text from being laid out in full
  // just to draw one screen.
  DrawProseRange(doc, FirstOffsetIn(area), LastOffsetIn(area), kProseDrawOr);
  int32_t height = GetTextHeight(false);
  if (fZoom != kMagnification100) ScaleLongValue(fZoom, true, height);
  // Drawing may have laid out more text than before and found it taller than the view. During
  // AdjustFrame this is skipped, as the frame is being set already.
  if (height > fSize.v && !fAdjustingFrame) AdjustFrame();
}

namespace {
// Characters of slack around the edges' offsets: an edge point in a figure or between pages finds
// a nearby character, not necessarily the first or last one the area shows.
constexpr int32_t kDrawSlack = 512;
}  // namespace

int32_t TProseView::FirstOffsetIn(const VRect& area) const {
  StyledDoc doc = GetDoc();
  int32_t first = ProseTextLength(doc);
  // Three points along the top edge are asked, because a single one may fall in a figure or a
  // margin; the smallest offset wins. An offset of 900 starts the drawing at 388, and one of 300
  // at 0.
  for (int32_t h : {area.left, (area.left + area.right) / 2, area.right})
    first = std::min(first, ProseOffsetAtPoint(doc, ViewToEngine(VPoint{area.top, h})));
  return std::max(0, first - kDrawSlack);
}

int32_t TProseView::LastOffsetIn(const VRect& area) const {
  StyledDoc doc = GetDoc();
  int32_t last = 0;
  for (int32_t h : {area.left, (area.left + area.right) / 2, area.right})
    last = std::max(last, ProseOffsetAtPoint(doc, ViewToEngine(VPoint{area.bottom, h})));
  return std::min(ProseTextLength(doc), last + kDrawSlack);
}

VCoordinate TProseView::AdjustPageBreak(VHSelect direction, VCoordinate previous, VCoordinate proposed) {
  StyledDoc doc = GetDoc();
  if (doc == nullptr || direction != vSel) return proposed;
  // Pages can break anywhere in the text, so the layout has to be complete first. A break at or
  // below the end of the text cuts no line and stays as proposed.
  int32_t height = GetTextHeight(true);
  if (fZoom != kMagnification100) ScaleLongValue(fZoom, true, height);
  if (proposed >= height) return proposed;
  // The line under the point 4 points in from the left edge at the break's height.
  int32_t inset = 4;
  if (fZoom != kMagnification100) ScaleLongValue(fZoom, true, inset);
  const int32_t offset = ProseOffsetAtPoint(doc, ViewToEngine(VPoint{proposed, inset}));
  const LongRect line = ProseLineBoundsAt(doc, offset);
  VPoint top{line.top, line.left};
  if (fZoom != kMagnification100) ScaleLongPoint(fZoom, true, top);
  // The break moves up to the top of the line it would cut: with the previous break at 0, a
  // proposed 700 inside a line starting at 690 becomes 690. A line that starts at or above the
  // previous break is cut all the same, since moving there would give an empty page.
  if (top.v > previous && top.v < proposed) return top.v;
  return proposed;
}

void TProseView::RevealSelection(bool redraw) {
  StyledDoc doc = GetDoc();
  if (doc == nullptr || GetWindow() == nullptr) return;
  int32_t start = 0;
  int32_t end = 0;
  GetSelection(start, end);
  RevealOffset(start, false, redraw);
}

void TProseView::RevealOffset(int32_t offset, bool direct, bool redraw) {
  StyledDoc doc = GetDoc();
  if (doc == nullptr) return;
  // The bounds are measured through the device: the last one may have been an offscreen port of a
  // picture that is gone since.
  PrepareDevice();
  const int32_t length = GetTextLength();
  // Measures the character before the offset, or the first one at offset 0: offset 10 gives the
  // range 9 to 10. When the range has no bounds, as in an empty text, the line at the offset
  // serves instead.
  const int32_t from = std::max(0, offset - 1);
  const int32_t to = std::clamp(std::max(offset, 1), 0, length);
  LongRect bounds;
  if (!ProseRangeBounds(doc, from, std::max(from, to), bounds)) bounds = ProseLineBoundsAt(doc, offset);
  const int16_t page = ProsePageAt(doc, offset);
  VRect pageRect = GetPageRect(std::max<int16_t>(1, page), false);
  // The height is that of the text found, but the width is the whole page with 4 points on either
  // side, so that revealing shows full lines where they fit.
  VRect r{bounds.top, pageRect.left - 4, bounds.bottom, pageRect.right + 4};
  if (fZoom != kMagnification100) ScaleLongRect(fZoom, true, r);
  VRect visible;
  if (!GetVisibleRect(visible)) return;
  VRect inside;
  if (SectVRect(r, visible, inside) && inside == r) return;
  const int32_t third = visible.Height() / 3;
  // A third of the visible height is kept above and below the top of the line, for context: with
  // 300 visible and the line at 1000, the band is 900 to 1100.
  VRect band{r.top - third, r.left, r.top + third, r.right};
  if (!direct) {
    RevealRect(band, VPoint{band.Height(), band.Width()}, redraw);
    return;
  }
  TScroller* scroller = GetScroller(true);
  if (scroller == nullptr) return;
  // What the scroller shows, in this view's coordinates: its extent moved by its scroll, less
  // where this view lies in it.
  VRect extent = scroller->GetExtent();
  const VPoint scrolled = scroller->GetSubViewTranslation();
  OffsetVRect(extent, scrolled.h - fLocation.h - fTranslation.h, scrolled.v - fLocation.v - fTranslation.v);
  // The smallest move along one axis that shows the band, or as much of it as fits. For the band
  // 900 to 1100 and an extent of 0 to 300 it is 900 + 200 - 300 = 800; from an extent of 2000 to
  // 2300 it is 1100 - 200 - 2000 = -1100.
  auto axis = [](int32_t bStart, int32_t bEnd, int32_t eStart, int32_t eEnd) {
    const int32_t s = std::min(bEnd - bStart, eEnd - eStart);
    if (bStart + s - eEnd > 0) return bStart + s - eEnd;
    if (bEnd - s - eStart < 0) return bEnd - s - eStart;
    return 0;
  };
  const VPoint delta{axis(band.top, band.bottom, extent.top, extent.bottom),
                     axis(band.left, band.right, extent.left, extent.right)};
  if (delta.v != 0 || delta.h != 0) scroller->ScrollBy(delta, redraw);
}

// ---- edits ------------------------------------------------------------------------------------

void TProseView::SetStyleOverRange(int32_t from, int32_t to, const ProseTextStyle& style, bool redraw, bool layOutAll) {
  if (!fProse) return;
  const int32_t before = GetTextHeight(layOutAll);
  fProse->SetTextStyle(from, to, style, redraw ? EditDrawMode() : kProseDrawNone);
  if (GetTextHeight(layOutAll) != before) HeightChanged();
  // Counted after the change is made and the frame has followed, so listeners to the change event
  // find the view up to date.
  NoteChange(kStyleChangeCode);
}

void TProseView::SetStyleOverSelection(const ProseTextStyle& style, bool selectionOnly, bool redraw, bool layOutAll) {
  int32_t start = 0;
  int32_t end = 0;
  GetSelection(start, end);
  if (!selectionOnly) {
    start = 0;
    end = GetTextLength();
  }
  SetStyleOverRange(start, end, style, redraw, layOutAll);
}

void TProseView::SetParagraphOverRange(int32_t from, int32_t to, uint8_t justification, bool redraw) {
  if (!fProse) return;
  const int32_t before = GetTextHeight(false);
  fProse->SetJustification(from, to, justification, redraw ? EditDrawMode() : kProseDrawNone);
  if (GetTextHeight(false) != before) HeightChanged();
  NoteChange(kStyleChangeCode);
}

void TProseView::PrepareUndo(int16_t verb) {
  // The view holds one undo record at a time and owns it: preparing a new one gives up the last,
  // and without a document none is left.
  DisposeProseUndo(fUndo);
  fUndo = nullptr;
  if (StyledDoc doc = GetDoc()) fUndo = PrepareProseUndo(doc, verb);
}

void TProseView::PerformUndo(bool redraw) {
  StyledDoc doc = GetDoc();
  if (doc == nullptr || fUndo == nullptr) return;
  // The engine keeps the reverse step in the same record, so that a redo undoes the undo.
  PerformProseUndo(doc, fUndo, redraw ? EditDrawMode() : kProseDrawNone);
}

void TProseView::AlertTextTooLong(int32_t removed) {
  ParamText(std::to_string(removed), GetIndString(kShortTexts, kTextTooLongItem));
  Alert(kProseAlert);
}

void RegisterProseViewClasses() {
  // The engine is set up before the class is registered, since a view creates an engine document
  // as soon as it gets its text.
  InitProseEngine();
  RegisterClass<TProseView>("TProseView");
}
