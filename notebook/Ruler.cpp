/*
 * Shows the tabs and indents of the selected paragraphs on a ruler and changes them by mouse,
 * beside a strip of buttons for justification and line spacing. A press on a marker becomes a
 * tracker or, after a double click, a command from the tab dialog; a press in a tab well becomes a
 * tab tracker once the mouse leaves the well. Each of these records the selection and has the text
 * engine prepare its undo record before anything changes, and Undo and Redo select that text again
 * first. Places are kept as ruler coordinates, unscaled points counted from the ruler's origin,
 * and are scaled only for the screen. A tab place of -1 means none, so one tracker adds, moves and
 * removes tabs.
 */
#include "notebook/Ruler.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "notebook/ParentView.h"
#include "platform/core/Exceptions.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/Document.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/gfx/QuickDraw.h"
#include "ui/DrawingUtilities.h"
#include "ui/FormatCommands.h"
#include "ui/FormatManager.h"
#include "ui/FormatString.h"
#include "ui/Magnification.h"
#include "ui/RequiredTextFields.h"

namespace {

// In unscaled points, since the hit tests undo the zoom first; at 200 % a marker can be caught 6
// pixels away.
constexpr int32_t kMarkerSlop = 3;
// The markers' hot spots lie on this line of the ruler (below the scale band).
constexpr int32_t kMarkerLine = 12;
constexpr CommandNumber cFormatCommand = 9700;

// Commands belong to the document where there is one, and to the window otherwise.
TEventHandler* ContextOf(TView* view) {
  if (view->GetDocument() != nullptr) return view->GetDocument();
  return view->GetWindow();
}

// After the ruler changed the paragraphs: the text drawn again, its height, the change told and
// the ruler showing the paragraphs' values.
void FinishRulerChange(TParentView* text, TProseRulerView* ruler, int32_t heightBefore, int32_t change) {
  text->ForceRedraw();
  // Told only when the height differs, so a change that moves no line causes no new arrangement of
  // the frame.
  if (text->GetTextHeight(false) != heightBefore) text->HeightChanged();
  if (change == cProseUndo) text->RevealSelection(true);
  text->NoteChange(change);
  ruler->Update(true);
}

// A tab of the selection's paragraphs moved from one ruler place to another: -1 for the old place
// adds it, -1 for the new one (in the tab's position) removes it.
void MoveRulerTab(TParentView* text, TProseRulerView* ruler, int32_t oldPosition, const ProseTab& moved) {
  StyledDoc doc = text->GetDoc();
  const int32_t before = text->GetTextHeight(false);
  // Kind 0 removes the tab. The old one goes first and undrawn, so that a tab put back at the same
  // place survives and the text is not drawn twice; the redraw in FinishRulerChange covers a plain
  // removal.
  if (oldPosition >= 0) SetProseTab(doc, -1, -1, ProseTab{0, ruler->FromRulerX(oldPosition, true), 0}, kProseDrawNone);
  if (moved.position >= 0)
    SetProseTab(doc, -1, -1, ProseTab{moved.kind, ruler->FromRulerX(moved.position, true), moved.leader},
                text->EditDrawMode());
  FinishRulerChange(text, ruler, before, kRulerChangeCode);
}

// Undoing a ruler edit: on the selection it was made on, the engine's undo record performed.
void UndoRulerChange(TParentView* text, TProseRulerView* ruler, const int32_t selection[2]) {
  // The selection comes first, because the engine's record is performed on the text that was
  // selected when the record was made.
  text->SetSelection(selection[0], selection[1], true);
  const int32_t before = text->GetTextHeight(false);
  text->PerformUndo(true);
  FinishRulerChange(text, ruler, before, cProseUndo);
}

// Without a text view the ruler works at 100 %.
int32_t Zoom(const TParentView* view) { return view != nullptr ? view->GetScale() : kMagnification100; }

// From points to screen pixels; UnscaleX goes the other way. At 200 % 36 becomes 72 and back.
// ScaleLongValue changes x in place, and at 100 % it is not called, so nothing is rounded.
int32_t ScaleX(const TParentView* view, int32_t x) {
  if (Zoom(view) != kMagnification100) ScaleLongValue(Zoom(view), true, x);
  return x;
}

int32_t UnscaleX(const TParentView* view, int32_t x) {
  if (Zoom(view) != kMagnification100) ScaleLongValue(Zoom(view), false, x);
  return x;
}

// With srcXor both modes passed on are srcXor, so the same call again takes the marker off; the
// trackers rely on this. With srcOr the ground is cleared by srcBic first.
void DrawMarker(TView* ruler, int16_t image, int32_t viewX, int16_t mode) {
  const Point at = ruler->ViewToQDPt(VPoint{kMarkerLine, viewX});
  DrawCursorImage(image, at, mode == srcXor ? srcXor : srcBic, mode);
}

void SelectionOf(TParentView* view, int32_t selection[2]) { view->GetSelection(selection[0], selection[1]); }

}  // namespace

// The kinds 1 to 4 are the engine's tab kinds as used throughout the ruler. 0 means no image, and
// the drawing code passes such a tab over.
int16_t TabMarkerImage(int32_t kind) {
  switch (kind) {
    case 1: return kLeftTabMarker;
    case 2: return kCentreTabMarker;
    case 3: return kRightTabMarker;
    case 4: return kDecimalTabMarker;
    default: return 0;
  }
}

// Rounds a positive x up to the next sixteenth of an inch, 4.5 points, and drops the half point. 1
// gives 10 / 9 = 1 and 9 / 2 = 4; 5 gives 18 / 9 = 2 and so 9; 10 gives 28 / 9 = 3 and 27 / 2 =
// 13. A value already on the grid stays: 13 gives 34 / 9 = 3, again 13.
int32_t SnapToGridPoints(int32_t x) { return (x * 2 + 8) / 9 * 9 / 2; }

// ---- the ruler --------------------------------------------------------------------------------

void TProseRulerView::SetTextView(TParentView* view) {
  fTextView = view;
  if (view != nullptr) {
    TScroller* textScroller = view->GetScroller(true);
    TScroller* rulerScroller = GetScroller(true);
    // The ruler's scroller follows the text's, across only, so the marks stay above the text they
    // belong to.
    if (textScroller != nullptr && rulerScroller != nullptr) textScroller->LinkSecondary(rulerScroller, true, false);
  }
  // Cleared here because Update returns early without a text, which would leave the tabs of the
  // previous one on the ruler.
  fTabs.clear();
  Update(false);
}

// The page whose edges the indents and tabs are measured from, in unscaled coordinates; an empty
// rectangle when there is no text.
VRect TProseRulerView::GetRulerPage() const {
  if (fTextView == nullptr || fTextView->GetDoc() == nullptr) return VRect{};
  int32_t page = 1;
  if (fTextView->IsLaidOutWhole()) {
    int32_t start = 0;
    int32_t end = 0;
    fTextView->GetSelection(start, end);
    page = ProsePageAt(fTextView->GetDoc(), start);
  } else {
    // While a text just read is still being laid out, the page at the top of the view stands in
    // for the selection's (finding that one would lay out the text up to the selection).
    VRect visible;
    // If nothing is visible, the page stays 1.
    if (fTextView->GetVisibleRect(visible))
      page = GetPageNumberAt(fTextView->GetPageLayout(), UnscaleX(fTextView, visible.top));
  }
  // Clamped because the page number is passed on as a 16-bit integer and pages count from 1.
  return fTextView->GetPageRect(int16_t(std::clamp(page, 1, 32767)), false);
}

// fTabs is a copy of the tabs of the selected paragraphs, so this has to run after a change of the
// selection or of the tabs. The indents are not kept; they are asked for at each drawing and each
// press.
void TProseRulerView::Update(bool redraw) {
  if (fTextView == nullptr || fTextView->GetDoc() == nullptr) return;
  fTabs = GetProseTabs(fTextView->GetDoc(), -1, -1);
  if (redraw) ForceRedraw();
}

void TProseRulerView::AdjustFrame(bool redraw) {
  if (fTextView == nullptr) return;
  // The ruler's coordinates are the text view's across: as wide, with the origin as far in (the
  // text view centres narrow pages).
  const VPoint translation{GetTranslation().v, fTextView->GetTranslation().h};
  if (!(translation == GetTranslation())) SetTranslation(translation, redraw);
  const VRect frame = GetFrame();
  const VRect wanted{frame.top, frame.left, frame.bottom, frame.left + fTextView->GetFrame().Width()};
  // The scroller's limits depend on the width, so they are brought up to date only along with a
  // new frame.
  if (wanted != frame) {
    SetFrame(wanted, redraw);
    UpdateScrollerLimits(redraw);
  }
}

// From ruler coordinates to the zoomed ones of the view: the origin is added before scaling, as it
// is in points too.
int32_t TProseRulerView::RulerToViewX(int32_t x) const { return ScaleX(fTextView, x + fOrigin); }

// Takes a view coordinate but returns a ruler coordinate, so the result needs RulerToViewX before
// it can be drawn.
int32_t TProseRulerView::SnapToGrid(int32_t x) const {
  const int32_t unscaled = UnscaleX(fTextView, x);
  return SnapToGridPoints(unscaled - fOrigin);
}

// Turns a distance from a page edge into a ruler coordinate. With a page from 50 to 550 and the
// origin at 50, an indent of 36 lies at 36 from the left edge and at 464 from the right one.
int32_t TProseRulerView::ToRulerX(int32_t value, bool fromLeft) const {
  const VRect page = GetRulerPage();
  return fromLeft ? page.left + value - fOrigin : page.right - value - fOrigin;
}

// The inverse of ToRulerX for the same edge. Right indents grow towards the left, hence the
// subtraction.
int32_t TProseRulerView::FromRulerX(int32_t x, bool fromLeft) const {
  const VRect page = GetRulerPage();
  return fromLeft ? x + fOrigin - page.left : page.right - x - fOrigin;
}

// Works in eighths of an inch, 9 points each, counted from the origin. The font is set first
// because the width of the numbers, measured below, depends on it.
void TProseRulerView::DrawScale(const VRect& area) {
  TextFont(1);
  TextSize(9);
  TextFace(normal);
  PenNormal();
  const Rect line = ViewToQDRect(VRect{10, area.left, 11, area.right});
  MoveTo(line.left, line.top);
  LineTo(line.right, line.top);
  const int32_t inch = ScaleX(fTextView, 72);
  // The part left of the origin is cut to 0 before the division, so the scale has no negative
  // marks.
  const int32_t first = std::max(0, UnscaleX(fTextView, area.left) - fOrigin) / 9;
  // One mark more than fits, so that the one at the right edge is not missed through rounding.
  const int32_t last = (UnscaleX(fTextView, area.right) - fOrigin) / 9 + 1;
  // Inches are numbered every step of 1, 2, 5, 10, 20, ... inches, the smallest at which the
  // widest number of the ruler, set 2 pixels after its mark, keeps a space before the next one:
  // at small scales the numbers never run together. The widest number is that of the whole
  // ruler, so that a redraw of a part of it numbers the same inches.
  const int32_t lastOfRuler = (UnscaleX(fTextView, GetExtent().right) - fOrigin) / 9 + 1;
  const std::string widest = std::to_string(std::max(1, lastOfRuler / 8));
  // An example: with numbers 14 pixels wide the room is 20. At 72 pixels to the inch every inch is
  // numbered; at 18 the step 1 is too small, and step 2 with 36 pixels is taken.
  const int32_t room = TextWidth(widest.data(), 0, int16_t(widest.size())) + 2 + 4;
  constexpr int32_t kNumberSteps[] = {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};
  int32_t numberStep = kNumberSteps[std::size(kNumberSteps) - 1];
  for (const int32_t step : kNumberSteps)
    if (step * inch >= room) {
      numberStep = step;
      break;
    }
  for (int32_t i = first; i <= last; ++i) {
    const int32_t x = ScaleX(fTextView, i * 9 + fOrigin);
    // Whole inches get the long tick. Halves appear from 8 pixels to the inch, quarters from 16
    // and eighths from 32, so at 18 pixels the eighths are missing and the marks do not merge.
    int32_t tick = 0;
    if (i % 8 == 0) tick = 9;
    else if (i % 4 == 0 && inch >= 8) tick = 3;
    else if (i % 4 == 2 && inch >= 16) tick = 1;
    else if (i % 2 == 1 && inch >= 32) tick = 1;
    if (tick == 0) continue;
    const Point p = ViewToQDPt(VPoint{10, x});
    MoveTo(p.h, p.v);
    LineTo(p.h, int16_t(p.v - tick));
    // The origin itself bears no number. Mark 16 is inch 2 and is numbered when the step is 1 or
    // 2.
    if (i % 8 == 0 && i > 0 && (i / 8) % numberStep == 0) {
      const std::string number = std::to_string(i / 8);
      MoveTo(int16_t(p.h + 2), int16_t(p.v - 2));
      DrawText(number.data(), 0, int16_t(number.size()));
    }
  }
}

// The first-line indent is kept relative to the left one, so its marker lies at their sum: with 36
// and -18 it stands at 18, left of the other. The right indent is measured from the page's right
// edge.
void TProseRulerView::DrawMarkers() {
  if (fTextView == nullptr || fTextView->GetDoc() == nullptr) return;
  const ProseIndents indents = GetProseIndents(fTextView->GetDoc(), -1, -1);
  DrawMarker(this, kLeftIndentMarker, RulerToViewX(ToRulerX(indents.left, true)), srcOr);
  DrawMarker(this, kFirstIndentMarker, RulerToViewX(ToRulerX(indents.left + indents.first, true)), srcOr);
  DrawMarker(this, kRightIndentMarker, RulerToViewX(ToRulerX(indents.right, false)), srcOr);
  const VRect page = GetRulerPage();
  for (const ProseTab& tab : fTabs) {
    const int32_t x = ToRulerX(tab.position, true);
    if (x < page.left || x > page.right) continue;
    const int16_t image = TabMarkerImage(tab.kind);
    if (image != 0) DrawMarker(this, image, RulerToViewX(x), srcOr);
  }
}

// The order counts: the ground is erased, scale and markers go on it, and the dimming comes last
// because it works on what is already drawn.
void TProseRulerView::Draw(const VRect& area) {
  Rect whole = ViewToQDRect(area);
  EraseRect(&whole);
  DrawScale(area);
  DrawMarkers();
  PenNormal();
  PenSize(1, 2);
  const Rect bottom = ViewToQDRect(VRect{fSize.v - 2, area.left, fSize.v, area.right});
  MoveTo(bottom.left, bottom.top);
  LineTo(bottom.right, bottom.top);
  PenNormal();
  if (fDimmed) DrawDimmed(area);
}

// Painting the gray pattern with patBic clears the pixels under its black dots, which thins out
// everything drawn before. The line at the bottom, 2 pixels high, is left whole.
void TProseRulerView::DrawDimmed(const VRect& area) {
  VRect r = area;
  r.bottom = std::min(r.bottom, fSize.v - 2);
  const Rect qd = ViewToQDRect(r);
  Pattern gray;
  PenNormal();
  PenPat(GetQDGlobalsGray(&gray));
  PenMode(patBic);
  PaintRect(&qd);
  PenNormal();
}

void TProseRulerView::SetEnabled(bool enabled, bool redraw) {
  // fDimmed is the opposite of enabled, so this holds only when the state really changes. The area
  // redrawn leaves out the bottom line, just as DrawDimmed does.
  if (enabled != !fDimmed) {
    fDimmed = !enabled;
    if (redraw) InvalidateVRect(VRect{0, 0, fSize.v - 2, fSize.h});
  }
  TDocumentView::SetEnabled(enabled, redraw);
}

// Finds the indent marker under the mouse, in unscaled points. On success exactly one field of the
// mask is set; indents is filled in even when no marker is hit.
bool TProseRulerView::HitIndent(const VPoint& where, ProseIndents& indents, ProseIndentMask& mask) const {
  if (fTextView == nullptr || fTextView->GetDoc() == nullptr) return false;
  const int32_t x = UnscaleX(fTextView, where.h) - fOrigin;
  indents = GetProseIndents(fTextView->GetDoc(), -1, -1);
  mask = ProseIndentMask{};
  if (std::abs(x - ToRulerX(indents.right, false)) <= kMarkerSlop) {
    mask.right = true;
    return true;
  }
  const int32_t dl = std::abs(x - ToRulerX(indents.left, true));
  const int32_t df = std::abs(x - ToRulerX(indents.left + indents.first, true));
  // The left and first-line markers often share one place. When both are within reach, the upper
  // part, to 16, takes the first line and the part below takes the left indent; when only one is
  // near, the height does not matter.
  if (df <= kMarkerSlop && (dl > kMarkerSlop || where.v <= 16)) {
    mask.first = true;
    return true;
  }
  if (dl <= kMarkerSlop) {
    mask.left = true;
    return true;
  }
  return false;
}

// Takes the first tab in the list within reach, not the nearest; tab is left alone when there is
// none.
bool TProseRulerView::HitTab(const VPoint& where, ProseTab& tab) const {
  const int32_t x = UnscaleX(fTextView, where.h) - fOrigin;
  for (const ProseTab& t : fTabs)
    if (std::abs(ToRulerX(t.position, true) - x) <= kMarkerSlop) {
      tab = t;
      return true;
    }
  return false;
}

bool TProseRulerView::DispatchMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam,
                                        int16_t phase) {
  // A disabled ruler leaves the press to others. The press goes to HandleMouseDown directly, and
  // only with the focus set, since the trackers draw on the ruler.
  if (phase == 1 || !IsEnabled()) return false;
  if (!Focus()) return false;
  return HandleMouseDown(where, event, clickParam);
}

bool TProseRulerView::HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint&) {
  // Presses in the scale band count as handled, though they do nothing.
  if (fTextView == nullptr || where.v < kRulerScaleBand) return true;
  ProseIndents indents;
  ProseIndentMask mask;
  // Indents are tested before tabs, so an indent marker lying over a tab is the one that is
  // caught.
  if (HitIndent(where, indents, mask)) {
    PostCommand(new TProseIndentTracker(this, where, indents, mask));
    return true;
  }
  ProseTab tab;
  if (!HitTab(where, tab)) return true;
  const int32_t rulerX = ToRulerX(tab.position, true);
  if (event != nullptr && event->fClickCount >= 2) {
    // The dialog works on copies, so Cancel leaves the tab as it was and no command is posted.
    int32_t kind = tab.kind;
    int32_t leader = tab.leader;
    int32_t position = rulerX;
    if (EditTab(kind, leader, position)) PostCommand(new TProseTabCommand(this, rulerX, kind, leader, position));
    return true;
  }
  PostCommand(new TProseTabTracker(this, where, tab.kind, tab.leader, rulerX));
  return true;
}

// Lets the user set kind, leader and place of a tab. The three arguments are written only after
// the dialog was confirmed; false means that it was cancelled.
bool TProseRulerView::EditTab(int32_t& kind, int32_t& leader, int32_t& position) {
  TWindow* window = NewTemplateWindow(kTabDialogWindow, nullptr);
  if (window == nullptr) RequireThrow();
  // Closes the window on every way out, the exceptions below and Cancel included.
  struct Closer {
    TWindow* w;
    ~Closer() { w->Close(); }
  } closer{window};
  auto* place = RequireCast<TNeedsCharsFloatText>(window->FindSubView('posi'));
  auto* lead = RequireCast<TEditText>(window->FindSubView('lead'));
  auto* type = RequireCast<TCluster>(window->FindSubView('type'));
  if (place == nullptr || lead == nullptr || type == nullptr) RequireThrow();
  place->fMinimum = 0;
  // The user sees inches, 72 points each. The largest place is the ruler's own unscaled width, and
  // at least one point, so that the range is never empty.
  place->fMaximum = std::max(1, UnscaleX(fTextView, fSize.h)) / 72.0;
  place->SetFloatValue(position / 72.0, false);
  lead->SetText(leader > 0 ? std::string(1, char(leader)) : std::string(), false);
  // The first entry is only a filler, so that the kinds 1 to 4 can be used as the index.
  const IDType kinds[5] = {'    ', 'ltab', 'ctab', 'rtab', 'dtab'};
  type->SelectById(kind >= 1 && kind <= 4 ? kinds[kind] : '    ', false);
  if (ShowModal(window) == kCancelItem) return false;
  // Cut to whole points and then snapped upwards: 1.1 inches are 79.2 points, so 79, and the grid
  // makes 81 of it.
  position = SnapToGridPoints(int32_t(std::trunc(place->GetFloatValue() * 72)));
  const std::string text = lead->GetText();
  // The leader is one byte, the first of what was typed, read as unsigned so that characters above
  // 127 do not turn negative. An empty field means no leader.
  leader = text.empty() ? 0 : uint8_t(text[0]);
  switch (type->GetSelectedId()) {
    case 'ctab': kind = 2; break;
    case 'dtab': kind = 4; break;
    case 'rtab': kind = 3; break;
    default: kind = 1; break;
  }
  return true;
}

// ---- tab wells --------------------------------------------------------------------------------

int32_t TProseTabWell::GetTabKind() const {
  // The well's identifier in the window's template decides its kind, with the same numbers as
  // TabMarkerImage takes; any other identifier counts as a left tab.
  switch (GetIdentifier()) {
    case 'rtab': return 3;
    case 'dtab': return 4;
    case 'ctab': return 2;
    default: return 1;
  }
}

void TProseTabWell::Draw(const VRect& area) {
  // Draws the whole well whatever area was asked for: the inversion for the highlight has to meet
  // freshly erased ground, or parts of it would be turned back.
  Rect r = ViewToQDRect(GetExtent());
  EraseRect(&r);
  DrawCursorCentered(TabMarkerImage(GetTabKind()), r, srcBic, srcOr);
  if (IsHilited()) InvertRect(&r);
  (void)area;
}

bool TProseTabWell::DoMouseCommand(const VPoint& where, TToolboxEvent*, const VPoint&) {
  PostCommand(new TTabWellTracker(this, where));
  return true;
}

TTabWellTracker::TTabWellTracker(TProseTabWell* well, const VPoint& where) : TControlTracker(well, where), fWell(well) {
  fConstrainToView = false;  // the mouse leaves the well for the ruler
}

// Inside its well this is an ordinary control tracker. Once the mouse is outside, it hands over to
// a new tab tracker on the ruler of the same window, or ends when there is no ruler with a text or
// the button is already up.
TTracker* TTabWellTracker::TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool moved) {
  if (VPtInRect(next, fWell->GetExtent())) return TControlTracker::TrackMouse(phase, anchor, previous, next, moved);
  TWindow* window = fWell->GetWindow();
  auto* ruler = window != nullptr ? dynamic_cast<TProseRulerView*>(window->FindSubView(kRulerViewID)) : nullptr;
  fWell->SetHilite(false, true);
  if (ruler == nullptr || ruler->GetTextView() == nullptr || phase == trackRelease) return nullptr;
  // The two views share only the window's coordinates, so the point goes through those.
  VPoint point = next;
  fWell->LocalToWindow(point);
  ruler->WindowToLocal(point);
  // The old place -1 marks a new tab, so dropping it off the ruler changes nothing.
  return new TProseTabTracker(ruler, point, fWell->GetTabKind(), 0, -1);
}

// ---- the tab tracker --------------------------------------------------------------------------

TProseTabTracker::TProseTabTracker(TProseRulerView* ruler, const VPoint& point, int32_t kind, int32_t leader,
                                   int32_t oldPosition)
    : TTracker(cRulerEdit, ContextOf(ruler), true, true, ruler->GetDocument(), ruler, ruler->GetScroller(true), point),
      fRuler(ruler),
      fTextView(ruler->GetTextView()),
      fKind(kind),
      fLeader(leader),
      fOldPosition(oldPosition),
      fNewPosition(oldPosition) {
  if (fTextView == nullptr) RequireThrow();
  fConstrainToView = false;
  SelectionOf(fTextView, fSelection);
  const VRect page = ruler->GetRulerPage();
  // The point is used as a pair of numbers: v holds the left limit and h the right one, both as
  // view coordinates of the page edges.
  fLimits = VPoint{ruler->RulerToViewX(page.left - ruler->GetOrigin()), ruler->RulerToViewX(page.right - ruler->GetOrigin())};
  fTextView->PrepareUndo(6);
}

// Answers for the text view as well, because Perform and Undo work on both.
bool TProseTabTracker::RefersToView(const TView* view) const { return view == fRuler || view == fTextView; }

// On the ruler, and for a band below it, the tab is held within the page and on the grid. Further
// away the point is left free, which is how a tab is pulled off.
void TProseTabTracker::ConstrainPoint(TrackPhase, const VPoint& anchor, const VPoint&, VPoint& next, bool) {
  VRect band = fRuler->GetExtent();
  band.bottom += kRulerScaleBand;
  if (!VPtInRect(next, band)) return;
  // std::clamp requires the upper limit not to be below the lower one; the maximum sees to that.
  next.h = std::clamp(next.h, fLimits.v, std::max(fLimits.v, fLimits.h));
  // An old tab moves by the distance dragged and does not jump to the mouse: a tab at 100 caught
  // at 102 and dragged to 112 comes to 110, which the grid turns into 112 at 100 % with the origin
  // at 0.
  if (fOldPosition >= 0) next.h = fRuler->RulerToViewX(fOldPosition) + (next.h - anchor.h);
  const int32_t snapped = fRuler->SnapToGrid(next.h);
  next.h = fRuler->RulerToViewX(snapped);
}

// One XOR drawing serves for showing and for hiding. On the ruler the marker keeps to the marker
// line however high the mouse is; elsewhere it hangs at the mouse.
void TProseTabTracker::DrawFeedback(const VPoint& anchor, const VPoint&, const VPoint& next, bool, bool) {
  (void)anchor;
  const int16_t image = TabMarkerImage(fKind);
  if (image == 0) return;
  VRect band = fRuler->GetExtent();
  band.bottom += kRulerScaleBand;
  if (VPtInRect(next, band)) {
    DrawMarker(fRuler, image, next.h, srcXor);
  } else {
    const Point at = fRuler->ViewToQDPt(next);
    DrawCursorImage(image, at, srcXor, srcXor);
  }
}

// Follows the mouse and decides on release. Returning the tracker itself then lets it go on as the
// command to be performed; nullptr ends it without a change.
TTracker* TProseTabTracker::TrackMouse(TrackPhase phase, VPoint& anchor, VPoint&, VPoint& next, bool moved) {
  if (phase == trackPress && fOldPosition >= 0) {
    // The tab leaves its place while it is dragged.
    if (fRuler->Focus()) DrawMarker(fRuler, TabMarkerImage(fKind), fRuler->RulerToViewX(fOldPosition), srcXor);
  }
  if (moved || !(next == anchor)) {
    // Stays set once the mouse has moved, so a tab dragged away and back still counts as dragged.
    fMovedSinceStart = fMovedSinceStart || !(next == anchor);
    VRect band = fRuler->GetExtent();
    band.bottom += kRulerScaleBand;
    // Off the ruler the new place is -1, which MoveRulerTab takes as removing the tab.
    fNewPosition = VPtInRect(next, band) ? UnscaleX(fTextView, next.h) - fRuler->GetOrigin() : -1;
  }
  if (phase != trackRelease) return this;
  if (!fMovedSinceStart || fNewPosition == fOldPosition) {
    // The marker was taken off by XOR at the press, so the ruler has to be drawn again to show it.
    if (fOldPosition >= 0) fRuler->ForceRedraw();
    return nullptr;
  }
  return this;
}

void TProseTabTracker::Perform() {
  MoveRulerTab(fTextView, fRuler, fOldPosition, ProseTab{fKind, fNewPosition, fLeader});
  TTracker::Perform();
}

void TProseTabTracker::Undo() {
  UndoRulerChange(fTextView, fRuler, fSelection);
  TTracker::Undo();
}

void TProseTabTracker::Redo() {
  // Perform changes the paragraphs selected at that moment, so the ones of the first time are
  // selected again.
  fTextView->SetSelection(fSelection[0], fSelection[1], true);
  Perform();
  fTextView->RevealSelection(true);
}

// ---- the indent tracker -----------------------------------------------------------------------

TProseIndentTracker::TProseIndentTracker(TProseRulerView* ruler, const VPoint& point, const ProseIndents& indents,
                                         const ProseIndentMask& mask)
    : TTracker(cRulerEdit, ContextOf(ruler), true, true, ruler->GetDocument(), ruler, ruler->GetScroller(true), point),
      fRuler(ruler),
      fTextView(ruler->GetTextView()),
      fOld(indents),
      fNew(indents),
      fMask(mask) {
  if (fTextView == nullptr) RequireThrow();
  fConstrainToView = false;
  SelectionOf(fTextView, fSelection);
  const int32_t left = ruler->ToRulerX(indents.left, true);
  const int32_t first = ruler->ToRulerX(indents.left + indents.first, true);
  const int32_t right = ruler->ToRulerX(indents.right, false);
  int32_t low = 0;
  int32_t high = 0;
  // The left indent takes the first-line marker along, so the two limits are reckoned from the
  // outer one on each side. The other indents move alone.
  if (mask.left) {
    low = std::min(left, first);
    high = std::max(left, first);
  } else if (mask.right) {
    low = high = right;
  } else {
    low = high = first;
  }
  const VRect page = ruler->GetRulerPage();
  // The limits are distances, not places. With a page from 0 to 500, the origin at 0, the left
  // marker at 36 and the first-line one at 18, the drag may go from -18 to 464.
  fLow = page.left - ruler->GetOrigin() - low;
  fHigh = page.right - ruler->GetOrigin() - high;
  fTextView->PrepareUndo(6);
}

bool TProseIndentTracker::RefersToView(const TView* view) const { return view == fRuler || view == fTextView; }

// Limits the distance dragged, in unscaled points. The markers slide smoothly here; the grid comes
// in only on release.
void TProseIndentTracker::ConstrainPoint(TrackPhase, const VPoint& anchor, const VPoint&, VPoint& next, bool) {
  int32_t d = UnscaleX(fTextView, next.h - anchor.h);
  d = std::clamp(d, fLow, std::max(fLow, fHigh));
  next.h = anchor.h + ScaleX(fTextView, d);
}

// Draws in XOR the markers that move, displaced from their old places; a second call with the same
// displacement erases them. The left marker goes together with that of the first line.
void TProseIndentTracker::DrawMovedMarkers(int32_t displacement) {
  const int32_t left = fRuler->ToRulerX(fOld.left, true) + displacement;
  const int32_t first = fRuler->ToRulerX(fOld.left + fOld.first, true) + displacement;
  const int32_t right = fRuler->ToRulerX(fOld.right, false) + displacement;
  if (fMask.left) {
    DrawMarker(fRuler, kLeftIndentMarker, fRuler->RulerToViewX(left), srcXor);
    DrawMarker(fRuler, kFirstIndentMarker, fRuler->RulerToViewX(first), srcXor);
  } else if (fMask.first) {
    DrawMarker(fRuler, kFirstIndentMarker, fRuler->RulerToViewX(first), srcXor);
  } else if (fMask.right) {
    DrawMarker(fRuler, kRightIndentMarker, fRuler->RulerToViewX(right), srcXor);
  }
}

// Relies on being called to show and to hide in turn. Hiding erases at fDrawn, the displacement
// really drawn, and not at the one given, and then puts the markers back in their old places.
void TProseIndentTracker::DrawFeedback(const VPoint& anchor, const VPoint&, const VPoint& next, bool turnItOn, bool) {
  const int32_t d = UnscaleX(fTextView, next.h - anchor.h);
  if (turnItOn) {
    if (!fDrawnShown) DrawMovedMarkers(0);  // the markers leave their places
    DrawMovedMarkers(d);
    fDrawn = d;
    fDrawnShown = true;
  } else if (fDrawnShown) {
    DrawMovedMarkers(fDrawn);
    DrawMovedMarkers(0);
    fDrawnShown = false;
  }
}

TTracker* TProseIndentTracker::TrackMouse(TrackPhase phase, VPoint& anchor, VPoint&, VPoint& next, bool) {
  if (phase != trackRelease) return this;
  const int32_t d = UnscaleX(fTextView, next.h - anchor.h);
  if (!HasMovedPastThreshold() || d == 0) {
    // A mere click, or a drag back to where it began, makes no command; the redraw clears away
    // what the feedback left.
    fRuler->ForceRedraw();
    return nullptr;
  }
  const int32_t origin = fRuler->GetOrigin();
  // The origin is added for the grid and taken off again, so the marks fall on the text's own
  // coordinates. With the origin and the page edge at 0, a left marker at 36 dragged by 20 gives
  // 56, then 120 / 9 = 13 and 117 / 2 = 58.
  auto snapped = [&](int32_t rulerX) { return SnapToGridPoints(rulerX + origin) - origin; };
  if (fMask.left) fNew.left = fRuler->FromRulerX(snapped(fRuler->ToRulerX(fOld.left, true) + d), true);
  if (fMask.right) fNew.right = fRuler->FromRulerX(snapped(fRuler->ToRulerX(fOld.right, false) + d), false);
  // The first line is stored relative to the left indent: its marker dropped at 54 with a left
  // indent of 36 gives 18. When the left indent is dragged this value stays, so both markers keep
  // their distance.
  if (fMask.first)
    fNew.first = fRuler->FromRulerX(snapped(fRuler->ToRulerX(fOld.left + fOld.first, true) + d), true) - fOld.left;
  return this;
}

void TProseIndentTracker::Perform() {
  const int32_t before = fTextView->GetTextHeight(false);
  // fNew also holds the old values of the indents that were not dragged; the mask names the one to
  // be changed.
  SetProseIndents(fTextView->GetDoc(), -1, -1, fNew, fMask, fTextView->EditDrawMode());
  FinishRulerChange(fTextView, fRuler, before, kRulerChangeCode);
  TTracker::Perform();
}

void TProseIndentTracker::Undo() {
  UndoRulerChange(fTextView, fRuler, fSelection);
  TTracker::Undo();
}

void TProseIndentTracker::Redo() {
  fTextView->SetSelection(fSelection[0], fSelection[1], true);
  Perform();
  fTextView->RevealSelection(true);
}

// ---- the tab command --------------------------------------------------------------------------

TProseTabCommand::TProseTabCommand(TProseRulerView* ruler, int32_t oldPosition, int32_t kind, int32_t leader,
                                   int32_t newPosition)
    : TCommand(cRulerEdit, ContextOf(ruler), true, true, ruler->GetDocument()),
      fRuler(ruler),
      fTextView(ruler->GetTextView()),
      fKind(kind),
      fLeader(leader),
      fOldPosition(oldPosition),
      fNewPosition(newPosition) {
  // The command needs a text view to work on, so it is refused without one. Selection and undo
  // record are taken now, before Perform changes the tabs.
  if (fTextView == nullptr) RequireThrow();
  SelectionOf(fTextView, fSelection);
  fTextView->PrepareUndo(6);
}

bool TProseTabCommand::RefersToView(const TView* view) const { return view == fRuler || view == fTextView; }

void TProseTabCommand::Perform() {
  // When the dialog changed only the kind or the leader, the old and the new place are the same;
  // this works because MoveRulerTab removes before it adds.
  MoveRulerTab(fTextView, fRuler, fOldPosition, ProseTab{fKind, fNewPosition, fLeader});
  TCommand::Perform();
}

void TProseTabCommand::Undo() {
  UndoRulerChange(fTextView, fRuler, fSelection);
  TCommand::Undo();
}

void TProseTabCommand::Redo() {
  fTextView->SetSelection(fSelection[0], fSelection[1], true);
  Perform();
  fTextView->RevealSelection(true);
}

// ---- the control strip ------------------------------------------------------------------------

void TProseControlView::SetTextView(TParentView* view) {
  fTextView = view;
  UpdateFromText();
}

// Shows the values of the selected paragraphs on the buttons. A cluster that the strip does not
// have is passed over.
void TProseControlView::UpdateFromText() {
  if (fTextView == nullptr || fTextView->GetDoc() == nullptr) return;
  const ProseParagraph paragraph = GetProseParagraph(fTextView->GetDoc(), -1, -1);
  // Indexed by the engine's justification, 0 to 5; 4 and 5 show the same buttons as 0 and 2. A
  // value outside the table selects by a blank identifier.
  static const IDType kJustifications[6] = {'ljus', 'cjus', 'rjus', 'fjus', 'ljus', 'rjus'};
  const IDType justification =
      paragraph.justification >= 0 && paragraph.justification <= 5 ? kJustifications[paragraph.justification] : '    ';
  if (auto* cluster = dynamic_cast<TCluster*>(FindSubView('just'))) cluster->SelectById(justification, true);
  // A 16.16 fixed number: 0x18000 is one and a half and 0x20000 is double. 0 counts as single
  // spacing like 0x10000, and anything else shows as othr.
  const Fixed s = paragraph.lineSpacing;
  IDType spacing = 'othr';
  if (s == 0 || s == 0x10000) spacing = 'sing';
  else if (s == 0x18000) spacing = 'half';
  else if (s == 0x20000) spacing = 'doub';
  if (auto* cluster = dynamic_cast<TCluster*>(FindSubView('spac'))) cluster->SelectById(spacing, true);
}

void TProseControlView::SetEnabled(bool enabled, bool redraw) {
  // Compared before the base class is called, since that call changes the state. The tab wells on
  // the strip are switched along with the buttons.
  if (enabled != IsEnabled())
    for (IDType id : {'ltab', 'ctab', 'rtab', 'dtab', 'ljus', 'cjus', 'rjus', 'fjus', 'sing', 'half', 'doub', 'othr'})
      if (TView* button = FindSubView(id)) button->SetEnabled(enabled, redraw);
  TDocumentView::SetEnabled(enabled, redraw);
  if (redraw) ForceRedraw();
}

// A hit on a button becomes a format command for the text view. The cluster around the button
// tells whether it means justification or spacing; a button of any other cluster posts nothing.
// The event goes on to the base class in every case.
void TProseControlView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  auto* button = dynamic_cast<TView*>(source);
  if ((eventNumber == mRadioHit || eventNumber == mButtonHit) && button != nullptr && fTextView != nullptr) {
    TView* cluster = button->GetSuperView();
    const IDType id = button->GetIdentifier();
    TFormatString format;
    bool post = false;
    if (cluster != nullptr && cluster->GetIdentifier() == 'just') {
      // A button that is none of the three below counts as left, code 1.
      uint8_t code = 1;
      if (id == 'rjus') code = 3;
      else if (id == 'fjus') code = 4;
      else if (id == 'cjus') code = 2;
      format.SetAttribute(kFormatJustification, 1, &code);
      post = true;
    } else if (cluster != nullptr && cluster->GetIdentifier() == 'spac') {
      int32_t spacing = 0x10000;
      if (id == 'doub') spacing = 0x20000;
      else if (id == 'half') spacing = 0x18000;
      else if (id == 'othr') {
        // The question starts from the present spacing, or from single when that is zero or less.
        spacing = GetProseParagraph(fTextView->GetDoc(), -1, -1).lineSpacing;
        if (spacing <= 0) spacing = 0x10000;
        post = AskLineSpacing(spacing);
        // The hit has already moved the button, so after a cancelled question the strip is set
        // back to what the text has.
        if (!post) UpdateFromText();
      }
      if (id != 'othr') post = true;
      if (post) SetFormatLong(format, kFormatLineSpacing, spacing, true);
    }
    if (post) fTextView->PostCommand(new TDocumentFormatCommand(cFormatCommand, fTextView, &format));
  }
  TDocumentView::HandleEvent(eventNumber, source, event);
}

// Registers the views under their names, so that a window template can create them; this has to
// happen before such a template is opened. The trackers and commands are made in code and need no
// entry.
void RegisterRulerClasses() {
  RegisterClass<TProseRulerView>("TProseRulerView");
  RegisterClass<TProseTabWell>("TProseTabWell");
  RegisterClass<TProseControlView>("TProseControlView");
}
