/*
 * Shows an analysis run as a figure made of parts and keeps view, run and parts in step. The view
 * owns one run and listens to it; each part gets the run and the results item its index names, and
 * groups pass both on to their children. Changes of the run come in through DoUpdate, which
 * attaches, lays out, redraws or lets go. Formats, style sheets and selections fan out in subview
 * order, so stored data reads back only into the same arrangement of parts. The parts' styles are
 * put into the run's arguments before it is stored or run again, and attaching a run applies them.
 */
#include "analysis/ResultsView.h"

#include <algorithm>
#include <vector>

#include "analysis/Analysis.h"
#include "analysis/AnalysisResults.h"
#include "analysis/DataSets.h"
#include "analysis/AnalysisArgs.h"
#include "analysis/InputArgs.h"
#include "analysis/NotebookPlacement.h"
#include "analysis/OutputArgs.h"
#include "app/DocumentAlias.h"
#include "app/GeneralInfo.h"
#include "app/ViewDocument.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/resources/Resources.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/Events.h"
#include "platform/gfx/QuickDraw.h"
#include "sequence/SequenceSpecifier.h"
#include "ui/DrawingUtilities.h"
#include "ui/FormatString.h"
#include "ui/Magnification.h"
#include "ui/StyleSheet.h"
#include "ui/StyleSheetManager.h"
#include "ui/ViewKinds.h"

namespace {

// Borrowed, never deleted here. While it is null, RecalculateBy returns false and nothing is run
// again.
MRecalculator* gRecalculator = nullptr;

// AttachAnalysis looks up these two identifiers anywhere below the view and makes the legend a
// dependent of the plot; if either is absent, no link is made.
constexpr IDType kLegendID = 'Lege';
constexpr IDType kFirstPlotID = 'grph';
constexpr int16_t kStatusFontSize = 9;
constexpr int16_t kNoteFontSize = 10;
constexpr int16_t kBadgeWidth = 35;
constexpr int16_t kBadgeHeight = 12;
// Bits of the stored view's flag byte: its run failed because the user cancelled it; the view
// kind of a run that holds no result to tell it.
constexpr uint8_t kStoredRunCancelled = 0x01;
// Six bits, so kinds 0 to 63 survive. Kind 5 is stored as 0x0A, or 0x0B with the cancelled bit; a
// kind of 70 would lose its top bit (140 & 0x7E = 12) and come back as 6.
constexpr uint8_t kStoredViewKindMask = 0x7E;
constexpr int kStoredViewKindShift = 1;

// A view of another class ends in RequireThrow, so callers use the pointer without testing it.
TOutputView* AsOutputView(TView* view) {
  auto* output = dynamic_cast<TOutputView*>(view);
  if (output == nullptr) RequireThrow();
  return output;
}

TDocumentView* AsDocumentView(TView* view) {
  auto* document = dynamic_cast<TDocumentView*>(view);
  if (document == nullptr) RequireThrow();
  return document;
}

// A copy of the subview list, in subview order. The stream methods below depend on that order, and
// a subview that is no document view ends in RequireThrow.
std::vector<TDocumentView*> DocumentSubviews(const TView& view) {
  std::vector<TDocumentView*> out;
  for (TView* sub : view.GetSubViews()) out.push_back(AsDocumentView(sub));
  return out;
}

// The formats of the subviews merged into format through a temporary value.
void MergeSubviewFormats(const std::vector<TDocumentView*>& views, TFormatString& format, int16_t selectionOnly) {
  if (views.empty()) return;
  TFormatString merged;
  // Stays true until a view has contributed. The first format is assigned rather than merged, so
  // later ones are compared with a real format and not with the empty one merged starts as.
  bool first = true;
  for (TDocumentView* view : views) {
    if (selectionOnly != 0 && !view->HasSelection()) continue;
    TFormatString one;
    view->GetSelectionFormat(one, selectionOnly);
    if (first) merged.Assign(one);
    else merged.MergeFrom(one);
    first = false;
  }
  // When no view qualified, format is left as the caller gave it.
  if (!first) format.MergeFrom(merged);
}

// Writes one byte per view, parent before children, with 0 for a view that is no output part. No
// counts or identifiers go along: a root that is no output part, with two childless parts of which
// the second is selected, gives 0 0 1. ReadSelectionTree must therefore walk a tree of the same
// shape.
void WriteSelectionTree(TView& view, CStream_AC& stream) {
  auto* document = dynamic_cast<TDocumentView*>(&view);
  auto* output = dynamic_cast<TOutputView*>(&view);
  const bool selected = output != nullptr && document != nullptr && output->IsPartSelected();
  stream.WriteByte(selected ? 1 : 0);
  for (TView* sub : view.GetSubViews()) WriteSelectionTree(*sub, stream);
}

void ReadSelectionTree(TView& view, CStream_AC& stream, bool redraw);

// Depth first, the first view with the identifier in the tree below (and including) the view.
TView* FindDeep(TView* from, IDType id) { return from != nullptr ? from->FindSubView(id) : nullptr; }

}  // namespace

// A setting for one use: returned by reference so that a caller can choose the part before the
// edit command, read by EditResultsFormat and put back to 1 there.
int32_t& ResultsFormatPart() {
  static int32_t part = 1;
  return part;
}

MRecalculator::~MRecalculator() = default;
void SetRecalculator(MRecalculator* recalculator) { gRecalculator = recalculator; }
MRecalculator* GetRecalculator() { return gRecalculator; }

// Empty unless the run has finished, so a run that is still going, was cancelled or failed never
// claims that nothing was found.
Str255 NothingFoundNote(TAnalysis* run, const TAnalysisResults* item) {
  if (run == nullptr || item == nullptr || run->GetState() != kRunFinished || run->GetArgs() == nullptr)
    return Str255();
  return run->GetArgs()->DescribeNothingFound(*item);
}

// An empty text or a box without area returns before the port is touched. Otherwise the font,
// size, transfer mode and colour stay as set here; only the italic face is taken back at the end.
void DrawCentredNote(const Str255& text, const Rect& box) {
  if (text.empty() || box.right <= box.left || box.bottom <= box.top) return;
  PenNormal();
  TextMode(srcOr);
  UseGenevaFont(kNoteFontSize, italic);
  ForeColor(blackColor);
  FontInfo info;
  GetFontInfo(&info);
  const int16_t lineHeight = int16_t(info.ascent + info.descent + info.leading);
  // Word-wrapped to the box's width, as many lines as the box holds, centred both ways.
  const int16_t width = int16_t(std::max(box.right - box.left - 8, 1));
  std::vector<Str255> lines;
  Str255 line;
  size_t at = 0;
  // Greedy wrapping: a word joins the line while the longer line still fits. For the last word
  // find gives npos, which min turns into the text's length, and at then passes the end and stops
  // the loop. A word wider than the box gets a line of its own and is shortened further down.
  while (at < text.size()) {
    const size_t end = std::min(text.find(' ', at), text.size());
    const Str255 word = text.substr(at, end - at);
    const Str255 longer = line.empty() ? word : line + " " + word;
    if (!line.empty() && StringWidth(longer) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = longer;
    }
    at = end + 1;
  }
  if (!line.empty()) lines.push_back(line);
  // At least one line is kept even in a box lower than a line, and the inner max keeps a font
  // without metrics from dividing by zero. A box 100 high with lines of 13 holds 7.
  const auto fit = size_t(std::max((box.bottom - box.top) / std::max<int16_t>(lineHeight, 1), 1));
  if (lines.size() > fit) {
    lines.resize(fit);
    // The dots are added before the truncation below, which then fits the line including them to
    // the width.
    lines.back() += "...";
  }
  for (Str255& shown : lines) TruncateStringToWidth(shown, width, true, true);
  // Two lines of 13 in a box 100 high start 37 below its top. A single line higher than the box
  // gives a negative offset and sticks out evenly above and below.
  int16_t top = int16_t(box.top + (box.bottom - box.top - int32_t(lines.size()) * lineHeight) / 2);
  for (const Str255& shown : lines) {
    const Rect row{top, box.left, int16_t(top + lineHeight), box.right};
    DrawJustifiedString(shown, row, info.ascent, 1, 0, true);
    top = int16_t(top + lineHeight);
  }
  // The italic face belongs to the port, so without this whatever is drawn there next would come
  // out italic as well.
  TextFace(normal);
}

// ---- TOutputView ----------------------------------------------------------------------------------

TOutputView::TOutputView(const TOutputView& other, TEventHandler* handler)
    : TDocumentView(other, handler), fAnalysis(other.fAnalysis) {}

// In a view that may hold other views, those that are no output parts are passed over; in any
// other view such a subview is an error and ends in RequireThrow.
std::vector<TOutputView*> TOutputView::OutputSubviews() const {
  std::vector<TOutputView*> out;
  for (TView* sub : GetSubViews()) {
    if (HoldsOtherViews() && dynamic_cast<TOutputView*>(sub) == nullptr) continue;
    out.push_back(AsOutputView(sub));
  }
  return out;
}

void TOutputView::GetSelectionFormat(TFormatString& format, int16_t selectionOnly) {
  MergeSubviewFormats(DocumentSubviews(*this), format, selectionOnly);
}

// As in the other format and style methods here, a selectionOnly of 0 reaches every subview, while
// any other value passes over those without a selection.
void TOutputView::ApplyFormat(const TFormatString* format, int16_t selectionOnly, bool redraw) {
  for (TDocumentView* view : DocumentSubviews(*this))
    if (selectionOnly == 0 || view->HasSelection()) view->ApplyFormat(format, selectionOnly, redraw);
}

void TOutputView::AddToStyleSheet(TStyleSheet& sheet, int16_t selectionOnly) {
  for (TDocumentView* view : DocumentSubviews(*this))
    if (selectionOnly == 0 || view->HasSelection()) view->AddToStyleSheet(sheet, selectionOnly);
}

void TOutputView::ApplyStyleSheet(const TStyleSheet* sheet, int16_t selectionOnly, bool redraw) {
  for (TDocumentView* view : DocumentSubviews(*this))
    if (selectionOnly == 0 || view->HasSelection()) view->ApplyStyleSheet(sheet, selectionOnly, redraw);
}

void TOutputView::ReadSelection(CStream_AC& stream, bool redraw) {
  for (TDocumentView* view : DocumentSubviews(*this)) view->ReadSelection(stream, redraw);
}

// Nothing separates one subview's data from the next, so ReadSelection must meet the same subviews
// in the same order. WriteFormatData and ReadFormatData are paired in the same way.
void TOutputView::WriteSelection(CStream_AC& stream) {
  for (TDocumentView* view : DocumentSubviews(*this)) view->WriteSelection(stream);
}

void TOutputView::ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) {
  for (TDocumentView* view : DocumentSubviews(*this)) view->ReadFormatData(stream, part, redraw);
}

void TOutputView::WriteFormatData(CStream_AC& stream, int16_t part) {
  for (TDocumentView* view : DocumentSubviews(*this)) view->WriteFormatData(stream, part);
}

void TOutputView::DeselectAll(bool redraw) {
  for (TDocumentView* view : DocumentSubviews(*this)) view->DeselectAll(redraw);
}

bool TOutputView::HasSelection() {
  for (TDocumentView* view : DocumentSubviews(*this))
    if (view->HasSelection()) return true;
  return false;
}

// ---- TOutputGroup ---------------------------------------------------------------------------------

void TOutputGroup::SetAnalysis(TAnalysis* analysis) {
  // Done before the inherited call replaces fAnalysis, the only way to the old arguments. The old
  // run must still exist at this point, which is why ReleaseRun clears the parts before DeleteRun
  // disposes of the run.
  if (fAnalysis != nullptr && fAnalysis->GetArgs() != nullptr) fAnalysis->GetArgs()->RemoveDependent(this);
  TOutputView::SetAnalysis(analysis);
  if (analysis != nullptr) {
    if (analysis->GetArgs() == nullptr) ThrowCException(memFullErr);
    analysis->GetArgs()->AddDependent(this);
  }
  // Children get the same run, or null, so a group and its children never end this call with
  // different runs.
  for (TOutputView* child : OutputSubviews()) child->SetAnalysis(analysis);
}

void TOutputGroup::SetResultsItem(TAnalysisResults* item) {
  // The item may be gone already (a failed run deletes its results before the view hears of it).
  if (fItem != nullptr && fItem != item) StopDependingOn(fItem);
  // Null is allowed and leaves the group and its children without an item, as when a run is
  // released or has failed.
  fItem = item;
  if (item != nullptr) item->AddDependent(this);
  for (TOutputView* child : OutputSubviews()) child->SetResultsItem(item);
}

// One child that refuses the item refuses it for the group; a group without children takes any
// item. TResultsView::ReadFrom asks this before it accepts a stored run.
bool TOutputGroup::TakesResults(TAnalysisResults* item) {
  for (TOutputView* child : OutputSubviews())
    if (!child->TakesResults(item)) return false;
  return true;
}

void TOutputGroup::SetPartSelected(bool on) {
  for (TOutputView* child : OutputSubviews()) child->SetPartSelected(on);
}

// Lists the direct children but not the group itself. The results view's format streams thus
// address the children one by one, and a child that is itself a group passes the data on to its
// own.
void TOutputGroup::CollectParts(std::vector<TOutputView*>& parts) {
  for (TOutputView* child : OutputSubviews()) parts.push_back(child);
}

void TOutputGroup::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  if (change == kSettingsItemReadBack || change == kListItemRefreshed) {
    if (fAnalysis == nullptr || fAnalysis->GetArgs() == nullptr) ThrowCException(memFullErr);
    // The sender decides. When the run's own arguments report the change, the group and its
    // children let go of the run; from any other sender, such as the results item, it only calls
    // for a new layout.
    if (changedObject == fAnalysis->GetArgs()) {
      SetAnalysis(nullptr);
    } else {
      LayoutChildren();
      ForceRedraw();
    }
    return;
  }
  if (change == kResultsFormatChanged) {
    LayoutChildren();
    ForceRedraw();
    return;
  }
  TOutputView::DoUpdate(change, changedObject, changeData);
}

// Takes two passes because the margins are shared: every child adds its needs before the first is
// placed, otherwise an early child would be placed with margins that lack the later ones. Unlike
// LayoutParts, this ignores what ReserveLayoutSpace returns and places every child by the margins.
void TOutputGroup::LayoutChildren() {
  LayoutMargins stacked, overhang;
  const std::vector<TOutputView*> children = OutputSubviews();
  for (TOutputView* child : children) child->ReserveLayoutSpace(stacked, overhang);
  for (TOutputView* child : children) child->PlaceInLayout(stacked, overhang);
}

void TOutputGroup::SetFrameAndLayout(const VRect& frame, bool invalidate) {
  // The inherited method is named outright: the group's own SetFrame leads back here, and calling
  // it would never end.
  TOutputView::SetFrame(frame, invalidate);
  LayoutChildren();
}

void TOutputGroup::SetFrame(const VRect& frame, bool invalidate) { SetFrameAndLayout(frame, invalidate); }

// The click is taken in every case. It clears the children's selection unless Shift is down, and a
// missing event counts as a click without Shift.
bool TOutputGroup::HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) {
  (void)where;
  (void)clickParam;
  if (event == nullptr || !event->IsShiftKeyPressed()) DeselectAll(true);
  return true;
}

// ---- TResultsView ---------------------------------------------------------------------------------

void TResultsView::RunDisposer::operator()(TAnalysis* run) const { TAnalysis::Dispose(run); }

TResultsView::TResultsView() : fFormatCache(std::make_unique<TFormatString>()) {
  SetFlags(int16_t(GetFlags() | kFigureLiveAt100));
}

TResultsView::TResultsView(const TResultsView& other, TEventHandler* handler)
    : TAnalysisView(other, handler),
      fHoldsOtherViews(other.fHoldsOtherViews),
      fFormatCache(std::make_unique<TFormatString>()),
      fFormatStale(other.fFormatStale),
      fViewKind(other.fViewKind),
      fStoredKind(other.fStoredKind) {
  // The copy has its own cache object but starts with the original's contents and stale flag, so
  // it can answer for a format without asking its parts.
  fFormatCache->Assign(*other.fFormatCache);
  if (other.fAnalysis != nullptr) {
    // The copy gets a run of its own; with a shared one, both views would dispose of it.
    fAnalysis.reset(other.fAnalysis->Clone(handler));
    // The parts keep the frames the original's own layout gave them: laid out here, while the copy
    // is only a results view, they would lose what the view's kind lays out its own way (the
    // Garnier-Robson state strip's double height and its state letters, a codon plot's rows).
    HandResultsToParts(fAnalysis.get());
    fAnalysis->AddDependent(this);
    // An unfinished run is shown by a message drawn live, so a picture carried over from the
    // original would not match it.
    if (fAnalysis->GetState() != kRunFinished) DiscardCachedPicture();
  }
}

TResultsView::~TResultsView() { DeleteRun(); }

// Gives the run up without disposing of it, so a caller that must end it has to keep the pointer
// first, as DeleteRun does. The parts let go while the run still exists, because a group reaches
// both its item and the run's arguments to stop listening to them.
void TResultsView::ReleaseRun() {
  if (fAnalysis == nullptr) return;
  fAnalysis->RemoveDependent(this);
  for (TOutputView* part : Parts()) {
    part->SetResultsItem(nullptr);
    part->SetAnalysis(nullptr);
  }
  (void)fAnalysis.release();
}

void TResultsView::DeleteRun() {
  // The view leaves the run first: the run's last word (1401) must not reach a view going away.
  TAnalysis* run = fAnalysis.get();
  // Leaves fAnalysis empty, hence the pointer taken above.
  ReleaseRun();
  if (run != nullptr) RunDisposer()(run);
}

void TResultsView::DidCreateFromResource() {
  TAnalysisView::DidCreateFromResource();
  // The resource has just given the view its parts, so the cache starts empty and stale and the
  // first request for a format asks them.
  fFormatCache = std::make_unique<TFormatString>();
  fFormatStale = true;
  SetFlags(int16_t(GetFlags() | kFigureLiveAt100));
}

// If there is still no info after MakeInfo, the title is dropped.
void TResultsView::SetResultsTitle(const Str255& title) {
  if (GetInfo() == nullptr) MakeInfo();
  if (TGeneralInfo* info = GetInfo()) info->SetName(title);
}

void TResultsView::AddMemorySize(int32_t& total, int32_t ignored, bool includeSelf) const {
  if (includeSelf) total += int32_t(sizeof(*this));
  // The sizeof above already covers the inherited fields, so the base is asked without its own
  // size and nothing is counted twice.
  TAnalysisView::AddMemorySize(total, ignored, false);
  if (fAnalysis != nullptr) {
    // The run is measured in 64 bits and cut to the room left in total: with total at
    // 2,147,483,000 a run of 10,000 bytes adds only 647.
    int64_t memory = 0;
    fAnalysis->AddMemorySize(memory, 1, true);
    total += int32_t(std::min<int64_t>(memory, INT32_MAX - total));
  }
  if (fFormatCache != nullptr) total += fFormatCache->GetSize();
}

// Direct subviews only, in subview order, which is also the order in which formats are stored and
// style sheet entries are used up. Groups reach their own children themselves.
std::vector<TOutputView*> TResultsView::Parts() const {
  std::vector<TOutputView*> out;
  for (TView* sub : GetSubViews()) {
    if (HoldsOtherViews() && dynamic_cast<TOutputView*>(sub) == nullptr) continue;
    out.push_back(AsOutputView(sub));
  }
  return out;
}

// ---- The run ----

void TResultsView::AttachAnalysis(TAnalysis* analysis, bool adoptStyles) {
  // Takes over the run. The same run may be attached again: ReadFrom sets it and then posts it,
  // which ends up here, and deleting it first would destroy the run being attached.
  if (analysis != fAnalysis.get()) {
    DeleteRun();
    fAnalysis.reset(analysis);
  }
  if (analysis != nullptr) analysis->AddDependent(this);
  DistributeResults(analysis);
  if (analysis != nullptr && analysis->GetArgs() != nullptr) {
    TAnalysisArgs* args = analysis->GetArgs();
    std::unique_ptr<TStyleSheet> sheet;
    try {
      sheet = args->MakeStyleSheet();
      // Comes after the results were handed out, so the sheet meets parts that already have their
      // items; 0 means all parts, selected or not.
      ApplyStyleSheet(sheet.get(), 0, true);
      // Reached only when the sheet was applied. From then on the parts hold the styles, and
      // CaptureStylesIntoArgs collects them again when they are needed.
      if (adoptStyles) args->SetStoredStyleSheet(nullptr);
    } catch (const std::exception&) {
      // A sheet that cannot be made or applied leaves the parts as they are.
    }
  }
  if (TView* legend = FindDeep(this, kLegendID)) {
    if (TView* plot = FindDeep(this, kFirstPlotID)) plot->AddDependent(legend);
  }
  // The new run's sequence specifiers have to refer to the document this view is in, not to the
  // one they came with.
  RetargetInputAliases(GetDocument());
}

// Results that name no kind, or are absent, leave the last known kind standing. WriteTo relies on
// that to store a kind for a run without results.
void TResultsView::NoteViewKind(TAnalysis* analysis) {
  auto* first = analysis != nullptr ? dynamic_cast<TNotebookResults*>(analysis->GetResultsItem(1)) : nullptr;
  if (first != nullptr && first->GetViewKind() != 0) fViewKind = first->GetViewKind();
}

void TResultsView::NoteRunEnded() {
  if (TDocument* document = GetDocument()) document->Changed();
}

bool TResultsView::KeepsDataInStreams(const std::set<uint16_t>& streams) {
  const TCloneableList* results = fAnalysis ? fAnalysis->GetResults() : nullptr;
  if (results == nullptr) return false;
  // Items count from 1. Those that are no notebook results are passed over.
  for (ArrayIndex_AC n = 1; n <= results->GetCount(); ++n)
    if (const auto* item = dynamic_cast<const TNotebookResults*>(results->At(n)))
      if (item->DataSets().KeepsDataInAnyOf(streams)) return true;
  return false;
}

// Hands out the results without a layout, as the copy constructor needs. A null run clears the
// parts although the view may keep its own: after a failure the view still needs the run for its
// message.
void TResultsView::HandResultsToParts(TAnalysis* analysis) {
  NoteViewKind(analysis);
  for (TOutputView* part : Parts()) {
    TAnalysisResults* item = analysis != nullptr ? analysis->GetResultsItem(part->GetResultsIndex()) : nullptr;
    part->SetAnalysis(analysis);
    part->SetResultsItem(item);
  }
}

void TResultsView::DistributeResults(TAnalysis* analysis) {
  HandResultsToParts(analysis);
  LayoutParts(true);
}

void TResultsView::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  switch (change) {
    case kResultsPosted: {
      // The posted run travels in changeData, not in changedObject, and the view takes it over.
      auto* run = static_cast<TAnalysis*>(changeData);
      if (run == nullptr) ThrowCException(memFullErr);
      AttachAnalysis(run, true);
      DrawStatusBadge(true);
      return;
    }
    case kRunProgress:
      // Only the badge's text is redrawn during a run; the full badge with its border comes from
      // Draw.
      DrawStatusBadge(false);
      if (TGeneralInfo* info = GetInfo()) info->TouchAndRefresh(true, false);
      return;
    case kRunFailedChange:
      // The parts must let go of the results, but fAnalysis stays, since GetStatusMessage reads
      // from it whether the run failed or was cancelled.
      if (fAnalysis != nullptr && fAnalysis->GetState() == kRunFailed) {
        DistributeResults(nullptr);
        NoteRunEnded();
      }
      ForceRedraw();
      return;
    case kRunEnded: {
      // Taken before anything below can change the view's size; MakeRoomBelow passes it to the
      // container as the old extent.
      const VRect before = GetOuterBounds();
      NoteRunEnded();
      TAnalysisView::DoUpdate(change, changedObject, changeData);
      RevealInWindow(true);
      DiscardCachedPicture();
      UpdateRecalcBadge();
      LayoutParts(true);
      ForceRedraw();
      MakeRoomBelow(before);
      return;
    }
    case kResultsViewResized:
      ForceRedraw();
      return;
    case kRunDestroyed: {
      // Someone else ended the run: the view forgets it and goes.
      if (fAnalysis != nullptr) {
        // Released, not reset: the run is already being destroyed by someone else, and disposing
        // of it here would do so twice.
        fAnalysis->RemoveDependent(this);
        (void)fAnalysis.release();
      }
      for (TOutputView* part : Parts()) {
        part->SetResultsItem(nullptr);
        part->SetAnalysis(nullptr);
      }
      // A view in a container belongs to it: taken out, it is deleted. One held elsewhere (a
      // clipboard's) stays with its holder, without a run.
      if (TView* super = GetSuperView()) {
        super->RemoveSubView(this);
        // No member may be touched after this, so the case returns at once.
        delete this;
      }
      return;
    }
    default:
      TAnalysisView::DoUpdate(change, changedObject, changeData);
  }
}

void TResultsView::SetDocument(TDocument* document) {
  // Tested before the inherited call changes the document. Only leaving a document for none aborts
  // the run; moving straight from one document to another lets it go on.
  if (document == nullptr && GetDocument() != nullptr && fAnalysis != nullptr) fAnalysis->Abort();
  TAnalysisView::SetDocument(document);
  RetargetInputAliases(document);
}

void TResultsView::RetargetInputAliases(TDocument* document) {
  if (fAnalysis == nullptr) return;
  TInputArgs* input = fAnalysis->GetInputArgs();
  if (input == nullptr || input->GetSpecifiers() == nullptr) ThrowCException(memFullErr);
  // A null document, or one that keeps no document references, gives a null owner, which is passed
  // on so that no specifier keeps pointing to the former document.
  auto* owner = dynamic_cast<MDocumentReferences*>(document);
  TSequenceSpecifierList* list = input->GetSpecifiers();
  for (int32_t i = 1; i <= list->GetCount(); ++i)
    if (TSequenceSpecifier* specifier = list->SpecifierAt(i)) specifier->SetOwnerDocument(owner);
}

// ---- Parts and layout ----

void TResultsView::MakeRoomBelow(const VRect& before) {
  if (MFigureContainer* parent = GetParent()) parent->MakeRoomBelow(this, before);
}

// Parts whose ReserveLayoutSpace returns true are placed in the margins; the rest share the
// remaining height from top to bottom by weight. With 301 left and weights 1 and 2 the unit is
// 100, the frames are 100 and 200 high and 1 is left over. All parts must reserve before any is
// placed.
void TResultsView::LayoutParts(bool invalidate) {
  LayoutMargins a, b;
  const std::vector<TOutputView*> parts = Parts();
  std::vector<bool> flexible(parts.size(), false);
  int32_t n = 0, weight = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i]->ReserveLayoutSpace(a, b)) continue;
    flexible[i] = true;
    // Weights are numbered over the shown flexible parts only. The second loop must count k in the
    // same way, or parts would get shares other than those added up here.
    if (parts[i]->IsShown()) weight += GetPartWeight(++n);
  }
  // Without a shown flexible part there is nothing to share out, and this keeps the division below
  // from being by zero.
  if (weight == 0) weight = 1;
  VRect r = GetShapeRect();
  // On each side the larger of the two margins counts, not their sum: 40 and 12 take 40.
  r.left += std::max(a.left, b.left);
  r.top += std::max(a.top, b.top);
  r.right -= std::max(a.right, b.right);
  r.bottom -= std::max(a.bottom, b.bottom);
  const int32_t unit = (r.bottom - r.top) / weight;
  int32_t k = 1;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (!flexible[i]) {
      parts[i]->PlaceInLayout(a, b);
      continue;
    }
    if (!parts[i]->IsShown()) continue;
    VRect frame = r;
    frame.bottom = r.top + GetPartWeight(k) * unit;
    parts[i]->SetFrame(frame, invalidate);
    r.top = frame.bottom;
    ++k;
  }
  // What no part covers, the rest of the division or the whole inner area when no flexible part is
  // shown, may still show earlier drawing and is redrawn.
  if (r.bottom > r.top && r.right > r.left) InvalidateVRect(r);
}

// The identifier is packed into fUserValue with high in the upper 16 bits: 2 and 3 give 131075.
// Only direct subviews are searched; a match that is no group ends in RequireThrow, and no match
// returns null.
TOutputGroup* TResultsView::FindPartByID(int32_t high, int32_t low) const {
  const int32_t code = int32_t(uint32_t(high) << 16) + low;
  for (TView* sub : GetSubViews()) {
    if (sub->fUserValue != code) continue;
    auto* group = dynamic_cast<TOutputGroup*>(sub);
    if (group == nullptr) RequireThrow();
    return group;
  }
  return nullptr;
}

void TResultsView::SetBounds(const VRect& bounds, bool redraw) {
  const VRect old = GetBounds();
  TAnalysisView::SetBounds(bounds, redraw);
  // A mere move keeps the parts' frames; only a new width or height lays them out again.
  if (old.Height() != bounds.Height() || old.Width() != bounds.Width()) LayoutParts(redraw);
}

// ---- Drawing ----

Str255 TResultsView::GetStatusMessage() {
  // An empty answer means that the parts are drawn as usual. Any text switches the view to live
  // drawing, since IsDrawnLive and DrawContents go by it.
  if (fAnalysis == nullptr) return Str255();
  const int32_t state = fAnalysis->GetState();
  if (state == kRunFinished) return Str255();
  if (state == kRunCopied || state == kRunSaved || state == kRunSavedRequest || state == kRunFailed) {
    // The message says how the run ended, where the badge would stand apart from it.
    const int16_t item = state == kRunCopied           ? kRunCopiedItem
                         : state == kRunFailed         ? (fAnalysis->WasCancelled() ? kRunCancelledItem : kRunFailedItem)
                                                       : kRunSavedItem;
    const std::string params[4] = {fAnalysis->GetArgsName(), {}, {}, {}};
    return TruncatePString(SubstituteParams(GetIndString(kUnfinishedRunTexts, item), params));
  }
  // A view that can show results while they arrive keeps its parts visible, with only the badge to
  // tell that the run goes on.
  if (CanDrawPartialResults()) return Str255();
  return (fAnalysis->GetTitle() + kWorkInProgressText).substr(0, kMaxPString);
}

bool TResultsView::IsDrawnLive() { return !GetStatusMessage().empty(); }

void TResultsView::Draw(const VRect& area) {
  TAnalysisView::Draw(area);
  const Str255 message = GetStatusMessage();
  if (!message.empty()) {
    // Laid out at 100 % and shown at the figure's magnification, as the rest of the page is.
    const int32_t zoom = GetMagnification();
    Rect box = GetQDDisplayRect();
    // Before scaling: 10 in from each side and 20 above and below the middle. A box 200 high is
    // inset by 80, which leaves a strip of 40; one only 30 high gets a negative inset of 5, so the
    // strip stays 40 high and reaches past the box.
    int16_t across = 10, halfHeight = 20, size = kStatusFontSize;
    for (int16_t* value : {&across, &halfHeight, &size}) ScaleShortValue(zoom, true, *value);
    const int16_t half = int16_t((box.bottom - box.top) / 2);
    InsetRect(&box, across, int16_t(half - halfHeight));
    PenNormal();
    TextMode(srcOr);
    UseGenevaFont(std::max<int16_t>(1, size), normal);
    EraseRect(&box);
    ForeColor(blackColor);
    FontInfo info;
    GetFontInfo(&info);
    // Centres the text by ascent and descent: in a strip 40 high, an ascent of 9 and a descent of
    // 3 put the baseline at 23.
    const int16_t baseline = int16_t((box.bottom - box.top - info.ascent - info.descent) / 2 + info.ascent);
    DrawJustifiedString(message, box, baseline, 1, 0, true);
  }
  // Comes last so that the erasing for the message cannot wipe the badge out.
  DrawStatusBadge(true);
}

void TResultsView::DrawContents(const VRect& area) {
  if (!IsDrawnLive()) return TAnalysisView::DrawContents(area);
  // The message is drawn live, never from the cached picture, and without the parts.
  VRect visible, drawn;
  if (!IsShown() || !GetVisibleRect(visible) || !SectVRect(area, visible, drawn)) return;
  FocusSaver focus;
  if (!Focus()) return;
  SetDrawingEnvironment();
  if (HasAdorners()) DrawAdorners(drawn);
  else Draw(drawn);
  // The selection highlight is for the screen only and is left out while a picture is being
  // recorded.
  if (!framework::IsDrawingIntoPicture() && HasAdorners()) HiliteAdorners(drawn, hlOff, FigureHiliteState(this));
}

// The top right corner: a view whose right edge is 300 and top 20 has its badge from 265 to 300
// across and from 20 to 32 down.
void TResultsView::GetStatusBadgeRect(Rect& rect) const {
  rect = GetQDDisplayRect();
  rect.left = int16_t(rect.right - kBadgeWidth);
  rect.bottom = int16_t(rect.top + kBadgeHeight);
}

void TResultsView::DrawStatusBadge(bool frame) {
  // Only a run that goes shows its progress there; how an unfinished run ended is in the view's
  // message (a lone "failed" in the corner of a figure without a frame reads as stray text).
  if (fAnalysis == nullptr || fAnalysis->GetState() >= kRunFinished) return;
  FocusSaver focus;
  // Progress changes call this outside any drawing pass, so the view may have to take the focus
  // itself; the saver above gives it back.
  if (!IsFocused() && !Focus()) return;
  PenState pen;
  GetPenState(&pen);
  // Restores the pen on every way out, including an exception from the calls below.
  ScopeGuard restore([&] { SetPenState(&pen); });
  Rect r;
  GetStatusBadgeRect(r);
  if (frame) {
    Pattern white;
    GetQDGlobalsWhite(&white);
    PenPat(&white);
    FrameRect(&r);
    PenNormal();
  }
  Str255 text;
  int32_t color = kStatusBlack;
  fAnalysis->GetStatusText(text, color);
  UseGenevaFont(kStatusFontSize, normal);
  TextMode(srcOr);
  ForeColor(color);
  InsetRect(&r, 6, 1);
  // While only progress is redrawn, the percent sign from the last full drawing stays. For "45%"
  // the box loses the sign's width on the right, and "45" is erased and drawn flush against it.
  if (!frame && !text.empty() && text.back() == '%') {
    text.pop_back();
    r.right = int16_t(r.right - StringWidth("%"));
  }
  EraseRect(&r);
  FontInfo info;
  GetFontInfo(&info);
  DrawJustifiedString(text, r, info.ascent, -1, 0, true);
  ForeColor(blackColor);
}

// ---- Selection, formats and commands ----

void TResultsView::SelectAllParts() {
  for (TOutputView* part : Parts())
    if (!part->IsPartSelected()) part->SetPartSelected(true);
}

std::string TResultsView::TextToCopy() {
  // Declared before the stream, so the handle outlives the stream that writes into it.
  CHandleOwner bytes(NewHandle(0));
  CHandleStream_AC stream(bytes.Get());
  WriteText(stream);
  return HandleToString(bytes.Get());
}

bool TResultsView::EditResultsFormat() {
  TAnalysisResults* first = fAnalysis != nullptr ? fAnalysis->GetResultsItem(1) : nullptr;
  const int32_t part = ResultsFormatPart();
  // Put back before the first test, so a part chosen for this command cannot carry over to a later
  // one, even when there are no results to edit.
  ResultsFormatPart() = 1;
  if (first == nullptr) return false;
  return first->EditFormat(int16_t(part));
}

void TResultsView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  // Ends here instead of going up the handler chain, so handlers further out do not see it.
  if (eventNumber == kDeselectAllPartsEvent) {
    DeselectAll(true);
    return;
  }
  TAnalysisView::HandleEvent(eventNumber, source, event);
}

void TResultsView::EnableMenuCommands() {
  TAnalysisView::EnableMenuCommands();
  Enable(cSelectAll, true);
  // Set either way after the inherited call: a format can be edited only when the run has
  // finished.
  Enable(cEditResultsFormat, fAnalysis != nullptr && fAnalysis->GetState() == kRunFinished);
  Enable(cRecalculateResults, true);
}

bool TResultsView::HandleMenuCommand(CommandNumber command) {
  switch (command) {
    case cSelectAll:
      SelectAllParts();
      return true;
    case cEditResultsFormat:
      if (EditResultsFormat()) {
        // The parts that show a format (a title, an axis's labels) draw what it holds only when
        // they are drawn again: laid out anew (a title shown or hidden takes or gives back its
        // line) and redrawn now, not when the figure is next left or scrolled.
        LayoutParts(false);
        if (!IsFrozen()) DiscardCachedPictureAndRedraw(true);
        if (TDocument* document = GetDocument()) document->StoredDataChanged(cEditResultsFormat, this);
      }
      return true;
    case cRecalculateResults:
      RecalculateWithPanel();
      return true;
    // These three count as handled without any action, so the inherited handler does not get them.
    case 21005:
    case 21006:
    case 21007:
      return true;
    default:
      return TAnalysisView::HandleMenuCommand(command);
  }
}

// The view becomes target before the inherited activation and resigns after the inherited
// deactivation. The cached format is not used while the view is target, so it is marked stale on
// leaving, and the next request collects it afresh.
void TResultsView::DoActivate(bool active) {
  if (active) {
    if (!IsTarget()) BecomeTarget();
    TAnalysisView::DoActivate(true);
  } else {
    TAnalysisView::DoActivate(false);
    if (IsTarget()) ResignTarget();
    fFormatStale = true;
  }
}

// While the view is not target and the cache is fresh, the parts are not asked. Otherwise their
// formats are merged, except in a frozen view, which adds only what the inherited call gives, and
// the result becomes the new cache.
void TResultsView::GetSelectionFormat(TFormatString& format, int16_t selectionOnly) {
  TShapeView::GetSelectionFormat(format, selectionOnly);
  if (!fFormatStale && !IsTarget()) {
    format.MergeFrom(*fFormatCache);
    return;
  }
  if (!IsFrozen()) {
    const std::vector<TOutputView*> parts = Parts();
    MergeSubviewFormats({parts.begin(), parts.end()}, format, selectionOnly);
  }
  fFormatCache->Assign(format);
  fFormatStale = false;
}

void TResultsView::ApplyFormat(const TFormatString* format, int16_t selectionOnly, bool redraw) {
  // The inherited part does not redraw. The parts' new formats may need another layout, so the
  // picture is redrawn once, after that.
  TDataView::ApplyFormat(format, selectionOnly, false);
  for (TOutputView* part : Parts())
    if (selectionOnly == 0 || part->HasSelection()) part->ApplyFormat(format, selectionOnly, redraw);
  if (redraw) {
    LayoutParts(false);
    if (!IsFrozen()) DiscardCachedPictureAndRedraw(true);
  }
  fFormatStale = true;
}

void TResultsView::ApplyStyleSheet(const TStyleSheet* sheet, int16_t selectionOnly, bool redraw) {
  TDataView::ApplyStyleSheet(sheet, selectionOnly, false);
  // Each part takes entries out of its own copy of the sheet, in the order of the parts.
  std::unique_ptr<TStyleSheet> copy(sheet != nullptr ? sheet->Clone() : nullptr);
  for (TOutputView* part : Parts())
    if (selectionOnly == 0 || part->HasSelection()) part->ApplyStyleSheet(copy.get(), selectionOnly, redraw);
  if (redraw) LayoutParts(false);
  fFormatStale = true;
}

void TResultsView::AddToStyleSheet(TStyleSheet& sheet, int16_t selectionOnly) {
  TShapeView::AddToStyleSheet(sheet, selectionOnly);
  for (TOutputView* part : Parts())
    if (selectionOnly == 0 || part->HasSelection()) part->AddToStyleSheet(sheet, selectionOnly);
}

// Must match WriteFormatData step by step: the view's own data first, then the parts as
// CollectParts lists them, with groups replaced by their children. A change to that list changes
// the stored form.
void TResultsView::ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) {
  TDataView::ReadFormatData(stream, part, redraw);
  std::vector<TOutputView*> all;
  for (TOutputView* direct : Parts()) direct->CollectParts(all);
  for (TOutputView* one : all) one->ReadFormatData(stream, part, redraw);
  fFormatStale = true;
}

void TResultsView::WriteFormatData(CStream_AC& stream, int16_t part) {
  TDataView::WriteFormatData(stream, part);
  std::vector<TOutputView*> all;
  for (TOutputView* direct : Parts()) direct->CollectParts(all);
  for (TOutputView* one : all) one->WriteFormatData(stream, part);
}

namespace {

// A byte is read for every view, even one that cannot be selected, to stay in step with the
// writer. The parent goes first: selecting a group selects all its children, and each child's own
// byte then sets it right.
void ReadSelectionTree(TView& view, CStream_AC& stream, bool redraw) {
  const bool selected = stream.ReadByte() != 0;
  auto* output = dynamic_cast<TOutputView*>(&view);
  if (output != nullptr) {
    if (selected) output->SetPartSelected(true);
    else if (output->IsPartSelected()) output->SetPartSelected(false);
  }
  for (TView* sub : view.GetSubViews()) ReadSelectionTree(*sub, stream, redraw);
}

}  // namespace

void TResultsView::WriteSelection(CStream_AC& stream) { WriteSelectionTree(*this, stream); }

void TResultsView::ReadSelection(CStream_AC& stream, bool redraw) { ReadSelectionTree(*this, stream, redraw); }

// The view has no selection of its own: this and HasSelection go entirely by the parts.
void TResultsView::DeselectAll(bool redraw) {
  for (TOutputView* part : Parts()) part->DeselectAll(redraw);
}

bool TResultsView::HasSelection() {
  for (TOutputView* part : Parts())
    if (part->HasSelection()) return true;
  return false;
}

bool TResultsView::GetStyleSheetAbilities(bool& canDefine, bool& canApply) {
  canDefine = canApply = true;
  return true;
}

int16_t TResultsView::GetClipboardKind() {
  if (fAnalysis == nullptr) return 0;
  // Results that name no view are shown by the view they came in.
  auto* first = dynamic_cast<TNotebookResults*>(fAnalysis->GetResultsItem(1));
  return first != nullptr && first->GetViewKind() != kNoViewKind ? first->GetViewKind() : fViewKind;
}

// The asked kind is kept even when it names no results view, because ReadFrom compares the stored
// kinds with it; only a results view's kind replaces the one in use.
void TResultsView::SetStoredKind(int16_t kind) {
  fStoredKind = kind;
  if (IsResultsViewKind(kind)) fViewKind = kind;
}

// Gathers the styles of all parts, selected or not, into the run's arguments, so that they go
// along when the run is stored or run again. Without a run or arguments nothing happens.
void TResultsView::CaptureStylesIntoArgs() {
  if (fAnalysis == nullptr || fAnalysis->GetArgs() == nullptr) return;
  TStyleSheet sheet;
  AddToStyleSheet(sheet, 0);
  fAnalysis->GetArgs()->SetStoredStyleSheet(&sheet);
}

// ---- Recalculation and figure answers ----

bool TResultsView::RecalculateBy(bool withPanel) {
  if (fAnalysis == nullptr || gRecalculator == nullptr) return false;
  // Done before RunAgain, which is given this run and its arguments, so that the new results can
  // start with the present styles.
  CaptureStylesIntoArgs();
  if (TOutputArgs* output = fAnalysis->GetOutputArgs()) {
    if (MNotebookServices* notebooks = GetNotebookServices()) {
      // Records where this view stands, for the results of the next run. Without output arguments
      // or notebook services the run goes ahead with the location it had.
      ViewPlacement placement;
      notebooks->CaptureViewPlacement(placement, this);
      output->SetLocation(placement);
    }
  }
  return gRecalculator->RunAgain(*fAnalysis, withPanel);
}

bool TResultsView::Recalculate() { return RecalculateBy(false); }

bool TResultsView::RecalculateWithPanel() { return RecalculateBy(true); }

void TResultsView::SetAutoRecalc(bool on) {
  if (fAnalysis != nullptr) fAnalysis->SetAutoRecalc(on);
}

bool TResultsView::GetAutoRecalc() { return fAnalysis != nullptr && fAnalysis->GetAutoRecalc(); }

// 2 when the input is not available, 1 when it has changed, otherwise 0, also without input
// settings. Availability is tested first, so input that cannot be reached is never reported as
// merely changed.
int16_t TResultsView::GetInputStatus() {
  TInputArgs* input = fAnalysis != nullptr ? fAnalysis->GetInputArgs() : nullptr;
  if (input == nullptr) return 0;
  if (input->CheckAvailability() != 0) return 2;
  return input->HasInputChanged() ? 1 : 0;
}

// Empty places in the list are passed over, so the visitor never gets a null specifier.
void TResultsView::ForEachInput(const std::function<void(TObject*)>& visitor) {
  TInputArgs* input = fAnalysis != nullptr ? fAnalysis->GetInputArgs() : nullptr;
  if (input == nullptr || input->GetSpecifiers() == nullptr) return;
  TSequenceSpecifierList* list = input->GetSpecifiers();
  for (int32_t i = 1; i <= list->GetCount(); ++i)
    if (TSequenceSpecifier* specifier = list->SpecifierAt(i)) visitor(specifier);
}

// Without a run the caller's text stays as it was; the next two methods do the same.
void TResultsView::GetDescriptionText(Str255& text) {
  if (fAnalysis != nullptr) text = fAnalysis->GetArgsName();
}

void TResultsView::GetSequenceText(Str255& text) {
  if (fAnalysis != nullptr) text = fAnalysis->GetInputName();
}

void TResultsView::GetTableText(Str255& text) {
  if (fAnalysis != nullptr) text = fAnalysis->GetTableName();
}

int16_t TResultsView::GetToolIconID() {
  if (fAnalysis != nullptr && fAnalysis->GetArgs() != nullptr) return fAnalysis->GetArgs()->GetIconID();
  return TAnalysisView::GetToolIconID();
}

// ---- Stored form ----

void TResultsView::WriteTo(CStream_AC& stream) {
  // Has to come before the run is written, since the styles travel in its arguments.
  CaptureStylesIntoArgs();
  const bool cancelled = fAnalysis != nullptr && fAnalysis->WasCancelled();
  uint8_t flags = cancelled ? kStoredRunCancelled : 0;
  // A run that has not finished may come back without results (stored while it went), or have
  // lost them (cancelled, failed): its kind goes with the view.
  if (fAnalysis != nullptr && (fAnalysis->GetState() != kRunFinished || fAnalysis->GetResultsItem(1) == nullptr))
    flags = uint8_t(flags | ((fViewKind << kStoredViewKindShift) & kStoredViewKindMask));
  // Flags, run, then the inherited data: ReadFrom takes them in this order and can refuse the run
  // before it reads the view's own data.
  stream.WriteByte(flags);
  stream.WriteObject(fAnalysis.get());
  TAnalysisView::WriteTo(stream);
}

void TResultsView::ReadFrom(CStream_AC& stream) {
  fFormatStale = true;
  const uint8_t flags = stream.ReadByte();
  // Owned here until every check has passed, so a refused record is freed when the exception
  // leaves.
  std::unique_ptr<TObject> object(stream.ReadObject());
  auto* run = dynamic_cast<TAnalysis*>(object.get());
  // The view is stored with its run: a view without one has no kind and could be neither stored
  // nor copied again, and its parts and the view itself need the run's parameters and input
  // settings. A record of no run (a class this program does not know, an object of another class,
  // the empty record) or a run without its parameters or input settings is a damaged document or
  // clipboard, not a lack of memory later.
  if (run == nullptr || run->GetArgs() == nullptr || run->GetInputArgs() == nullptr) ThrowCException(badFileFormat);
  // Results the parts cannot show (another analysis's, in a damaged document or clipboard) make
  // the view unreadable.
  for (TOutputView* part : Parts())
    if (!part->TakesResults(run->GetResultsItem(part->GetResultsIndex()))) ThrowCException(badFileFormat);
  // A kind outside the results views' is no kind (a damaged byte): the view then keeps what its
  // run's results tell, as views stored by older writers do.
  const int16_t kind = int16_t((flags & kStoredViewKindMask) >> kStoredViewKindShift);
  // Read for a stored kind, the view holds results of that kind only: results (or a kept kind)
  // naming another results view would be stored again under that view's kind, which cannot read
  // them (a Copy a paste refuses, a saved notebook that does not open). That is damage.
  if (fStoredKind != kNoViewKind) {
    // Only a valid kind that differs is refused; a byte without a kind passes, because a finished
    // run with results is stored that way.
    if (IsResultsViewKind(kind) && kind != fStoredKind) ThrowCException(badFileFormat);
    auto* first = dynamic_cast<TNotebookResults*>(run->GetResultsItem(1));
    if (first != nullptr && first->GetViewKind() != kNoViewKind && first->GetViewKind() != fStoredKind)
      ThrowCException(badFileFormat);
  }
  // Up to here the view still has its former run, so a refused stream does not cost it that. The
  // old run is disposed of only now, just before the new one takes its place.
  object.release();
  DeleteRun();
  fAnalysis.reset(run);
  if (IsResultsViewKind(kind)) fViewKind = kind;
  TAnalysisView::ReadFrom(stream);
  // A failed run says again that the user stopped it, rather than that it went wrong.
  if ((flags & kStoredRunCancelled) != 0) run->MarkCancelled();
  run->AddDependent(this);
  // Comes back to this view through DoUpdate, which attaches the run it already holds and so gives
  // the parts their results, styles and layout. The inherited data has to be read before this.
  run->Changed(kResultsPosted, run);
  run->Changed(kResultsViewResized, run);
}

void RegisterResultsViewClasses() {
  RegisterClass<TOutputView>("TOutputView");
  RegisterClass<TOutputGroup>("TOutputGroup");
  RegisterClass<TResultsView>("TResultsView");
}

// ---- TResultsCopyCommand --------------------------------------------------------------------------

TResultsCopyCommand::TResultsCopyCommand(TResultsView* view) : TCommand(cCopy, view, false, false), fView(view) {
  SetChangesClipboard(true);
}

void TResultsCopyCommand::Perform() {
  // Collected before the clipboard is cleared, so an exception while the text is written leaves
  // the old contents in place. Without a view an empty text replaces them.
  const std::string text = fView != nullptr ? fView->TextToCopy() : std::string();
  ClearCurrentScrap();
  PutScrapFlavor(kTextFlavor, 0, text);
}
