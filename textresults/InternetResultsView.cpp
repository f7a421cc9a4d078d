/*
 * Shows the results of an Internet search run as one styled text inside a figure. The figure holds
 * a part, the part holds a text view, and FillText composes the whole text afresh from the results
 * and the sections switched on. It runs when a results item is set, when a menu command toggles a
 * section and when the title format is changed. Printing, targeting and highlighting are directed
 * to the text view. Editing adds scroll bars tied to the text's scroller and enlarges the figure
 * to hold them; ending it removes both.
 */
#include "textresults/InternetResultsView.h"

#include <algorithm>
#include <string>

#include "analysis/Analysis.h"
#include "analysis/GraphResults.h"
#include "analysis/TitleFormat.h"
#include "app/GeneralInfo.h"
#include "notebook/ProseEngine.h"
#include "notebook/ProseView.h"
#include "notebook/Sidebar.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"
#include "platform/core/ScopeGuard.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Text.h"
#include "platform/resources/Resources.h"
#include "ui/FeatureView.h"
#include "ui/ViewPrinter.h"

namespace {

// Thickness of a bar itself. The amount the figure grows by is a separate value,
// kFigureScrollBarRoom.
constexpr int32_t kScrollBarWidth = 16;
// Text-format codes of paragraph justification.
constexpr uint8_t kLeftAligned = 1;
constexpr uint8_t kCentred = 2;

// Gives [from, to) exactly the style (every face bit set or cleared) and the justification.
void StyleRange(StyledDoc doc, int32_t from, int32_t to, int16_t font, uint8_t face, int16_t size,
                const RGBColor& color, uint8_t justification) {
  // An empty or reversed range is left alone, for example the body when the text ends with the
  // title.
  if (from >= to) return;
  Str255 name;
  GetFontName(font, name);
  ProseStyle style;
  // The style carries the font by name, not number. Without a name the font fields keep their
  // defaults, and the other attributes are still applied.
  if (!name.empty()) {
    style.fontName = std::string(name).substr(0, 63);
    style.fontUniform = true;
  }
  // The mask names the face bits to change and faceBits gives their values, so face 0 under a full
  // mask turns bold, italic and the rest off.
  style.faceBits = face & 0x7F;
  style.faceMask = 0x7F;
  // Fixed keeps the whole number in its upper 16 bits: 12 points becomes 12 << 16, or 786432.
  style.pointSize = Fixed(int32_t(size) << 16);
  style.sizeUniform = true;
  style.color = color;
  style.colorUniform = true;
  SetProseStyle(doc, from, to, style, kProseDrawNone);
  ProseParagraph paragraph;
  // The two codings differ: kCentred, which is 2, becomes 1 here, and other codes become 0.
  paragraph.justification = justification == kCentred ? 1 : 0;
  paragraph.justificationUniform = true;
  SetProseParagraph(doc, from, to, paragraph, kProseDrawNone);
}

TBehavior* PrintHandlerOf(TView* view) { return view != nullptr ? view->GetBehaviorWithIdentifier('prnt') : nullptr; }

}  // namespace

// Sections count from 1 so that 0 can mean "not a section command". This needs the toggle commands
// to be numbered consecutively in section order, as EnableMenuCommands also assumes.
int16_t InternetSectionOfCommand(CommandNumber command) {
  return command >= cToggleInternetQuery && command <= cToggleInternetResults
             ? int16_t(command - cToggleInternetQuery + 1)
             : int16_t(0);
}

// ---- TInternetPart --------------------------------------------------------------------------------

TInternetPart::TInternetPart(const TInternetPart& other, TEventHandler* handler)
    : TOutputPart(other, handler), fShown(other.fShown) {
  // The copied subviews hold a copy of the text view.
  fTextView = dynamic_cast<TProseView*>(FindSubView(kInternetTextViewID));
}

void TInternetPart::DidCreateFromResource() {
  TOutputPart::DidCreateFromResource();
  fTextView = RequireCast<TProseView>(FindSubView(kInternetTextViewID));
}

// The 0 means that no section is scrolled to. A null item leaves the old text standing.
void TInternetPart::SetResultsItem(TAnalysisResults* item) {
  TOutputPart::SetResultsItem(item);
  if (item != nullptr) FillText(0);
}

// Adds nothing to either margin: the part claims no strip along the edges and takes the space that
// remains in PlaceInLayout.
bool TInternetPart::ReserveLayoutSpace(LayoutMargins& stacked, LayoutMargins& overhang) {
  (void)stacked;
  (void)overhang;
  return true;
}

void TInternetPart::PlaceInLayout(const LayoutMargins& stacked, const LayoutMargins& overhang) {
  // While the TResultsView copy constructor runs, the super view's dynamic type is still
  // TResultsView, so this cast gives null and the check below returns quietly. With a different
  // super view, or none, the method throws.
  auto* view = dynamic_cast<TInternetResultsView*>(GetSuperView());
  if (view == nullptr) {
    // A copy of the figure lays its parts out again once it is whole.
    if (dynamic_cast<TResultsView*>(GetSuperView()) != nullptr) return;
    RequireThrow();
  }
  // The figure's shape rectangle, as for every part placed along a container's edges.
  VRect frame = ContainerRect(view);
  // The two margins overlap, so the larger one counts and not their sum: stacked 20 and overhang 8
  // move the edge by 20.
  frame.top += std::max(stacked.top, overhang.top);
  frame.left += std::max(stacked.left, overhang.left);
  frame.bottom -= std::max(stacked.bottom, overhang.bottom);
  frame.right -= std::max(stacked.right, overhang.right);
  // Room for the vertical scroll bar, which lies beside the part in the figure.
  if (view->IsEditing()) frame.right -= kFigureScrollBarRoom;
  SetFrame(frame, false);
  // The cached picture shows the old frame, so it cannot be kept.
  view->DiscardCachedPicture();
}

// Formatting of the part is formatting of its text, so this and the next three methods pass
// straight through; without a text view they do nothing.
void TInternetPart::GetSelectionFormat(TFormatString& format, int16_t part) {
  if (fTextView != nullptr) fTextView->GetSelectionFormat(format, part);
}

void TInternetPart::ApplyFormat(const TFormatString* format, int16_t part, bool redraw) {
  if (fTextView != nullptr) fTextView->ApplyFormat(format, part, redraw);
}

void TInternetPart::ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) {
  if (fTextView != nullptr) fTextView->ReadFormatData(stream, part, redraw);
}

void TInternetPart::WriteFormatData(CStream_AC& stream, int16_t part) {
  if (fTextView != nullptr) fTextView->WriteFormatData(stream, part);
}

// Consumes nothing because WriteSelection writes nothing. The two must change together, or
// whatever follows in the stream is read from the wrong place.
void TInternetPart::ReadSelection(CStream_AC& stream, bool redraw) {
  (void)stream;
  (void)redraw;
}

void TInternetPart::WriteSelection(CStream_AC& stream) { (void)stream; }

void TInternetPart::DeselectAll(bool redraw) {
  if (fTextView != nullptr) fTextView->DeselectAll(redraw);
}

// A bare insertion point has length 0 and does not count as highlighted.
bool TInternetPart::IsTextHighlighted() const { return fTextView != nullptr && fTextView->GetSelectionLength() > 0; }

// Rebuilds the entire text and its styling; reveal is a section number from 1, or 0 for none.
// Formatting applied to the text beforehand does not survive, as the title and body are both
// restyled in full.
void TInternetPart::FillText(int16_t reveal) {
  if (fItem == nullptr || fTextView == nullptr || fTextView->GetDoc() == nullptr) return;
  auto* results = RequireCast<TInternetResults>(static_cast<TAnalysisResults*>(fItem));
  InternetSectionsShown shown;
  shown.shown = fShown;
  std::optional<InternetSection> section;
  // Section numbers start at 1 but the enumeration at 0, so reveal 3 becomes InternetSection(2).
  // An out-of-range number leaves the optional empty.
  if (reveal >= 1 && reveal <= kInternetSections) section = InternetSection(reveal - 1);
  const InternetText text = ComposeInternetText(*results, shown, section);

  StyledDoc doc = fTextView->GetDoc();
  fTextView->ReplaceText(0, fTextView->GetTextLength(), reinterpret_cast<const uint8_t*>(text.text.data()),
                         int32_t(text.text.size()), false, false);
  // Splits the text in two: [0, titleEnd) is the centred title and the rest the left-aligned body.
  // Without a title the offset is 0 and the body style covers everything.
  const auto titleEnd = int32_t(text.titleEnd);
  if (titleEnd > 0) {
    // The title follows the results' title format, with 12 points standing in for a size of 0 or
    // less.
    const TitleTextStyle& style = results->GetTitleFormat()->GetStyle();
    StyleRange(doc, 0, titleEnd, style.font, style.face, style.size > 0 ? style.size : int16_t(12), style.color,
               kCentred);
  }
  // An unknown font leaves the number at 0, and StyleRange then looks up the name of font 0.
  int16_t monaco = 0;
  GetFNum("monaco", &monaco);
  StyleRange(doc, titleEnd, ProseTextLength(doc), monaco, 0, kInternetTextSize, RGBColor{0, 0, 0}, kLeftAligned);
  // The frame follows the new text before the revealed section is scrolled to.
  LayOutProseThrough(doc, ProseTextLength(doc));
  fTextView->HeightChanged();
  // A negative offset means there is nothing to scroll to.
  if (text.reveal >= 0) fTextView->RevealOffset(int32_t(text.reveal), true, false);
}

// ---- TInternetResultsView -------------------------------------------------------------------------

TInternetResultsView::TInternetResultsView() {
  SetFlags(int16_t(GetFlags() | kFigureOptionDragScrolls));
  fHoldsOtherViews = true;  // the scroll bars while it is edited
}

TInternetResultsView::TInternetResultsView(const TInternetResultsView& other, TEventHandler* handler)
    : TResultsView(other, handler) {
  // The original's scroll bars were copied with its subviews: the copy is not being edited.
  for (TView* sub : std::vector<TView*>(GetSubViews())) {
    // The loop walks a copy of the subview list, since RemoveSubView alters the real one. Each bar
    // is detached before it is deleted so that the view keeps no pointer to it.
    if (dynamic_cast<TScrollBar*>(sub) == nullptr) continue;
    RemoveSubView(sub);
    delete sub;
  }
  // Looked up afresh so that the pointers lead to this copy's own subviews and not the original's.
  // LayoutParts comes last because it needs the complete object.
  FindSubviews();
  DependOnRun(GetAnalysis());
  // The parts were laid out while the copy was still a plain results view.
  LayoutParts(false);
}

MCopyable* TInternetResultsView::Clone(TEventHandler* handler) const { return new TInternetResultsView(*this, handler); }

// Either pointer may end up null. The copy constructor accepts that, while DidCreateFromResource
// throws.
void TInternetResultsView::FindSubviews() {
  fTextView = dynamic_cast<TProseView*>(FindSubView(kInternetTextViewID));
  fPart = dynamic_cast<TInternetPart*>(FindSubView(kInternetPartID));
}

void TInternetResultsView::DidCreateFromResource() {
  TResultsView::DidCreateFromResource();
  // Set after the base call so that the option is on whatever flags that call left.
  SetFlags(int16_t(GetFlags() | kFigureOptionDragScrolls));
  FindSubviews();
  if (fTextView == nullptr || fPart == nullptr) RequireThrow();
  // FillText replaces the whole text, so anything typed into it would be lost.
  fTextView->SetEditable(false);
}

void TInternetResultsView::WriteText(CStream_AC& stream) {
  if (fTextView != nullptr) fTextView->WriteText(stream);
}

bool TInternetResultsView::ProvidesFlavor(OSType flavor) {
  return flavor == 'TEXT' || TResultsView::ProvidesFlavor(flavor);
}

// The empty override stops the base class from formatting the figure; text formats arrive through
// TInternetPart::ApplyFormat. The two style-sheet methods below are empty likewise.
void TInternetResultsView::ApplyFormat(const TFormatString* format, int16_t part, bool redraw) {
  (void)format;
  (void)part;
  (void)redraw;
}

void TInternetResultsView::AddToStyleSheet(TStyleSheet& sheet, int16_t part) {
  (void)sheet;
  (void)part;
}

void TInternetResultsView::ApplyStyleSheet(const TStyleSheet* sheet, int16_t part, bool redraw) {
  (void)sheet;
  (void)part;
  (void)redraw;
}

void TInternetResultsView::EnableMenuCommands() {
  TResultsView::EnableMenuCommands();
  // Must follow the base call, which could otherwise enable the command again.
  Enable(cRecalculateResults, false);
  for (int16_t section = 1; section <= kInternetSections; ++section) {
    const CommandNumber command = cToggleInternetQuery + section - 1;
    Enable(command, true);
    const bool shown = fPart != nullptr && fPart->IsSectionShown(InternetSection(section - 1));
    // The strings come in pairs, the odd one for a hidden section and the even one for a shown
    // section. Section 3 uses string 5 while hidden and 6 while shown.
    const std::string text = GetIndString(kInternetResultsStrings, int16_t(2 * section - (shown ? 0 : 1)));
    if (!text.empty()) SetMenuCommandText(command, text);
  }
}

bool TInternetResultsView::HandleMenuCommand(CommandNumber command) {
  // Printing commands reach the text view's printer even while the text view is not the target.
  if (fTextView != nullptr && !fTextView->IsTarget())
    if (TBehavior* printer = PrintHandlerOf(fTextView); printer != nullptr && printer->DoMenuCommand(command))
      return true;
  if (command == cRecalculateResults) return true;  // never enabled: see CanRecalculate
  const int16_t section = InternetSectionOfCommand(command);
  if (section == 0) return TResultsView::HandleMenuCommand(command);
  if (fPart != nullptr) {
    const auto which = InternetSection(section - 1);
    // The flag is flipped before FillText, which reads it while composing. Passing the section
    // number asks for that section to be scrolled into view.
    fPart->SetSectionShown(which, !fPart->IsSectionShown(which));
    fPart->FillText(section);
  }
  // The cached picture still shows the old text, so it is dropped before the redraw is requested.
  DiscardCachedPicture();
  ForceRedraw();
  return true;
}

bool TInternetResultsView::EditResultsFormat() {
  ResultsFormatPart() = 1;
  TAnalysis* analysis = GetAnalysis();
  auto* results = RequireCast<TInternetResults>(analysis != nullptr ? analysis->GetResultsItem(1) : nullptr);
  TTitleFormat* title = results != nullptr ? results->GetTitleFormat() : nullptr;
  if (title == nullptr) return false;
  const bool confirmed = EditTitleFormatAlone(*title);
  // FillText reads the title style from the results, so the text is refilled to show the new
  // format. After a cancel nothing is touched.
  if (confirmed) {
    if (fPart != nullptr) fPart->FillText(0);
    DiscardCachedPicture();
    ForceRedraw();
  }
  return confirmed;
}

void TInternetResultsView::DistributeResults(TAnalysis* analysis) {
  TResultsView::DistributeResults(analysis);
  DependOnRun(analysis);
}

// Starts from a clean slate, so repeated calls do not pile up links. A null analysis leaves just
// the link to the view's own run.
void TInternetResultsView::DependOnRun(TAnalysis* analysis) {
  // The view's links are to its run and to the run's first result only. The link to the run
  // stays: without it a run ended elsewhere would leave the view holding it.
  RemoveFromAllNotifiers();
  if (TAnalysis* run = GetAnalysis()) run->AddDependent(this);
  if (analysis == nullptr) return;
  if (TAnalysisResults* first = analysis->GetResultsItem(1)) first->AddDependent(this);
}

// ---- Printing, activation, editing ----

void TInternetResultsView::AttachPrintHandler() {
  // The lookup by identifier keeps a second printer from being attached.
  if (fTextView == nullptr || PrintHandlerOf(fTextView) != nullptr) return;
  // The pointer is not stored: DetachPrintHandler finds the printer again through its 'prnt'
  // identifier and deletes it.
  new TViewPrinter(fTextView, GetInfo() != nullptr ? std::string(GetInfo()->GetName()) : std::string());
}

void TInternetResultsView::DetachPrintHandler() {
  TBehavior* handler = PrintHandlerOf(fTextView);
  if (handler == nullptr) return;
  // A handler was found, so fTextView cannot be null here. The view must let go of the handler
  // before it is deleted.
  fTextView->RemoveBehavior(handler);
  delete handler;
}

TView* TInternetResultsView::GetPrintView() { return fTextView != nullptr ? static_cast<TView*>(fTextView) : this; }

TView* TInternetResultsView::GetTargetView() { return fTextView != nullptr ? static_cast<TView*>(fTextView) : this; }

// The two branches mirror each other: activation prepares the text view before the base class, and
// deactivation undoes these steps in reverse order.
void TInternetResultsView::SetActive(bool active) {
  if (fTextView == nullptr) return TResultsView::SetActive(active);
  if (active) {
    fTextView->SetHighlightStates(kProseHighlightActive, kProseHighlightActive, false);
    fTextView->AddAdorner(GetPaneSelectionAdorner(), 127, fTextView->Focus());
    TResultsView::SetActive(true);
  } else {
    TResultsView::SetActive(false);
    fTextView->RemoveAdorner(GetPaneSelectionAdorner(), fTextView->Focus());
    fTextView->SetHighlightStates(kProseHighlightInactive, kProseHighlightInactive, false);
  }
}

void TInternetResultsView::DoActivate(bool active) {
  TResultsView::DoActivate(active);
  if (fTextView == nullptr) return;
  // The IsTarget checks avoid taking or resigning the target when the text view is already in the
  // wanted state.
  if (active && !fTextView->IsTarget()) fTextView->BecomeTarget();
  else if (!active && fTextView->IsTarget()) fTextView->ResignTarget();
}

// Inside a container the text starts out inactive and without the selection adorner; on its own it
// is active and has it. The text view is changed before the figure joins a parent and after it
// leaves one.
void TInternetResultsView::SetParent(MFigureContainer* parent) {
  if (parent != nullptr) {
    if (fTextView != nullptr) {
      fTextView->RemoveAdorner(GetPaneSelectionAdorner(), false);
      fTextView->SetHighlightStates(kProseHighlightInactive, kProseHighlightInactive, false);
    }
    TResultsView::SetParent(parent);
  } else {
    TResultsView::SetParent(nullptr);
    if (fTextView != nullptr) {
      fTextView->SetHighlightStates(kProseHighlightActive, kProseHighlightActive, false);
      fTextView->AddAdorner(GetPaneSelectionAdorner(), 127, false);
    }
  }
}

TScroller* TInternetResultsView::TextScroller() const {
  return fTextView != nullptr ? fTextView->GetScroller(true) : nullptr;
}

void TInternetResultsView::BeginEditing() {
  LayoutParts(IsShown());
  TScroller* scroller = TextScroller();
  if (scroller == nullptr) RequireThrow();
  auto makeBar = [&](VHSelect axis) {
    auto* bar = new TScrollBar();
    AddSubView(bar);
    bar->SetSizeDeterminer(sizeVariable, sizeVariable);
    // Range and position are taken from the scroller, so a bar opens at the place the text is
    // already scrolled to.
    bar->SetMaximum(axis == vSel ? scroller->GetScrollLimit().v : scroller->GetScrollLimit().h, false);
    bar->SetScroller(scroller, axis);
    bar->SetValue(axis == vSel ? scroller->GetTranslation().v : scroller->GetTranslation().h, false);
    return bar;
  };
  if (fVBar == nullptr) fVBar = makeBar(vSel);
  if (fHBar == nullptr) fHBar = makeBar(hSel);
  PlaceScrollBars();
  // The figure widens by the same room that PlaceInLayout takes off the part's right edge during
  // editing, so the text keeps its width.
  ResizeForScrollBars(kFigureScrollBarRoom);
}

void TInternetResultsView::EndEditing() {
  // Without this test, a call while not editing would shrink the figure by room it had never
  // gained.
  if (!IsEditing()) return;
  // Loops over the addresses of the members so that the members themselves are set to null.
  for (TScrollBar** bar : {&fHBar, &fVBar}) {
    if (*bar == nullptr) continue;
    RemoveSubView(*bar);
    delete *bar;
    *bar = nullptr;
  }
  ResizeForScrollBars(-kFigureScrollBarRoom);
}

void TInternetResultsView::PlaceScrollBars() {
  TScroller* scroller = TextScroller();
  if (scroller == nullptr) return;
  // The scroller's frame in the view's coordinates (the scroller lies in the part).
  const VRect inPart = scroller->GetFrame();
  // The scroller's frame is in its super view's coordinates. One LocalToSuper step is enough
  // because that view, the part, lies directly in the figure.
  VPoint topLeft{inPart.top, inPart.left}, bottomRight{inPart.bottom, inPart.right};
  if (TView* part = scroller->GetSuperView(); part != nullptr && part != this) {
    part->LocalToSuper(topLeft);
    part->LocalToSuper(bottomRight);
  }
  const VRect frame{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
  // Sits against the right edge, shifted down by one: a frame with top 10, bottom 110 and right
  // 200 gives a bar from 11 to 111 and from 200 to 216 across.
  if (fVBar != nullptr)
    fVBar->SetFrame(VRect{frame.top + 1, frame.right, frame.bottom + 1, frame.right + kScrollBarWidth}, false);
  // Sits against the bottom edge and reaches one unit past each side: with left 20, right 200 and
  // bottom 110 it spans 19 to 201 across and 110 to 126 down.
  if (fHBar != nullptr)
    fHBar->SetFrame(VRect{frame.bottom, frame.left - 1, frame.bottom + kScrollBarWidth, frame.right + 1}, false);
}

void TInternetResultsView::ResizeForScrollBars(int32_t room) {
  TScroller* scroller = TextScroller();
  if (scroller == nullptr) RequireThrow();
  const SizeDeterminer h = scroller->GetSizeDeterminer(hSel), v = scroller->GetSizeDeterminer(vSel);
  // Fixed sizes keep the scroller from stretching with the figure while SetBounds runs. The guard
  // puts the old determiners back on every way out, including an exception.
  scroller->SetSizeDeterminer(sizeFixed, sizeFixed);
  ScopeGuard restore([&] { scroller->SetSizeDeterminer(h, v); });
  VRect bounds = GetBounds();
  // Only the bottom and right edges move, so the top-left corner stays put. EndEditing passes the
  // negative amount to take the same room away.
  bounds.bottom += room;
  bounds.right += room;
  SetBounds(bounds, true);
}

void TInternetResultsView::LayoutParts(bool invalidate) {
  TResultsView::LayoutParts(invalidate);
  // The base layout may have moved the part, and the bars have to follow its scroller.
  if (IsEditing()) PlaceScrollBars();
}

void RegisterInternetResultsViewClasses() {
  RegisterClass<TInternetResultsView>("TInternetResultsView");
  RegisterClass<TInternetPart>("TInternetPart");
}
