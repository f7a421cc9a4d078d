#include "sequence_editor/SequenceEditorView.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/DocumentKinds.h"
#include "app/PanelScrollers.h"
#include "app/StorageErrors.h"
#include "platform/framework/Application.h"
#include "platform/framework/Command.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/DragDrop.h"
#include "platform/files/File.h"
#include "platform/files/Files.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/core/Ticks.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Document.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Printing.h"
#include "platform/framework/Window.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/resources/Resources.h"
#include "app/InfoView.h"
#include "notebook/ProseCommands.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceInfo.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/ScoreAdornmentDialog.h"
#include "sequence_editor/SequenceClipboard.h"
#include "sequence_editor/SequenceCodonView.h"
#include "sequence_editor/SequenceFormat.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequencePrinter.h"
#include "sequence_editor/LetterSounds.h"
#include "sequence_editor/SequenceSearch.h"
#include "sequence_editor/TypingMonitor.h"
#include "sequence_editor/SequenceProseView.h"
#include "sequence_editor/SequenceSelection.h"
#include "sequence_editor/SequenceEntryRows.h"
#include "sequence_editor/SidePanes.h"
#include "ui/ChildView.h"
#include "ui/ColorState.h"
#include "ui/FormatCommands.h"

namespace {

// String list 11007.
enum : int16_t {
  kConsensusNameItem = 57,
  kScoreNameItem = 58,
  kAgreementItem = 59,
  kShowConsensusItem = 49,
  kShowScoresItem = 51,
  kShowAdornmentsItem = 55,
};


constexpr RGBColor kConsensusColour{0, 0, 0xFFFF};
constexpr RGBColor kScoreColour{0xFFFF, 0, 0};
constexpr RGBColor kBarColour{0xDDDD, 0xDDDD, 0xDDDD};
// The cursors over the splitter bars: the overview's (up and down) and the columns' (sideways).
constexpr int16_t kRowResizeCursor = 1001;
constexpr int16_t kColumnResizeCursor = 1002;

bool Shown(const TView* view) { return view != nullptr && view->IsShown(); }

VRect Sect(const VRect& a, const VRect& b) {
  return VRect{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom), std::min(a.right, b.right)};
}

// Imports the files dropped on a document's list; Quillon documents among them are opened.
class TImportDroppedFilesCommand : public TCommand {
 public:
  TImportDroppedFilesCommand(TSequenceDocument* document, std::vector<std::filesystem::path> files)
      : TCommand(cDrop, document), fDocument(document), fFiles(std::move(files)) {}
  void Perform() override {
    std::vector<FSSpec> imports;
    std::vector<std::filesystem::path> documents;
    for (const auto& path : fFiles) {
      FSSpec spec = SpecFromPath(path);
      // A document copied by a program that dropped its stored type is known by its content.
      OSType type = 0;
      TFile file;
      if (file.Specify(spec) == noErr) {
        try {
          type = DocumentTypeOfFile(file);
        } catch (const CException_AC&) {
          // Unreadable: the import tells what it meets.
        }
      }
      if (type == kDNAFileType || type == kPeptideFileType || type == kNotebookFileType)
        documents.push_back(path);
      else
        imports.push_back(spec);
    }
    if (!imports.empty()) fDocument->ImportFiles(imports);
    if (!documents.empty())
      if (TApplication* app = GetApplication()) app->OpenDocumentsEvent(documents);
    TCommand::Perform();
  }

 private:
  TSequenceDocument* fDocument;
  std::vector<std::filesystem::path> fFiles;
};

}  // namespace

TSequenceEditorView::TSequenceEditorView(const TSequenceEditorView& other, TEventHandler* handler)
    : TDocumentView(other, handler), fGapFactor(other.fGapFactor) {
  std::copy(std::begin(other.fBars), std::end(other.fBars), std::begin(fBars));
  FindPanes();
  LinkScrollers();
}

TSequenceEditorView::~TSequenceEditorView() {
  if (fJoinedHost != nullptr) fJoinedHost->LeaveChange(*this);
  // The panes go after the editor's own part: they must not reach back into it. The residues
  // typed into the text pane go back into their sequence (a window closed while its document
  // stays open); when that fails (the disk is full) they are dropped, and the loss is told once
  // the window is gone: nothing may leave a destructor.
  if (fTextPane != nullptr) {
    try {
      fTextPane->SetEditor(nullptr);
    } catch (const CException_AC& e) {
      LoseTypedResidues(e.GetError());
    } catch (...) {
      LoseTypedResidues(ioErr);
    }
  }
  ForEachPane([](TSequencePartView* pane) { pane->SetEditorView(nullptr); });
  if (fPrinting != nullptr && fPrinting->GetEditorView() == this) fPrinting->SetEditorView(nullptr);
  fFormat.reset();
  fAlignment.reset();
  fTree = nullptr;
}

template <typename F>
void TSequenceEditorView::ForEachPane(F&& f) const {
  TSequencePartView* panes[] = {fOverview, fRuler, fIndex, fName, fNumber, fResidues, fIndexHeader, fNameHeader, fNumberHeader};
  for (TSequencePartView* pane : panes)
    if (pane != nullptr) f(pane);
}

template <typename T>
T* TSequenceEditorView::FindPane(EditorPaneID id) {
  TView* view = nullptr;
  for (TView* sub : GetSubViews())
    if ((view = sub->FindSubView(IDType(id))) != nullptr) break;
  auto* pane = RequireCast<T>(view);
  if (pane != nullptr) pane->SetEditorView(this);
  return pane;
}

void TSequenceEditorView::DidCreateFromResource() {
  TDocumentView::DidCreateFromResource();
  FindPanes();
  LinkScrollers();
}

void TSequenceEditorView::FindPanes() {
  fOverview = FindPane<TSequenceOverView>(EditorPaneID::kOverview);
  fRuler = FindPane<TSequenceRulerView>(EditorPaneID::kRuler);
  fIndex = FindPane<TSequenceIndexView>(EditorPaneID::kIndex);
  fName = FindPane<TSequenceNameView>(EditorPaneID::kName);
  fNumber = FindPane<TSequenceNumberView>(EditorPaneID::kNumber);
  fResidues = FindPane<TSequenceCodonView>(EditorPaneID::kResidues);
  fIndexHeader = FindPane<TIndexHeaderView>(EditorPaneID::kIndexHeader);
  fNameHeader = FindPane<TNameHeaderView>(EditorPaneID::kNameHeader);
  fNumberHeader = FindPane<TNumberHeaderView>(EditorPaneID::kNumberHeader);
  TView* text = nullptr;
  for (TView* sub : GetSubViews())
    if ((text = sub->FindSubView(kTextModePaneID)) != nullptr) break;
  fTextPane = RequireCast<TSequenceProseView>(text);
  if (fTextPane != nullptr) fTextPane->SetEditor(this);
}

void TSequenceEditorView::LinkScrollers() {
  TPanelPrimaryScroller* primary = nullptr;
  if (fResidues != nullptr && fResidues->GetScroller(true) != nullptr) {
    primary = RequireCast<TPanelPrimaryScroller>(fResidues->GetScroller(true));
  }
  if (primary == nullptr) return;
  auto link = [&](TView* pane, bool horizontally, bool vertically) {
    if (pane == nullptr || pane->GetScroller(true) == nullptr) return;
    primary->AddSecondaryScroller(RequireCast<TPanelSecondaryScroller>(pane->GetScroller(true)), horizontally, vertically);
  };
  link(fRuler, true, false);
  link(fName, false, true);
  link(fNumber, false, true);
  link(fIndex, false, true);
}

TView* TSequenceEditorView::ContainerOf(const TView* pane) const {
  if (pane == nullptr) return nullptr;
  TView* view = const_cast<TView*>(pane);
  while (view->GetSuperView() != nullptr && view->GetSuperView() != this) view = view->GetSuperView();
  return view->GetSuperView() == this ? view : nullptr;
}

void TSequenceEditorView::PaneDestroyed(const TView* pane) {
  auto forget = [pane](auto*& field) {
    if (field == pane) field = nullptr;
  };
  forget(fOverview);
  forget(fRuler);
  forget(fIndex);
  forget(fName);
  forget(fNumber);
  forget(fResidues);
  forget(fIndexHeader);
  forget(fNameHeader);
  forget(fNumberHeader);
  forget(fTextPane);
  forget(fPrinting);
}

bool TSequenceEditorView::IsPaneShown(const TView* pane) const { return Shown(ContainerOf(pane)); }

// ---- Binding ----

void TSequenceEditorView::SetSequenceTree(TSequenceTree* tree) {
  Require(tree != nullptr);
  fTree = tree;
  ForEachPane([tree](TSequencePartView* pane) { pane->SetSequenceTree(tree); });
  for (int32_t i = 1; i <= tree->GetCount(); ++i)
    if ((tree->Flags(i) & kTreeComputed) == 0) tree->SetFlags(i, uint16_t(tree->Flags(i) & ~kTreeLocked));
}

void TSequenceEditorView::DropTextEditSequence() {
  if (fTree != nullptr && fTextEditIndex != 0 && fTextEditIndex <= fTree->GetCount())
    fTree->SetFlags(fTextEditIndex, uint16_t(fTree->Flags(fTextEditIndex) & ~kTreeTextPane));
  fTextEditIndex = 0;
  if (fTextPane == nullptr) return;
  fTextPane->DropSequence();
  // The keys go to the editor again, as when text mode ends.
  if (GetWindow() != nullptr && fTextPane->IsTarget()) BecomeTarget();
}

void TSequenceEditorView::LoseTypedResidues(int32_t error) noexcept {
  if (TDispatcher* dispatcher = TDispatcher::Get())
    dispatcher->ReportFailureLater(
        std::make_exception_ptr(CException_AC(error, StorageMessageNumber(kMsgTypedResiduesLost))));
  try {
    fTextPane->DropSequence();
    fTextPane->SetEditor(nullptr);
  } catch (...) {
    // The pane holds no sequence any more; only its text could not be emptied.
  }
}

void TSequenceEditorView::TellDrawingFailure(const CException_AC& failure) {
  if (failure.IsSilent()) return;
  if (!fToldDrawingFailures.emplace(failure.GetError(), failure.GetMessage(), failure.GetDetail()).second) return;
  if (TDispatcher* dispatcher = TDispatcher::Get()) dispatcher->ReportFailureLater(std::make_exception_ptr(failure));
}

void TSequenceEditorView::DropPendingEdits() {
  DropTextEditSequence();
  TDocumentView::DropPendingEdits();
}

TSequence* TSequenceEditorView::FindComputedRow(int32_t& id, TSequence* current, bool score) {
  TSequence* found = id != 0 ? fTree->FindSequenceById(id) : nullptr;
  if (id != 0 && found == nullptr) {
    if (current != nullptr) {
      id = current->GetUniqueID();
      return current;
    }
    const int32_t index = score ? MakeScoreRow() : MakeConsensusRow();
    return fTree->SequenceAt(index);
  }
  if (current != found && current != nullptr)
    if (const int32_t index = fTree->IndexOf(current); index != 0) fTree->RemoveEntry(index);
  return found;
}

void TSequenceEditorView::SetAlignmentInfo(std::shared_ptr<TAlignmentInfo> info) {
  Require(info != nullptr);
  fAlignment = std::move(info);
  if (fTree == nullptr) return;
  fConsensus = FindComputedRow(fAlignment->consensusId, fConsensus, false);
  fScore = FindComputedRow(fAlignment->scoreId, fScore, true);
  if (fScore != nullptr) {
    const int32_t index = fTree->IndexOf(fScore);
    fTree->SetFlags(index, uint16_t((fTree->Flags(index) & ~kTreeNewComputed) | kTreeScoreRow));
    fAlignment->scoreColour = fScore->GetDefaultStyle().color;
  }
  if (fAlignment->keepUpdated) UpdateConsensus(true);
  else SetNameHeaderTitle({}, true);
}

void TSequenceEditorView::SetSequenceFormat(std::shared_ptr<TSequenceFormat> format) {
  Require(format != nullptr);
  fFormat = std::move(format);
  TSequenceFormat* shared = fFormat.get();
  ForEachPane([shared](TSequencePartView* pane) { pane->SetSequenceFormat(shared); });
  if (fTextPane != nullptr) fTextPane->SetSequenceFormat(shared, false);
  ArrangePanes(false);
  ComputeBars(false);
  RelayoutPanes();
}

TScroller* TSequenceEditorView::GetScrollingView() { return fResidues != nullptr ? fResidues->GetScroller(true) : nullptr; }

void TSequenceEditorView::RelayoutPanes() {
  if (fTree == nullptr || fFormat == nullptr) return;
  int32_t offset = 0, row = 0, line = 0;
  TSequenceCorridorView* anchor = fResidues != nullptr ? static_cast<TSequenceCorridorView*>(fResidues) : fName;
  if (anchor != nullptr) anchor->GetScrollAnchor(offset, row, line);
  for (TSequencePartView* pane : {fIndexHeader, static_cast<TSequencePartView*>(fNameHeader), fNumberHeader})
    if (auto* header = dynamic_cast<THeaderView*>(pane)) header->AdjustHeight(false);
  if (fRuler != nullptr) {
    fRuler->AdjustFrame(false);
    // The ruler's container takes the ruler's height, as the headers beside it take theirs: the
    // ruler's numbers stand on the ticks at its bottom, as tall as the residues' font, and show
    // whole whatever the font's size.
    if (TView* row = ContainerOf(fRuler); row != nullptr && row != fRuler)
      row->Resize(VPoint{fRuler->GetFrame().Height(), row->GetSize().h}, false);
  }
  for (TSequenceCorridorView* pane : {static_cast<TSequenceCorridorView*>(fResidues), fIndex, fName, fNumber})
    if (pane != nullptr) pane->AdjustFrame(false);
  if (fOverview != nullptr) {
    fOverview->AdjustFrame(false);
    fOverview->ResiduePaneMoved(false);
    fOverview->EnsureMinimumHeight();
  }
  // The index column (with its header) widens to show the marks of the deepest entries whole.
  if (auto* index = dynamic_cast<TSequenceIndexView*>(fIndex)) {
    const int32_t grow = index->FittingWidth() - index->GetFrame().Width();
    if (grow > 0)
      for (TView* view : {ContainerOf(fIndex), ContainerOf(fIndexHeader)})
        if (view != nullptr) {
          VRect frame = view->GetFrame();
          frame.right += grow;
          view->SetFrame(frame, false);
        }
  }
  ArrangePanes(false);
  ComputeBars(false);
  if (anchor != nullptr) anchor->RestoreScrollAnchor(offset, row, line);
  // The text-mode sequence's row may have moved, and the lines with the format.
  FollowTextEditSequence();
  if (fTextPane != nullptr) fTextPane->CorridorChanged();
  UpdatePrintingLayout();
  ForceRedraw();
}

TSequencePrintingView* TSequenceEditorView::GetPrintingView() const {
  // A figure's editor holds a printing view of its own; a document's is its window's.
  if (auto* own = dynamic_cast<TSequencePrintingView*>(const_cast<TSequenceEditorView*>(this)->FindSubView(kPrintingViewID)))
    return own;
  TWindow* window = GetWindow();
  return window != nullptr ? dynamic_cast<TSequencePrintingView*>(window->FindSubView(kPrintingViewID)) : nullptr;
}

void TSequenceEditorView::UpdatePrintingLayout() {
  TSequencePrintingView* printing = GetPrintingView();
  if (printing == nullptr || fTree == nullptr || fFormat == nullptr) return;
  printing->SetEditorView(this);
  fPrinting = printing;
  printing->SetSequenceTree(fTree);
  printing->SetSequenceFormat(fFormat.get());
  SequenceEditorLayout layout;
  CaptureLayout(layout);
  printing->SetLayout(layout);
}

// ---- Text mode ----

void TSequenceEditorView::FollowTextEditSequence() {
  TSequence* edited = fTextPane != nullptr ? fTextPane->GetSequence() : nullptr;
  if (edited == nullptr || fTree == nullptr) return;
  const int32_t index = fTree->IndexOf(edited);
  if (index == fTextEditIndex) return;
  if (index != 0) {
    fTextEditIndex = index;
    return;
  }
  // The typed residues go back into the sequence, which an undo may bring back. When the disk
  // refuses them the pane keeps the sequence (SetSequence) and the failure goes on to the change.
  fTextPane->SetSequence(nullptr);
  fTextEditIndex = 0;
  if (GetWindow() != nullptr && fTextPane->IsTarget()) BecomeTarget();
}

void TSequenceEditorView::EditBeginning(const TCommand* command) {
  if (fTree != nullptr && ComputedRowsNeeded()) JoinChangeOfRows();
  if (fTree == nullptr || fTextPane == nullptr) return;
  FollowTextEditSequence();
  if (fTextPane->GetSequence() == nullptr) return;
  // The row typed in leaves the consensus counts before its residues change, so that typing in it
  // changes none of them (it is read afresh: the cache may hold what the text pane changed).
  if (ComputedRowsNeeded() && fColumns.LeftOut() != fTextPane->GetSequence()) {
    fTextPane->GetSequence()->ResetCache();
    PrepareConsensusColumns();
    fColumns.LeaveOut(fTextPane->GetSequence());
  }
  // The pane's own edits (typing, its cut, paste, clear and drags, styles of its selection)
  // change the text itself, which the change then takes back with the storage when it fails.
  const auto* edit = dynamic_cast<const TProseEditCommand*>(command);
  const auto* format = dynamic_cast<const TViewFormatCommandBase*>(command);
  const auto* view = command != nullptr ? dynamic_cast<const TView*>(command->GetContext()) : nullptr;
  if ((edit != nullptr && edit->GetView() == fTextPane) || (format != nullptr && format->GetView() == fTextPane) ||
      (view != nullptr && fTextPane->Encloses(view))) {
    // Only rows computed from the others (a kept consensus or score row) are written into the
    // storage by such an edit, so only then can the change fail and have to take the text back:
    // the pane copies its text for that, and without them a keystroke in a genome copies nothing.
    if (ComputedRowsNeeded()) fTextPane->JoinChange();
    return;
  }
  const bool hadKeys = fTextPane->IsTarget();
  // The typed residues go into their sequence; when the disk refuses them, the pane keeps them.
  fTextPane->SetSequence(nullptr);
  if (fTextEditIndex != 0 && fTextEditIndex <= fTree->GetCount())
    fTree->SetFlags(fTextEditIndex, uint16_t(fTree->Flags(fTextEditIndex) & ~kTreeTextPane));
  fTextEditIndex = 0;
  SelectionChanged();
  ForceRedraw();
  if (hadKeys && GetWindow() != nullptr) BecomeTarget();
}

void TSequenceEditorView::SetTextEditSequence(int32_t treeIndex, bool reveal) {
  if (treeIndex != 0) Require(fTextPane != nullptr);
  if (fTree == nullptr) return;
  FollowTextEditSequence();
  if (treeIndex == fTextEditIndex) return;
  if (treeIndex < 0 || treeIndex > fTree->GetCount()) treeIndex = 0;
  // The sequence edited as text goes back into its storage first. When that fails (the disk is
  // full), it stays in the text pane, still edited there, and nothing else changes.
  if (fTextPane != nullptr && fTextPane->GetSequence() != nullptr) fTextPane->SetSequence(nullptr);
  if (fTextEditIndex != 0 && fTextEditIndex <= fTree->GetCount()) {
    fTree->SetFlags(fTextEditIndex, uint16_t(fTree->Flags(fTextEditIndex) & ~kTreeTextPane));
    ForceRedraw();
  }
  if (treeIndex == 0 || (fTree->Flags(treeIndex) & kTreeScoreRow) != 0) {
    fTextEditIndex = 0;
  } else {
    fTextEditIndex = treeIndex;
    uint16_t flags = uint16_t(fTree->Flags(treeIndex) | kTreeTextPane);
    const bool hidden = (flags & kTreeShown) == 0;
    fTree->SetFlags(treeIndex, uint16_t(flags | kTreeShown));
    if (hidden) {
      RelayoutPanes();
      if (reveal) ForceRedraw();
    }
  }
  SelectionChanged();
  TSequence* sequence = fTextEditIndex != 0 ? fTree->SequenceAt(fTextEditIndex) : nullptr;
  // The keys go to the text pane while a sequence is edited there, else to the editor.
  TEventHandler* target = sequence != nullptr ? static_cast<TEventHandler*>(fTextPane) : this;
  if (GetWindow() != nullptr && target != nullptr && !target->IsTarget()) target->BecomeTarget();
  if (fTextPane == nullptr) return;
  try {
    fTextPane->SetSequence(sequence);
  } catch (...) {
    if (fTextEditIndex != 0 && fTextEditIndex <= fTree->GetCount())
      fTree->SetFlags(fTextEditIndex, uint16_t(fTree->Flags(fTextEditIndex) & ~kTreeTextPane));
    fTextEditIndex = 0;
    fTextPane->SetSequence(nullptr);
    if (GetWindow() != nullptr) BecomeTarget();
    throw;
  }
  if (sequence != nullptr) {
    fTextPane->SetEditable(IsSequenceEditable(fTextEditIndex));
    if (reveal) fTextPane->RevealSelection(true);
  }
}

bool TSequenceEditorView::SaveTextSelection(SavedTextSelection& saved) {
  saved = SavedTextSelection{};
  if (fTextEditIndex == 0) return false;
  Require(fTextPane != nullptr);
  saved.treeIndex = fTextEditIndex;
  if (!fTextPane->GetSelectionThroughOrigin(saved.start, saved.end)) fTextPane->GetSelection(saved.start, saved.end);
  return true;
}

void TSequenceEditorView::RestoreTextSelection(const SavedTextSelection& saved, bool redraw) {
  if (fTree == nullptr || saved.treeIndex == 0 || saved.treeIndex > fTree->GetCount()) return;
  Require(fTextPane != nullptr);
  DeselectAll(redraw);
  SetTextEditSequence(saved.treeIndex, redraw);
  if (fTextEditIndex != saved.treeIndex) return;  // the score row is never edited as text
  const int32_t length = fTextPane->GetTextLength();
  if (saved.end < saved.start && saved.start < length) {
    fTextPane->SelectThroughOrigin(saved.start, saved.end, redraw);  // a plain range on a linear sequence
    return;
  }
  const SavedTextSelection clamped = ClampTextSelection(saved, length);
  fTextPane->SetSelection(clamped.start, clamped.end, redraw);
}

void TSequenceEditorView::RedrawNameAndNumberColumns() {
  for (TSequenceCorridorView* pane : {fNumber, fName})
    if (pane != nullptr && IsPaneShown(pane)) pane->ForceRedraw();
}

void TSequenceEditorView::RedrawTextEditNumbers() {
  if (fNumber != nullptr && fTextEditIndex != 0 && IsPaneShown(fNumber)) fNumber->InvalidateSequence(fTextEditIndex);
}

void TSequenceEditorView::ForgetComputedRows() {
  fConsensus = nullptr;
  fScore = nullptr;
  fConsensusFrom = -1;
  fConsensusRefused = false;
  fConsensusRefusalTold = false;
  fChunkAgreement.clear();
  fColumns.Forget();
  SetIdleFreq(kMaxIdleTime);
}

// ---- Selection ----

void TSequenceEditorView::HighlightSequence(int32_t treeIndex, bool selected) {
  for (TSequenceCorridorView* pane : {static_cast<TSequenceCorridorView*>(fResidues), fIndex, fName, fNumber,
                                      static_cast<TSequenceCorridorView*>(fOverview)}) {
    if (pane == nullptr) continue;
    FocusSaver saver;
    if (pane->Focus()) pane->HighlightSequence(treeIndex, selected ? hlOff : hlOn, selected ? hlOn : hlOff);
  }
}

void TSequenceEditorView::SetSequenceSelected(int32_t treeIndex, bool selected, bool redraw) {
  if (fTree == nullptr || treeIndex < 1 || treeIndex > fTree->GetCount()) return;
  const uint16_t flags = fTree->Flags(treeIndex);
  const uint16_t changed = selected ? uint16_t(flags | kTreeSelected) : uint16_t(flags & ~kTreeSelected);
  if (changed == flags) return;
  fTree->SetFlags(treeIndex, changed);
  if (redraw && (flags & kTreeShown) != 0) HighlightSequence(treeIndex, selected);
}

std::shared_ptr<void> TSequenceEditorView::FreezePaneRows() const {
  auto scopes = std::make_shared<std::vector<std::unique_ptr<TSequenceCorridorView::CFrozenRows>>>();
  for (TSequenceCorridorView* pane : {static_cast<TSequenceCorridorView*>(fResidues), fIndex, fName, fNumber,
                                      static_cast<TSequenceCorridorView*>(fOverview)})
    if (pane != nullptr) scopes->push_back(std::make_unique<TSequenceCorridorView::CFrozenRows>(pane));
  return scopes;
}

void TSequenceEditorView::SelectAllSequences(bool redraw) {
  Require(fTree != nullptr);
  const std::shared_ptr<void> frozen = FreezePaneRows();
  DeactivatePanes(redraw);
  for (int32_t i = 1; i <= fTree->GetCount(); ++i)
    if ((fTree->Flags(i) & kTreeShown) != 0) SetSequenceSelected(i, true, redraw);
  SelectionChanged();
}

void TSequenceEditorView::DeselectAllSequences(bool redraw) {
  Require(fTree != nullptr);
  const std::shared_ptr<void> frozen = FreezePaneRows();
  for (int32_t i = 1; i <= fTree->GetCount(); ++i) SetSequenceSelected(i, false, redraw);
  SelectionChanged();
}

void TSequenceEditorView::DeactivatePanes(bool redraw) {
  ForEachPane([redraw](TSequencePartView* pane) { pane->SetPaneActive(false, redraw); });
  if (fResidues != nullptr) fResidues->CollapseSelections(redraw);
}

void TSequenceEditorView::DeselectAll(bool redraw) {
  DeactivatePanes(redraw);
  DeselectAllSequences(redraw);
}

void TSequenceEditorView::ShowSequenceDetails(IDType field) {
  if (fTree == nullptr) return;
  for (int32_t i = 1; i <= fTree->GetCount(); ++i) {
    TSequence* sequence = fTree->SequenceAt(i);
    if (sequence == nullptr || sequence->GetInfo() == nullptr || !TreeFilterMatches(fTree->Flags(i), kFilterShownAndSelected))
      continue;
    sequence->GetInfo()->OpenInfoWindow();
    TInfoView* info = sequence->GetInfo()->GetInfoView();
    // The editor redraws the sequence's rows when the window applies its edits (change 1001).
    if (info != nullptr) info->AddDependent(this);
    TWindow* window = info != nullptr ? info->GetWindow() : nullptr;
    if (field == IDType('    ') || window == nullptr) continue;
    if (TView* item = window->FindSubView(field); item != nullptr && window->GetTarget() != item) {
      window->SetTarget(item);
      item->RevealRect(item->GetExtent(), item->GetSize(), true);
    }
  }
}

void TSequenceEditorView::RevealSequence(int32_t treeIndex) {
  if (fResidues != nullptr && fResidues->IndexToRow(treeIndex) != 0) fResidues->RevealResidue(treeIndex, 0, true);
  else if (fName != nullptr && fName->IndexToRow(treeIndex) != 0) fName->RevealSelectedSequences(true);
}

void TSequenceEditorView::InvalidateSequence(int32_t treeIndex) {
  for (TSequenceCorridorView* pane : {static_cast<TSequenceCorridorView*>(fResidues), fIndex, fName, fNumber,
                                      static_cast<TSequenceCorridorView*>(fOverview)})
    if (pane != nullptr) pane->InvalidateSequence(treeIndex);
}

// ---- Layout ----

void TSequenceEditorView::ArrangePanes(bool invalidate) {
  const int32_t gap = 3 * fGapFactor;
  int32_t v = 0, h = 0;
  auto place = [&](TView* pane, bool keepRight, bool keepBottom) -> TView* {
    TView* c = ContainerOf(pane);
    if (!Shown(c)) return nullptr;
    const VRect f = c->GetFrame();
    VRect to{v, h, v + f.Height(), h + f.Width()};
    if (keepRight) to.right = std::max(f.right, h);
    if (keepBottom) to.bottom = std::max(f.bottom, v);
    c->SetFrame(to, invalidate);
    return c;
  };
  if (TView* c = place(fOverview, true, false)) v = c->GetFrame().bottom + gap;
  h = 0;
  for (TSequencePartView* header : {fIndexHeader, static_cast<TSequencePartView*>(fNameHeader), fNumberHeader})
    if (TView* c = place(header, false, false)) h = c->GetFrame().right + gap;
  if (TView* c = place(fRuler, true, false)) v = c->GetFrame().bottom;
  h = 0;
  for (TSequenceCorridorView* column : {fIndex, fName, fNumber})
    if (TView* c = place(column, false, true)) h = c->GetFrame().right + gap;
  place(fResidues, true, true);
}

void TSequenceEditorView::ComputeBars(bool invalidate) {
  const int32_t gap = 3 * fGapFactor;
  VRect bounds = GetExtent();
  if (GetSizeDeterminer(hSel) != sizeSuperView) {
    bounds.top -= 1;
    bounds.left -= 1;
    bounds.right += 1;
    bounds.bottom -= SplitterBottomInset();
  }
  VRect bars[4];
  int32_t top = bounds.top;
  if (TView* c = ContainerOf(fOverview)) {
    if (Shown(c)) bars[0] = VRect{c->GetFrame().bottom, bounds.left, c->GetFrame().bottom + gap, bounds.right};
    top = bars[0].bottom - 1;
  }
  int k = 1;
  for (TSequenceCorridorView* column : {fIndex, fName, fNumber}) {
    TView* c = ContainerOf(column);
    if (Shown(c)) bars[k] = VRect{top, c->GetFrame().right, bounds.bottom, c->GetFrame().right + gap};
    ++k;
  }
  for (int i = 0; i < 4; ++i) {
    if (invalidate) {
      for (const VRect& r : {fBars[i], bars[i]})
        if (!r.IsEmpty()) InvalidateVRect(Sect(r, bounds));
    }
    fBars[i] = bars[i];
  }
}

int32_t TSequenceEditorView::SplitterBottomInset() const {
  return fOverview != nullptr && fOverview->GetScroller(true) != nullptr ? 15 : 0;
}

void TSequenceEditorView::SetGapFactor(uint8_t factor, bool invalidate) {
  if (factor == fGapFactor) return;
  fGapFactor = factor;
  ArrangePanes(invalidate);
  ComputeBars(invalidate);
}

void TSequenceEditorView::SetFrame(const VRect& frame, bool invalidate) {
  const VPoint before = GetSize();
  TDocumentView::SetFrame(frame, invalidate);
  if (!(before == GetSize())) ComputeBars(invalidate);
}

int32_t TSequenceEditorView::BarAt(const VPoint& where) const {
  for (int32_t i = 0; i < 4; ++i)
    if (!fBars[i].IsEmpty() && where.v >= fBars[i].top && where.v < fBars[i].bottom && where.h >= fBars[i].left &&
        where.h < fBars[i].right)
      return i;
  return -1;
}

int16_t TSequenceEditorView::GetCursorId(const VPoint& where) const {
  const int32_t bar = BarAt(where);
  if (bar == 0) return kRowResizeCursor;
  if (bar > 0) return kColumnResizeCursor;
  return TDocumentView::GetCursorId(where);
}

bool TSequenceEditorView::HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) {
  const int32_t bar = BarAt(where);
  std::vector<TView*> views;
  int32_t minimum = -32768, maximum = 32767;
  auto tighten = [&](const TSequencePartView* pane, bool heights) {
    VPoint low, high;
    pane->GetSizeLimits(low, high);
    minimum = std::max(minimum, std::clamp<int32_t>(heights ? low.v : low.h, -32768, 32767));
    maximum = std::min(maximum, std::clamp<int32_t>(heights ? high.v : high.h, -32768, 32767));
  };
  if (bar == 0 && fOverview != nullptr && Shown(ContainerOf(fOverview))) {
    views.push_back(ContainerOf(fOverview));
    tighten(fOverview, true);
  } else if (bar > 0) {
    const std::pair<TSequencePartView*, TSequencePartView*> columns[3] = {
        {fIndex, fIndexHeader}, {fName, fNameHeader}, {fNumber, fNumberHeader}};
    const auto& [column, header] = columns[bar - 1];
    if (column != nullptr && Shown(ContainerOf(column))) {
      views.push_back(ContainerOf(column));
      tighten(column, false);
      if (header != nullptr && Shown(ContainerOf(header))) {
        views.push_back(ContainerOf(header));
        tighten(header, false);
      }
    }
  }
  if (views.empty()) return TDocumentView::HandleMouseDown(where, event, clickParam);
  PostCommand(new TSequenceViewSizer(this, std::move(views), bar == 0 ? 0 : 1, minimum, maximum, where));
  return true;
}

void TSequenceEditorView::Draw(const VRect&) {
  CPenAndColorsSaver saver;
  RGBForeColor(&kBarColour);
  for (const VRect& bar : fBars)
    if (!bar.IsEmpty()) {
      const Rect r = ViewToQDRect(bar);
      PaintRect(&r);
    }
}

PicHandle TSequenceEditorView::MakePictureOfArea(const VRect& area) {
  const uint8_t factor = fGapFactor;
  SetGapFactor(0, false);
  PicHandle picture = nullptr;
  try {
    picture = TDocumentView::MakePictureOfArea(area);
  } catch (...) {
    SetGapFactor(factor, false);
    throw;
  }
  SetGapFactor(factor, false);
  return picture;
}

void TSequenceEditorView::CaptureLayout(SequenceEditorLayout& layout) {
  layout = SequenceEditorLayout{};
  const TView* panes[kEditorPaneCount] = {fOverview, fRuler, fIndex, fName, fNumber};
  for (int i = 0; i < kEditorPaneCount; ++i) {
    PaneGroupLayout& group = layout.panes[size_t(i)];
    group.present = panes[i] != nullptr;
    if (!group.present) continue;
    const TView* c = ContainerOf(panes[i]);
    Require(c != nullptr);
    group.shown = c->IsShown();
    group.height = c->GetSize().v;
    group.width = c->GetSize().h;
  }
  if (fTree == nullptr) return;
  SavedTextSelection text;
  if (fResidues != nullptr && !fResidues->GetBlockSelection().Empty()) {
    const BlockSelection& b = fResidues->GetBlockSelection();
    layout.selectionKind = LayoutSelection::kResidueBlock;
    layout.selection = {b.firstIndex, b.lastIndex, b.first, b.end};
  } else if (fResidues != nullptr && fResidues->GetColumnSelection().start != fResidues->GetColumnSelection().end) {
    layout.selectionKind = LayoutSelection::kColumnRange;
    layout.selection = {fResidues->GetColumnSelection().start, fResidues->GetColumnSelection().end, 0, 0};
  } else if (SaveTextSelection(text)) {
    layout.selectionKind = LayoutSelection::kTextSelection;
    layout.selection = {text.treeIndex, text.start, text.end, 0};
  } else if (fTree->CountEntries(kFilterShownAndSelected) > 0) {
    layout.selectionKind = LayoutSelection::kSequences;
    layout.selection = SelectedSequenceMask(*fTree);
  }
}

void TSequenceEditorView::ApplyLayout(const SequenceEditorLayout& layout) {
  auto stored = [&](EditorPane pane) -> const PaneGroupLayout& { return layout.Pane(pane); };
  auto show = [](TView* c, bool shown) {
    c->Show(shown, true);
    c->SetEnabled(shown, false);
  };
  if (TView* c = ContainerOf(fOverview); c != nullptr && stored(EditorPane::kOverview).present) {
    c->Resize(VPoint{stored(EditorPane::kOverview).height, c->GetSize().h}, true);
    show(c, stored(EditorPane::kOverview).shown);
    if (auto* scroller = dynamic_cast<TPanelPrimaryScroller*>(c))
      if (TScrollBar* bar = scroller->GetScrollBar(vSel)) show(bar, stored(EditorPane::kOverview).shown);
  }
  const bool hasRuler = ContainerOf(fRuler) != nullptr && stored(EditorPane::kRuler).present;
  const bool rulerShown = hasRuler ? stored(EditorPane::kRuler).shown : Shown(ContainerOf(fRuler));
  if (hasRuler) {
    TView* c = ContainerOf(fRuler);
    c->Resize(VPoint{stored(EditorPane::kRuler).height, c->GetSize().h}, true);
    show(c, stored(EditorPane::kRuler).shown);
  }
  struct Column {
    EditorPane which;
    TView* pane;
    TView* header;
  };
  for (const Column& column : {Column{EditorPane::kIndex, fIndex, fIndexHeader}, Column{EditorPane::kName, fName, fNameHeader},
                               Column{EditorPane::kNumber, fNumber, fNumberHeader}}) {
    TView* c = ContainerOf(column.pane);
    const bool inRecord = c != nullptr && stored(column.which).present;
    const bool columnShown = inRecord ? stored(column.which).shown : Shown(c);
    if (inRecord) {
      c->Resize(VPoint{c->GetSize().v, stored(column.which).width}, true);
      show(c, columnShown);
    }
    if (TView* header = ContainerOf(column.header)) {
      if (hasRuler) header->Resize(VPoint{stored(EditorPane::kRuler).height, header->GetSize().h}, true);
      if (inRecord) header->Resize(VPoint{header->GetSize().v, stored(column.which).width}, true);
      show(header, columnShown && rulerShown);
    }
  }
  DeselectAll(true);
  const auto& s = layout.selection;
  switch (layout.selectionKind) {
    case LayoutSelection::kResidueBlock:
      if (fResidues != nullptr) fResidues->SetBlockSelection(BlockSelection{s[0], s[1], s[2], s[3]}, true);
      break;
    case LayoutSelection::kColumnRange:
      if (fResidues != nullptr) fResidues->SetColumnSelection(ResidueSpan{std::min(s[0], s[1]), std::max(s[0], s[1])}, true);
      break;
    case LayoutSelection::kTextSelection:
      RestoreTextSelection(SavedTextSelection{s[0], s[1], s[2]}, true);
      break;
    case LayoutSelection::kSequences:
      if (fTree != nullptr)
        for (int32_t i = 1; i <= std::min(fTree->GetCount(), 127); ++i)
          if ((fTree->Flags(i) & kTreeShown) != 0) SetSequenceSelected(i, MaskSelects(s, i), true);
      break;
    case LayoutSelection::kNone:
      break;
  }
  SelectionChanged();
  ArrangePanes(false);
  ComputeBars(false);
  RelayoutPanes();
}

// ---- Pane visibility ----

void TSequenceEditorView::ShowContainer(TView* pane, bool shown) {
  TView* c = ContainerOf(pane);
  if (c == nullptr) return;
  c->Show(shown, true);
  c->SetEnabled(shown, false);
}

void TSequenceEditorView::AfterToggle() {
  ArrangePanes(true);
  ComputeBars(true);
  UpdatePrintingLayout();
  ForceRedraw();
}

void TSequenceEditorView::ToggleOverview() {
  Require(fOverview != nullptr);
  const bool shown = !IsPaneShown(fOverview);
  ShowContainer(fOverview, shown);
  if (auto* scroller = dynamic_cast<TPanelPrimaryScroller*>(ContainerOf(fOverview)))
    if (TScrollBar* bar = scroller->GetScrollBar(vSel)) {
      bar->Show(shown, true);
      bar->SetEnabled(shown, false);
    }
  AfterToggle();
}

void TSequenceEditorView::FollowRuler(TView* header, TView* column) {
  if (header == nullptr) return;
  // A header shows with the ruler, unless its column is there and hidden.
  if (column != nullptr && !IsPaneShown(column)) return;
  ShowContainer(header, IsPaneShown(fRuler));
}

void TSequenceEditorView::ToggleRuler() {
  if (fRuler == nullptr) return;
  ShowContainer(fRuler, !IsPaneShown(fRuler));
  FollowRuler(fIndexHeader, fIndex);
  FollowRuler(fNameHeader, fName);
  FollowRuler(fNumberHeader, fNumber);
  AfterToggle();
}

namespace {
void ToggleColumn(TSequenceEditorView& editor, TView* column, TView* header, TView* ruler) {
  Require(column != nullptr);
  TView* c = editor.ContainerOf(column);
  Require(c != nullptr);
  const bool shown = !c->IsShown();
  c->Show(shown, true);
  c->SetEnabled(shown, false);
  if (TView* h = editor.ContainerOf(header); h != nullptr && !(ruler != nullptr && !editor.IsPaneShown(ruler))) {
    h->Show(shown, true);
    h->SetEnabled(shown, false);
  }
}
}  // namespace

void TSequenceEditorView::ToggleIndexColumn() {
  ToggleColumn(*this, fIndex, fIndexHeader, fRuler);
  AfterToggle();
}

void TSequenceEditorView::ToggleNameColumn() {
  ToggleColumn(*this, fName, fNameHeader, fRuler);
  AfterToggle();
}

void TSequenceEditorView::ToggleNumberColumn() {
  ToggleColumn(*this, fNumber, fNumberHeader, fRuler);
  AfterToggle();
}

void TSequenceEditorView::SetPaneItemTexts() {
  SetPaneItemTexts({kToggleOverviewCommand, kToggleRulerCommand, kToggleIndexCommand, kToggleNamesCommand,
                    kToggleNumbersCommand});
}

void TSequenceEditorView::SetPaneItemTexts(const CommandNumber (&commands)[5]) {
  struct Item {
    CommandNumber command;
    const TView* pane;
    int16_t hiddenItem;
  };
  for (const Item& item : {Item{commands[0], fOverview, 1}, Item{commands[1], fRuler, 3}, Item{commands[2], fIndex, 5},
                           Item{commands[3], fName, 7}, Item{commands[4], fNumber, 9}}) {
    if (item.pane == nullptr) continue;
    Enable(item.command, true);
    const int16_t index = int16_t(item.hiddenItem + (IsPaneShown(item.pane) ? 1 : 0));
    SetMenuCommandText(item.command, GetIndString(kEditorStrings, index));
  }
}

void TSequenceEditorView::SetComputedRowItemTexts(CommandNumber consensus, CommandNumber score, CommandNumber shadingCommand) {
  auto rowShown = [&](TSequence* row) {
    const int32_t index = row != nullptr && fTree != nullptr ? fTree->IndexOf(row) : 0;
    return index != 0 && (fTree->Flags(index) & kTreeShown) != 0;
  };
  auto text = [](CommandNumber command, int16_t item) {
    Enable(command, true);
    SetMenuCommandText(command, GetIndString(kEditorStrings, item));
  };
  text(consensus, int16_t(kShowConsensusItem + (rowShown(fConsensus) ? 1 : 0)));
  text(score, int16_t(kShowScoresItem + (rowShown(fScore) ? 1 : 0)));
  const bool shading = fAlignment != nullptr && (fAlignment->adornment.flags & kAdornGreyIdentical) != 0;
  text(shadingCommand, int16_t(kShowAdornmentsItem + (shading ? 1 : 0)));
}

// ---- Consensus and score rows ----

int32_t TSequenceEditorView::MakeConsensusRow() {
  Require(fTree != nullptr && fAlignment != nullptr);
  const int32_t index = fScore != nullptr ? fTree->IndexOf(fScore) + 1 : 1;
  TSequence* row = fTree->AddNewSequence(index, GetIndString(kEditorStrings, kConsensusNameItem),
                                         kTreeComputed | kTreeNewComputed, 0);
  row->SetKeepsPositions(false);
  ResidueStyle style = row->GetDefaultStyle();
  style.color = kConsensusColour;
  row->SetDefaultStyle(style);
  fConsensus = row;
  fAlignment->consensusId = row->GetUniqueID();
  return fTree->IndexOf(row);
}

int32_t TSequenceEditorView::MakeScoreRow() {
  Require(fTree != nullptr && fAlignment != nullptr);
  const int32_t index = fConsensus != nullptr ? fTree->IndexOf(fConsensus) : 1;
  TSequence* row = fTree->AddNewSequence(std::max(index, 1), GetIndString(kEditorStrings, kScoreNameItem),
                                         kTreeComputed | kTreeScoreRow, 0);
  row->SetKeepsPositions(false);
  ResidueStyle style = row->GetDefaultStyle();
  style.color = kScoreColour;
  row->SetDefaultStyle(style);
  fScore = row;
  fAlignment->scoreId = row->GetUniqueID();
  return fTree->IndexOf(row);
}

void TSequenceEditorView::JoinChangeOfRows() {
  if (fJoinedHost != nullptr || fTree == nullptr) return;
  MSequenceHost* host = fTree->GetDocument();
  if (host == nullptr || !host->IsChanging()) return;
  ConsensusProgress noted{fAgreement,          fConsensusFrom,       fConsensusEnd,
                          fConsensusRedraw,    fConsensusRowsDiffer, fConsensusRowChanges,
                          fConsensusRefused,   fConsensusRefusalTold, fChunkAgreement, {}};
  if (fNameHeader != nullptr) fNameHeader->GetHeaderTitle(noted.title);
  host->JoinChange(*this);
  fJoinedHost = host;
  fNotedProgress = std::move(noted);
}

void TSequenceEditorView::StoreChangeRolledBack() noexcept {
  if (fJoinedHost == nullptr) return;
  fAgreement = fNotedProgress.agreement;
  fConsensusFrom = fNotedProgress.from;
  fConsensusEnd = fNotedProgress.end;
  fConsensusRedraw = fNotedProgress.redraw;
  fConsensusRowsDiffer = fNotedProgress.rowsDiffer;
  fConsensusRowChanges = fNotedProgress.rowChanges;
  fConsensusRefused = fNotedProgress.refused;
  fConsensusRefusalTold = fNotedProgress.refusalTold;
  fChunkAgreement.swap(fNotedProgress.chunkAgreement);
  // Counts made within the change may hold the residues it took back.
  fColumns.Forget();
  SetIdleFreq(fConsensusFrom >= 0 ? 0 : kMaxIdleTime);
  try {
    // The windows are laid out and drawn again once the change is taken back.
    SetNameHeaderTitle(fNotedProgress.title, false);
  } catch (...) {
    // The title stays as the change left it until the consensus is next rebuilt.
  }
}

void TSequenceEditorView::StoreChangeEnded() noexcept {
  fJoinedHost = nullptr;
  fNotedProgress.chunkAgreement.clear();
}

// The consensus and score rows are rebuilt column by column from the first column that may have
// changed: after an edit, the columns before the edit are as they were. Each chunk of columns
// keeps its agreement sum, so that the overall percentage needs only the chunks rebuilt. The
// columns in view are rebuilt at once; the rest follows at idle time (and before anything reads
// or stores them), so that typing into a long alignment stays immediate.
void TSequenceEditorView::PrepareConsensusColumns() {
  JoinChangeOfRows();
  const int32_t entries = fTree->GetCount();
  const TSequence* firstSequence = fTree->SequenceAt(1);
  const uint8_t unknown = firstSequence != nullptr ? firstSequence->GetUnknownResidue() : uint8_t(' ');
  bool gap[256] = {};
  if (firstSequence != nullptr)
    for (int c = 0; c < 256; ++c) gap[c] = firstSequence->IsGap(uint8_t(c));
  std::vector<TSequence*> contributing;
  for (int32_t i = 1; i <= entries; ++i) {
    TSequence* s = fTree->SequenceAt(i);
    if (s != nullptr && s != fConsensus && s != fScore && s->HasResidueStream()) contributing.push_back(s);
  }
  // The row typed in is left out of the counts the first time they are made (a later typing run
  // in another row leaves that one out when its first edit begins: EditBeginning).
  TSequence* typed = fTextPane != nullptr ? fTextPane->GetSequence() : nullptr;
  fColumns.Prepare(contributing, firstSequence, gap, unknown, typed);
}

void TSequenceEditorView::ComputeConsensusColumns(int32_t from, int32_t to) {
  const int32_t real = fTree->GetCount() - (fConsensus != nullptr ? 1 : 0) - (fScore != nullptr ? 1 : 0);
  PrepareConsensusColumns();
  // The row left out of the counts, from a copy kept as its text changes (reading the text typed
  // in costs more than weighing the columns).
  TSequence* typed = fColumns.LeftOut();
  const int32_t held = typed != nullptr ? std::max(0, std::min(to, typed->GetLength(0)) - from) : 0;
  const uint8_t* typedResidues = held > 0 ? fColumns.LeftOutResidues(from) : nullptr;
  std::string consensus, score;
  for (int32_t c = from; c < to; c += kAgreementChunk) {
    const int32_t end = std::min(to, c + kAgreementChunk);
    consensus.resize(size_t(end - c));
    score.resize(size_t(end - c));
    const int32_t typedHere = std::clamp(from + held - c, 0, end - c);
    const int64_t agreement = fColumns.Weigh(c, end, real, typedResidues + (c - from), typedHere,
                                             reinterpret_cast<uint8_t*>(consensus.data()),
                                             reinterpret_cast<uint8_t*>(score.data()));
    const size_t chunk = size_t(c / kAgreementChunk);
    if (fChunkAgreement.size() <= chunk) fChunkAgreement.resize(chunk + 1, 0);
    fChunkAgreement[chunk] = agreement;
    for (TSequence* row : {fConsensus, fScore}) {
      if (row == nullptr) continue;
      const std::string& bytes = row == fConsensus ? consensus : score;
      if (row->GetLength(0) < end) {
        row->SetStoredLength(end);
        fConsensusRowsDiffer = true;
      }
      uint8_t* p = row->LockRange(c, end, true);
      const bool same = std::memcmp(p, bytes.data(), bytes.size()) == 0;
      if (!same) std::copy(bytes.begin(), bytes.end(), p);
      row->UnlockRange(!same);
      fConsensusRowsDiffer = fConsensusRowsDiffer || !same;
    }
  }
}

int32_t TSequenceEditorView::LongestRealRow() const {
  // The computed rows themselves are left out: they are about to take this length.
  int32_t longest = 0;
  for (int32_t i = 1; i <= fTree->GetCount(); ++i) {
    TSequence* s = fTree->SequenceAt(i);
    if (s == nullptr || s == fConsensus || s == fScore || (fTree->Flags(i) & kTreeShown) == 0 || !s->HasResidueStream()) continue;
    longest = std::max(longest, s->GetLength(0));
  }
  return longest;
}

void TSequenceEditorView::BeginConsensus(int32_t fromColumn) {
  JoinChangeOfRows();
  // A sequence being typed in is read afresh; the consensus row itself is never typed in. One that
  // a command took out of the tree while it was typed in (a cut of its row) is let go of first.
  FollowTextEditSequence();
  if (TSequence* typed = GetTextEditSequence()) {
    if (typed == fConsensus || typed == fScore) SetTextEditSequence(0, true);
    else typed->ResetCache();
  }
  const int32_t from = std::max(0, fromColumn) / kAgreementChunk * kAgreementChunk;
  fConsensusFrom = fConsensusFrom < 0 ? from : std::min(fConsensusFrom, from);
  fConsensusEnd = LongestRealRow();
  SetIdleFreq(0);
}

void TSequenceEditorView::ContinueConsensus(int32_t through) {
  if (fConsensusFrom < 0 || fTree == nullptr) return;
  MSequenceHost* host = fTree->GetDocument();
  if (host == nullptr || host->IsChanging()) {
    ContinueConsensusWithinChange(through);
    return;
  }
  // Growing a computed row, writing its columns and counting the document changed are one change:
  // a write the disk refuses half-way would otherwise leave part of the rows written, and the
  // document counted changed while the failure said it was as it was.
  fInOwnRebuildChange = true;
  fDrawAfterRebuildChange = false;
  ScopeGuard own([this] { fInOwnRebuildChange = false; });
  try {
    host->RunChange([&] { ContinueConsensusWithinChange(through); });
  } catch (const CException_AC& e) {
    ConsensusRefused();
    if (e.GetMessage() != StorageMessageNumber(kMsgChangeNotMade)) throw;
    ThrowCException(e.GetError(), StorageMessageNumber(kMsgComputedRowsBehind), e.GetDetail());
  } catch (...) {
    ConsensusRefused();
    throw;
  }
  // The disk took the step's writes: the rest follows at the usual pace.
  fConsensusRefused = false;
  fInOwnRebuildChange = false;
  if (fDrawAfterRebuildChange && fNameHeader != nullptr && IsPaneShown(fNameHeader)) {
    fDrawAfterRebuildChange = false;
    fNameHeader->ForceRedraw();
    if (TWindow* window = GetWindow()) window->UpdateNow();
  }
}

bool TSequenceEditorView::TellingRefusalOnce(const std::function<void()>& rebuild) {
  const bool told = fConsensusRefusalTold;
  try {
    rebuild();
  } catch (const CException_AC& e) {
    // The step was taken back whole. Its failure is told once; the tries after it are quiet
    // until the rebuild finishes.
    TDispatcher* dispatcher = TDispatcher::Get();
    if (told || e.IsSilent()) return false;
    if (dispatcher == nullptr) throw;
    dispatcher->ReportFailureLater(std::current_exception());
    return false;
  }
  return true;
}

void TSequenceEditorView::ConsensusRefused() {
  // The caller tells the failure (an alert, or the drawing's report); the idle time's quiet tries
  // that follow do not tell it again.
  fConsensusRefused = true;
  fConsensusRefusalTold = true;
  fConsensusRefusedTick = TickCount();
  SetIdleFreq(kRefusedRetryDelay);
}

void TSequenceEditorView::ContinueConsensusWithinChange(int32_t through) {
  JoinChangeOfRows();
  const int32_t longest = LongestRealRow();
  fConsensusEnd = longest;
  const int32_t to = std::min(longest, std::max(through, fConsensusFrom));
  if (to > fConsensusFrom) {
    const int32_t end = std::min(longest, (to + kAgreementChunk - 1) / kAgreementChunk * kAgreementChunk);
    ComputeConsensusColumns(fConsensusFrom, end);
    fConsensusFrom = end;
  }
  if (fConsensusFrom >= longest) FinishConsensus(fConsensusRedraw);
}

void TSequenceEditorView::FinishConsensus(bool redraw) {
  const int32_t longest = LongestRealRow();
  for (TSequence* row : {fConsensus, fScore}) {
    if (row != nullptr && row->GetLength(0) != longest) {
      row->SetStoredLength(longest);
      fConsensusRowsDiffer = true;
    }
  }
  fChunkAgreement.resize(size_t((longest + kAgreementChunk - 1) / kAgreementChunk), 0);
  fConsensusFrom = -1;
  fConsensusRefused = false;
  fConsensusRefusalTold = false;
  SetIdleFreq(kMaxIdleTime);
  if (fConsensusRowsDiffer) {
    ++fConsensusRowChanges;
    for (TSequence* row : {fConsensus, fScore})
      if (row != nullptr) row->MarkChanged(kUpdateConsensusCommand);
  }
  fConsensusRowsDiffer = false;
  const int32_t real = fTree->GetCount() - (fConsensus != nullptr ? 1 : 0) - (fScore != nullptr ? 1 : 0);
  int64_t agreement = 0;
  for (int64_t sum : fChunkAgreement) agreement += sum;
  const int64_t cells = int64_t(longest) * real;
  if (redraw) {
    if (fAlignment != nullptr && fAlignment->adornment.flags != 0) ForceRedraw();
    else
      for (TSequence* row : {fConsensus, fScore})
        if (row != nullptr)
          if (const int32_t index = fTree->IndexOf(row); index != 0 && (fTree->Flags(index) & kTreeShown) != 0)
            InvalidateSequence(index);
  }
  fAgreement = cells > 0 ? int32_t(agreement * 100 / cells) : 0;
  // Within a rebuild step's own change the window is drawn once the change is kept (drawing reads
  // the rows, and a read would fail with the change once the disk refused one of its writes).
  const bool drawNow = redraw && !fInOwnRebuildChange;
  SetNameHeaderTitle(GetIndString(kEditorStrings, kAgreementItem) + std::to_string(fAgreement), drawNow);
  fDrawAfterRebuildChange = fDrawAfterRebuildChange || (redraw && !drawNow);
}

void TSequenceEditorView::RebuildConsensus(bool redraw) {
  Require(fTree != nullptr && fTree->GetCount() >= 1);
  JoinChangeOfRows();
  fConsensusRedraw = redraw;
  fConsensusFrom = -1;
  fColumns.Forget();
  BeginConsensus(0);
  ContinueConsensus(fConsensusEnd);
}

void TSequenceEditorView::RebuildConsensusFrom(int32_t column, bool redraw, const TSequence* edited) {
  Require(fTree != nullptr && fTree->GetCount() >= 1);
  JoinChangeOfRows();
  fColumns.RowChanged(edited, column);
  fConsensusRedraw = fConsensusRedraw || redraw;
  BeginConsensus(column);
  // What is in view now, and a screen's worth beyond it.
  int32_t through = fConsensusFrom;
  if (fResidues != nullptr && fResidues->GetTree() != nullptr && fResidues->GetFormat() != nullptr) {
    const ResidueSpan shown = fResidues->GetVisibleResidueRange();
    through = std::max(through, shown.end + (shown.end - shown.start));
  }
  ContinueConsensus(through);
  if (fConsensusFrom >= 0) {
    // The columns beyond the view wait until the edits pause: the next key would make them out
    // of date again, so that rebuilding them after every key of a typing run is work thrown away.
    fLastEditTick = TickCount();
    SetIdleFreq(kCatchUpDelay);
  }
  if (fConsensusFrom >= 0 && redraw) {
    // The rows in view are current: redraw them now, the rest when they are done.
    if (fAlignment != nullptr && fAlignment->adornment.flags != 0) ForceRedraw();
  }
}

void TSequenceEditorView::EnsureConsensusThrough(int32_t column) {
  // Drawing does not try again while the disk refuses: a refusal would take the step back and
  // draw the window again, which would try again.
  if (fConsensusFrom >= 0 && column > fConsensusFrom && !fConsensusRefused) ContinueConsensus(column);
}

void TSequenceEditorView::CompleteConsensus() {
  if (fConsensusFrom >= 0) ContinueConsensus(LongestRealRow());
}

bool TSequenceEditorView::DoIdle(IdlePhase phase) {
  if (fConsensusFrom >= 0 && fTree != nullptr) {
    // Not while edits come (the idle after each key comes at once): it is asked for again when
    // they have paused, and a key that comes meanwhile puts it off again.
    const int32_t waited = int32_t(TickCount() - fLastEditTick);
    if (waited >= 0 && waited < kCatchUpDelay) {
      SetIdleFreq(kCatchUpDelay - waited);
      return TDocumentView::DoIdle(phase);
    }
    // After a refusal of the disk, the rebuild is tried again only now and then.
    const int32_t sinceRefused = int32_t(TickCount() - fConsensusRefusedTick);
    if (fConsensusRefused && sinceRefused >= 0 && sinceRefused < kRefusedRetryDelay) {
      SetIdleFreq(kRefusedRetryDelay - sinceRefused);
      return TDocumentView::DoIdle(phase);
    }
    SetIdleFreq(0);
    // A few milliseconds' worth of columns at a time (and never past the next tick), so that a key
    // coming meanwhile waits little and finds little work done that it makes out of date again.
    const uint32_t start = TickCount();
    const bool done = TellingRefusalOnce([&] {
      for (int32_t step = 0; step < kIdleSteps && fConsensusFrom >= 0 && TickCount() - start < 1; ++step)
        ContinueConsensus(fConsensusFrom + kIdleColumns);
    });
    return (done && fConsensusFrom >= 0) || TDocumentView::DoIdle(phase);
  }
  return TDocumentView::DoIdle(phase);
}

bool TSequenceEditorView::ComputedRowsNeeded() const {
  if (fTree == nullptr || fTree->GetCount() == 0 || fAlignment == nullptr) return false;
  auto shown = [&](TSequence* row) {
    const int32_t index = row != nullptr ? fTree->IndexOf(row) : 0;
    return index != 0 && (fTree->Flags(index) & kTreeShown) != 0;
  };
  // Rows kept up to date are a part of the document, stored and compared with its file, whether
  // they are shown or not (hidden, as when every other row was cleared).
  const bool kept = fAlignment->keepUpdated && (fConsensus != nullptr || fScore != nullptr);
  return kept || fAlignment->adornment.flags != 0 || shown(fConsensus) || shown(fScore);
}

void TSequenceEditorView::UpdateConsensus(bool redraw) {
  if (ComputedRowsNeeded()) RebuildConsensus(redraw);
}

void TSequenceEditorView::UpdateConsensusFrom(int32_t column, bool redraw, const TSequence* edited) {
  if (ComputedRowsNeeded()) RebuildConsensusFrom(column, redraw, edited);
  else fColumns.RowChanged(edited, column);
}

void TSequenceEditorView::SetAdornment(const AdornmentSettings& settings) {
  if (fAlignment == nullptr || !AdornmentSettingsDiffer(settings, fAlignment->adornment)) return;
  fAlignment->adornment = settings;
  RebuildAdornedRows();
  ForceRedraw();
}

void TSequenceEditorView::RebuildAdornedRows() {
  // The computed rows are of the rows shown: with none that holds residues (every row cleared)
  // they are neither made nor rebuilt, so that an undo that brings the rows back finds them as
  // they were.
  if (fAlignment->adornment.flags == 0 || fTree == nullptr || LongestRealRow() == 0) return;
  if (fConsensus == nullptr) MakeConsensusRow();
  if (fScore == nullptr) MakeScoreRow();
  RebuildConsensus(false);
}

void TSequenceEditorView::ToggleComputedRow(bool score) {
  SetTextEditSequence(0, true);
  DeselectAll(false);
  SetNameHeaderTitle({}, false);
  TSequence*& row = score ? fScore : fConsensus;
  bool on = true;
  if (row != nullptr) on = (fTree->Flags(fTree->IndexOf(row)) & kTreeShown) == 0;
  else if (score) MakeScoreRow();
  else MakeConsensusRow();
  const int32_t index = fTree->IndexOf(row);
  const uint16_t bits = kTreeShown | kTreeSelected | kTreeSwitchedOn;
  fTree->SetFlags(index, on ? uint16_t(fTree->Flags(index) | bits) : uint16_t(fTree->Flags(index) & ~bits));
  if (on) RebuildConsensus(false);
  ForceRedraw();
  RelayoutPanes();
}

void TSequenceEditorView::ToggleScoreShading(CommandNumber command) {
  Require(fAlignment != nullptr);
  AdornmentSettings settings = fAlignment->adornment;
  if ((settings.flags & (kAdornGreyIdentical | kAdornGreyDifferent)) != 0)
    settings.flags = uint16_t(settings.flags & ~(kAdornGreyIdentical | kAdornGreyDifferent));
  else
    settings.flags = uint16_t(settings.flags | kAdornGreyIdentical);
  SetAdornment(settings);
  TellDocument(command);
}

void TSequenceEditorView::EditAdornment(CommandNumber command) {
  Require(fAlignment != nullptr);
  const AdornmentSettings before = fAlignment->adornment;
  const int32_t consensusBefore = fAlignment->consensusId;
  const int32_t scoreBefore = fAlignment->scoreId;
  if (!::EditAdornment(*fAlignment, this)) return;
  // Confirmed as it was (after any previews), with no computed row made by a preview: no change,
  // and Undo still takes back the command before. The rows are drawn as confirmed, not as the
  // last preview showed them.
  if (!AdornmentSettingsDiffer(before, fAlignment->adornment) && fAlignment->consensusId == consensusBefore &&
      fAlignment->scoreId == scoreBefore) {
    ForceRedraw();
    return;
  }
  RebuildAdornedRows();
  ForceRedraw();
  TellDocument(command);
}

void TSequenceEditorView::SetNameHeaderTitle(const std::string& title, bool redraw) {
  if (fNameHeader != nullptr) fNameHeader->SetTitle(title, redraw && IsPaneShown(fNameHeader));
}

// ---- Printing ----

TStdPrintHandler* TSequenceEditorView::GetPrintHandler() const {
  TView* printed = GetPrintingView();
  if (printed == nullptr) return nullptr;
  for (TBehavior* behavior : printed->GetBehaviors())
    if (auto* handler = dynamic_cast<TStdPrintHandler*>(behavior)) return handler;
  return nullptr;
}

bool TSequenceEditorView::IsPrinting() const {
  const TStdPrintHandler* handler = GetPrintHandler();
  return handler != nullptr && handler->IsPrinting();
}

// ---- Events, text and flavours ----

void TSequenceEditorView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  auto activate = [&](TSequencePartView* header, TSequencePartView* column) {
    SetTextEditSequence(0, true);
    DeselectAll(true);
    if (header != nullptr) header->SetPaneActive(true, true);
    if (column != nullptr) column->SetPaneActive(true, true);
  };
  switch (eventNumber) {
    case kArrangePanesEvent:
      ArrangePanes(true);
      ComputeBars(true);
      UpdatePrintingLayout();
      break;
    case kIndexHeaderClickEvent:
      if (fIndexHeader != nullptr && fIndex != nullptr) activate(fIndexHeader, fIndex);
      break;
    case kNameHeaderClickEvent:
      if (fNameHeader != nullptr && fName != nullptr) activate(fNameHeader, fName);
      break;
    case kNumberHeaderClickEvent:
      if (fNumberHeader != nullptr && fNumber != nullptr) activate(fNumberHeader, fNumber);
      break;
    case kRulerClickEvent:
      if (fRuler != nullptr) activate(fRuler, nullptr);
      break;
    case kCommandStepBeginningEvent:
      // A command of this editor or of one of its panes: its step is an edit of the rows here.
      if (const auto* beginning = dynamic_cast<const TCommandStepEvent*>(event)) EditBeginning(&beginning->GetCommand());
      return;
    default:
      break;
  }
  TDocumentView::HandleEvent(eventNumber, source, event);
}

void TSequenceEditorView::WriteText(CStream_AC& stream) {
  if (fTree != nullptr) fTree->ExportResidues(stream);
}

bool TSequenceEditorView::ProvidesFlavor(OSType flavor) {
  const bool peptide = fTree != nullptr && fTree->GetKind() == 2;
  if (flavor == (peptide ? OSType('PEPT') : OSType('NUCL')) || flavor == kPictureFlavor || flavor == kTextFlavor) return true;
  return flavor == (peptide ? OSType('PEP1') : OSType('NUC1')) && fTree != nullptr && fTree->GetCount() == 1;
}

void TSequenceEditorView::RedrawNow() {
  ForceRedraw();
  if (TWindow* window = GetWindow()) window->UpdateNow();
}

void TSequenceEditorView::TellDocument(CommandNumber command) {
  EndCommandHistory();
  if (TDocument* document = GetDocument()) document->StoredDataChanged(ChangeID_AC(command), this);
}

void TSequenceEditorView::EndCommandHistory() {
  TApplication* application = GetApplication();
  if (TDocument* document = GetDocument(); document != nullptr && application != nullptr)
    application->CommitLastCommand(document);
}

// ---- TSequenceDocumentView ----

TSequenceDocumentView::~TSequenceDocumentView() {
  ViewClosed();
  if (TWindow* window = GetWindow()) window->RemoveDropView(this);
}

void TSequenceDocumentView::SetAlignmentInfo(std::shared_ptr<TAlignmentInfo> info) {
  TSequenceEditorView::SetAlignmentInfo(info);
  if (GetDocument() == nullptr) return;
  auto* document = RequireCast<TSequenceDocument>(GetDocument());
  if (document->GetAlignmentInfo() != GetAlignmentInfoReference()) document->AdoptAlignmentInfo(GetAlignmentInfoReference());
}

void TSequenceDocumentView::RestoreRowState(const RowState& state) {
  TSequenceEditorView::RestoreRowState(state);
  if (GetDocument() == nullptr) return;
  auto* document = RequireCast<TSequenceDocument>(GetDocument());
  if (document->GetAlignmentInfo() != GetAlignmentInfoReference()) document->AdoptAlignmentInfo(GetAlignmentInfoReference());
}

void TSequenceDocumentView::SetSequenceFormat(std::shared_ptr<TSequenceFormat> format) {
  TSequenceEditorView::SetSequenceFormat(format);
  if (GetDocument() == nullptr) return;
  auto* document = RequireCast<TSequenceDocument>(GetDocument());
  if (document->GetSequenceFormat().get() != GetFormat()) document->AdoptSequenceFormat(std::move(format));
}

void TSequenceDocumentView::DidCreateFromResource() {
  TSequenceEditorView::DidCreateFromResource();
  if (TWindow* window = GetWindow()) {
    // Innermost first wins: residues and text dropped on a row go into it; sequences dropped
    // elsewhere become new rows.
    window->AddDropView(this);
    window->AddDropView(GetResiduePane());
    window->AddDropView(GetTextPane());
  }
}

void TSequenceDocumentView::SelectionChanged() {
  TSequenceEditorView::SelectionChanged();
  if (TSequenceMonitor* monitor = GetSequenceMonitor(); monitor != nullptr && monitor->GetEditor() == this) monitor->Refresh();
  if (TSequenceSearcher* searcher = GetSequenceSearcher(); searcher != nullptr && searcher->GetTarget() == this)
    searcher->TextEditChanged();
}

bool TSequenceDocumentView::WillAcceptDrag(TDragSession& drag) {
  if (drag.HasFlavor(kDragFlavorTypeHFS)) return dynamic_cast<TSequenceDocument*>(GetDocument()) != nullptr;
  return TSequenceEditorView::WillAcceptDrag(drag);
}

TCommand* TSequenceDocumentView::MakeDropCommand(CommandNumber number, TDragSession& drag) {
  auto* document = dynamic_cast<TSequenceDocument*>(GetDocument());
  if (!drag.HasFlavor(kDragFlavorTypeHFS)) return TSequenceEditorView::MakeDropCommand(number, drag);
  if (number != cDrop || document == nullptr) return nullptr;
  std::vector<std::filesystem::path> files;
  for (TDragItem& item : drag.GetItems()) {
    std::string path;
    if (item.GetFlavorData(kDragFlavorTypeHFS, path)) files.emplace_back(path);
  }
  if (files.empty()) return nullptr;
  return new TImportDroppedFilesCommand(document, std::move(files));
}

void TSequenceDocumentView::DoActivate(bool active) {
  TSequenceEditorView::DoActivate(active);
  InstallViewMenu(GetViewMenuID(), active);
  if (active) BecomeCurrentSequenceView();
}

void TSequenceDocumentView::EnableMenuCommands() {
  TSequenceEditorView::EnableMenuCommands();
  if (TSequenceSearcher* searcher = GetSequenceSearcher()) searcher->EnableMenuCommands();
  if (TSequenceMonitor* monitor = GetSequenceMonitor(); monitor != nullptr && monitor->GetEditor() == this) monitor->EnableCommands();
  EnableSequenceCommands();
  Enable(kEditSequenceFormatCommand, true);
  Enable(7100, true);
  SetPaneItemTexts();
  Enable(7400, true);
  SetComputedRowItemTexts(kToggleConsensusCommand, kToggleScoreCommand, kToggleShadingCommand);
  const bool keep = GetAlignmentInfo() != nullptr && GetAlignmentInfo()->keepUpdated;
  Enable(kUpdateConsensusCommand, !keep);
  EnableCheck(kKeepConsensusUpdatedCommand, true, keep);
  Enable(kEditAdornmentCommand, true);
}

bool TSequenceDocumentView::HandleMenuCommand(CommandNumber command) {
  CompleteConsensusBeforeCommand();
  if (command >= kSequenceFindCommand && command <= kSequenceFindSelectionCommand) {
    TSequenceSearcher* searcher = GetSequenceSearcher();
    if (searcher == nullptr) throw std::logic_error("require_throw");
    return searcher->DoMenuCommand(command);
  }
  if (command >= kSpeakTypedLettersCommand && command <= kShowMonitorCommand) {
    TSequenceMonitor* monitor = GetSequenceMonitor();
    if (monitor == nullptr) throw std::logic_error("require_throw");
    return monitor->DoCommand(command);
  }
  bool handled = false;
  HandleSequenceCommand(command, handled);
  if (handled) return true;
  switch (command) {
    case kToggleOverviewCommand: ToggleOverview(); return true;
    case kToggleRulerCommand: ToggleRuler(); return true;
    case kToggleIndexCommand: ToggleIndexColumn(); return true;
    case kToggleNamesCommand: ToggleNameColumn(); return true;
    case kToggleNumbersCommand: ToggleNumberColumn(); return true;
    // The rows shown and the setting to keep them up to date are kept in the file: changes to
    // save, whether or not the rows' residues come out new.
    case kToggleConsensusCommand:
      ToggleConsensusRow();
      TellDocument(command);
      return true;
    case kToggleScoreCommand:
      ToggleScoreRow();
      TellDocument(command);
      return true;
    case kToggleShadingCommand: ToggleScoreShading(command); return true;
    case kUpdateConsensusCommand:
      if (GetTree() != nullptr && GetTree()->GetCount() > 0) {
        // Rows rebuilt to other residues are a change of the document (counted as their sequences
        // are marked changed), which ends the command before it.
        const int32_t changes = GetConsensusRowChanges();
        RebuildConsensus(true);
        CompleteConsensus();
        if (GetConsensusRowChanges() != changes) EndCommandHistory();
      }
      return true;
    case kKeepConsensusUpdatedCommand:
      if (TAlignmentInfo* info = GetAlignmentInfo()) {
        info->keepUpdated = !info->keepUpdated;
        if (info->keepUpdated) UpdateConsensus(true);
        TellDocument(command);
      }
      return true;
    case kEditAdornmentCommand: EditAdornment(command); return true;
    case kEditSequenceFormatCommand: EditSequenceFormat(); return true;
    default: return TSequenceEditorView::HandleMenuCommand(command);
  }
}

void TSequenceEditorView::EditSequenceFormat() {
  TSequenceFormat* format = GetFormat();
  Require(format != nullptr && GetTree() != nullptr);
  TSequenceCodonView* residues = GetResiduePane();
  const int32_t firstShown = residues != nullptr ? residues->GetVisibleResidueRange().start : 0;
  const TSequenceFormat before = *format;
  // Confirmed as it was, the format is no change: the layout stays and Undo still takes back the
  // command before.
  if (!format->EditFormat() || !SequenceFormatsDiffer(before, *format)) return;
  RelayoutPanes();
  // The residues at the top stay there, in their new lines.
  if (TScroller* scroller = residues != nullptr ? residues->GetScroller(true) : nullptr) {
    const CorridorGeometry g = residues->GetGeometry();
    scroller->ScrollTo(VPoint{g.LineRect(g.LineOfResidue(firstShown)).top, scroller->GetTranslation().h}, true);
  }
  ForceRedraw();
  TellDocument(kEditSequenceFormatCommand);
}

void TSequenceEditorView::ShowInfo() {
  TSequence* typed = fTextEditIndex != 0 && fTree != nullptr ? fTree->SequenceAt(fTextEditIndex) : nullptr;
  if (typed != nullptr && typed->GetInfo() != nullptr) {
    // In text mode the Info window is the typed row's, selected or not.
    typed->GetInfo()->OpenInfoWindow();
    if (TInfoView* info = typed->GetInfo()->GetInfoView()) info->AddDependent(this);
  } else {
    ShowSequenceDetails(IDType('    '));
  }
  MarkMenusNeedSetup();
}

Str255 TSequenceEditorView::GetEditorTitle() const {
  TWindow* window = GetWindow();
  return window != nullptr ? window->GetTitle() : Str255();
}

void RegisterSequenceEditorClasses() {
  RegisterClass<TSequenceEditorView>("TSequenceEditorView");
  RegisterClass<TSequenceDocumentView>("TSequenceDocumentView");
  RegisterClass<TSequenceClipView>("TSequenceClipView");
  RegisterClass<TCodonPrimaryScroller>("TCodonPrimaryScroller");
  RegisterClass<TSequenceCodonView>("TSequenceCodonView");
  RegisterClass<TSequenceOverView>("TSequenceOverView");
  RegisterClass<TSequenceRulerView>("TSequenceRulerView");
  RegisterClass<TSequenceIndexView>("TSequenceIndexView");
  RegisterClass<TSequenceNameView>("TSequenceNameView");
  RegisterClass<TSequenceNumberView>("TSequenceNumberView");
  RegisterClass<TIndexHeaderView>("TIndexHeaderView");
  RegisterClass<TNameHeaderView>("TNameHeaderView");
  RegisterClass<TNumberHeaderView>("TNumberHeaderView");
  RegisterSequenceProseViewClass();
  RegisterSearchDialogClasses();
  RegisterMonitorDialogClasses();
  RegisterLetterSoundClasses();
}
