/*
 * Draws page layouts over a view and runs the notebook's layout, display-settings and zoom
 * dialogs. In the layout dialog SetPageLayout fills the fields and keeps the record in fLayout,
 * and GetPageLayout builds a new record from fLayout and the fields. Radio hits go through
 * UpdateForChange, which compares the two and fills the fields again, so fLayout must still hold
 * the state before the hit. The preview reads the dialog's fields at each draw and hands the
 * result to DrawPageLayout, the same routine that draws the overlay. The runners change the
 * caller's records only when the dialog is not cancelled.
 */
#include "notebook/PageLayoutViews.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/framework/Controls.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/resources/Resources.h"
#include "ui/ColorState.h"
#include "ui/Magnification.h"
#include "ui/PrimaryWindow.h"
#include "ui/RequiredTextFields.h"
#include "ui/SwitchableClusters.h"

namespace {

// Indexed by the style value, so the order must follow the style constants: kPosterStyle (2) picks
// 'post'.
constexpr IDType kStyleIDs[3] = {'sing', 'doub', 'post'};
// TPageLayoutDialog::Validate answers this code and ReportValidationError recognises it. It must
// not be 0, which stands for an accepted layout.
constexpr int32_t kLayoutNotSound = 20;

// The window and its dialog view, closed and deleted when the scope ends.
struct CDialogWindow {
  TWindow* window = nullptr;
  ~CDialogWindow() {
    if (window != nullptr) window->Close();
  }
};

TNeedsCharsFloatText* FloatItem(TView* dialog, IDType id) {
  return RequireCast<TNeedsCharsFloatText>(dialog->FindSubView(id));
}

// The limits are set before the value. The minimum goes back to 0 here, so a least page size set
// by SetLeastPageSize lasts only until the fields are next filled.
void SetFloat(TView* dialog, IDType id, double value, double maximum, bool redraw) {
  TNeedsCharsFloatText* field = FloatItem(dialog, id);
  if (field == nullptr) return;
  field->fMinimum = 0;
  field->fMaximum = maximum;
  field->SetFloatValue(value, redraw);
}

// The fallback stands in for a missing field only; what an existing field holds is returned as it
// is.
double GetFloat(TView* dialog, IDType id, double fallback) {
  TNeedsCharsFloatText* field = FloatItem(dialog, id);
  return field != nullptr ? field->GetFloatValue() : fallback;
}

// With no cluster the answer is kNoIdentifier, which matches no choice: GetPageLayout then keeps
// the style it had, but reads the size as inches and the columns as laid across the page.
IDType SelectedIn(TView* dialog, IDType cluster) {
  auto* c = RequireCast<TCluster>(dialog->FindSubView(cluster));
  return c != nullptr ? c->GetSelectedId() : kNoIdentifier;
}

void Select(TView* dialog, IDType cluster, IDType choice, bool redraw) {
  if (auto* c = RequireCast<TCluster>(dialog->FindSubView(cluster))) c->SelectById(choice, redraw);
}

// Layout rectangles scaled to view rectangles and QuickDraw rectangles of the focused view.
VRect ToView(const PageLayoutDrawer& d, VRect r) {
  if (d.magnification != kMagnification100) ScaleLongRect(d.magnification, true, r);
  return r;
}

Rect ToQD(const PageLayoutDrawer& d, const VRect& layoutRect) { return d.view->ViewToQDRect(ToView(d, layoutRect)); }

// Both rectangles must be in the same coordinates. The callers test in layout coordinates, before
// scaling, so that items outside the drawn area cost no conversion.
bool Meets(const VRect& a, const VRect& b) {
  VRect s;
  return SectVRect(a, b, s);
}

}  // namespace

// ---- the overlay ------------------------------------------------------------------------------

PageLayoutDrawer MakePageLayoutDrawer(TView* view, const PageLayout& layout, int32_t magnification,
                                      const DisplayPrefs& prefs) {
  return PageLayoutDrawer{view, layout, magnification, prefs};
}

// viewArea is in view coordinates. It is scaled back to layout coordinates for the tests against
// pages, sheets and columns, while the unscaled one bounds the grey fill at the end. An unsound
// layout draws nothing, because the walks and divisions below rely on a sound one.
void DrawPageLayout(const PageLayoutDrawer& d, const VRect& viewArea) {
  if (d.view == nullptr || !IsPageLayoutSound(d.layout)) return;
  VRect area = viewArea;
  if (d.magnification != kMagnification100) ScaleLongRect(d.magnification, false, area);
  const PageLayout& l = d.layout;
  CPenAndColorsSaver saver;
  Pattern gray;
  GetQDGlobalsGray(&gray);
  const int32_t ph = PrintableHeight(l);
  const int32_t pw = PrintableWidth(l);
  // 1. Binding strips.
  if (d.prefs.showBinding && l.binding > 0 && l.columnsPerSheet && l.style != kPosterStyle) {
    // Each pass sets its own colour and starts from a normal pen, so that a pattern chosen in an
    // earlier pass does not carry over into its lines.
    CColorState color(d.prefs.bindingColor);
    PenNormal();
    PenPat(&gray);
    LayoutWalk walk;
    for (StartSheetWalk(walk, l, true); walk.current != 0; NextSheetOfWalk(walk)) {
      const VPoint o = GetSheetOrigin(l, walk.current);
      // The strip runs the full height of the paper. The bottom inset is negative, so subtracting
      // it moves down: with insets of 18 and -18 and a printable height of 756 it goes from o.v -
      // 18 to o.v + 774, 792 points in all.
      VRect strip{o.v - l.insets.top, 0, o.v + ph - l.insets.bottom, 0};
      // Odd sheets are bound at their right edge, even sheets at their left.
      if (walk.current % 2 == 1) {
        // A single page is measured from the edge of the paper, so the printer inset is added
        // outside the printable area. Double pages stop at the printable edge, and only the part
        // of the binding beyond the inset is drawn: a binding of 36 with a right inset of -18
        // gives a strip 18 points wide.
        strip.right = l.style == kSinglePageStyle ? o.h + pw - l.insets.right : o.h + pw;
        strip.left = l.style == kSinglePageStyle ? strip.right - l.binding : strip.right - l.binding - l.insets.right;
      } else {
        // The mirror image of the odd case. The left inset is positive, so it is subtracted both
        // to reach the paper's edge and to shorten the strip of a double page.
        strip.left = l.style == kSinglePageStyle ? o.h - l.insets.left : o.h;
        strip.right = l.style == kSinglePageStyle ? strip.left + l.binding : o.h + l.binding - l.insets.left;
      }
      if (!Meets(strip, area)) continue;
      const Rect r = ToQD(d, strip);
      PaintRect(&r);
      FrameRect(&r);
    }
  }
  // 2. Printable areas.
  if (d.prefs.showPrintable) {
    CColorState color(d.prefs.printableColor);
    PenNormal();
    LayoutWalk walk;
    for (StartPageWalk(walk, l, true); walk.current != 0; NextPageOfWalk(walk)) {
      const VRect printable = GetWalkPageRectAt(walk);
      if (!Meets(printable, area)) continue;
      const Rect r = ToQD(d, printable);
      FrameRect(&r);
    }
  }
  // 3. Sheet breaks.
  if (d.prefs.showBreaks) {
    CColorState color(d.prefs.breakColor);
    PenNormal();
    const Pattern dashes = PatternFromHex("CC663399CC663399");
    PenPat(&dashes);
    LayoutWalk walk;
    for (StartPageWalk(walk, l, true); walk.current != 0; NextPageOfWalk(walk)) {
      const VRect page = GetWalkPageRect(walk);
      if (!Meets(page, area)) continue;
      // Break positions count from the page's own corner, so the same breaks serve each page once
      // its top or left is added. A break number of 0 ends the loop.
      CBreakIterator across(l, true);
      for (int32_t k = across.First(); k != 0; k = across.Next()) {
        // A rectangle without width carries the line through the same scaling and conversion as
        // the other items.
        const Rect r = ToQD(d, VRect{page.top, page.left + across.BreakPosition(k), page.bottom,
                                     page.left + across.BreakPosition(k)});
        MoveTo(r.left, r.top);
        LineTo(r.left, r.bottom);
      }
      CBreakIterator down(l, false);
      for (int32_t k = down.First(); k != 0; k = down.Next()) {
        const Rect r = ToQD(d, VRect{page.top + down.BreakPosition(k), page.left, page.top + down.BreakPosition(k),
                                     page.right});
        MoveTo(r.left, r.top);
        LineTo(r.right, r.top);
      }
    }
  }
  // 4. Column frames.
  if (d.prefs.showColumns) {
    CColorState color(d.prefs.columnColor);
    PenNormal();
    LayoutWalk walk;
    for (StartColumnWalk(walk, l, true); walk.current != 0; NextColumnOfWalk(walk)) {
      VRect column = GetWalkColumnRect(walk);
      // Negative insets enlarge the rectangle, so the frame stands 4 layout points outside the
      // column and clear of its text. The enlarged rectangle is what gets tested, or a frame would
      // be missed when only its edge needs drawing.
      InsetVRect(column, -4, -4);
      if (!Meets(column, area)) continue;
      const Rect r = ToQD(d, column);
      FrameRect(&r);
    }
  }
  // 5. Page frames, and the grey space between and around the pages.
  PenNormal();
  // The region begins as the whole drawn area and loses each visible page; what is left is the
  // space filled with grey.
  RgnHandle space = NewRgn();
  const Rect areaRect = d.view->ViewToQDRect(viewArea);
  RectRgn(space, &areaRect);
  RgnHandle page = NewRgn();
  LayoutWalk walk;
  for (StartPageWalk(walk, l, true); walk.current != 0; NextPageOfWalk(walk)) {
    const VRect p = GetWalkPageRect(walk);
    if (!Meets(p, area)) continue;
    Rect r = ToQD(d, p);
    // Grown by one pixel after the conversion, so the frame lies just outside the page at any
    // magnification. The same grown rectangle is taken out of the grey space, or the fill would
    // paint over the frame.
    InsetRect(&r, -1, -1);
    FrameRect(&r);
    RectRgn(page, &r);
    DiffRgn(space, page, space);
  }
  FillRgn(space, &gray);
  DisposeRgn(page);
  DisposeRgn(space);
}

// ---- the page layout dialog -------------------------------------------------------------------

void TPageLayoutDialog::SetDisplayPrefs(const DisplayPrefs& prefs, bool redraw) {
  fPrefs = prefs;
  if (!redraw) return;
  TView* demo = FindSubView('demo');
  if (demo == nullptr) RequireThrow();
  demo->ForceRedraw();
}

// Writes the record into the fields, turning points into pages or inches and the negative right
// and bottom margins into positive numbers. A style out of range leaves the style cluster as it
// is.
void TPageLayoutDialog::SetPageLayout(const PageLayout& layout, bool redraw) {
  const PageLayout& l = layout;
  if (l.style >= kSinglePageStyle && l.style <= kPosterStyle) Select(this, 'styl', kStyleIDs[l.style], redraw);
  Select(this, 'size', l.sizeInPages ? 'page' : 'inch', redraw);
  // At least 1, since these divide below and this method also receives layouts that
  // UpdateForChange has not checked for soundness.
  const double pw = std::max(1, PrintableWidth(l));
  const double ph = std::max(1, PrintableHeight(l));
  if (l.sizeInPages) {
    // A size in pages counts printable areas, with the insets added once: with insets of 36 in all
    // and a printable width of 576, a page 612 wide shows 1 and one 1188 wide shows 2. The maximum
    // divides by the paper's width, so the page stays within 32767 points.
    SetFloat(this, 'wide', (l.pageWidth - HorizontalInsets(l)) / pw, 32767.0 / std::max(1, l.paperWidth), redraw);
    SetFloat(this, 'tall', (l.pageHeight - VerticalInsets(l)) / ph, 32767.0 / std::max(1, l.paperHeight), redraw);
  } else {
    SetFloat(this, 'wide', l.pageWidth / 72.0, 32767.0 / 72.0, redraw);
    SetFloat(this, 'tall', l.pageHeight / 72.0, 32767.0 / 72.0, redraw);
  }
  Select(this, 'cols', l.columnsPerSheet ? 'prin' : 'shee', redraw);
  if (auto* columns = RequireCast<TNumberText>(FindSubView('ncol'))) {
    columns->SetMinimum(1);
    // Room for one column of 72 points and the spacing beside it. A text width of 468 with a
    // spacing of 72 allows 468 / 144 = 3 columns; a fourth would need 504. The lower bound of 1
    // prevents a division by zero.
    const int32_t step = std::max(1, l.columnSpacing + 72);
    columns->SetMaximum(std::clamp(GetTextAreaSize(l, l.columnsPerSheet).h / step, 1, kMaxLayoutColumns));
    columns->SetValue(l.columns, redraw);
  }
  SetFloat(this, 'scol', l.columnSpacing / 72.0, std::max(0, GetMaxColumnSpacing(l, l.columnsPerSheet)) / 72.0, redraw);
  SetFloat(this, 'lmar', l.margins.left / 72.0, l.paperWidth / 72.0, redraw);
  SetFloat(this, 'rmar', -l.margins.right / 72.0, l.paperWidth / 72.0, redraw);
  SetFloat(this, 'tmar', l.margins.top / 72.0, l.paperHeight / 72.0, redraw);
  SetFloat(this, 'bmar', -l.margins.bottom / 72.0, l.paperHeight / 72.0, redraw);
  SetFloat(this, 'bind', l.binding / 72.0, l.paperHeight / 72.0, redraw);
  // From here on this is the state that GetPageLayout starts from and UpdateForChange compares
  // with.
  fLayout = layout;
  if (redraw)
    if (TView* demo = FindSubView('demo')) demo->ForceRedraw();
}

// Fills out even when it answers false, and UpdateForChange and SetLeastPageSize count on that.
// Callers that need a usable layout must check the answer.
bool TPageLayoutDialog::GetPageLayout(PageLayout& out) {
  // What the dialog has no field for, such as the paper, the insets and the page gap, comes over
  // from the last layout set.
  PageLayout l = fLayout;
  const IDType style = SelectedIn(this, 'styl');
  for (int32_t s = 0; s < 3; ++s)
    if (style == kStyleIDs[s]) l.style = s;
  l.sizeInPages = SelectedIn(this, 'size') == 'page';
  const double wide = GetFloat(this, 'wide', 0);
  const double tall = GetFloat(this, 'tall', 0);
  if (l.sizeInPages) {
    // The inverse of SetPageLayout: 2 pages of 576 printable points and insets of 36 give 1188.
    // Fractions of a point are cut off.
    l.pageWidth = int32_t(std::trunc(wide * PrintableWidth(l))) + HorizontalInsets(l);
    l.pageHeight = int32_t(std::trunc(tall * PrintableHeight(l))) + VerticalInsets(l);
  } else {
    l.pageWidth = int32_t(std::trunc(wide * 72));
    l.pageHeight = int32_t(std::trunc(tall * 72));
  }
  l.columnsPerSheet = SelectedIn(this, 'cols') == 'prin';
  if (auto* columns = RequireCast<TNumberText>(FindSubView('ncol'))) l.columns = columns->GetValue();
  l.columnSpacing = int32_t(std::trunc(GetFloat(this, 'scol', l.columnSpacing / 72.0) * 72));
  l.margins.left = int32_t(std::trunc(GetFloat(this, 'lmar', 0) * 72));
  l.margins.right = -int32_t(std::trunc(GetFloat(this, 'rmar', 0) * 72));
  l.margins.top = int32_t(std::trunc(GetFloat(this, 'tmar', 0) * 72));
  l.margins.bottom = -int32_t(std::trunc(GetFloat(this, 'bmar', 0) * 72));
  l.binding = int32_t(std::trunc(GetFloat(this, 'bind', 0) * 72));
  out = l;
  return IsPageLayoutSound(l);
}

// Handles one change at a time, the style first. The result need not be sound: the dialog must be
// able to show a layout the user is still working on.
void TPageLayoutDialog::UpdateForChange(bool redraw) {
  PageLayout t;
  InitPageLayout(t);
  GetPageLayout(t);
  if (t.style != fLayout.style) {
    // A new style brings its own stored defaults in place of what the fields held.
    LoadDefaultPageLayout(t, true);
  } else if (t.sizeInPages != fLayout.sizeInPages) {
    // Read the size again in the unit it was shown in, so that the page keeps its size.
    const double wide = GetFloat(this, 'wide', 0);
    const double tall = GetFloat(this, 'tall', 0);
    // The radio button has already changed but the numbers have not, so the old unit in fLayout
    // says how to read them. Going from pages to inches, 2 pages become 1188 points, which
    // SetPageLayout then shows as 16.5 inches.
    if (fLayout.sizeInPages) {
      t.pageWidth = int32_t(std::trunc(wide * PrintableWidth(t))) + HorizontalInsets(t);
      t.pageHeight = int32_t(std::trunc(tall * PrintableHeight(t))) + VerticalInsets(t);
    } else {
      t.pageWidth = int32_t(std::trunc(wide * 72));
      t.pageHeight = int32_t(std::trunc(tall * 72));
    }
  } else if (t.columnsPerSheet != fLayout.columnsPerSheet) {
    const int32_t pw = PrintableWidth(t);
    // The number of whole sheets across the page. With a page 1188 wide k is 2, so 3 columns per
    // sheet become 6 across the page, and 6 become 3 again; 5 across the page become 2 per sheet,
    // as the division drops the remainder.
    const int32_t k = pw > 0 ? int32_t(std::trunc(double(t.pageWidth - HorizontalInsets(t)) / pw)) : 0;
    // A page narrower than one printable width (k = 0) keeps its columns.
    if (k > 0) t.columns = t.columnsPerSheet ? std::max(1, t.columns / k) : std::max(1, k * t.columns);
    t.columns = std::min(t.columns, kMaxLayoutColumns);
  }
  // Also stores the new state in fLayout, so the next radio hit is compared with this one.
  SetPageLayout(t, redraw);
}

void TPageLayoutDialog::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  auto* view = dynamic_cast<TView*>(source);
  if (eventNumber == mButtonHit && view != nullptr && view->GetIdentifier() == 'save') {
    PageLayout t;
    InitPageLayout(t);
    // An unsound layout is not saved. A sound one becomes the default both for its style and for
    // the general layout.
    if (GetPageLayout(t)) {
      SaveDefaultPageLayout(t, true);
      SaveDefaultPageLayout(t, false);
    }
  } else if (eventNumber == mRadioHit) {
    UpdateForChange(true);
  } else if (eventNumber == mEditTextHit) {
    // Only the preview follows the typing; the fields are not written again, which would disturb
    // the entry in progress.
    if (TView* demo = FindSubView('demo')) demo->ForceRedraw();
  }
  TView::HandleEvent(eventNumber, source, event);
}

void TPageLayoutDialog::SetLeastPageSize() {
  PageLayout t;
  InitPageLayout(t);
  GetPageLayout(t);
  // Columns the field refuses are told by the field: the page's least size takes the columns the
  // layout had.
  int32_t columns = fLayout.columns;
  if (auto* field = RequireCast<TNumberText>(FindSubView('ncol')); field != nullptr && field->Validate() == 0)
    columns = t.columns;
  columns = std::clamp(columns, 1, kMaxLayoutColumns);
  const int32_t spacing = std::max(0, t.columnSpacing);
  // Columns laid out on each sheet share the sheet's text area, whatever the page's width: the page
  // holds at least one sheet, or they run past its edge. Columns across the page share the page's
  // text area, the page less its margins (or what the printer cannot print, where that is more).
  const int32_t besideText = std::max(t.margins.left - t.margins.right, HorizontalInsets(t));
  const int32_t leastWidth =
      t.columnsPerSheet ? t.paperWidth : besideText + columns * 72 + (columns - 1) * spacing;
  // Leaves at least one inch of height for text.
  const int32_t leastHeight = std::max(t.margins.top - t.margins.bottom, VerticalInsets(t)) + 72;
  auto setLeast = [this](IDType id, double least) {
    TNeedsCharsFloatText* field = FloatItem(this, id);
    if (field == nullptr) return;
    // In the field's hundredths, rounded up, so that the least value shown leaves the room.
    const double shown = std::ceil(least * 100.0 - 1e-6) / 100.0;
    // Bounded by the maximum, so the field's range never turns upside down when the least size
    // exceeds what the field allows.
    field->fMinimum = std::clamp(shown, 0.0, field->fMaximum);
  };
  if (t.sizeInPages) {
    setLeast('wide', double(leastWidth - HorizontalInsets(t)) / std::max(1, PrintableWidth(t)));
    setLeast('tall', double(leastHeight - VerticalInsets(t)) / std::max(1, PrintableHeight(t)));
  } else {
    setLeast('wide', leastWidth / 72.0);
    setLeast('tall', leastHeight / 72.0);
  }
}

int32_t TPageLayoutDialog::Validate() {
  // The fields are checked first, each naming itself and what it takes, so that an entry a field
  // refuses is not told as margins that leave no room; the page's least size follows from what
  // the other fields hold.
  SetLeastPageSize();
  for (TView* item : GetSubViews()) {
    int32_t code = 0;
    // The dialog raises no objection of its own while a field refuses its entry, so
    // kLayoutNotSound is answered only when the fields are all accepted.
    if (FirstRefusingView(item, code) != nullptr) return 0;
  }
  PageLayout t;
  InitPageLayout(t);
  return GetPageLayout(t) ? 0 : kLayoutNotSound;
}

void TPageLayoutDialog::ReportValidationError(int32_t code) {
  if (code != kLayoutNotSound) return TView::ReportValidationError(code);
  ShowFieldMessage("These margins and sizes leave no room on the paper for the text. Make the page larger or the "
                   "margins smaller.");
}

// ---- the preview ------------------------------------------------------------------------------

int32_t TPageLayoutView::GetPreviewScale(const PageLayout& l) const {
  if (GetSuperView() == nullptr) return kMagnification100;
  // Room for one and a half pages, enough to show the gap and the start of the second page; a
  // poster shows a single page and its gap.
  const double contentHeight = l.pageHeight + (l.style == kPosterStyle ? l.pageGap : l.pageHeight / 2);
  const double contentWidth = l.pageWidth;
  const double height = fSize.v > 0 ? fSize.v : 1;
  const double width = fSize.h > 0 ? fSize.h : 1;
  const double factor = std::max(contentHeight / height, contentWidth / width);
  if (factor <= 1.0) return kMagnification100;
  return MakeMagnificationCode(std::min(factor, 128.0));
}

void TPageLayoutView::Draw(const VRect& area) {
  // The preview must lie directly inside the dialog view, or it draws nothing.
  auto* dialog = dynamic_cast<TPageLayoutDialog*>(GetSuperView());
  if (dialog == nullptr) return;
  PageLayout t;
  InitPageLayout(t);
  // While the fields give no sound layout the preview is blank, with no stale picture left behind.
  if (!dialog->GetPageLayout(t)) {
    Rect r = ViewToQDRect(GetExtent());
    EraseRect(&r);
    return;
  }
  t.pageCount = t.style == kPosterStyle ? 1 : 2;
  const int32_t scale = GetPreviewScale(t);
  Rect whole = ViewToQDRect(area);
  EraseRect(&whole);
  PenNormal();
  const Pattern columns = PatternFromHex("AA00AA00AA00AA00");
  PenPat(&columns);
  VRect layoutArea = area;
  if (scale != kMagnification100) ScaleLongRect(scale, false, layoutArea);
  LayoutWalk walk;
  // The columns are painted first, so that the breaks, frames and binding strips drawn afterwards
  // stay visible on top of them.
  for (StartColumnWalk(walk, t, true); walk.current != 0; NextColumnOfWalk(walk)) {
    VRect column = GetWalkColumnRect(walk);
    if (!Meets(column, layoutArea)) continue;
    if (scale != kMagnification100) ScaleLongRect(scale, true, column);
    const Rect r = ViewToQDRect(column);
    PaintRect(&r);
  }
  DisplayPrefs prefs = dialog->GetDisplayPrefs();
  // Changed in a copy, so the user's settings stay as they are. Breaks are always shown in the
  // preview; column frames are left out because the columns are already painted.
  prefs.showBreaks = true;
  prefs.showColumns = false;
  DrawPageLayout(MakePageLayoutDrawer(this, t, scale, prefs), area);
}

bool TPageLayoutView::HandleMouseDown(const VPoint&, TToolboxEvent*, const VPoint&) {
  ForceRedraw();
  return true;
}

// ---- running the dialogs ----------------------------------------------------------------------

bool RunPageLayoutDialog(PageLayout& layout, DisplayPrefs& prefs) {
  CDialogWindow dialog;
  dialog.window = NewTemplateWindow(kPageLayoutWindow, nullptr);
  if (dialog.window == nullptr) ThrowCException(memFullErr);
  auto* content = dynamic_cast<TPageLayoutDialog*>(dialog.window->FindSubView('dlog'));
  if (content == nullptr) ThrowCException(memFullErr);
  content->SetDisplayPrefs(prefs, false);
  content->SetPageLayout(layout, false);
  const IDType dismisser = ShowModal(dialog.window);
  if (dismisser == kCancelItem) return false;
  // Read into a copy, because GetPageLayout also writes unsound results; the caller's layout
  // changes only once the copy is known to be sound.
  PageLayout result = layout;
  if (!content->GetPageLayout(result)) return false;
  layout = result;
  return true;
}

bool RunDisplayPrefsDialog(DisplayPrefs& prefs) {
  CDialogWindow dialog;
  dialog.window = NewTemplateWindow(kDisplayPrefsWindow, nullptr);
  if (dialog.window == nullptr) RequireThrow();
  RequireCast<TDisplayPrefsDialog>(dialog.window->FindSubView('dlog'));
  struct Item {
    IDType box, indicator;
    bool* on;
    RGBColor* color;
  };
  // Ties each check box and colour indicator to its fields in the caller's record, so one table
  // serves both filling the dialog and reading it back. The 'marg' box switches the column frames.
  const Item items[4] = {{'brea', 'cbre', &prefs.showBreaks, &prefs.breakColor},
                         {'marg', 'cmar', &prefs.showColumns, &prefs.columnColor},
                         {'prin', 'cpri', &prefs.showPrintable, &prefs.printableColor},
                         {'bind', 'cbin', &prefs.showBinding, &prefs.bindingColor}};
  for (const Item& item : items) {
    if (auto* box = RequireCast<TControl>(dialog.window->FindSubView(item.box))) box->SetValue(*item.on ? 1 : 0, false);
    if (auto* indicator = RequireCast<TColorIndicatorView>(dialog.window->FindSubView(item.indicator)))
      indicator->SetColor(*item.color);
  }
  if (ShowModal(dialog.window) == kCancelItem) return false;
  for (const Item& item : items) {
    if (auto* box = RequireCast<TControl>(dialog.window->FindSubView(item.box))) *item.on = box->GetValue() != 0;
    if (auto* indicator = RequireCast<TColorIndicatorView>(dialog.window->FindSubView(item.indicator)))
      *item.color = indicator->GetColor();
  }
  // The settings just accepted also become the defaults when this box is checked.
  if (auto* save = RequireCast<TControl>(dialog.window->FindSubView('save')); save != nullptr && save->GetValue() != 0)
    SaveDefaultDisplayPrefs(prefs);
  return true;
}

// Offers a percentage between the one at which the page fits the window and 100. On Cancel code
// keeps its value.
bool RunZoomDialog(int32_t fitCode, int32_t& code) {
  constexpr ResID kPromptStrings = 10007;  // the notebook's texts; 1 is the prompt
  CDialogWindow dialog;
  dialog.window = NewTemplateWindow(kZoomWindow, nullptr);
  if (dialog.window == nullptr) RequireThrow();
  RequireCast<TStaticText>(dialog.window->FindSubView('text'))->SetText(GetIndString(kPromptStrings, 1), false);
  auto* percent = RequireCast<TNumberText>(dialog.window->FindSubView('numb'));
  // A page smaller than the window fits at 100 per cent: then 100 is the only choice.
  const int32_t largest = std::max(fitCode, kMagnification100);
  const double fitFactor = GetMagnificationDivisor(largest);
  // Rounded up, so the smallest choice is not smaller than the fit: a divisor of 3 gives 33.3 and
  // the minimum becomes 34.
  percent->SetMinimum(std::clamp(int32_t(std::ceil(100.0 / fitFactor)), 1, 100));
  percent->SetMaximum(100);
  // A magnification above 100 per cent is shown as 100, the most this dialog offers.
  const double factor = std::max(1.0, GetMagnificationDivisor(code));
  percent->SetValue(std::clamp(int32_t(std::lround(100.0 / factor)), percent->GetMinimum(), 100), false);
  if (ShowModal(dialog.window) == kCancelItem) return false;
  const int32_t chosen = std::clamp(percent->GetValue(), percent->GetMinimum(), 100);
  // Codes grow with the divisor, so the smaller code is the larger view: the result never goes
  // below the fitting magnification.
  code = std::min(MakeMagnificationCode(100.0 / chosen), largest);
  return true;
}

void RegisterPageLayoutClasses() {
  RegisterClass<TPageLayoutDialog>("TPageLayoutDialog");
  RegisterClass<TPageLayoutView>("TPageLayoutView");
  RegisterClass<TDisplayPrefsDialog>("TDisplayPrefsDialog");
}
