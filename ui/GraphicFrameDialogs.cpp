/*
 * Runs three modal dialogs, for a graphic frame, an arrow head's size and corner rounding, and
 * implements the custom views inside them. The dialog functions load the controls, pose the window
 * and copy the values back unless 'cncl' dismissed it; the window closes only as the function
 * returns, so the controls can still be read. In the frame dialog a pressed line control becomes
 * the target, palette commands change its stroke, and its change event makes the editor reread the
 * controls and update the preview. The editor also rereads them on idle, which catches edits that
 * send no event handled here.
 */
#include "ui/GraphicFrameDialogs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/core/Exceptions.h"
#include "platform/core/Ticks.h"
#include "platform/framework/Application.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Tracker.h"
#include "platform/framework/ViewServer.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/resources/Resources.h"
#include "ui/DocumentView.h"
#include "ui/FormatManager.h"
#include "ui/FormatString.h"
#include "ui/PrimaryWindow.h"

namespace {

// With all bits set, the pen paints solid foreground colour; a new TStrikeControl starts with this
// pattern.
Pattern SolidPattern() {
  Pattern p;
  std::memset(p.pat, 0xFF, sizeof p.pat);
  return p;
}

// Follows a press in the arrow sample: the head takes its length and width from the mouse.
class TArrowSizeTracker : public TTracker {
 public:
  TArrowSizeTracker(TArrowSizeControl* control, const VPoint& where)
      : TTracker(cNoCommand, control, false, false, nullptr, control, nullptr, where), fControl(control) {
    // With no hysteresis the smallest drag already counts. ConstrainPoint limits the mouse to the
    // inset sample area itself, so the base class's own constraint is switched off.
    fHysteresis = VPoint{0, 0};
    fConstrainToView = false;
  }
  void ConstrainPoint(TrackPhase, const VPoint&, const VPoint&, VPoint& next, bool) override {
    fControl->ConstrainTrackedPoint(next);
  }
  void DrawFeedback(const VPoint&, const VPoint&, const VPoint&, bool turnItOn, bool moved) override {
    fControl->DrawTrackingFeedback(turnItOn, moved);
  }
  // The control does its release step before null is returned, which ends the tracking; until then
  // the same tracker stays in charge.
  TTracker* TrackMouse(TrackPhase phase, VPoint&, VPoint&, VPoint& next, bool moved) override {
    fControl->TrackMouseStep(phase, next, moved);
    return phase == trackRelease ? nullptr : this;
  }

 private:
  TArrowSizeControl* fControl;
};

// Follows a press in a line control: it becomes the keyboard target on release.
class TStrikeTracker : public TTracker {
 public:
  TStrikeTracker(TStrikeControl* control, const VPoint& where)
      : TTracker(cNoCommand, control, false, false, nullptr, control, nullptr, where), fControl(control) {}
  TTracker* TrackMouse(TrackPhase phase, VPoint&, VPoint&, VPoint&, bool) override {
    if (phase == trackRelease) {
      fControl->BecomeTarget();
      return nullptr;
    }
    return this;
  }

 private:
  TStrikeControl* fControl;
};

template <class T>
T* FindAs(TView* root, IDType id) {
  return RequireCast<T>(root->FindSubView(id));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The arrow sample

void TArrowSizeControl::Draw(const VRect& area) {
  DrawArrowSample(fLength, fWidth, fLineWidth);
  TControl::Draw(area);
}

bool TArrowSizeControl::DoMouseCommand(const VPoint& where, TToolboxEvent*, const VPoint&) {
  // The posted tracker carries the whole drag and writes into this control's fields, so the
  // control has to outlive it. No pointer to it is kept here.
  PostCommand(new TArrowSizeTracker(this, where));
  return true;
}

void TArrowSizeControl::DrawArrowSample(int16_t a, int16_t w, int16_t c) {
  Rect r = ViewToQDRect(GetExtent());
  InsetRect(&r, 6, 6);
  // The shaft is centred on e. With e = 30 and a line width of 4, y1 is 28 and y2 is 31, four rows
  // counting both ends.
  const int16_t e = int16_t((r.top + r.bottom) / 2);
  const int16_t y1 = int16_t(e - c / 2);
  const int16_t y2 = int16_t(c + e - c / 2 - 1);
  // Halving drops the odd unit: a width of 5 gives 2 above and 2 below the middle row, five rows
  // once framed.
  const int16_t t = int16_t(w / 2);
  PolyHandle poly = OpenPoly();
  MoveTo(r.left, y2);
  LineTo(r.left, y1);
  LineTo(int16_t(r.right - a), y1);
  LineTo(int16_t(r.right - a), int16_t(e - t));
  LineTo(r.right, e);
  LineTo(int16_t(r.right - a), int16_t(e + t));
  LineTo(int16_t(r.right - a), y2);
  LineTo(r.left, y2);
  ClosePoly();
  PaintPoly(poly);
  // The frame adds the bottom and right edge pixels that painting leaves out. With a line width of
  // 1, y1 equals y2, so the shaft has no interior and shows through its frame alone.
  FramePoly(poly);
  KillPoly(poly);
}

// The inset matches the 6 used by DrawArrowSample. For an extent 100 wide and 60 high the point
// stays within 6 to 94 and 6 to 54, so TrackMouseStep yields lengths of 6 to 94 and widths of 0 to
// 48. The extent must be at least 12 each way, since std::clamp needs its lower bound not above
// the upper one.
void TArrowSizeControl::ConstrainTrackedPoint(VPoint& point) const {
  VRect r = GetExtent();
  InsetVRect(r, 6, 6);
  point.v = std::clamp(point.v, r.top, r.bottom);
  point.h = std::clamp(point.h, r.left, r.right);
}

// Erasing is drawing the same arrow in white, so this must be called while the fields still hold
// the size that is on screen. Without movement nothing is drawn, which avoids flicker. The pen is
// saved and put back because the mode and pattern are changed.
void TArrowSizeControl::DrawTrackingFeedback(bool turnItOn, bool mouseDidMove) {
  if (!mouseDidMove) return;
  PenState pen;
  GetPenState(&pen);
  Pattern pattern;
  if (turnItOn) GetQDGlobalsBlack(&pattern);
  else GetQDGlobalsWhite(&pattern);
  PenMode(patCopy);
  PenPat(&pattern);
  DrawArrowSample(fLength, fWidth, fLineWidth);
  SetPenState(&pen);
}

void TArrowSizeControl::TrackMouseStep(int16_t phase, const VPoint& point, bool moved) {
  // At the press this erases the resting arrow with its old size, before the fields change below;
  // at the release it draws in black.
  if (phase == trackPress || phase == trackRelease) {
    DrawTrackingFeedback(phase == trackRelease, true);
  }
  if (phase == trackPress || moved) {
    const VRect extent = GetExtent();
    // The 64-bit arithmetic keeps the difference and the doubled coordinate from overflowing
    // before they are clamped to 16 bits. The width is twice the distance from the middle: in an
    // extent from 0 to 60, v = 40 gives |80 - 60| = 20, and v = 20 gives the same.
    fLength = ClampToShort(int64_t(extent.right) - point.h);
    fWidth = ClampToShort(std::llabs(2 * int64_t(point.v) - (int64_t(extent.top) + extent.bottom)));
  }
  // The samples drawn and erased while tracking leave traces where they crossed: the final one
  // is drawn again whole.
  if (phase == trackRelease) ForceRedraw();
}

// ---------------------------------------------------------------------------------------------
// A line of a frame

TStrikeControl::TStrikeControl() : fPattern(SolidPattern()) {}

// Dispatches no change event, so FrameToDialog can load the lines without triggering a sample
// refresh for each one.
void TStrikeControl::SetStroke(int16_t width, const Pattern& pattern, const RGBColor& color, bool redraw) {
  fWidth = width;
  fPattern = pattern;
  fColor = color;
  if (redraw) ForceRedraw();
}

// Both the command handling and the menu marking start from this, so a palette command is applied
// to the same attributes that the palettes show.
void GetStrikeFormat(const TStrikeControl& control, TFormatString& format) {
  SetFormatRGB(format, kFormatColor, control.GetColor());
  SetFormatShort(format, kFormatPenWidth, control.GetWidth());
  FillPatternRecord record;
  record.filled = 1;
  record.pattern = control.GetPattern();
  SetFormatFillPattern(record, format, true);
}

bool TStrikeControl::HandleMenuCommand(CommandNumber command) {
  MFormatMenus* menus = GetFormatMenus();
  // Commands that are not format commands, or arrive when there are no format menus, go to the
  // base class.
  if (menus == nullptr || !menus->IsFormatCommand(command)) return TControl::HandleMenuCommand(command);
  TFormatString format;
  GetStrikeFormat(*this, format);
  // The command edits a format describing this line, and the result is read back. An attribute is
  // taken over only if its getter succeeds and reports a value; otherwise the line keeps its
  // present one.
  if (menus->ApplyCommand(command, format, GetWindow())) {
    RGBColor color = fColor;
    bool hasValue = false;
    if (GetFormatPenColor(color, format, hasValue) && hasValue) fColor = color;
    int16_t width = fWidth;
    if (GetFormatShort(format, kFormatPenWidth, width, hasValue) && hasValue) fWidth = width;
    FillPatternRecord record;
    if (GetFormatFillPattern(record, format, hasValue) && hasValue) fPattern = record.pattern;
    ForceRedraw();
    // The palettes mark the line's new colour, width and pattern at once.
    if (TApplication* application = GetApplication()) application->SetUpMenus();
  }
  // TGraphicFrameView answers this by refreshing the sample. It is sent even if the command was
  // not applied, which costs no redraw because SetSampleFrame ignores an equal frame.
  DispatchEvent(kStrikeChangedEvent, this, nullptr);
  return true;
}

void TStrikeControl::EnableMenuCommands() {
  TControl::EnableMenuCommands();
  if (MFormatMenus* menus = GetFormatMenus()) {
    TFormatString format;
    GetStrikeFormat(*this, format);
    menus->SetUpMenus(format, GetWindow(), {});
  }
}

void TStrikeControl::DoBecomeTarget() {
  // Only the flag is set; Draw does the inverting. Inverting directly here would be undone by a
  // later inversion, whereas Draw erases first and so inverts exactly once.
  fBandShown = true;
  ForceRedraw();
  // The palettes now mark this line's colour, width and pattern, and take its commands.
  if (TApplication* application = GetApplication()) application->SetUpMenus();
}

void TStrikeControl::DoResignTarget() {
  fBandShown = false;
  ForceRedraw();
}

bool TStrikeControl::DoMouseCommand(const VPoint& where, TToolboxEvent*, const VPoint&) {
  // A dimmed line, one beyond the chosen line count, refuses the press and so cannot become the
  // target for palette commands.
  if (!IsEnabled()) return false;
  PostCommand(new TStrikeTracker(this, where));
  return true;
}

// The band reaches 3 beyond the stroke above and below, cut to the extent. In an extent from 0 to
// 20 a width of 4 gives 5 to 15 around a stroke at 8 to 12; a width of 30 fills the whole height.
void TStrikeControl::InvertHilite() {
  const Rect extent = ViewToQDRect(GetExtent());
  const int16_t top = std::max<int16_t>(extent.top, int16_t((extent.top + extent.bottom - fWidth) / 2 - 3));
  const int16_t bottom = std::min<int16_t>(extent.bottom, int16_t(top + fWidth + 6));
  Rect band{top, extent.left, bottom, extent.right};
  InvertRect(&band);
}

void TStrikeControl::Draw(const VRect& area) {
  PenNormal();
  Rect extent = ViewToQDRect(GetExtent());
  EraseRect(&extent);
  // The stroke leaves room for the band, so an extent 20 high shows at most 14, though fWidth
  // keeps the true value. A width of 0 draws no stroke.
  const int16_t h = std::min<int16_t>(fWidth, int16_t(extent.bottom - extent.top - 6));
  if (h > 0) {
    RGBColor fore;
    GetForeColor(&fore);
    const RGBColor dimmed{0xA000, 0xA000, 0xA000};
    RGBForeColor(IsEnabled() ? &fColor : &dimmed);
    // The pen is 1 wide and h high, hanging below and right of its position, so a single
    // horizontal line paints the full stroke. Ending at right - 4 leaves 3 pixels free on the
    // right, as on the left.
    PenSize(1, h);
    PenPat(&fPattern);
    const int16_t v = int16_t((extent.top + extent.bottom - h) / 2);
    MoveTo(int16_t(extent.left + 3), v);
    LineTo(int16_t(extent.right - 4), v);
    RGBForeColor(&fore);
    PenNormal();
  }
  // Comes after the stroke, because it inverts the pixels already there.
  if (fBandShown) InvertHilite();
  TControl::Draw(area);
}

// ---------------------------------------------------------------------------------------------
// The preview

void TSampleGraphicFrame::SetSampleFrame(const GraphicFrame& frame, bool redraw) {
  // The editor calls this on idle as well as on events, so skipping an equal frame is what
  // prevents constant redrawing.
  if (EqualGraphicFrames(frame, fFrame)) return;
  fFrame = frame;
  if (redraw) ForceRedraw();
}

void TSampleGraphicFrame::Draw(const VRect& area) {
  Rect r = ViewToQDRect(GetExtent());
  const VRect m = GetGraphicFrameMargins(fFrame);
  // The top margin counts as negative outward, and its size s serves for the left side too.
  const int16_t s = int16_t(-m.top);
  // If less than 30 would remain beside the margins, the rectangle is shifted up and left by s.
  // The gray block then starts at the view's own corner and the top and left lines fall outside
  // the extent, leaving more room for the block.
  if (r.bottom - r.top < m.Height() + 30 || r.right - r.left < m.Width() + 30) {
    r.top = int16_t(r.top - s);
    r.left = int16_t(r.left - s);
  }
  EraseRect(&r);
  DrawGraphicFrame(fFrame, r);
  Rect inner{int16_t(r.top + s), int16_t(r.left + s), int16_t(r.bottom - m.bottom), int16_t(r.right - m.right)};
  PenNormal();
  Pattern gray;
  GetQDGlobalsGray(&gray);
  PenPat(&gray);
  PaintRect(&inner);
  PenNormal();
  TView::Draw(area);
}

// ---------------------------------------------------------------------------------------------
// The frame editor

void TGraphicFrameView::DidCreateFromResource() {
  TView::DidCreateFromResource();
  // The subviews are looked up once, after the base class call, and kept as plain pointers; the
  // view tree owns them. FrameToDialog and UpdateLineControls use the pointers without checking,
  // so this must have run first.
  fSample = dynamic_cast<TSampleGraphicFrame*>(FindSubView('smpl'));
  if (fSample == nullptr) ThrowCException(memFullErr);
  static constexpr IDType kLines[3] = {'lin0', 'lin1', 'lin2'};
  static constexpr IDType kLabels[3] = {'lbl0', 'lbl1', 'lbl2'};
  static constexpr IDType kGapLabels[3] = {'glb0', 'glb1', 'glb2'};
  static constexpr IDType kGapFields[3] = {'gap0', 'gap1', 'gap2'};
  for (int k = 0; k < 3; ++k) {
    fLines[k] = FindAs<TStrikeControl>(this, kLines[k]);
    fLineLabels[k] = FindAs<TStaticText>(this, kLabels[k]);
    fGapLabels[k] = FindAs<TStaticText>(this, kGapLabels[k]);
    fGaps[k] = FindAs<TNumberText>(this, kGapFields[k]);
  }
  const uint32_t caret = GetCaretTime();
  // Idles twice per caret blink: a caret time of 30 gives 15. Below 4 the interval is fixed at 1,
  // as halving 0 or 1 would give 0.
  SetIdleFreq(caret < 4 ? 1 : int32_t(caret / 2));
}

// Ends the frequent idling that DidCreateFromResource began; RunGraphicFrameDialog calls it before
// the window goes.
void TGraphicFrameView::Close() { SetIdleFreq(kMaxIdleTime); }

void TGraphicFrameView::RefreshSample() {
  GraphicFrame frame;
  DialogToFrame(frame);
  if (fSample != nullptr) fSample->SetSampleFrame(frame, true);
}

bool TGraphicFrameView::DoIdle(IdlePhase phase) {
  // Polling picks up numbers typed into the gap fields, for which HandleEvent has no case.
  if (phase != idleEnd) RefreshSample();
  return false;
}

void TGraphicFrameView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  if (eventNumber == mPopupHit) {
    // The editor asks for the target before the lines are updated, so that a line control about to
    // be dimmed does not go on taking palette commands.
    BecomeTarget();
    UpdateLineControls(true);
    RefreshSample();
  } else if (eventNumber == mCheckBoxHit || eventNumber == kFrameRefreshEvent ||
             eventNumber == kStrikeChangedEvent) {
    RefreshSample();
  }
  TView::HandleEvent(eventNumber, source, event);
}

void TGraphicFrameView::FrameToDialog(const GraphicFrame& frame) {
  // Popup item 1 stands for no lines, so the item is the line count plus 1; DialogToFrame
  // subtracts it again.
  FindAs<TPopup>(this, 'strk')->SetCurrentItem(int16_t(FrameLinesInUse(frame) + 1), false);
  for (int k = 0; k < 3; ++k) {
    fLines[k]->SetStroke(frame.width[k], frame.pattern[k], frame.color[k], false);
    fGaps[k]->SetValue(frame.gap[k], false);
  }
  FindAs<TCheckBox>(this, 'shdw')->SetOn(frame.shadow, false);
  FindAs<TStrikeControl>(this, 'lin4')->SetStroke(frame.shadowSize, frame.shadowPattern, frame.shadowColor, false);
  fSample->SetSampleFrame(frame, false);
  UpdateLineControls(false);
}

// Reads the three lines and the shadow even when they are dimmed, so lowering the line count does
// not discard their settings. Gap values are clamped to 16 bits.
void TGraphicFrameView::DialogToFrame(GraphicFrame& frame) {
  frame.lineCount = int16_t(FindAs<TPopup>(this, 'strk')->GetCurrentItem() - 1);
  for (int k = 0; k < 3; ++k) {
    frame.color[k] = fLines[k]->GetColor();
    frame.pattern[k] = fLines[k]->GetPattern();
    frame.width[k] = fLines[k]->GetWidth();
    frame.gap[k] = ClampToShort(fGaps[k]->GetValue());
  }
  frame.shadow = FindAs<TCheckBox>(this, 'shdw')->IsOn();
  TStrikeControl* shadow = FindAs<TStrikeControl>(this, 'lin4');
  frame.shadowColor = shadow->GetColor();
  frame.shadowPattern = shadow->GetPattern();
  frame.shadowSize = shadow->GetWidth();
}

void TGraphicFrameView::UpdateLineControls(bool redraw) {
  const int n = FindAs<TPopup>(this, 'strk')->GetCurrentItem() - 1;
  for (int k = 0; k < 3; ++k) {
    const bool inUse = k < n;
    fLines[k]->DimState(!inUse, redraw);
    fLineLabels[k]->DimState(!inUse, redraw);
    fGapLabels[k]->DimState(!inUse, true);
    fGaps[k]->SetEnabled(inUse, redraw);
    fLineLabels[k]->SetText(GetIndString(kFrameLineLabels, int16_t(k == n - 1 ? 2 * k + 2 : 2 * k + 1)), redraw);
  }
  // A shadow needs at least one line. Dimming leaves the check box's value as it is.
  const bool shadowOn = n >= 1;
  FindAs<TCheckBox>(this, 'shdw')->DimState(!shadowOn, redraw);
  FindAs<TStrikeControl>(this, 'lin4')->DimState(!shadowOn, redraw);
}

void RegisterGraphicFrameDialogClasses() {
  RegisterClass<TArrowSizeControl>("TArrowSizeControl");
  RegisterClass<TGraphicFrameView>("TGraphicFrameView");
  RegisterClass<TStrikeControl>("TStrikeControl");
  RegisterClass<TSampleGraphicFrame>("TSampleGraphicFrame");
}

// ---------------------------------------------------------------------------------------------
// The dialogs

namespace {

// A dialog window made from its view resource, closed when it goes.
class CPosedWindow {
 public:
  explicit CPosedWindow(ResID id) : fWindow(NewTemplateWindow(id, nullptr)) {
    if (fWindow == nullptr) ThrowCException(memFullErr);
  }
  ~CPosedWindow() {
    if (fWindow != nullptr) fWindow->Close();
  }
  // A copy would close the same window a second time.
  CPosedWindow(const CPosedWindow&) = delete;
  CPosedWindow& operator=(const CPosedWindow&) = delete;
  TWindow* Get() const { return fWindow; }
  // True when dismissed by another control than 'cncl'.
  bool Pose() { return PoseModally(fWindow) != 'cncl'; }

 private:
  TWindow* fWindow;
};

}  // namespace

bool RunGraphicFrameDialog(GraphicFrame& frame) {
  CPosedWindow window(kGraphicFrameDialogView);
  TPrimaryWindow* primary = RequireCast<TPrimaryWindow>(window.Get());
  if (TFormatManager* manager = GetFormatManager())
    for (int16_t menu : {kLinesMenu, kColourMenu, kFillMenu}) primary->AttachWindow(manager->FindMenuView(menu));
  TGraphicFrameView* editor = FindAs<TGraphicFrameView>(primary, 'gfrm');
  Require(editor != nullptr);
  editor->FrameToDialog(frame);
  const bool ok = window.Pose();
  // The caller's frame is written only on acceptance, and before the window is closed by the
  // destructor.
  if (ok) editor->DialogToFrame(frame);
  editor->Close();
  return ok;
}

bool AskArrowHeadSize(int16_t& headWidth, int16_t& headLength, int16_t penWidth) {
  CPosedWindow window(kArrowHeadDialogView);
  TArrowSizeControl* control = FindAs<TArrowSizeControl>(window.Get(), 'size');
  Require(control != nullptr);
  // The control takes length before width, the reverse of this function's parameters.
  control->SetArrowSize(headLength, headWidth);
  if (penWidth != 0) control->SetLineWidth(penWidth);
  if (!window.Pose()) return false;
  control->GetArrowSize(headLength, headWidth);
  return true;
}

bool AskCornerRounding(int16_t& height, int16_t& width) {
  CPosedWindow window(kCornerRoundingDialogView);
  TNumberText* widthField = FindAs<TNumberText>(window.Get(), 'widt');
  TNumberText* heightField = FindAs<TNumberText>(window.Get(), 'heig');
  Require(widthField != nullptr && heightField != nullptr);
  widthField->SetValue(width, false);
  heightField->SetValue(height, false);
  // On cancel this returns before either reference is written, so the caller keeps both old
  // values.
  if (!window.Pose()) return false;
  width = ClampToShort(widthField->GetValue());
  height = ClampToShort(heightField->GetValue());
  return true;
}
