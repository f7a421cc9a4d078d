/*
 * Shows an alignment as a notebook figure: a title above a container whose scroller holds the
 * plot. A new frame for the container runs LayoutPlot, which fits the plot to the width, sets the
 * scroll range and decides whether the figure is cut; Draw paints the note from the members that
 * pass left behind. The plot is searched for at each use, so code must allow for none. Editing in
 * place is marked by the scroll bars' existence alone, and LayoutPlot depends on it. The results
 * view also handles menus, printing and text export, and grows the figure when a run finishes.
 */
#include "analyses/comparison/GlobalAlignView.h"

#include <algorithm>
#include <memory>

#include "analyses/comparison/GlobalAlignPlot.h"
#include "analyses/comparison/GlobalAlignResults.h"
#include "analysis/Analysis.h"
#include "analysis/GraphResults.h"
#include "analysis/TitleFormat.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Document.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Scroller.h"
#include "platform/resources/Resources.h"
#include "ui/ChildView.h"
#include "ui/ControlPanelWindow.h"
#include "ui/DrawingUtilities.h"
#include "app/GeneralInfo.h"

namespace {

constexpr IDType kPlotPartID = 'plot';
constexpr IDType kTitlePartID = 'titl';
constexpr int32_t kScrollBarThickness = 16;
// The notes of an alignment cut by its figure (string list 21039): which columns show (^0 to ^1
// of ^2), that none does, and how to see them all.
constexpr ResID kGlobalAlignTexts = 21039;
enum : int16_t { kColumnsShownText = 2, kNoColumnShownText = 3, kSeeAllColumnsText = 4 };

// The first subview at any depth of the class.
template <class T>
T* FindFirst(TView* view) {
  if (view == nullptr) return nullptr;
  // Depth first: a subview is tested before its own subviews, and its whole branch before the next
  // sibling. The starting view itself is not tested.
  for (TView* sub : view->GetSubViews()) {
    if (auto* found = dynamic_cast<T*>(sub)) return found;
    if (T* deeper = FindFirst<T>(sub)) return deeper;
  }
  return nullptr;
}

}  // namespace

// ---- TGlobalAlignTitle ----------------------------------------------------------------------------

void TGlobalAlignTitle::SetResultsItem(TAnalysisResults* item) {
  TOutputLabel::SetResultsItem(item);
  if (item != nullptr) fHorizontal = true;
  ForceRedraw();
}

// Any result of the kind has its title (the second Staden coding-test variant holds no alignment).
Str255 TGlobalAlignTitle::GetText() {
  auto* results = dynamic_cast<TNotebookResults*>(fItem);
  if (results == nullptr || results->GetTitleFormat() == nullptr) return Str255();
  return results->GetTitleFormat()->GetTitle();
}

bool TGlobalAlignTitle::IsLabelShown() {
  auto* results = dynamic_cast<TNotebookResults*>(fItem);
  return results != nullptr && results->GetTitleFormat() != nullptr && results->GetTitleFormat()->IsShown() &&
         IsShown();
}

bool TGlobalAlignTitle::ReserveLayoutSpace(LayoutMargins& stacked, LayoutMargins& overhang) {
  (void)overhang;
  // The height is added to what is already reserved: 20 there and a text height of 14 give 34.
  // PlaceInLayout uses the same GetTextHeight, so the title fills the strip it asked for.
  stacked.top = int16_t(stacked.top + GetTextHeight());
  return true;
}

void TGlobalAlignTitle::PlaceInLayout(const LayoutMargins& stacked, const LayoutMargins& overhang) {
  (void)stacked;
  (void)overhang;
  VRect frame = ContainerRect(GetSuperView());
  frame.bottom = frame.top + GetTextHeight();
  SetFrame(frame, true);
}

// ---- TGlobalAlignContainer ------------------------------------------------------------------------

TGlobalAlignContainer::TGlobalAlignContainer(const TGlobalAlignContainer& other, TEventHandler* handler)
    : TOutputPart(other, handler) {
  TScroller* scroller = other.GetScroller();
  TGlobalAlignPlot* plot = other.GetPlot();
  // A plot may already have come with the inherited copy; a second one would not be reached by
  // GetPlot, which stops at the first.
  if (scroller == nullptr || plot == nullptr || GetPlot() != nullptr) return;
  auto* copy = new TScroller(this, scroller->GetLocation(), scroller->GetSize(), scroller->GetSizeDeterminer(hSel),
                             scroller->GetSizeDeterminer(vSel));
  copy->SetIdentifier(scroller->GetIdentifier());
  copy->fScrollUnit = scroller->fScrollUnit;
  // The unique_ptr holds the clone through the cast and AddSubView, so an exception in either
  // frees it; it lets go only once the scroller has the view.
  std::unique_ptr<MCopyable> plotCopy(plot->Clone(handler));
  auto* view = dynamic_cast<TView*>(plotCopy.get());
  if (view == nullptr) RequireThrow();
  copy->AddSubView(view);
  (void)plotCopy.release();
}

TGlobalAlignPlot* TGlobalAlignContainer::GetPlot() const {
  return FindFirst<TGlobalAlignPlot>(const_cast<TGlobalAlignContainer*>(this));
}

TScroller* TGlobalAlignContainer::GetScroller() const {
  return FindFirst<TScroller>(const_cast<TGlobalAlignContainer*>(this));
}

// The format calls go straight to the plot. Without one, the format and the stream are left
// untouched.
void TGlobalAlignContainer::GetSelectionFormat(TFormatString& format, int16_t part) {
  if (TGlobalAlignPlot* plot = GetPlot()) plot->GetSelectionFormat(format, part);
}

void TGlobalAlignContainer::ApplyFormat(const TFormatString* format, int16_t part, bool redraw) {
  if (TGlobalAlignPlot* plot = GetPlot()) plot->ApplyFormat(format, part, redraw);
}

void TGlobalAlignContainer::ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) {
  if (TGlobalAlignPlot* plot = GetPlot()) plot->ReadFormatData(stream, part, redraw);
}

void TGlobalAlignContainer::WriteFormatData(CStream_AC& stream, int16_t part) {
  if (TGlobalAlignPlot* plot = GetPlot()) plot->WriteFormatData(stream, part);
}

void TGlobalAlignContainer::DeselectAll(bool redraw) {
  TOutputPart::DeselectAll(redraw);
  if (TGlobalAlignPlot* plot = GetPlot()) plot->DeselectAll(redraw);
}

void TGlobalAlignContainer::SetAnalysis(TAnalysis* analysis) {
  TOutputPart::SetAnalysis(analysis);
  if (TGlobalAlignPlot* plot = GetPlot()) plot->SetAnalysis(analysis);
}

void TGlobalAlignContainer::SetResultsItem(TAnalysisResults* item) {
  TOutputPart::SetResultsItem(item);
  if (TGlobalAlignPlot* plot = GetPlot()) plot->SetResultsItem(item);
}

void TGlobalAlignContainer::PlaceInLayout(const LayoutMargins& a, const LayoutMargins& b) {
  TView* super = GetSuperView();
  if (super == nullptr) RequireThrow();
  VRect frame = ContainerRect(super);
  // Each side moves in by the larger of the two margins, not by their sum: tops of 30 and 12 move
  // the top edge by 30.
  frame.top += std::max(a.top, b.top);
  frame.left += std::max(a.left, b.left);
  frame.bottom -= std::max(a.bottom, b.bottom);
  frame.right -= std::max(a.right, b.right);
  SetFrame(frame, true);
}

void TGlobalAlignContainer::SetFrame(const VRect& frame, bool invalidate) {
  TOutputPart::SetFrame(frame, invalidate);
  LayoutPlot();
}

void TGlobalAlignContainer::LayoutPlot() {
  TGlobalAlignPlot* plot = GetPlot();
  if (plot == nullptr) return;
  TView* super = GetSuperView();
  auto* results = super != nullptr ? dynamic_cast<TGlobalAlignResultsView*>(super) : nullptr;
  if (super == nullptr) RequireThrow();
  VRect area = GetExtent();
  TScroller* scroller = GetScroller();
  if (results != nullptr && results->IsEditing()) {
    area.right -= kFigureScrollBarRoom;
    area.bottom -= kFigureScrollBarRoom;
  }
  // The scroller gets the full area first, so a cut made in an earlier pass does not shrink this
  // one.
  if (scroller != nullptr) scroller->SetFrame(area, true);
  const VRect inner = scroller != nullptr ? scroller->GetExtent() : area;
  VRect frame = plot->GetFrame();
  if (scroller != nullptr) frame = VRect{0, 0, frame.Height(), frame.Width()};
  plot->SetFrame(frame, false);
  plot->FitToWidth(inner);
  const VRect oldNote = fCutNote;
  fCutNote = VRect{};
  if (scroller != nullptr) {
    const VRect placed = plot->GetFrame();
    scroller->SetContentSize(VPoint{placed.Height(), placed.Width()}, true);
    // Not edited in place, the figure shows only what its frame holds: it ends at the last block
    // it shows whole, and a note under it says which columns those are, so that nobody takes
    // them (on screen or on paper) for the whole alignment.
    const int32_t room = area.Height() - kFigureNoteHeight;
    const TGlobalAlignPlot::BlockLayout blocks = plot->GetBlockLayout();
    const VCoordinate scrolled = scroller->GetTranslation().v;
    // The cut needs more than one note's height left over for the figure, and something hidden
    // above or below; an alignment that fits entirely gets no note.
    if (!(results != nullptr && results->IsEditing()) && blocks.count > 0 && room > kFigureNoteHeight &&
        (placed.Height() - scrolled > area.Height() || scrolled > 0)) {
      // Blocks from the first whose top shows to the last whose text ends within the room.
      const int64_t first = std::clamp<int64_t>((int64_t(scrolled) - blocks.first + blocks.step - 1) / blocks.step, 0, blocks.count);
      // Take blocks.first 30, step 50, text 40, room 200 and scrolled 90. The division above
      // rounds up, (90 - 30 + 49) / 50 = 2, as block 1 starts at 80, out of sight. Here end is
      // 220, the furthest a block may start below the first one and still have its text within the
      // room.
      const int64_t end = int64_t(scrolled) + room - blocks.first - blocks.text;
      // 220 / 50 = 4: block 4 starts at 230 and its text ends at 270, before 290, while block 5
      // would end at 320. A negative end is caught apart, as division rounds towards zero and -10
      // / 50 would name block 0.
      const int64_t last = end < 0 ? -1 : std::min<int64_t>(end / blocks.step, blocks.count - 1);
      VCoordinate height = room;
      // The frame runs to where the next block would start: 30 + 5 * 50 - 90 = 190 of the 200. The
      // spacing under the last block may pass the room; then the spacing is cut, not the text.
      if (last >= first) height = VCoordinate(std::min<int64_t>(room, blocks.first + (last + 1) * blocks.step - scrolled));
      VRect shown = area;
      shown.bottom = shown.top + height;
      scroller->SetFrame(shown, true);
      fCutNote = VRect{shown.bottom, area.left, shown.bottom + kFigureNoteHeight, area.right};
      fColumns = blocks.columns;
      // Columns count from 1: with 40 to a line, blocks 2 to 4 are columns 81 to 200, or 81 to 190
      // when the alignment has 190. Zero stands for no whole block, and CutNoteLines chooses its
      // text by it.
      fFirstShownColumn = last >= first ? first * blocks.perLine + 1 : 0;
      fLastShownColumn = last >= first ? std::min<int64_t>((last + 1) * blocks.perLine, blocks.columns) : 0;
    }
  }
  if (fCutNote != oldNote) {
    if (!oldNote.IsEmpty()) InvalidateVRect(oldNote);
    if (!fCutNote.IsEmpty()) InvalidateVRect(fCutNote);
  }
  if (results != nullptr) results->DiscardCachedPicture();
}

std::vector<Str255> TGlobalAlignContainer::CutNoteLines() const {
  if (fCutNote.IsEmpty()) return {};
  const std::string params[4] = {std::to_string(fFirstShownColumn), std::to_string(fLastShownColumn),
                                 std::to_string(fColumns), {}};
  const int16_t shown = fFirstShownColumn > 0 ? kColumnsShownText : kNoColumnShownText;
  return {TruncatePString(SubstituteParams(GetIndString(kGlobalAlignTexts, shown), params)),
          GetIndString(kGlobalAlignTexts, kSeeAllColumnsText)};
}

void TGlobalAlignContainer::Draw(const VRect& area) {
  TOutputPart::Draw(area);
  VRect note;
  if (!fCutNote.IsEmpty() && SectVRect(fCutNote, area, note)) DrawFigureNote(ViewToQDRect(fCutNote), CutNoteLines());
}

// ---- TGlobalAlignPrinter --------------------------------------------------------------------------

TGlobalAlignPrinter::TGlobalAlignPrinter(TGlobalAlignPlot* plot, const std::string& title)
    : TViewPrinter(plot, title), fPlot(plot) {}

VCoordinate TGlobalAlignPrinter::AdjustPageBreak(VHSelect vhs, VCoordinate previousBreak, VCoordinate proposed,
                                                 bool automatic) {
  const VCoordinate base = TViewPrinter::AdjustPageBreak(vhs, previousBreak, proposed, automatic);
  if (fPlot == nullptr) return base;
  // With a previous break at 700 and a base of 1400, a plot answer of 1350 is taken, but 700 would
  // give an empty page, so 1400 stands.
  const VCoordinate adjusted = fPlot->AdjustPageBreak(vhs, base);
  // A page must hold something: a break that would not move on keeps the proposal.
  return adjusted > previousBreak ? adjusted : base;
}

// ---- TGlobalAlignResultsView ----------------------------------------------------------------------

TGlobalAlignResultsView::TGlobalAlignResultsView() { SetFlags(int16_t(GetFlags() | kFigureOptionDragScrolls)); }

TGlobalAlignPlot* TGlobalAlignResultsView::GetPlot() const {
  return FindFirst<TGlobalAlignPlot>(const_cast<TGlobalAlignResultsView*>(this));
}

TGlobalAlignContainer* TGlobalAlignResultsView::GetContainer() const {
  return FindFirst<TGlobalAlignContainer>(const_cast<TGlobalAlignResultsView*>(this));
}

void TGlobalAlignResultsView::WriteText(CStream_AC& stream) {
  stream.SetPosition(0);
  if (auto* title = dynamic_cast<TGlobalAlignTitle*>(FindSubView(kTitlePartID))) {
    const Str255 text = title->GetText();
    if (!text.empty()) stream.WriteBytes(text.data(), int64_t(text.size()));
  }
  stream.WriteByte(13);
  stream.WriteByte(13);
  // Without a plot the stream is cut here, or older, longer content would remain after the title.
  if (TGlobalAlignPlot* plot = GetPlot()) plot->WriteText(stream);
  else stream.SetSize(stream.GetPosition());
}

bool TGlobalAlignResultsView::ProvidesFlavor(OSType flavor) {
  return flavor == 'TEXT' || TResultsView::ProvidesFlavor(flavor);
}

void TGlobalAlignResultsView::EnableMenuCommands() {
  TResultsView::EnableMenuCommands();
  TGlobalAlignPlot* plot = GetPlot();
  const bool present = plot != nullptr;
  // A command stays enabled while its part is switched off, so that it can be switched on again;
  // the check mark alone shows the state.
  auto enableChecked = [&](CommandNumber command, bool on) {
    Enable(command, present);
    CheckCommand(command, present && on);
  };
  // The arguments are evaluated before the lambda runs, so they test present themselves before
  // touching the plot.
  enableChecked(cShowAlignmentParameters, present && plot->Styles().showParameters);
  enableChecked(cShowAlignment, present && plot->Styles().showAlignment);
  enableChecked(cShowClassSymbols, present && plot->Styles().showSymbols);
  Enable(cAlignmentColors, present && plot->GetAlignment() != nullptr && plot->GetArgs() != nullptr);
  // Double-clicked, the view is the target in place of the notebook that copies selected figures:
  // Copy takes the alignment's text.
  Enable(cCopy, present);
  if (present)
    if (auto* printer = dynamic_cast<TStdPrintHandler*>(plot->GetBehaviorWithIdentifier('prnt')))
      printer->EnablePrintCommands();
}

bool TGlobalAlignResultsView::HandleMenuCommand(CommandNumber command) {
  // Printing is offered the command first, then Copy; what remains goes to the style switches or,
  // from the default case, to the base class.
  TGlobalAlignPlot* plot = GetPlot();
  if (plot != nullptr)
    if (auto* printer = dynamic_cast<TStdPrintHandler*>(plot->GetBehaviorWithIdentifier('prnt')))
      if (printer->HandlePrintCommand(command)) return true;
  if (command == cCopy && plot != nullptr) {
    PostCommand(new TResultsCopyCommand(this));
    return true;
  }
  bool handled = true;
  switch (command) {
    case cShowAlignmentParameters:
      if (plot != nullptr) plot->Styles().showParameters = !plot->Styles().showParameters;
      break;
    case cShowAlignment:
      if (plot != nullptr) plot->Styles().showAlignment = !plot->Styles().showAlignment;
      break;
    case cShowClassSymbols:
      if (plot != nullptr) plot->Styles().showSymbols = !plot->Styles().showSymbols;
      break;
    case cAlignmentColors:
      // When the dialog returns false the command still counts as dealt with, but the early return
      // keeps the document from being marked as changed.
      handled = plot != nullptr && plot->RunColorsDialog();
      if (handled) plot->ForceRedraw();
      else return true;
      break;
    default:
      return TResultsView::HandleMenuCommand(command);
  }
  // Styles can change what the plot shows, so the parts are laid out again before the kept picture
  // is dropped and the figure redrawn.
  if (TDocument* document = GetDocument()) document->StoredDataChanged(command, this);
  LayoutParts(true);
  DiscardCachedPicture();
  ForceRedraw();
  return handled;
}

void TGlobalAlignResultsView::AttachPrintHandler() {
  TGlobalAlignPlot* plot = GetPlot();
  if (plot == nullptr || plot->GetBehaviorWithIdentifier('prnt') != nullptr) return;
  TGeneralInfo* info = const_cast<TGlobalAlignResultsView*>(this)->GetInfo();
  new TGlobalAlignPrinter(plot, info != nullptr ? info->GetName() : std::string());
}

void TGlobalAlignResultsView::DetachPrintHandler() {
  TGlobalAlignPlot* plot = GetPlot();
  TBehavior* handler = plot != nullptr ? plot->GetBehaviorWithIdentifier('prnt') : nullptr;
  if (handler == nullptr) return;
  // Taken off the plot before it is deleted, so the plot does not keep a pointer to a dead
  // behavior.
  plot->RemoveBehavior(handler);
  delete handler;
}

TView* TGlobalAlignResultsView::GetPrintView() { return GetPlot(); }

void TGlobalAlignResultsView::BeginEditing() {
  TGlobalAlignContainer* container = GetContainer();
  TScroller* scroller = container != nullptr ? container->GetScroller() : nullptr;
  if (scroller == nullptr || IsEditing()) return;
  VRect bounds = GetBounds();
  bounds.right += kFigureScrollBarRoom;
  bounds.bottom += kFigureScrollBarRoom;
  SetBounds(bounds, true);
  LayoutParts(IsShown());
  // The bars lie along the scroller's right and bottom edges, in the container.
  const VRect frame = scroller->GetFrame();
  auto makeBar = [&](VHSelect axis, const VRect& barFrame) {
    auto* bar = new TScrollBar();
    container->AddSubView(bar);
    bar->SetFrame(barFrame, false);
    // Range and position come from the scroller, so each bar starts at the place the figure is
    // already scrolled to on its axis.
    bar->SetMaximum(axis == vSel ? scroller->GetScrollLimit().v : scroller->GetScrollLimit().h, false);
    bar->SetScroller(scroller, axis);
    bar->SetValue(axis == vSel ? scroller->GetTranslation().v : scroller->GetTranslation().h, false);
    return bar;
  };
  fVBar = makeBar(vSel, VRect{frame.top, frame.right, frame.bottom, frame.right + kScrollBarThickness});
  fHBar = makeBar(hSel, VRect{frame.bottom, frame.left, frame.bottom + kScrollBarThickness, frame.right});
  ForceRedraw();
}

void TGlobalAlignResultsView::EndEditing() {
  if (!IsEditing()) return;
  // Loops over the addresses of the members, so the members themselves become null and IsEditing
  // turns false.
  for (TScrollBar** bar : {&fHBar, &fVBar}) {
    if (*bar == nullptr) continue;
    if (TView* super = (*bar)->GetSuperView()) super->RemoveSubView(*bar);
    delete *bar;
    *bar = nullptr;
  }
  // Takes back what BeginEditing added. LayoutParts comes after the bars are gone, as LayoutPlot
  // reserves their room and leaves out the cut note while IsEditing is true.
  VRect bounds = GetBounds();
  bounds.right -= kFigureScrollBarRoom;
  bounds.bottom -= kFigureScrollBarRoom;
  SetBounds(bounds, true);
  LayoutParts(true);
}

bool TGlobalAlignResultsView::IsEditing() const { return fVBar != nullptr || fHBar != nullptr; }

void TGlobalAlignResultsView::FitHeightToAlignment() {
  TGlobalAlignPlot* plot = GetPlot();
  TGlobalAlignContainer* container = GetContainer();
  if (plot == nullptr || container == nullptr || GetParent() == nullptr) return;
  // The height outside the container, such as the title's, is added to the plot's: a view of 300
  // with a container of 270 and a plot of 900 needs 930.
  const int32_t needed = plot->GetFrame().Height() + (GetExtent().Height() - container->GetExtent().Height());
  VRect bounds = GetBounds();
  int32_t bottom = bounds.top + needed;
  VRect page;
  // With the top at 100 that puts the bottom at 1030, but a page ending at 800 stops it there. A
  // page that ends above the figure's top sets no limit.
  if (FindContainerPage(GetParent(), VPoint{bounds.top, bounds.left}, page) && page.bottom > bounds.top)
    bottom = std::min(bottom, page.bottom);
  // The figure only grows here; one already tall enough keeps its height.
  if (bottom <= bounds.bottom) return;
  bounds.bottom = bottom;
  SetBounds(bounds, true);
  LayoutParts(true);
}

void TGlobalAlignResultsView::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  // Taken before the inherited update, which may move or resize the figure; MakeRoomBelow gets the
  // old bounds at the end.
  const VRect before = GetOuterBounds();
  TResultsView::DoUpdate(change, changedObject, changeData);
  if (change == kRunEnded && GetAnalysis() != nullptr && GetAnalysis()->GetState() == kRunFinished) {
    // FitHeightToAlignment reads the plot's frame, so the parts must be laid out with the new
    // results first.
    LayoutParts(true);
    FitHeightToAlignment();
    DiscardCachedPicture();
    MakeRoomBelow(before);
  }
}

bool TGlobalAlignResultsView::EditResultsFormat() {
  ResultsFormatPart() = 1;
  TAnalysis* analysis = GetAnalysis();
  // Only the first results item is asked; without a title format there is nothing to edit and
  // false is returned.
  auto* results = analysis != nullptr ? dynamic_cast<TNotebookResults*>(analysis->GetResultsItem(1)) : nullptr;
  TTitleFormat* title = results != nullptr ? results->GetTitleFormat() : nullptr;
  if (title == nullptr) return false;
  const bool confirmed = EditTitleFormatAlone(*title);
  if (confirmed) {
    LayoutParts(false);
    DiscardCachedPicture();
    ForceRedraw();
  }
  return confirmed;
}

void RegisterGlobalAlignViewClasses() {
  RegisterClass<TGlobalAlignContainer>("TGlobalAlignContainer");
  RegisterClass<TGlobalAlignTitle>("TGlobalAlignTitle");
  RegisterClass<TGlobalAlignResultsView>("TGlobalAlignResultsView");
}
