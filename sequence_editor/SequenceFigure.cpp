#include "sequence_editor/SequenceFigure.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "app/PanelScrollers.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Command.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Document.h"
#include "platform/framework/Events.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/ViewResource.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/Window.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/EditorLayout.h"
#include "sequence_editor/FeatureMapView.h"
#include "sequence_editor/SequenceCodonView.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequenceFormat.h"
#include "sequence_editor/SequenceProseView.h"
#include "sequence_editor/SidePanes.h"
#include "ui/DrawingUtilities.h"
#include "ui/FeatureView.h"
#include "ui/ViewKinds.h"
#include "ui/ViewMemory.h"

namespace {

// The editor's message that no sequence is being edited to type into (string list 11007), shown in
// the plain message alert.
constexpr int16_t kNothingEditedToTypeInItem = 77;
constexpr ResID kNothingEditedAlert = 1002;

constexpr int32_t kScrollBarThickness = 16;

// Sizes of two views kept while their superview changes size.
class CHeldSizes {
 public:
  void Hold(TView* view) {
    if (view == nullptr) return;
    fHeld.push_back({view, view->GetSizeDeterminer(hSel), view->GetSizeDeterminer(vSel)});
    view->SetSizeDeterminer(sizeFixed, sizeFixed);
  }
  ~CHeldSizes() {
    for (const Held& held : fHeld) held.view->SetSizeDeterminer(held.h, held.v);
  }

 private:
  struct Held {
    TView* view;
    SizeDeterminer h, v;
  };
  std::vector<Held> fHeld;
};

MSequenceHost* HostOf(TDocument* document) { return document != nullptr ? &SequenceHostForDocument(document) : nullptr; }

// Fit to Content: the figure takes the fitted bounds, and Undo gives it back the ones it had.
class TFitSequenceFigureCommand : public TCommand {
 public:
  TFitSequenceFigureCommand(TSequenceView* figure, const VRect& before, const VRect& fitted)
      : TCommand(kFitSequenceFigureCommand, figure, true, true, figure->GetDocument()),
        fFigure(figure),
        fBefore(before),
        fFitted(fitted) {}
  void Perform() override { fFigure->SetBounds(fFitted, true); }
  void Undo() override { fFigure->SetBounds(fBefore, true); }

 private:
  TSequenceView* fFigure;
  VRect fBefore, fFitted;
};

}  // namespace

// ---- TSequenceView --------------------------------------------------------------------------------

TSequenceView::TSequenceView() { fFlags = int16_t(fFlags | kFigureLiveAt100 | kFigureOptionDragScrolls); }

TSequenceView::TSequenceView(const TSequenceView& other, TEventHandler* handler) : TDataView(other, handler) {
  // The copied subviews hold a viewer without its panes: the scrollers that hold them copy none
  // of their contents. The copy makes its viewer anew, as a figure read from a stream does, and
  // shows its own copies of the sequences, settings and format in the other's layout.
  if (TView* copied = FindSubView(kSequenceViewerID)) {
    RemoveSubView(copied);
    delete copied;
  }
  TDocument* document = GetDocument();
  if (other.fTree != nullptr) {
    std::unique_ptr<TSequenceTree> tree(other.fTree->CloneForHandler(HostOf(document)));
    fTree = tree.release();
    fTree->AddReference();
  }
  if (other.fAlignment) fAlignment = other.fAlignment->Clone();
  if (other.fFormat) fFormat = other.fFormat->Clone();
  if (other.fViewer == nullptr) return;
  MakeViewer();
  if (fTree == nullptr || !fAlignment || !fFormat) return;
  fViewer->SetSequenceTree(fTree);
  fViewer->SetAlignmentInfo(fAlignment);
  fViewer->SetSequenceFormat(fFormat);
  SequenceEditorLayout layout;
  other.fViewer->CaptureLayout(layout);
  ApplyViewerLayout(layout);
}

TSequenceView::~TSequenceView() {
  // The viewer and its panes let go of the tree before it goes.
  if (fViewer != nullptr) {
    TSequenceViewer* viewer = fViewer;
    viewer->SetFigure(nullptr);
    fViewer = nullptr;
    RemoveSubView(viewer);
    delete viewer;
  }
  fFormat.reset();
  fAlignment.reset();
  ReleaseTree();
}

void TSequenceView::ReleaseTree() {
  if (fTree == nullptr) return;
  TSequenceTree* tree = fTree;
  fTree = nullptr;
  if (tree->RemoveReference() <= 0) delete tree;
}

bool TSequenceView::KeepsDataInStreams(const std::set<uint16_t>& streams) {
  if (fTree == nullptr) return false;
  for (int32_t i = 1; i <= fTree->GetCount(); ++i)
    if (fTree->SequenceAt(i)->KeepsResiduesInAnyOf(streams)) return true;
  return false;
}

Str255 TSequenceView::GetDescription() { return GetIndString(kFigureDescriptions, kSequenceFigureDescription); }

bool TSequenceView::ProvidesFlavor(OSType flavor) {
  return flavor == 'SEDV' || flavor == kTextFlavor || TAbstractPictView::ProvidesFlavor(flavor);
}

TSequenceViewer& TSequenceView::NeedViewer() const {
  if (fViewer == nullptr) RequireThrow();
  return *fViewer;
}

void TSequenceView::DidCreateFromResource() {
  TDataView::DidCreateFromResource();
  MakeViewer();
}

void TSequenceView::MakeViewer() {
  std::unique_ptr<TView> made(DoCreateViews(kSequenceViewerView, GetDocument(), nullptr));
  auto* viewer = RequireCast<TSequenceViewer>(made.get());
  if (viewer == nullptr) RequireThrow();
  made.release();
  AddSubView(viewer);
  viewer->SetFigure(this);
  fViewer = viewer;
  viewer->SetFrame(VRect{0, 0, fBounds.Height(), fBounds.Width()}, false);
}

void TSequenceView::ApplyViewerLayout(const SequenceEditorLayout& layout) {
  fViewer->ApplyLayout(layout);
  fViewer->SetFrame(VRect{0, 0, fBounds.Height(), fBounds.Width()}, false);
  fViewer->ComputeBars(false);
}

void TSequenceView::SetSequenceTree(TSequenceTree* tree) {
  if (tree != fTree) {
    if (tree != nullptr) tree->AddReference();
    TSequenceTree* old = fTree;
    fTree = tree;
    if (fViewer != nullptr && tree != nullptr) fViewer->SetSequenceTree(tree);
    if (old != nullptr && old->RemoveReference() <= 0) delete old;
  }
  if (fViewer == nullptr) RequireThrow();
}

void TSequenceView::SetAlignmentInfo(std::shared_ptr<TAlignmentInfo> info) {
  fAlignment = std::move(info);
  NeedViewer().SetAlignmentInfo(fAlignment);
}

void TSequenceView::SetSequenceFormat(std::shared_ptr<TSequenceFormat> format) {
  fFormat = std::move(format);
  NeedViewer().SetSequenceFormat(fFormat);
}

void TSequenceView::ReadFrom(CStream_AC& stream) {
  TDataView::ReadFrom(stream);
  const uint8_t kind = stream.ReadByte();
  if (kind != kSequenceKindNucleotide && kind != kSequenceKindPeptide) ThrowCException(badFileFormat);
  auto tree = std::make_unique<TSequenceTree>(kind, HostOf(GetDocument()));
  tree->ReadFrom(stream);
  // The sequences' residues are read whole with the figure (a notebook's sequences keep theirs in
  // streams of its own): a damaged figure is refused with its notebook, where it showed a sequence
  // empty or with letters of no kind. The consensus and score rows are computed again.
  for (int32_t i = 1; i <= tree->GetCount(); ++i)
    if ((tree->Flags(i) & kTreeEditorMark) == 0 && !tree->SequenceAt(i)->HoldsTheResiduesRead())
      ThrowCException(badFileFormat);
  auto alignment = std::make_shared<TAlignmentInfo>();
  ReadAlignmentInfo(*alignment, stream);
  NameOnlyComputedRows(*alignment, *tree);
  auto format = std::make_shared<TSequenceFormat>(kind);
  ReadSequenceFormat(*format, stream);
  SetSequenceTree(tree.release());
  SetAlignmentInfo(std::move(alignment));
  SetSequenceFormat(std::move(format));
  SequenceEditorLayout layout;
  ReadSequenceEditorLayout(stream, layout);
  ApplyViewerLayout(layout);
}

void TSequenceView::WriteTo(CStream_AC& stream) {
  {
    // A figure saved while edited keeps the bounds it has when the edit ends, so that the room
    // of the scroll bars is not stored (and added again at each save while edited).
    const VRect bounds = fBounds;
    ScopeGuard restore([&] { fBounds = bounds; });
    if (IsEditing()) {
      fBounds.bottom -= kFigureScrollBarRoom;
      fBounds.right -= kFigureScrollBarRoom;
    }
    TDataView::WriteTo(stream);
  }
  if (fTree == nullptr || !fAlignment || !fFormat) RequireThrow();
  if (fViewer != nullptr) fViewer->CompletePendingWork();
  stream.WriteByte(uint8_t(fTree->GetKind() == kSequenceKindPeptide ? kSequenceKindPeptide : kSequenceKindNucleotide));
  fTree->WriteWithTypedResidues(stream);
  WriteAlignmentInfo(*fAlignment, stream);
  WriteSequenceFormat(*fFormat, stream);
  if (fViewer == nullptr) return;
  SequenceEditorLayout layout;
  fViewer->CaptureLayout(layout);
  WriteSequenceEditorLayout(stream, layout);
}

void TSequenceView::SizeToEditor(bool redraw) { SetBounds(FittedBounds(), redraw); }

VRect TSequenceView::FittedBounds() const {
  TSequenceViewer& viewer = NeedViewer();
  TSequenceCodonView* residues = viewer.GetResiduePane();
  TScroller* scroller = viewer.GetScrollingView();
  if (residues == nullptr || scroller == nullptr) RequireThrow();
  // The pane's whole content, placed where its scroller starts in the viewer, with the room the
  // viewer keeps beyond the scroller (the scroll bars' while the figure is edited).
  const VRect place = scroller->GetFrame();
  const VPoint content = residues->GetSize();
  const VRect viewerFrame = viewer.GetFrame();
  auto extent = [](int64_t size) { return int32_t(std::clamp<int64_t>(size, 1, kMaxFigureCoordinate)); };
  const int32_t height = extent(int64_t(viewerFrame.top) + place.top + content.v +
                                std::max<int64_t>(int64_t(viewerFrame.Height()) - place.bottom, 0));
  const int32_t width = extent(int64_t(viewerFrame.left) + place.left + content.h +
                               std::max<int64_t>(int64_t(viewerFrame.Width()) - place.right, 0));
  return VRect{fBounds.top, fBounds.left, fBounds.top + height, fBounds.left + width};
}

void TSequenceView::SetBounds(const VRect& bounds, bool redraw) {
  if (fViewer != nullptr) fViewer->SetFrame(VRect{0, 0, bounds.Height(), bounds.Width()}, redraw);
  TDataView::SetBounds(bounds, redraw);
  if (LayOutViewer()) DiscardCachedPicture();
}

bool TSequenceView::LayOutViewer() {
  if (fViewer == nullptr) return false;
  const VRect oldNote = fNote;
  fNote = VRect{};
  VRect frame = GetShapeRect();
  fViewer->SetFrame(frame, false);
  TSequenceCodonView* residues = fViewer->GetResiduePane();
  TScroller* scroller = fViewer->GetScrollingView();
  if (IsEditing() || fParent == nullptr || residues == nullptr || scroller == nullptr) return fNote != oldNote;
  const CorridorGeometry geometry = residues->GetGeometry();
  const int32_t top = scroller->GetTranslation().v, shown = scroller->GetSize().v;
  if (geometry.lineHeight <= 0 || geometry.ContentHeight() <= top + shown ||
      shown <= kFigureNoteHeight + geometry.lineHeight)
    return fNote != oldNote;
  // Whole line bands above the note: a band is cut only when it is the first shown.
  const int32_t room = shown - kFigureNoteHeight;
  const int32_t bottom = (top + room) / geometry.lineHeight * geometry.lineHeight;
  frame.bottom -= bottom > top ? shown - (bottom - top) : kFigureNoteHeight;
  fViewer->SetFrame(frame, false);
  fNote = VRect{frame.bottom, frame.left, frame.bottom + kFigureNoteHeight, frame.right};
  return fNote != oldNote;
}

void TSequenceView::DrawShape() {
  TDataView::DrawShape();
  TSequenceCodonView* residues = fViewer != nullptr ? fViewer->GetResiduePane() : nullptr;
  TScroller* scroller = fViewer != nullptr ? fViewer->GetScrollingView() : nullptr;
  if (fNote.IsEmpty() || residues == nullptr || scroller == nullptr || fTree == nullptr) return;
  const CorridorGeometry geometry = residues->GetGeometry();
  const int32_t top = scroller->GetTranslation().v, bottom = top + scroller->GetSize().v;
  const int32_t longest = fTree->MaxLength(kTreeShown);
  const int32_t first = geometry.HitTest(top).line;
  const int32_t last = std::clamp(geometry.HitTest(std::max(top, bottom - 1)).line, first, geometry.lineCount);
  const std::string params[4] = {std::to_string(geometry.LineResidueRange(first).start + 1),
                                 std::to_string(std::min(geometry.LineResidueRange(last).end, longest)),
                                 std::to_string(longest), std::string()};
  std::vector<Str255> lines;
  for (int16_t n = 0; n < kFigureNoteLines; ++n)
    lines.push_back(SubstituteParams(GetIndString(kFigureNoteTexts, int16_t(kSequenceFigureNoteItem + n)), params));
  DrawFigureNote(ViewToQDRect(fNote), lines);
}

void TSequenceView::GrowBoundsHoldingViewer(int32_t amount) {
  CHeldSizes held;
  held.Hold(fViewer);
  SetBounds(VRect{fBounds.top, fBounds.left, fBounds.bottom + amount, fBounds.right + amount}, true);
}

void TSequenceView::BeginEditing() {
  if (IsEditing()) return;
  // Edited, the editor scrolls through everything: the note goes.
  if (!fNote.IsEmpty()) {
    fNote = VRect{};
    NeedViewer().SetFrame(GetShapeRect(), false);
  }
  NeedViewer().ShowScrollBars();
  GrowBoundsHoldingViewer(kFigureScrollBarRoom);
}

void TSequenceView::EndEditing() {
  if (!IsEditing()) return;
  fViewer->HideScrollBars();
  GrowBoundsHoldingViewer(-kFigureScrollBarRoom);
  // Left in place, the editor shows and prints from its first line, as one put back from its own
  // window does.
  const bool scrolledBack = fParent != nullptr && ScrollFigureContentToStart(fViewer->GetScrollingView());
  // The viewer's panes follow its frame again (they were held while the bounds shrank).
  if (LayOutViewer() || scrolledBack) DiscardCachedPictureAndRedraw(true);
}

bool TSequenceView::IsEditing() const { return fViewer != nullptr && fViewer->HasScrollBars(); }

void TSequenceView::SetActive(bool active) {
  if (fViewer == nullptr) return;
  if (active) {
    fViewer->AddAdorner(GetEmbeddedSelectionAdorner(), 127, fViewer->Focus());
    TDataView::SetActive(true);
    // Edited in place, the editor scrolls with bars of its own.
    if (fParent != nullptr && !IsEditing()) BeginEditing();
  } else {
    TDataView::SetActive(false);
    fViewer->RemoveAdorner(GetEmbeddedSelectionAdorner(), fViewer->Focus());
  }
}

void TSequenceView::SetParent(MFigureContainer* parent) {
  bool scrolledBack = false;
  if (parent != nullptr) {
    if (fViewer != nullptr) fViewer->RemoveAdorner(GetEmbeddedSelectionAdorner(), false);
    TShapeView::SetParent(parent);
    // Put back from its own window (or read scrolled), the editor shows from its first line.
    if (fViewer != nullptr) scrolledBack = ScrollFigureContentToStart(fViewer->GetScrollingView());
  } else {
    TShapeView::SetParent(nullptr);
    if (fViewer != nullptr) fViewer->AddAdorner(GetEmbeddedSelectionAdorner(), 127, false);
  }
  // In a notebook a figure shorter than its content has its note; alone it shows whole.
  if (LayOutViewer() || scrolledBack) DiscardCachedPicture();
}

void TSequenceView::DoActivate(bool active) {
  TChildView::DoActivate(active);
  if (fViewer == nullptr) return;
  // Back in front, the editor's pane that had the keys (the residue text being typed in) keeps
  // them; the editor itself takes them only when none of its panes has them.
  TWindow* window = GetWindow();
  const bool paneHasKeys = window != nullptr && fViewer->Encloses(dynamic_cast<TView*>(window->GetTarget()));
  if (active && !paneHasKeys) fViewer->BecomeTarget();
  else if (!active && fViewer->IsTarget()) fViewer->ResignTarget();
}

void TSequenceView::AttachPrintHandler() {
  TSequencePrintingView* printing = NeedViewer().GetPrintingView();
  if (printing == nullptr) RequireThrow();
  if (printing->GetPrintHandler() != nullptr) return;
  fViewer->UpdatePrintingLayout();
  new TNotebookSequencePrinter(GetDocument(), printing, GetInfo() != nullptr ? GetInfo()->GetName() : std::string());
}

void TSequenceView::DetachPrintHandler() {
  TSequencePrintingView* printing = fViewer != nullptr ? fViewer->GetPrintingView() : nullptr;
  if (printing == nullptr) return;
  if (TStdPrintHandler* handler = printing->GetPrintHandler()) {
    printing->RemoveBehavior(handler);
    delete handler;
  }
}

TView* TSequenceView::GetPrintView() {
  // The printing view carries the print handler and is what goes onto paper.
  if (fViewer == nullptr) return nullptr;
  if (TSequencePrintingView* printing = fViewer->GetPrintingView()) return printing;
  return fViewer;
}

TView* TSequenceView::GetTargetView() { return fViewer; }

void TSequenceView::SetDocument(TDocument* document) {
  TDataView::SetDocument(document);
  if (fViewer != nullptr) fViewer->SetDocument(document);
}

void TSequenceView::GetSelectionFormat(TFormatString& format, int16_t part) {
  TShapeView::GetSelectionFormat(format, part);
  if (!IsInTargetChain() && fViewer != nullptr) {
    TFormatString inner;
    fViewer->GetSelectionFormat(inner, part);
    format.MergeFrom(inner);
  }
}

void TSequenceView::ApplyFormat(const TFormatString* format, int16_t part, bool redraw) {
  TDataView::ApplyFormat(format, part, redraw);
  if (fViewer != nullptr) fViewer->ApplyFormat(format, part, redraw);
}

void TSequenceView::ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) {
  TDataView::ReadFormatData(stream, part, redraw);
  if (fViewer != nullptr) fViewer->ReadFormatData(stream, part, redraw);
}

void TSequenceView::WriteFormatData(CStream_AC& stream, int16_t part) {
  TShapeView::WriteFormatData(stream, part);
  if (fViewer != nullptr) fViewer->WriteFormatData(stream, part);
}

void TSequenceView::ReadSelection(CStream_AC& stream, bool redraw) {
  if (fViewer != nullptr) fViewer->ReadSelection(stream, redraw);
}

void TSequenceView::WriteSelection(CStream_AC& stream) {
  if (fViewer != nullptr) fViewer->WriteSelection(stream);
}

void TSequenceView::PasteText(CStream_AC& stream) {
  if (fTree == nullptr) RequireThrow();
  fTree->ImportResidues(stream);
  if (fViewer != nullptr) {
    fViewer->RelayoutPanes();
    fViewer->ForceRedraw();
  }
}

void TSequenceView::WriteText(CStream_AC& stream) {
  if (fTree != nullptr) fTree->ExportResidues(stream);
}

void TSequenceView::EnableMenuCommands() {
  TDocumentView::EnableMenuCommands();
  Enable(kFitSequenceFigureCommand, fParent != nullptr);
}

bool TSequenceView::HandleMenuCommand(CommandNumber command) {
  if (command != kFitSequenceFigureCommand) return TDocumentView::HandleMenuCommand(command);
  // A command of the notebook, so that Undo takes back the fit and never the typing before it;
  // none when the figure has the fitted bounds already.
  const VRect before = fBounds;
  const VRect fitted = FittedBounds();
  if (fitted != before) PostCommand(new TFitSequenceFigureCommand(this, before, fitted));
  return true;
}

void TSequenceView::AddMemorySize(int32_t& total, int32_t ignored, bool includeSelf) const {
  if (includeSelf) total += int32_t(sizeof(TSequenceView));
  TDataView::AddMemorySize(total, ignored, false);
  if (fViewer != nullptr) {
    fViewer->AddMemorySize(total, ignored, true);
    total -= EstimateViewTreeSize(fViewer);
  }
}

// ---- TSequenceViewer --------------------------------------------------------------------------------

TSequenceViewer::TSequenceViewer(const TSequenceViewer& other, TEventHandler* handler)
    : TSequenceEditorView(other, handler) {}

TSequenceViewer::~TSequenceViewer() {
  if (fFigure != nullptr) fFigure->ForgetViewer();
  fFigure = nullptr;
}

Str255 TSequenceViewer::GetEditorTitle() const {
  if (fFigure != nullptr && fFigure->GetInfo() != nullptr) return fFigure->GetInfo()->GetName();
  return TSequenceEditorView::GetEditorTitle();
}

void TSequenceViewer::PlaceScrollBars() {
  TScroller* scroller = GetScrollingView();
  if (scroller == nullptr) return;
  const VRect f = scroller->GetFrame();
  if (TScrollBar* bar = fBars[vSel])
    bar->SetFrame(VRect{f.top - 1, f.right, f.bottom + 1, f.right + kScrollBarThickness}, false);
  if (TScrollBar* bar = fBars[hSel])
    bar->SetFrame(VRect{f.bottom, f.left - 1, f.bottom + kScrollBarThickness, f.right + 1}, false);
}

void TSequenceViewer::GrowHoldingPanes(int32_t amount) {
  CHeldSizes held;
  held.Hold(GetScrollingView());
  for (TView* pane : {static_cast<TView*>(GetOverview()), static_cast<TView*>(GetRuler()),
                      static_cast<TView*>(GetIndexPane()), static_cast<TView*>(GetNamePane()),
                      static_cast<TView*>(GetNumberPane())})
    if (pane != nullptr) held.Hold(ContainerOf(pane));
  const VRect f = GetFrame();
  SetFrame(VRect{f.top, f.left, f.bottom + amount, f.right + amount}, true);
}

void TSequenceViewer::ShowScrollBars() {
  TScroller* scroller = GetScrollingView();
  if (scroller == nullptr) return;
  for (VHSelect axis : {vSel, hSel}) {
    if (fBars[axis] != nullptr) continue;
    auto bar = std::make_unique<TScrollBar>();
    bar->SetSizeDeterminer(sizeFixed, sizeFixed);
    bar->SetMaximum(axis == vSel ? scroller->GetScrollLimit().v : scroller->GetScrollLimit().h, false);
    bar->SetScroller(scroller, axis);
    bar->SetValue(axis == vSel ? scroller->GetTranslation().v : scroller->GetTranslation().h, false);
    fBars[axis] = bar.get();
    AddSubView(bar.release());
  }
  PlaceScrollBars();
  GrowHoldingPanes(kFigureScrollBarRoom);
}

void TSequenceViewer::HideScrollBars() {
  if (!HasScrollBars()) return;
  for (TScrollBar*& bar : fBars) {
    if (bar == nullptr) continue;
    bar->SetScroller(nullptr, vSel);
    RemoveSubView(bar);
    delete bar;
    bar = nullptr;
  }
  GrowHoldingPanes(-kFigureScrollBarRoom);
}

bool TSequenceViewer::HasScrollBars() const { return fBars[vSel] != nullptr || fBars[hSel] != nullptr; }

void TSequenceViewer::SetFrame(const VRect& frame, bool invalidate) {
  TSequenceEditorView::SetFrame(frame, invalidate);
  if (HasScrollBars()) PlaceScrollBars();
}

void TSequenceViewer::EnableMenuCommands() {
  TSequenceEditorView::EnableMenuCommands();
  TSequenceTree* tree = GetTree();
  Enable(kFigureSequenceInfoCommand, tree != nullptr && (HasSelectedSequence() || GetTextEditIndex() != 0));
  Enable(kFigureSequenceFormatCommand, true);
  Enable(kFigurePanesMenuCommand, true);
  Enable(kFigureAlignmentMenuCommand, true);
  Enable(kFigureEditAdornmentCommand, true);
  SetPaneItemTexts({kFigureToggleOverviewCommand, kFigureToggleRulerCommand, kFigureToggleIndexCommand,
                    kFigureToggleNamesCommand, kFigureToggleNumbersCommand});
  SetComputedRowItemTexts(kFigureToggleConsensusCommand, kFigureToggleScoreCommand, kFigureToggleShadingCommand);
}

bool TSequenceViewer::DoKeyEvent(TToolboxEvent* event) {
  const uint8_t c = event != nullptr ? event->fCharacter : 0;
  const bool typed = c > ' ' && c != kDeleteCharCode && (event->fModifiers & (cmdKey | controlKey)) == 0;
  // Only the editor's own keys: a key a pane passed on (its window's target) is not handed back.
  TWindow* window = GetWindow();
  const bool own = window != nullptr && window->GetTarget() == this;
  if (!typed || !own) return TSequenceEditorView::DoKeyEvent(event);
  // A sequence is being edited while the editor itself has the keys (the figure opened for editing
  // again keeps its caret, but not the keys): what is typed goes in at the caret.
  if (GetTextEditSequence() != nullptr) {
    TSequenceProseView* pane = GetTextPane();
    if (pane == nullptr) return TSequenceEditorView::DoKeyEvent(event);
    pane->BecomeTarget();
    return pane->HandleKeyEvent(event);
  }
  ParamText(GetIndString(kEditorStrings, kNothingEditedToTypeInItem));
  Alert(kNothingEditedAlert);
  return true;
}

bool TSequenceViewer::HandleMenuCommand(CommandNumber command) {
  switch (command) {
    case kFigureSequenceInfoCommand: ShowInfo(); break;
    case kFigureSequenceFormatCommand: EditSequenceFormat(); break;
    case kFigureToggleOverviewCommand: ToggleOverview(); break;
    case kFigureToggleRulerCommand: ToggleRuler(); break;
    case kFigureToggleIndexCommand: ToggleIndexColumn(); break;
    case kFigureToggleNamesCommand: ToggleNameColumn(); break;
    case kFigureToggleNumbersCommand: ToggleNumberColumn(); break;
    case kFigureToggleConsensusCommand: ToggleConsensusRow(); break;
    case kFigureToggleScoreCommand: ToggleScoreRow(); break;
    case kFigureToggleShadingCommand: ToggleScoreShading(command); break;
    case kFigureEditAdornmentCommand: EditAdornment(command); break;
    default: return TSequenceEditorView::HandleMenuCommand(command);
  }
  // The pane toggles change the layout the figure stores.
  if (command >= kFigureToggleOverviewCommand && command <= kFigureToggleShadingCommand) TellDocument(command);
  return true;
}

// ---- TNotebookSequencePrinter ---------------------------------------------------------------------

TNotebookSequencePrinter::TNotebookSequencePrinter(TDocument* document, TSequencePrintingView* view, const std::string& title)
    : TSequencePrinter(document, view), fTitle(title) {}

std::string TNotebookSequencePrinter::GetJobName() { return fTitle.empty() ? TSequencePrinter::GetJobName() : fTitle; }

// ---- Making a figure ------------------------------------------------------------------------------

void FitLinesToWidth(TSequenceFormat& format, int32_t width) {
  const int32_t group = std::max(1, format.groupSize);
  while (format.residuesPerLine > group && format.lineWidth > width) {
    format.residuesPerLine = TSequenceFormat::RoundToGroups(format.residuesPerLine - group, format.groupSize);
    format.ComputeMetrics();
  }
}

TSequenceView* TSequenceEditorView::MakeSequenceFigure(TSequenceEditorView& editor, TDocument* document,
                                                       const VPoint& maximumSize) {
  std::unique_ptr<TChildView> made(MakeFigureOfKind(kSequenceViewKind, document));
  auto* figure = dynamic_cast<TSequenceView*>(made.get());
  if (figure == nullptr || editor.GetTree() == nullptr || editor.GetAlignmentInfo() == nullptr ||
      editor.GetFormat() == nullptr)
    RequireThrow();
  std::unique_ptr<TSequenceTree> tree(editor.GetTree()->CloneForHandler(HostOf(document)));
  // The copy's selection meant something in the editor it came from, not in the notebook.
  for (int32_t i = 1; i <= tree->GetCount(); ++i) tree->SetFlags(i, uint16_t(tree->Flags(i) & ~kTreeSelected));
  figure->SetSequenceTree(tree.release());
  figure->SetAlignmentInfo(editor.GetAlignmentInfo()->Clone());
  std::shared_ptr<TSequenceFormat> format = editor.GetFormat()->Clone();
  figure->SetSequenceFormat(format);
  const VPoint pane = editor.GetResiduePane() != nullptr ? editor.GetResiduePane()->GetSize() : editor.GetSize();
  figure->SetBounds(VRect{0, 0, std::max(pane.v, 1), std::max(pane.h, 1)}, false);
  figure->SizeToEditor(false);
  VRect bounds = figure->GetBounds();
  TSequenceCodonView* residues = figure->GetViewer() != nullptr ? figure->GetViewer()->GetResiduePane() : nullptr;
  if (bounds.right > maximumSize.h && residues != nullptr) {
    // Lines wider than the figure may be would show, and print, only their first residues: the
    // figure's own format (the editor's stays as it is) gets the longest lines of whole groups
    // that fit beside the name and number columns, and the figure grows down instead.
    const int32_t besideResidues = bounds.Width() - residues->GetSize().h;
    const int32_t before = format->residuesPerLine;
    FitLinesToWidth(*format, maximumSize.h - besideResidues - kResiduePaneInset);
    if (format->residuesPerLine != before) {
      figure->SetSequenceFormat(format);
      figure->SizeToEditor(false);
      bounds = figure->GetBounds();
    }
  }
  if (bounds.bottom > maximumSize.v || bounds.right > maximumSize.h)
    figure->SetBounds(VRect{0, 0, std::min(bounds.bottom, maximumSize.v), std::min(bounds.right, maximumSize.h)}, false);
  if (TGeneralInfo* info = figure->GetInfo()) info->SetName(editor.GetEditorTitle());
  made.release();
  return figure;
}

void RegisterSequenceFigureClasses() {
  RegisterClass<TSequenceView>("TSequenceView");
  RegisterClass<TSequenceViewer>("TSequenceViewer");
}
