// The sequence editor's edit commands, clipboard and drags: where new sequences go, which ones a
// command takes, the clip view of the selection, the editor's stream, the Edit menu and the
// Delete key, and drags of sequences out of and into the editor.
#include <algorithm>
#include <unordered_set>

#include "app/ClippingStream.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/core/Streams.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/DragDrop.h"
#include "platform/framework/Events.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/Window.h"
#include "platform/gfx/QuickDraw.h"
#include "ui/ColorState.h"
#include "app/GeneralInfo.h"
#include "app/InfoView.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/SequenceClipboard.h"
#include "sequence_editor/SequenceCodonView.h"
#include "sequence_editor/SequenceEditCommands.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequenceFormat.h"
#include "sequence_editor/SidePanes.h"

// The new place is one past the text-edited row if there is one, otherwise one past the last row
// that is both shown and selected, otherwise at the end. With five rows of which 2 and 4 are
// selected, the search from the bottom stops at 4 and the index is 5. An empty tree gives 1. The
// depth is always 0.
void TSequenceEditorView::GetInsertionIndex(int32_t& index, int16_t& depth) const {
  Require(fTree != nullptr);
  depth = 0;
  index = fTextEditIndex;
  if (index == 0)
    for (int32_t i = fTree->GetCount(); i >= 1 && index == 0; --i)
      if (TreeFilterMatches(fTree->Flags(i), kFilterShownAndSelected)) index = i;
  if (index == 0) index = fTree->GetCount();
  ++index;
}

// Rows are matched by the identity of the sequence object, so a tree of copies would select
// nothing. Shown rows not in the tree are deselected, while hidden rows keep their selection flag.
// An empty tree therefore clears the selection of the shown rows but leaves a text edit in place.
void TSequenceEditorView::SelectSequencesOf(const TSequenceTree& tree, bool redraw) {
  Require(fTree != nullptr);
  if (tree.GetCount() > 0) SetTextEditSequence(0, redraw);
  // Held until the method returns, so it covers every row change in the loop as well as the final
  // SelectionChanged.
  const std::shared_ptr<void> frozen = FreezePaneRows();
  std::unordered_set<const TSequence*> wanted;
  for (int32_t i = 1; i <= tree.GetCount(); ++i) wanted.insert(tree.SequenceAt(i));
  for (int32_t i = 1; i <= fTree->GetCount(); ++i)
    if ((fTree->Flags(i) & kTreeShown) != 0) SetSequenceSelected(i, wanted.count(fTree->SequenceAt(i)) != 0, redraw);
  SelectionChanged();
}

// The entries are cloned, so rows added to or removed from the editor's tree later do not alter
// the snapshot. The alignment settings are kept by pointer, not copied: changes made inside that
// object show through the snapshot too.
TSequenceEditorView::RowState TSequenceEditorView::TakeRowState() const {
  Require(fTree != nullptr);
  RowState state;
  state.entries.reset(fTree->Clone());
  state.settings = fAlignment;
  state.consensus = fConsensus;
  state.score = fScore;
  state.agreement = fAgreement;
  state.consensusFrom = fConsensusFrom;
  state.consensusEnd = fConsensusEnd;
  state.consensusRedraw = fConsensusRedraw;
  state.chunkAgreement = fChunkAgreement;
  return state;
}

// The counterpart of TakeRowState: a field added to one has to be added to the other, or an undo
// would mix old rows with newer consensus data.
void TSequenceEditorView::RestoreRowState(const RowState& state) {
  Require(fTree != nullptr && state.entries != nullptr);
  JoinChangeOfRows();
  RestoreTreeEntries(*fTree, *state.entries);
  fAlignment = state.settings;
  fConsensus = state.consensus;
  fScore = state.score;
  fAgreement = state.agreement;
  fConsensusFrom = state.consensusFrom;
  fConsensusEnd = state.consensusEnd;
  fConsensusRedraw = state.consensusRedraw;
  fChunkAgreement = state.chunkAgreement;
  // What was gathered per column belongs to the rows just replaced, so it is dropped rather than
  // carried over.
  fColumns.Forget();
  // A start of 0 or more means that consensus columns still wait to be rebuilt, so idle time is
  // asked for at once. A negative start means nothing is waiting, and idling goes back to its
  // slowest rate.
  SetIdleFreq(fConsensusFrom >= 0 ? 0 : kMaxIdleTime);
}

// Made by cloning the editor's tree and detaching every entry from the clone; the editor's own
// tree is untouched and the caller owns the result.
std::unique_ptr<TSequenceTree> TSequenceEditorView::NewEmptyTree() const {
  Require(fTree != nullptr && fTree->GetDocument() != nullptr);
  std::unique_ptr<TSequenceTree> tree(fTree->Clone());
  tree->DetachAll();
  return tree;
}

void TSequenceEditorView::CollectSelectedSequences(TSequenceTree& tree) const {
  Require(fTree != nullptr);
  fTree->CollectEntries(kFilterShownAndSelected, false, tree);
}

// Starts from the same rows as a copy and then drops the computed ones. The loop runs from the
// last entry down, because removing an entry moves the later ones up and a forward loop would skip
// the next one.
void TSequenceEditorView::CollectRemovableSequences(TSequenceTree& tree) const {
  CollectSelectedSequences(tree);
  // Consensus and score rows are never cut, cleared or dragged away.
  for (int32_t i = tree.GetCount(); i >= 1; --i)
    if ((tree.Flags(i) & kTreeComputed) != 0) tree.RemoveEntry(i);
}

// Builds a self-contained clip: rows, format and alignment settings are copied into the clip's own
// document, so later edits in the editor do not reach it. The caller may pass a function to be
// called before the copies, with the number done; it is handed on to CopyEntries.
std::unique_ptr<TSequenceClipView> TSequenceEditorView::CopySelectionToClipView(
    const std::function<void(int32_t done)>& beforeEach) {
  Require(fTree != nullptr && fFormat != nullptr);
  std::unique_ptr<TSequenceClipView> clip = MakeSequenceClipView(fTree->GetKind());
  TSequenceClipDocument& document = *clip->GetClipDocument();
  TSequenceTree& clipTree = document.GetTree();
  fTree->CopyEntries(kFilterShownAndSelected, false, clipTree, &document.GetSequenceHost(), beforeEach);
  document.GetSequenceFormat()->Assign(*fFormat);
  clip->SetSequenceFormat(document.GetSequenceFormat());
  if (clipTree.GetCount() < 2 && clipTree.GetCount() > 0 && (clipTree.Flags(1) & kTreeComputed) != 0) {
    // A copied consensus or score row alone becomes an ordinary sequence.
    clipTree.SetFlags(1, uint16_t(clipTree.Flags(1) & ~kTreeComputed));
  } else if (fAlignment != nullptr) {
    // Reached for several rows or for one ordinary row. A lone consensus or score row has just
    // lost its computed flag, so it gets no alignment settings that would treat it as computed.
    document.GetAlignmentInfo()->Assign(*fAlignment);
    clip->SetAlignmentInfo(document.GetAlignmentInfo());
  }
  clip->FitFrame();
  // The title is the document's title with the length of the longest copied row: rows of 800 and
  // 1200 residues give "(0:1200)". Without a document the clip keeps the title it has.
  if (TDocument* owner = GetDocument()) {
    int32_t longest = 0;
    for (int32_t i = 1; i <= fTree->GetCount(); ++i)
      if (TreeFilterMatches(fTree->Flags(i), kFilterShownAndSelected))
        longest = std::max(longest, fTree->SequenceAt(i)->GetLength(0));
    clip->SetTitle(owner->GetTitle() + " (0:" + std::to_string(longest) + ")");
  }
  return clip;
}

// ---- Stream ----

void TSequenceEditorView::WriteTo(CStream_AC& stream) {
  Require(fTree != nullptr && fAlignment != nullptr && fFormat != nullptr);
  TDocumentView::WriteTo(stream);
  fTree->WriteTo(stream);
  WriteAlignmentInfo(*fAlignment, stream);
  WriteSequenceFormat(*fFormat, stream);
}

void TSequenceEditorView::ReadFrom(CStream_AC& stream) {
  Require(fTree != nullptr && fAlignment != nullptr && fFormat != nullptr);
  TDocumentView::ReadFrom(stream);
  fTree->ReadFrom(stream);
  ReadAlignmentInfo(*fAlignment, stream);
  // Needs the tree's rows and the settings both read already, since it checks one against the
  // other.
  NameOnlyComputedRows(*fAlignment, *fTree);
  ReadSequenceFormat(*fFormat, stream);
  SetAlignmentInfo(fAlignment);  // finds the computed rows again
  SetSequenceFormat(fFormat);
}

// ---- Keys and the Edit menu ----

bool TSequenceEditorView::ScrollByKey(const TToolboxEvent& event) {
  TScroller* scroller = GetScrollingView();
  return scroller != nullptr && scroller->ScrollForNavigationKey(event.fCharacter);
}

// Navigation keys go to the scroller first. Backspace and Delete clear the selection only without
// the Command key and only when the selection may be edited; every other key, and a null event,
// goes to the base view.
bool TSequenceEditorView::DoKeyEvent(TToolboxEvent* event) {
  if (event != nullptr && ScrollByKey(*event)) return true;
  if (event != nullptr && (event->fCharacter == kBackspaceCharCode || event->fCharacter == kDeleteCharCode) &&
      !event->IsCommandKeyPressed() && fTree != nullptr && CanEditSelection()) {
    PostCommand(new TSequenceClearCommand(this));
    return true;
  }
  return TDocumentView::DoKeyEvent(event);
}

// Copy and reveal need just a selection, while cut and clear also need it to be editable. Paste is
// offered for sequences of this editor's own kind or for plain text.
void TSequenceEditorView::EnableMenuCommands() {
  TDocumentView::EnableMenuCommands();
  if (fTree == nullptr) return;
  if (fTree->GetCount() > 0 && HasSelectedSequence()) {
    const bool editable = CanEditSelection();
    Enable(kSequenceCutCommand, editable);
    Enable(kSequenceClearCommand, editable);
    Enable(kSequenceCopyCommand, true);
    Enable(kRevealSelectionCommand, true);
  }
  Enable(kSequencePasteCommand, CanPaste(GetSequenceFlavor(*this)) || CanPaste(kTextFlavor));
  Enable(kSelectAllCommand, fTree->GetCount() > 0);
}

bool TSequenceEditorView::HandleMenuCommand(CommandNumber command) {
  Require(fTree != nullptr && fFormat != nullptr);
  // A command may read the consensus row anywhere (a copy, an analysis): the columns still
  // waiting for a pause in the typing are rebuilt first.
  CompleteConsensusBeforeCommand();
  switch (command) {
    case kSequenceCutCommand:
    case kSequenceCopyCommand:
      PostCommand(new TSequenceCutCopyCommand(command, this));
      return true;
    case kSequencePasteCommand:
      // The Shift key is read here, when the command is chosen, and not later when it runs.
      PostCommand(new TSequencePasteCommand(this, (GetCurrentKeyModifiers() & shiftKey) != 0));
      return true;
    case kSequenceClearCommand:
      PostCommand(new TSequenceClearCommand(this));
      return true;
    case kSelectAllCommand:
      // Row 0 means no row: text editing ends before whole sequences are selected.
      SetTextEditSequence(0, true);
      SelectAllSequences(true);
      return true;
    case kRevealSelectionCommand:
      RevealSelection(true);
      return true;
    default:
      return TDocumentView::HandleMenuCommand(command);
  }
}

// ---- Drags out of the editor ----

namespace {

// The source of a drag of the selected sequences: the flavours are made when a destination asks.
class TSequenceDragSource : public TDragTracker {
 public:
  TSequenceDragSource(TSequenceEditorView* editor, const VPoint& start, std::vector<TDragItem> items)
      : TDragTracker(editor, start, std::move(items)), fEditor(editor) {}
  // The bytes come from the editor's selection at the moment the destination asks, not from a copy
  // made at the start. The editor must therefore outlive the drag. The item is ignored because a
  // drag from here has only one.
  bool SendFlavorData(TDragItem&, OSType type, std::string& data) override { return fEditor->ProvideDragData(type, data); }

 private:
  TSequenceEditorView* fEditor;
};

}  // namespace

// Each request builds a new clip view and takes one flavour from it. A flavour that is not a
// sequence, text or picture one is refused with false before any copying.
bool TSequenceEditorView::ProvideDragData(OSType flavor, std::string& data) {
  if (fTree == nullptr) return false;
  const bool sequences = flavor == GetSequenceFlavor(*this) || flavor == GetSingleSequenceFlavor(*this);
  if (!sequences && flavor != kTextFlavor && flavor != kPictureFlavor) return false;
  // The selection may include the consensus row, so its waiting columns are rebuilt before it is
  // copied.
  CompleteConsensus();
  data = CopySelectionToClipView()->FlavorBytes(flavor);
  return true;
}

// Shift and Command are left for changing the selection by click, so neither may be down when a
// drag starts. The point itself plays no part.
bool TSequenceEditorView::CanStartDragAt(const VPoint& where) {
  (void)where;
  const uint32_t modifiers = GetCurrentKeyModifiers();
  return fTree != nullptr && HasSelectedSequence() && (modifiers & (shiftKey | cmdKey)) == 0;
}

// One sequence is promised in the single-sequence flavour and as text; several are promised in the
// flavour for many sequences, without text. Both carry a picture. Nothing is rendered here, since
// ProvideDragData makes the data on request.
TTracker* TSequenceEditorView::MakeSequenceDragTracker(const VPoint& where) {
  if (!CanStartDragAt(where)) return nullptr;
  TDragItem item(1);
  item.PromiseFlavor(kPictureFlavor);
  if (CountSelectedSequences() == 1) {
    item.PromiseFlavor(GetSingleSequenceFlavor(*this));
    item.PromiseFlavor(kTextFlavor);
  } else {
    item.PromiseFlavor(GetSequenceFlavor(*this));
  }
  return new TSequenceDragSource(this, where, {item});
}

// The point is turned from view to window to screen coordinates before waiting for the mouse to
// move. If it does not move far enough the result is false, and the caller can treat the press as
// a plain click.
bool TSequenceEditorView::StartSequenceDrag(const VPoint& where) {
  if (!CanStartDragAt(where)) return false;
  VPoint global = where;
  LocalToWindow(global);
  if (TWindow* window = GetWindow()) {
    global.v += window->GetScreenLocation().v;
    global.h += window->GetScreenLocation().h;
  }
  if (!WaitMouseMoved(global)) return false;
  PostCommand(MakeSequenceDragTracker(where));
  return true;
}

// ---- Drops into the editor ----

bool TSequenceEditorView::WillAcceptDrag(TDragSession& drag) {
  if (fTree == nullptr || drag.CountItems() != 1) return false;
  const int32_t other = fTree->GetKind() == kSequenceKindPeptide ? kSequenceKindNucleotide : kSequenceKindPeptide;
  // The other kind is refused before text is considered. A single dragged peptide also promises
  // text, so without this test a nucleotide editor would accept it as text.
  if (drag.HasFlavor(SequenceFlavorOfKind(other)) || drag.HasFlavor(SingleSequenceFlavorOfKind(other))) return false;
  return drag.HasFlavor(GetSequenceFlavor(*this)) || drag.HasFlavor(GetSingleSequenceFlavor(*this)) ||
         drag.HasFlavor(kStyledTextFlavor) || drag.HasFlavor(kTextFlavor);
}

// Returns the tree index before which a drop goes, from 1 to one past the last entry. Rows and
// indexes differ when sequences are hidden, hence RowToIndex. For a row from 40 to 60, a point at
// 45 gives the place before it and one at 55 the place after it. When there is no pane or no row,
// the bar is left as the caller passed it.
int32_t TSequenceEditorView::DropIndexAt(const VPoint& where, VRect* bar) const {
  TSequenceCorridorView* pane = fResidues != nullptr ? static_cast<TSequenceCorridorView*>(fResidues) : fName;
  if (pane == nullptr || fTree == nullptr) return fTree != nullptr ? fTree->GetCount() + 1 : 1;
  auto* self = const_cast<TSequenceEditorView*>(this);
  VPoint local = where;
  self->SubtractSubviewOffset(pane, local);
  const CorridorGeometry g = pane->GetGeometry();
  if (g.rowCount == 0) return 1;
  const CorridorHit hit = g.HitTest(local.v);
  // A point outside the lines may give a line below 1; it is treated as the first line so that
  // RowRect gets a valid one.
  const int32_t line = std::max(hit.line, 1);
  const VRect row = g.RowRect(line, hit.row);
  int32_t r = hit.row;
  if (local.v > (row.top + row.bottom) / 2) ++r;  // the lower half of a row: after it
  if (bar != nullptr) {
    // A bar two pixels high from the editor's left edge across the rows, at the boundary.
    VRect b = r > g.rowCount ? g.RowRect(line, g.rowCount) : g.RowRect(line, r);
    // Past the last row there is no row whose top could be used, so the bar goes at the bottom of
    // the last one. With three rows, r is 4 and the rectangle is that of row 3.
    const int32_t v = r > g.rowCount ? b.bottom : b.top;
    b = VRect{v, 0, v + 2, b.right};
    self->OffsetRectFromSubview(pane, b);
    b.left = 0;
    *bar = b;
  }
  // With rows showing indexes 1, 2 and 5, a drop below the third row gives 6. Row 4 does not exist
  // and so is not looked up.
  if (r > g.rowCount) return pane->RowToIndex(g.rowCount) + 1;
  return std::max(1, pane->RowToIndex(r));
}

// Painting with exclusive or means that a second call with the same fDropBar removes the bar.
// Calls must come in pairs around each change of fDropBar, or a stale bar stays on screen.
void TSequenceEditorView::InvertDropBar() {
  if (fDropBar.IsEmpty()) return;
  FocusSaver saver;
  if (!Focus()) return;
  CPenAndColorsSaver pen;
  PenNormal();
  PenMode(patXor);
  const Rect r = ViewToQDRect(fDropBar);
  PaintRect(&r);
}

// The bar starts empty, so the first DragWithin has nothing to remove and only draws the new one.
void TSequenceEditorView::DragEnter(TDragSession& drag, const VPoint& where) {
  fDropIndex = 0;
  fDropBar = VRect{};
  DragWithin(drag, where);
}

void TSequenceEditorView::DragWithin(TDragSession&, const VPoint& where) {
  VRect bar;
  fDropIndex = DropIndexAt(where, &bar);
  // The index above is updated even when the bar has not moved; skipping the two inversions avoids
  // flicker.
  if (bar == fDropBar) return;
  InvertDropBar();  // off at the old place
  fDropBar = bar;
  InvertDropBar();
}

// The index stays for the drop command, which the framework asks for after the leave.
void TSequenceEditorView::DragLeave(TDragSession&) {
  InvertDropBar();
  fDropBar = VRect{};
}

// Takes the index remembered from the drag and resets it, so a later command without a new drag
// position falls back to the end of the tree. A drag that removes its source rows is a clear
// command under its own number.
TCommand* TSequenceEditorView::MakeDropCommand(CommandNumber number, TDragSession& drag) {
  if (fTree == nullptr) return nullptr;
  const int32_t index = fDropIndex != 0 ? fDropIndex : fTree->GetCount() + 1;
  fDropIndex = 0;
  switch (number) {
    case kDragMoveCommand:
      return new TSequenceDragMoveCommand(this, index);
    case kDropCommand: {
      if (drag.CountItems() < 1) return nullptr;
      auto* command = new TSequenceDragDropCommand(this, index, drag.GetItem(1), (drag.GetModifiers() & shiftKey) != 0);
      SetTextEditSequence(0, true);
      return command;
    }
    case kDragRemoveCommand:
      return new TSequenceClearCommand(this, kDragRemoveCommand);
    default:
      return nullptr;
  }
}

// ---- Selections for undo ----

void TSequenceEditorView::WriteSelection(CStream_AC& stream) {
  const bool sequences = HasSelectedSequence();
  const BlockSelection block = fResidues != nullptr ? fResidues->GetBlockSelection() : BlockSelection{};
  if (!sequences && !block.Empty()) {
    // A block: its two corners, so that undo and redo of a format change reach its residues.
    stream.WriteByte(2);
    for (int32_t v : {block.firstIndex, block.lastIndex, block.first, block.end}) stream.WriteLong(v);
    return;
  }
  stream.WriteByte(sequences ? 1 : 0);
  if (!sequences) {
    const ResidueSpan columns = fResidues != nullptr ? fResidues->GetColumnSelection() : ResidueSpan{};
    stream.WriteLong(columns.start);
    stream.WriteLong(columns.end);
    return;
  }
  // One byte for each row, hidden ones included, without a count: three rows with the second
  // selected give 1, 0, 1, 0 with the kind in front. Reading it back needs a tree with the same
  // number of rows.
  for (int32_t i = 1; i <= fTree->GetCount(); ++i) stream.WriteByte((fTree->Flags(i) & kTreeSelected) != 0 ? 1 : 0);
}

// Each kind clears the other two kinds of selection, so that only the one written is left. The
// values are read from the stream even when there is no residue pane, which keeps the stream in
// step for whatever follows.
void TSequenceEditorView::ReadSelection(CStream_AC& stream, bool redraw) {
  Require(fTree != nullptr);
  const uint8_t kind = stream.ReadByte();
  if (kind == 2) {
    BlockSelection block;
    block.firstIndex = stream.ReadLong();
    block.lastIndex = stream.ReadLong();
    block.first = stream.ReadLong();
    block.end = stream.ReadLong();
    // No sequence was selected when it was written.
    DeselectAllSequences(redraw);
    if (fResidues != nullptr) {
      fResidues->SetColumnSelection(ResidueSpan{}, redraw);
      fResidues->SetBlockSelection(block, redraw);
    }
    return;
  }
  if (kind == 0) {
    const int32_t first = stream.ReadLong();
    const int32_t last = stream.ReadLong();
    DeselectAllSequences(redraw);
    if (fResidues != nullptr) {
      fResidues->SetBlockSelection(BlockSelection{}, redraw);
      // The two ends are put in order, so a span stored as 90 and 40 is selected as 40 to 90.
      fResidues->SetColumnSelection(ResidueSpan{std::min(first, last), std::max(first, last)}, redraw);
    }
    return;
  }
  SetTextEditSequence(0, redraw);
  if (fResidues != nullptr) {
    fResidues->SetBlockSelection(BlockSelection{}, redraw);
    fResidues->SetColumnSelection(ResidueSpan{}, redraw);
  }
  for (int32_t i = 1; i <= fTree->GetCount(); ++i) {
    const bool selected = stream.ReadByte() != 0;
    // Commands take only rows that are both shown and selected, so the row is shown before it is
    // selected.
    if (selected) ShowSequence(i, redraw);
    SetSequenceSelected(i, selected, redraw);
  }
  SelectionChanged();
}

// With automatic updating on, the consensus is recomputed from the first changed column; otherwise
// only the column data is told which row changed and from where.
void TSequenceEditorView::SequenceEdited(int32_t firstChangedColumn, const TSequence* edited) {
  if (fAlignment != nullptr && fAlignment->keepUpdated) UpdateConsensusFrom(firstChangedColumn, true, edited);
  else fColumns.RowChanged(edited, firstChangedColumn);
  if (fOverview != nullptr && IsPaneShown(fOverview)) fOverview->ForceRedraw();
  SelectionChanged();
}

void TSequenceEditorView::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  if (change == kInfoEditsApplied && fTree != nullptr) {
    // The Info window's view tells of the edits it applied to its sequence's information; the
    // document passes the same change on with the information object as its data.
    const void* info = nullptr;
    if (auto* view = dynamic_cast<TInfoView*>(changedObject)) info = view->GetInfo();
    else if (changedObject != nullptr && changedObject == GetDocument()) info = changeData;
    // An index of 0 means the information belongs to no sequence of this editor, and the change is
    // then only passed to the base view.
    const int32_t index = info != nullptr ? FindSequenceByInfo(info) : 0;
    if (index != 0) InvalidateSequence(index);
    // An Info window's edit (a new nucleic type converts the residues) is made outside the
    // history: the typing or other command before it is no longer what Undo takes back.
    if (index != 0 && dynamic_cast<TInfoView*>(changedObject) != nullptr) EndCommandHistory();
  }
  TDocumentView::DoUpdate(change, changedObject, changeData);
}
