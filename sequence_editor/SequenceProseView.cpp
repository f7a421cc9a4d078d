/*
 * Edits the residues of one sequence as styled text, in the rows that the sequence has in the
 * residue pane. SetSequence binds a sequence to the text through an adapter, and from then on the
 * residues live in this view's text until the sequence is let go. Changes of the text come back
 * through ResidueTextWillDelete and ResidueTextShifted, and DidEditText then settles caches,
 * numbers and layout and tells the editor. Places and drawing are answered from the residue pane's
 * geometry and the editor's format. While a document change is joined, edits are noted so that a
 * rollback can undo them in reverse. The commands remember their sequence and bring it back into
 * text mode before they undo or redo.
 */
#include "sequence_editor/SequenceProseView.h"

#include <algorithm>
#include <optional>

#include "app/ClippingStream.h"
#include "app/VersionStamp.h"
#include "notebook/Prose.h"
#include "notebook/ProseAdapters.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/core/ScopeGuard.h"
#include "platform/framework/Application.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/Document.h"
#include "platform/framework/Events.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/Window.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/gfx/Text.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/ResidueTables.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTextView.h"
#include "sequence/SequenceTree.h"
#include "sequence/StyleRuns.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/CorridorEditing.h"
#include "sequence_editor/ResidueRenderer.h"
#include "sequence_editor/SequenceClipboard.h"
#include "sequence_editor/SequenceCodonView.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequenceFormat.h"
#include "sequence_editor/TypingMonitor.h"
#include "textengine/StyledTextStream.h"
#include "ui/FormatString.h"

namespace {

// String list 11007.
enum : int16_t {
  kSeveralSequencesItem = 53,  // a paste of more than one sequence into a sequence
  kOriginSelectionItem = 69,   // a selection through the origin is not changed as one piece
};
constexpr ResID kMessageAlert = 1002;
// A cancelled command that has told the user why already: error 0, message item 130 of 0 (0x0082).
constexpr int32_t kCancelledPasteMessage = 0x00820000;

// The pane's faces (the Style menu) and format abilities (face and colour only).
constexpr int32_t kResidueTextFaces = 0x00098A0F;
constexpr int16_t kResidueTextAbilities = kFormatAbilityFace | kFormatAbilityColor;

// A key that types or deletes (printable characters, Backspace, forward Delete, Return, Tab).
bool IsEditingKey(uint8_t c) {
  // Forward Delete is 0x7F and so falls under the first test. The arrow, Home, End and page keys
  // have codes below 0x20 and match none of the tests, so they still move the caret where editing
  // keys are refused.
  return c >= 0x20 || c == kBackspaceCharCode || c == kReturnCharCode || c == kTabCharCode;
}

bool IsNavigationKey(uint8_t c) {
  // The four arrow codes are consecutive, from left to down, so one range covers them.
  return c == kHomeCharCode || c == kEndCharCode || c == kPageUpCharCode || c == kPageDownCharCode ||
         (c >= kLeftArrowCharCode && c <= kDownArrowCharCode);
}

TSequenceCodonView* ResiduePaneOf(const TSequenceEditorView* editor) {
  return editor != nullptr ? editor->GetResiduePane() : nullptr;
}

// The other kind's one-sequence flavour: a drop of it is refused.
OSType OtherSingleFlavor(const TSequenceEditorView& editor) {
  return GetSingleSequenceFlavor(editor) == kNucleotideSequenceFlavor ? kPeptideSequenceFlavor : kNucleotideSequenceFlavor;
}

// What the pane takes: the residues of the sequence's alphabet and the gap characters of an
// alignment (the alphabets do not list those, but every sequence of the editor may hold them).
bool IsResidueOrGap(const TSequence& sequence, uint8_t c) { return sequence.IsValidResidue(c) || sequence.IsGap(c); }

// Residues of a sequence's kind and gaps only: T and U as its nucleic type wants them; gaps go
// too unless kept. Answers the number of characters removed.
int32_t FilterForSequence(const TSequence& sequence, std::string& text, bool keepGaps) {
  // Works in place on the string's own bytes. T and U are converted and stops taken over before
  // the filter runs, so that each character is judged in the form it will have in the sequence: a
  // U meant for DNA is tested as a T.
  auto* bytes = reinterpret_cast<uint8_t*>(text.data());
  int32_t n = int32_t(text.size());
  const int32_t before = n;
  if (const auto* nucleotide = dynamic_cast<const TNucleotideSequence*>(&sequence))
    nucleotide->ConvertTU(bytes, n, nucleotide->IsRNA());
  sequence.TakeTextStops(bytes, size_t(n));
  // Compacts the kept characters towards the front; kept never passes i, so nothing is overwritten
  // before it is read. For a DNA sequence "AC GT-" loses its space here and, unless gaps are kept,
  // its dash in StripGaps, which leaves 4 characters and answers 2.
  int32_t kept = 0;
  for (int32_t i = 0; i < n; ++i)
    if (IsResidueOrGap(sequence, bytes[i])) bytes[kept++] = bytes[i];
  n = kept;
  if (!keepGaps) n = sequence.StripGaps(bytes, n);
  text.resize(size_t(n));
  return before - n;
}

// The characters of a stored 'PROS' flavour in a new document, or null.
StyledDoc ReadStyledFlavor(const std::string& bytes) {
  // The owner frees the handle on every way out. TakeDocument takes the text out of the temporary
  // TProse, so the document outlives it and the caller has to dispose of it.
  CHandleOwner handle(NewHandle(bytes.size()));
  if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), *handle.Get());
  TProse prose;
  prose.ReadFromHandle(handle.Get());
  return prose.TakeDocument();
}

// A styled text of residues in the editor's residue font and size, with the residue hooks.
void PrepareResidueText(StyledDoc doc, const TSequenceEditorView* editor) {
  InstallSequenceStyleHooks(doc);
  if (editor != nullptr && editor->GetFormat() != nullptr) ApplySequenceFormatToText(doc, editor->GetFormat(), kProseDrawNone);
}

// The sequence's own style runs on the same offsets of a text.
void ApplyRunsToDoc(const SequenceStyleRuns& runs, StyledDoc doc) {
  // A run has a start but no end: it reaches to the start of the next one, and the last run to the
  // end of the text. Starts 0 and 30 in a text of 100 give [0, 30) and [30, 100). Offsets are
  // clamped to the text, and runs without a valid style or with no length are passed over.
  const int32_t length = ProseTextLength(doc);
  for (size_t i = 0; i < runs.runs.size(); ++i) {
    const StyleRun& run = runs.runs[i];
    if (run.styleIndex < 0 || size_t(run.styleIndex) >= runs.styles.size()) continue;
    const int32_t start = std::clamp(run.start, 0, length);
    const int32_t end = std::clamp(i + 1 < runs.runs.size() ? runs.runs[i + 1].start : length, start, length);
    const ResidueStyle& style = runs.styles[size_t(run.styleIndex)];
    if (end > start) SetFaceOverRange(doc, start, end, style.face, kResidueFaceBits, style.color);
  }
}

// Whether two readings of a text's runs (TakeStyleRunsFromText) give the same styles at the same
// offsets.
bool SameStyleRuns(const SequenceStyleRuns& a, const SequenceStyleRuns& b) {
  return a.runs == b.runs && a.styles == b.styles;
}

}  // namespace

void ApplySequenceFormatToText(StyledDoc doc, const TSequenceFormat* format, int16_t drawMode) {
  if (format == nullptr) throw std::logic_error("require_throw");
  const int32_t length = ProseTextLength(doc);
  Str255 name;
  GetFontName(format->font, name);
  // A font number that has no name leaves the text's font as it is; the size below is set all the
  // same.
  if (!name.empty()) SetProseFont(doc, 0, length, name, drawMode);
  ProseStyle style;
  // A Fixed holds the whole part in its upper 16 bits, so size 9 becomes 0x00090000.
  style.pointSize = Fixed(int32_t(format->size) << 16);
  style.sizeUniform = true;
  SetProseStyle(doc, 0, length, style, drawMode);
  // An empty text has no characters to carry the style. It is kept as the text's default instead,
  // so that the first residues to come in take it.
  if (length == 0) CopyProseInsertStyleToDefault(doc);
}

// ---- making and binding -----------------------------------------------------------------------

TSequenceProseView::TSequenceProseView() { ApplySettings(); }

TSequenceProseView::TSequenceProseView(const TSequenceProseView& other, TEventHandler* handler)
    : TProseView(other, handler), fEditor(other.fEditor), fProofreadingKeys(other.fProofreadingKeys) {
  // The base made the copy's text through its own SetProse: the residue hooks go on it here. A
  // sequence is edited in one pane only; the copy starts without one.
  if (StyledDoc doc = GetDoc()) {
    SetResidueTextLayout(doc, this);
    InstallSequenceStyleHooks(doc);
    InstallResidueTextHooks(doc);
  }
}

// The joined change is left first, so that the host does not call a destroyed pane when the change
// ends or is rolled back. Only then do the residues go back to their sequence.
TSequenceProseView::~TSequenceProseView() {
  if (fJoinedHost != nullptr) fJoinedHost->LeaveChange(*this);
  StoreChangeEnded();
  if (fSequence != nullptr) {
    TSequence* sequence = fSequence;
    // Cleared before the hand-back: ResidueTextShifted returns at once without a sequence, so text
    // that changes on the way is not reported as an edit of the residues.
    fSequence = nullptr;
    try {
      sequence->SetTextEditView(nullptr);
    } catch (...) {
      // The residues stay in the text's stream object no more: nothing can be done this late.
    }
  }
  // The document asks this view for its line places; the link is cut before the view goes.
  if (StyledDoc doc = GetDoc()) SetResidueTextLayout(doc, nullptr);
}

void TSequenceProseView::ApplySettings() {
  SetFilters(true, true, true);
  // MakePageArea adds these to the edges of the row, so 4 and -4 narrow the text by 4 pixels on
  // each side.
  SetTextInsets(VRect{0, 4, 0, -4});
  SetApplicableFaces(kResidueTextFaces);
  SetFormatAbilities(kResidueTextAbilities);
}

void TSequenceProseView::DidCreateFromResource() {
  TProseView::DidCreateFromResource();
  // Set once more after the base class has finished with the resource, so that the pane's own
  // filters, insets and faces are the last ones set.
  ApplySettings();
}

void TSequenceProseView::SetProse(std::unique_ptr<TProse> prose) {
  if (prose == nullptr) throw std::logic_error("require_throw");
  // The old document stops asking this view for its layout before it is replaced. The new one
  // needs the layout link and both sets of hooks, or its edits would not reach the sequence and
  // its residues would not be placed in the corridor.
  if (StyledDoc old = GetDoc()) SetResidueTextLayout(old, nullptr);
  TProseView::SetProse(std::move(prose));
  fPlacedLines.reset();  // a new text takes the page area whatever it is
  StyledDoc doc = GetDoc();
  SetResidueTextLayout(doc, this);
  InstallSequenceStyleHooks(doc);
  InstallResidueTextHooks(doc);
}

void TSequenceProseView::SetEditor(TSequenceEditorView* editor) {
  if (GetDoc() == nullptr) throw std::logic_error("require_throw");
  // The old sequence is let go while fEditor is still the editor it was edited in. Setting the
  // layout link again below makes the text take its places from the new editor.
  SetSequence(nullptr);
  fEditor = editor;
  SetResidueTextLayout(GetDoc(), this);
}

void TSequenceProseView::SetSequenceFormat(const TSequenceFormat* format, bool redraw) {
  StyledDoc doc = GetDoc();
  if (doc == nullptr || format == nullptr) return;
  ApplySequenceFormatToText(doc, format, redraw && IsVisible() ? EditDrawMode() : int16_t(kProseDrawNone));
}

// Lets go of the sequence through DropTextEditView instead of the SetTextEditView(nullptr) that
// SetSequence uses, and then empties the text.
void TSequenceProseView::DropSequence() {
  if (fSequence == nullptr) return;
  TSequence* old = fSequence;
  // Must come before the text is emptied below: with fSequence still set, ResidueTextShifted would
  // pass the deletion on to the sequence as an edit.
  fSequence = nullptr;
  old->DropTextEditView();
  old->SetStoredSelection(0, 0);
  if (StyledDoc doc = GetDoc()) {
    SetProseVisibleShape(doc, {});
    if (GetTextLength() > 0) DeleteProseRange(doc, 0, GetTextLength(), kProseDrawNone);
  }
}

void TSequenceProseView::SetSequence(TSequence* sequence) {
  StyledDoc doc = GetDoc();
  if (doc == nullptr) throw std::logic_error("require_throw");
  // A run of typing belongs to the sequence now in the text, so it is closed before that sequence
  // changes.
  EndTyping();
  if (fSequence != nullptr) {
    TSequence* old = fSequence;
    fSequence = nullptr;
    try {
      old->SetTextEditView(nullptr);
    } catch (...) {
      // The residues could not go back into the sequence's storage (the disk is full): they are
      // still in this text, and the sequence is still edited here. Letting go of it would empty
      // the text they live in.
      fSequence = old;
      throw;
    }
    // Its text selection no longer marks residues.
    old->SetStoredSelection(0, 0);
  }
  SetHighlightStates(kProseHighlightActive, kProseHighlightInactive, Focus());
  if (sequence == nullptr) {
    SetProseVisibleShape(doc, {});
    if (GetTextLength() > 0) DeleteProseRange(doc, 0, GetTextLength(), kProseDrawNone);
    return;
  }
  fSequence = sequence;
  try {
    // Every insertion and removal of the text reaches the sequence (ResidueTextShifted).
    if (!fTextAdapter) fTextAdapter = std::make_unique<CProseSequenceText>(this, true);
    // Loads the residues into the text. If that throws, the pane is left without a sequence, not
    // half bound to one.
    sequence->SetTextEditView(fTextAdapter.get());
  } catch (...) {
    fSequence = nullptr;
    throw;
  }
  // The text just loaded is the sequence as it stands: no column has changed yet.
  fFirstChange = -1;
  SetProseSelection(doc, 0, 0, kProseDrawNone);
  // The height is taken before the areas are set, so that HeightChanged and DidEditText later
  // compare with the corridor as it stood when the sequence came in.
  fContentHeight = GetNaturalHeight();
  UpdatePageArea();
  UpdateVisibleArea();
  LayOutVisibleText();
  SetHighlightStates(kProseHighlightActive, kProseHighlightActive, Focus());
}

// Makes the pane part of a document change that is under way, so that it can restore its text if
// the change is rolled back. Does nothing without a sequence, without a change in progress, or
// when the pane has joined already, so it may be called more than once.
void TSequenceProseView::JoinChange() {
  if (fSequence == nullptr || fJoinedHost != nullptr || GetDoc() == nullptr) return;
  MSequenceHost* host = fSequence->GetDocument();
  if (host == nullptr || !host->IsChanging()) return;
  SequenceStyleRuns runs;
  // The styles are read before the host is told: if reading them throws, the pane has not joined
  // and there is nothing to take back.
  TakeStyleRunsFromText(runs, *fTextAdapter);
  host->JoinChange(*this);
  fJoinedHost = host;
  fNotedSequence = fSequence;
  fNotedEdits.clear();
  fNotedRuns = std::move(runs);
  GetSelection(fNotedStart, fNotedEnd);
}

// Edits are noted only while a change is joined, and only for the sequence it was joined with.
// fTakingBack keeps the rollback's own insertions and deletions out of the list it is walking.
bool TSequenceProseView::NotesEdits() const {
  return fJoinedHost != nullptr && !fTakingBack && fSequence != nullptr && fSequence == fNotedSequence;
}

// Called before the characters go, since afterwards they could not be read. Insertions need only
// their length and are noted afterwards, in ResidueTextShifted.
void TSequenceProseView::ResidueTextWillDelete(int32_t offset, int32_t count) {
  if (!NotesEdits() || count <= 0) return;
  std::string removed = CopyProseText(GetDoc(), offset, offset + count, 0);
  // Without the characters the deletion could not be taken back: it is refused before it begins.
  if (int32_t(removed.size()) != count) ThrowCException(memFullErr);
  fNotedEdits.push_back(TextEdit{offset, 0, std::move(removed)});
}

void TSequenceProseView::StoreChangeRolledBack() noexcept {
  StyledDoc doc = GetDoc();
  // A pane that moved on to another sequence holds nothing of the change.
  if (doc == nullptr || fSequence == nullptr || fSequence != fNotedSequence) return;
  // Set for the whole of the taking back, so that NotesEdits answers false. The counter beside it
  // lets TSegmentTypingCommand::AddKey see that a rollback took place.
  fTakingBack = true;
  ++fTakenBack;
  try {
    // Last edit first, because each offset is valid only for the text as it stood at that edit.
    // Typing AC over a G at 5 noted the removal of G at 5 and then 2 characters inserted at 5;
    // going back, [5, 7) is deleted first and G then put in at 5.
    for (auto edit = fNotedEdits.rbegin(); edit != fNotedEdits.rend(); ++edit) {
      if (edit->inserted > 0) DeleteProseRange(doc, edit->offset, edit->offset + edit->inserted, kProseDrawNone);
      else
        InsertProseText(doc, reinterpret_cast<const uint8_t*>(edit->removed.data()), int32_t(edit->removed.size()),
                        edit->offset, kProseInsertData, 0, kProseDrawNone);
    }
    // The styles are set again only where they differ (a style command, or characters put back
    // that took the style beside them): setting them lays the text out again.
    SequenceStyleRuns runs;
    TakeStyleRunsFromText(runs, *fTextAdapter);
    if (!SameStyleRuns(runs, fNotedRuns)) ApplyStyleRunsToText(fNotedRuns, *fTextAdapter);
    // The replayed edits also went through ResidueTextShifted and moved the first change. The text
    // is again as it was before, so no column counts as changed, while the sequence's cache and
    // positions are rebuilt from the restored residues.
    fFirstChange = -1;
    fSequence->InvalidateCache();
    fSequence->RebuildPositions();
    SetSelection(fNotedStart, fNotedEnd, false);
    if (GetNaturalHeight() != fContentHeight) HeightChanged();
    ForceRedraw();
  } catch (...) {
    // The text is as far as it was taken back; only its layout and drawing are late.
  }
  fTakingBack = false;
}

// Forgets all that was noted for the change, whichever way it ended, and gives the memory of the
// removed characters back. After this JoinChange can join the next change.
void TSequenceProseView::StoreChangeEnded() noexcept {
  fNotedEdits.clear();
  fNotedEdits.shrink_to_fit();
  fNotedRuns = {};
  fJoinedHost = nullptr;
  fNotedSequence = nullptr;
}

void TSequenceProseView::CorridorChanged() {
  if (GetDoc() == nullptr) return;
  fContentHeight = GetNaturalHeight();
  UpdatePageArea();
  UpdateVisibleArea();
}

void TSequenceProseView::UpdatePageArea() {
  // The base class is asked for a new page area only when something that places lines has changed,
  // or when there is no sequence or nothing was placed yet. The places kept in fPlacedLines must
  // be the ones last handed on, so they are stored only together with that call.
  const LinePlaces places = CurrentLinePlaces();
  if (fSequence == nullptr || !fPlacedLines || !SameLinePlaces(*fPlacedLines, places)) {
    TProseView::UpdatePageArea();
    fPlacedLines = places;
  }
  // The text shows only in the rows in view: it is laid out as it is drawn, never whole at idle.
  if (fSequence != nullptr) fIdleLayoutThrough = -1;
}

TSequenceProseView::LinePlaces TSequenceProseView::CurrentLinePlaces() const {
  LinePlaces places;
  places.page = MakePageArea();
  places.row = TextRow();
  if (places.row != 0) places.geometry = ResiduePaneOf(fEditor)->GetGeometry();
  // The number of lines is left out of the comparison. Typing that adds or removes a line leaves
  // the places of the others alone, and must not count as a new layout.
  places.geometry.lineCount = 0;
  if (!GetResidueMetrics(places.metrics)) places.metrics = ResidueTextMetrics{};
  return places;
}

// Compares page, row, geometry and metrics field by field. A field added to the metrics or the
// geometry that moves lines has to be added here too, or UpdatePageArea would keep the old places.
bool TSequenceProseView::SameLinePlaces(const LinePlaces& a, const LinePlaces& b) {
  const CorridorGeometry& g = a.geometry;
  const CorridorGeometry& h = b.geometry;
  const ResidueTextMetrics& m = a.metrics;
  const ResidueTextMetrics& n = b.metrics;
  const auto samePage = [](const LongRect& p, const LongRect& q) {
    return p.top == q.top && p.left == q.left && p.bottom == q.bottom && p.right == q.right;
  };
  return std::equal(a.page.begin(), a.page.end(), b.page.begin(), b.page.end(), samePage) && a.row == b.row &&
         g.residuesPerLine == h.residuesPerLine && g.rowHeight == h.rowHeight &&
         g.rowCount == h.rowCount && g.lineHeight == h.lineHeight && g.lineCount == h.lineCount &&
         g.width == h.width && g.paged == h.paged && g.linesPerPage == h.linesPerPage &&
         g.rowsPerPage == h.rowsPerPage && g.pageHeaderSpace == h.pageHeaderSpace &&
         g.pageFooterSpace == h.pageFooterSpace && m.grouped == n.grouped && m.groupSize == n.groupSize &&
         m.residuesPerLine == n.residuesPerLine && m.cellWidth == n.cellWidth && m.groupGap == n.groupGap &&
         m.lineHeight == n.lineHeight && m.ascent == n.ascent && m.lineBreakMode == n.lineBreakMode;
}

// The row of the edited sequence in the residue pane, from 1. It is 0 when there is no pane, tree,
// format or text-mode entry, and also when the entry is not shown. Callers test for 0 before they
// use the pane or ask for a row rectangle.
int32_t TSequenceProseView::TextRow() const {
  const TSequenceCodonView* pane = ResiduePaneOf(fEditor);
  if (pane == nullptr || pane->GetTree() == nullptr || pane->GetFormat() == nullptr || fEditor->GetTextEditIndex() == 0)
    return 0;
  return pane->IndexToRow(fEditor->GetTextEditIndex());
}

// One page that begins at the sequence's row in the first band. Later lines do not follow directly
// below it but lie in later bands; their places come from GetTextRowRect.
std::vector<LongRect> TSequenceProseView::MakePageArea() const {
  const int32_t row = TextRow();
  if (row == 0) return TProseView::MakePageArea();
  const CorridorGeometry g = ResiduePaneOf(fEditor)->GetGeometry();
  VRect page = g.RowRect(1, row);
  // A bottom far below any content, so that the text never runs out of page, yet with room to add
  // to it without overflowing 32 bits.
  page.bottom = 0x3FFFFFFF;
  page.top += fTextInsets.top;
  page.left += fTextInsets.left;
  page.right += fTextInsets.right;
  // Insets wider than the row would turn the rectangle inside out; one pixel of width is the
  // least.
  if (page.right < page.left + 1) page.right = page.left + 1;
  return {LongRect{page.top, page.left, page.bottom, page.right}};
}

// Limits the text's drawing to the sequence's own rows within the visible rectangle, one rectangle
// for each band in view. The rows of other sequences lie between them and must not be painted
// over. An empty shape means that nothing is drawn.
void TSequenceProseView::UpdateVisibleArea() {
  StyledDoc doc = GetDoc();
  if (doc == nullptr) return;
  const int32_t row = TextRow();
  if (fSequence == nullptr || row == 0) {
    SetProseVisibleShape(doc, {});
    return;
  }
  VRect visible;
  if (!GetVisibleRect(visible)) {
    SetProseVisibleShape(doc, {});
    return;
  }
  const CorridorGeometry g = ResiduePaneOf(fEditor)->GetGeometry();
  const VPoint origin = GetQDOrigin();
  std::vector<LongRect> rows;
  CorridorLineWalk walk;
  for (walk.Start(g, visible.top, visible.bottom, true); !walk.Done(); walk.Next()) {
    VRect r;
    if (!SectVRect(walk.CurrentRowRect(row), visible, r)) continue;
    // The engine draws in port coordinates, so the view's origin is taken off.
    OffsetVRect(r, -origin.h, -origin.v);
    rows.push_back(LongRect{r.top, r.left, r.bottom, r.right});
  }
  SetProseVisibleShape(doc, rows);
}

// Lays the text out as far as the last line in view and no further, so the cost follows the scroll
// position and not the length of the sequence. The end is cut to the text's length, as the last
// line is often not full.
void TSequenceProseView::LayOutVisibleText() {
  StyledDoc doc = GetDoc();
  if (doc == nullptr || TextRow() == 0) return;
  VRect visible;
  if (!GetVisibleRect(visible)) visible = GetExtent();
  const CorridorGeometry g = ResiduePaneOf(fEditor)->GetGeometry();
  const int32_t last = std::max(1, g.HitTest(visible.bottom).line);
  LayOutResidueTextThrough(doc, std::min(g.LineResidueRange(last).end, ProseTextLength(doc)));
}

// The height is that of the whole corridor, with all its sequences, and not of this text alone;
// the engine's own height serves only while there is no pane to ask.
int32_t TSequenceProseView::GetNaturalHeight() const {
  const TSequenceCodonView* pane = ResiduePaneOf(fEditor);
  if (pane == nullptr || pane->GetTree() == nullptr || pane->GetFormat() == nullptr) return TProseView::GetNaturalHeight();
  return pane->GetGeometry().ContentHeight();
}

void TSequenceProseView::HeightChanged() {
  TProseView::HeightChanged();
  if (fEditor == nullptr) return;
  // The engine's height follows its estimates; the corridor changes only when its lines do.
  const int32_t height = GetNaturalHeight();
  if (height == fContentHeight) return;
  // Stored before the panes are laid out again, so that a further call made on the way finds the
  // height unchanged and stops.
  fContentHeight = height;
  fEditor->RedrawNameAndNumberColumns();
  fEditor->RelayoutPanes();
}

bool TSequenceProseView::ContainsMouse(const VPoint& where) const {
  if (!TProseView::ContainsMouse(where) || fSequence == nullptr) return false;
  const int32_t row = TextRow();
  if (row == 0) return false;
  // Only over the sequence's rows: clicks between them reach the residue pane below.
  const CorridorGeometry g = ResiduePaneOf(fEditor)->GetGeometry();
  const int32_t line = g.HitTest(where.v).line;
  return line >= 1 && VPtInRect(where, g.RowRect(line, row));
}

int16_t TSequenceProseView::GetCursorId(const VPoint& where) const { return TProseView::GetCursorId(where); }

// Leaves the scrolling to the residue pane, which the other panes follow. With 100 residues a
// caret at 100 shows residue 99, the last cell; in an empty sequence the outer max turns -1 into
// 0.
void TSequenceProseView::RevealSelection(bool redraw) {
  TSequenceCodonView* pane = ResiduePaneOf(fEditor);
  if (pane == nullptr || fSequence == nullptr || fEditor->GetTextEditIndex() == 0) {
    TProseView::RevealSelection(redraw);
    return;
  }
  int32_t start = 0;
  int32_t end = 0;
  // A selection through the origin shows where it starts, near the end.
  if (!GetSelectionThroughOrigin(start, end)) GetSelection(start, end);
  // The cell after the caret (the last cell at the end of the sequence).
  const int32_t residue = std::max(0, std::min(start, GetTextLength() - (start == GetTextLength() ? 1 : 0)));
  pane->RevealResidue(fEditor->GetTextEditIndex(), residue, redraw);
}

// Keeps the selection highlighted while the window is not active. As long as the flag is set,
// ActivationChanged and HighlightSelection ignore requests to dim it; InvalidateCursor clears the
// flag at the next change of selection.
void TSequenceProseView::KeepSelectionShown(bool keep) {
  fKeepSelectionShown = keep;
  if (keep) SetHighlightStates(kProseHighlightActive, kProseHighlightUnchanged, true);
  else if (TWindow* window = GetWindow(); window == nullptr || !window->IsActiveWindow())
    SetHighlightStates(kProseHighlightInactive, kProseHighlightUnchanged, true);
}

void TSequenceProseView::ActivationChanged(bool active) {
  if (!active && fKeepSelectionShown) return;
  TProseView::ActivationChanged(active);
}

void TSequenceProseView::HighlightSelection(HLState from, HLState to) {
  if (to != hlOn && fKeepSelectionShown) return;
  TProseView::HighlightSelection(from, to);
}

// ---- editing ----------------------------------------------------------------------------------

int32_t TSequenceProseView::FilterResidueText(std::string& text, bool keepGaps) {
  if (fSequence == nullptr) return 0;
  return FilterForSequence(*fSequence, text, keepGaps);
}

// Gaps always stay in text the engine inserts; the commands that want to drop them call the filter
// themselves beforehand. Answers the length that is left.
int32_t TSequenceProseView::FilterInsertedText(std::string& text) {
  FilterResidueText(text, true);
  return int32_t(text.size());
}

void TSequenceProseView::AlertTextTooLong(int32_t removed) { AlertResiduesLeftOut(std::nullopt, removed); }

TSequenceMonitor* TSequenceProseView::MonitorOfSequence() const {
  // The monitor follows the active document's text-mode sequence; keys typed into any other
  // pane (a notebook's sequence figure, another window) are judged by that pane's sequence.
  TSequenceMonitor* monitor = GetSequenceMonitor();
  return monitor != nullptr && fSequence != nullptr && monitor->GetCurrentSequence() == fSequence ? monitor : nullptr;
}

// The monitor decides when it follows this pane's sequence, and otherwise the sequence's own
// alphabet and gaps do. Without a sequence no character is taken.
bool TSequenceProseView::AcceptsTypedChar(uint8_t character, TToolboxEvent*) {
  if (TSequenceMonitor* monitor = MonitorOfSequence()) return monitor->AcceptsTypedChar(character);
  return fSequence != nullptr && IsResidueOrGap(*fSequence, character);
}

void TSequenceProseView::WillTypeChar(uint8_t& character, TToolboxEvent*) {
  if (TSequenceMonitor* monitor = MonitorOfSequence()) monitor->TranslateTypedChar(character);
}

void TSequenceProseView::DidTypeChar(uint8_t character, TToolboxEvent*) {
  if (TSequenceMonitor* monitor = MonitorOfSequence()) monitor->CharTyped(character);
}

void TSequenceProseView::RejectedTypedChar(uint8_t, TToolboxEvent*) {
  if (TSequenceMonitor* monitor = MonitorOfSequence()) monitor->RefuseTypedChar();
  else SysBeep(4);
}

TProseTypingCommand* TSequenceProseView::NewTypingCommand(const TToolboxEvent& key) {
  return new TSegmentTypingCommand(this, key);
}

// The one place where a change of the text's length reaches the sequence, the editor and the noted
// edits; distance is positive for an insertion. It may run several times in one edit, so
// fFirstChange keeps the smallest offset until DidEditText uses it.
void TSequenceProseView::ResidueTextShifted(int32_t offset, int32_t distance) {
  if (fSequence == nullptr) return;
  if (distance > 0 && NotesEdits()) fNotedEdits.push_back(TextEdit{offset, distance, {}});
  fSequence->NoteTextEdit(offset, distance);
  if (fEditor != nullptr) fEditor->TypedResiduesShifted(fSequence, offset, distance);
  fFirstChange = fFirstChange < 0 ? offset : std::min(fFirstChange, offset);
}

void TSequenceProseView::DidEditText(int32_t command) {
  if (fEditor == nullptr) throw std::logic_error("require_throw");
  // An edit that shifted nothing, such as a change of style, has left -1 here and is reported from
  // residue 0. The field is reset at once, so that the next edit starts afresh.
  const int32_t firstChange = std::max(0, fFirstChange);
  fFirstChange = -1;
  if (fSequence != nullptr) {
    // The cache goes before the positions are rebuilt, so that they are worked out from the
    // residues as they now are. The number column is redrawn only when that changed a number.
    fSequence->ResetCache();
    const bool numbersMoved = fSequence->RebuildPositions();
    fSequence->MarkChanged(command);
    if (numbersMoved) fEditor->RedrawTextEditNumbers();
  }
  // A sequence that grew into a new line (or lost one) changes the corridor.
  if (GetNaturalHeight() != fContentHeight) HeightChanged();
  RedrawRowsSplitByBlocks(firstChange);
  // Told last, when the sequence's positions and the corridor's height agree with the new text.
  fEditor->SequenceEdited(firstChange, fSequence);
}

void TSequenceProseView::RedrawRowsSplitByBlocks(int32_t firstChange) {
  VRect visible;
  if (fSequence == nullptr || TextRow() == 0 || !GetVisibleRect(visible)) return;
  // The edit redrew its line and those after it one text line at a time: where a block starts
  // inside a residue line, the band of one of its two text lines wiped the residues the other had
  // drawn in the row. Those rows in view are drawn again whole.
  const CorridorGeometry g = ResiduePaneOf(fEditor)->GetGeometry();
  // The line hit may be less than 1 above the first band; the limits keep first at 1 or more and
  // last no smaller than first.
  const int32_t first = std::max(1, g.HitTest(visible.top).line);
  const int32_t last = std::max(first, g.HitTest(visible.bottom).line);
  // The edited line itself counts: its text line in the later block was drawn after the other.
  const int32_t from = std::max(g.LineResidueRange(g.LineOfResidue(firstChange)).start, g.LineResidueRange(first).start);
  const int32_t to = g.LineResidueRange(last).end;
  for (const int32_t start : BlockStartsInsideResidueLines(GetDoc(), from, to)) {
    LongRect row;
    if (GetTextRowRect(LineOfResidue(start), row)) InvalidateVRect(VRect{row.top, row.left, row.bottom, row.right});
  }
}

void TSequenceProseView::InvalidateCursor() {
  // Another selection than the match the Find window showed: the window shows it as usual.
  fKeepSelectionShown = false;
  TProseView::InvalidateCursor();
  if (fEditor == nullptr) throw std::logic_error("require_throw");
  // The residues selected here are the ones the sequence's references name (analyses, commands).
  if (fSequence != nullptr) {
    int32_t start = 0;
    int32_t end = 0;
    GetSelection(start, end);
    fSequence->SetStoredSelection(start, end);
  }
  // The editor hears of the new selection only after the sequence has stored it, so whatever it
  // brings up to date finds the current range.
  fEditor->SelectionChanged();
}

// ---- a selection through the origin ----------------------------------------------------------

void TSequenceProseView::SelectThroughOrigin(int32_t start, int32_t end, bool redraw) {
  StyledDoc doc = GetDoc();
  if (doc == nullptr) return;
  const int32_t length = GetTextLength();
  // After clamping, the range is taken through the origin only if the sequence is circular and
  // both pieces hold something. In every other case the call leaves a caret at start.
  start = std::clamp(start, 0, length);
  end = std::clamp(end, 0, length);
  if (fSequence == nullptr || !fSequence->IsCircular() || end == 0 || end >= start || start == length) {
    SetSelection(start, start, redraw);
    return;
  }
  const int16_t draw = redraw ? EditDrawMode() : kProseDrawNone;
  // The first call replaces the selection and the second adds to it, so their order matters. With
  // 100 residues, start 90 and end 10 select [0, 10) and [90, 100).
  SetProseSelection(doc, 0, end, draw);
  AddProseSelectionRange(doc, start, length, draw);
  InvalidateCursor();
}

// Recognises the pair of ranges that SelectThroughOrigin makes. It answers a start greater than
// the end, so callers must not treat the two as an ordinary range; both are left untouched when
// the answer is false.
bool TSequenceProseView::GetSelectionThroughOrigin(int32_t& start, int32_t& end) const {
  StyledDoc doc = GetDoc();
  if (doc == nullptr || fSequence == nullptr || !fSequence->IsCircular()) return false;
  std::vector<std::pair<int32_t, int32_t>> ranges = GetProseSelectionRanges(doc);
  if (ranges.size() != 2) return false;
  // The ranges may come in either direction and order. Both are turned forward and sorted by their
  // start, so that the test below can rely on the first being the one at the origin.
  for (auto& r : ranges)
    if (r.first > r.second) std::swap(r.first, r.second);
  std::sort(ranges.begin(), ranges.end());
  // One range has to begin at 0, the other to end at the text's end, with unselected residues
  // between them. If the two touched, the whole sequence would be selected and there would be no
  // piece through the origin.
  if (ranges[0].first != 0 || ranges[1].second != GetTextLength() || ranges[0].second >= ranges[1].first) return false;
  start = ranges[1].first;
  end = ranges[0].second;
  return true;
}

namespace {

// The user asked to change a selection through the origin: it is left as it is, and said why.
void AlertOriginSelection() {
  ParamText(GetIndString(kEditorStrings, kOriginSelectionItem));
  Alert(kMessageAlert);
}

}  // namespace

// ---- keys, menus and formats ------------------------------------------------------------------

bool TSequenceProseView::HandleKeyDown(TToolboxEvent* event) {
  const uint8_t c = event->fCharacter;
  int32_t start = 0, end = 0;
  // Keys with Command held are commands, not typing, and arrows are not editing keys: both go on
  // as usual. The test comes before the proofreading one, so a refused key is not handed to the
  // monitor either.
  if (IsEditingKey(c) && (event->fModifiers & cmdKey) == 0 && GetSelectionThroughOrigin(start, end)) {
    AlertOriginSelection();
    return true;
  }
  TSequenceMonitor* monitor = GetSequenceMonitor();
  // In proofreading every key but the navigation keys goes to the monitor and leaves the text
  // unchanged.
  if (monitor != nullptr && fProofreadingKeys && !IsNavigationKey(c)) {
    monitor->HandleMonitorKey(c, event->fModifiers);
    return true;
  }
  return TProseView::HandleKeyDown(event);
}

void TSequenceProseView::EnableMenuCommands() {
  TProseView::EnableMenuCommands();
  if (fEditor != nullptr && CanPaste(OtherSingleFlavor(*fEditor))) Enable(cProsePaste, false);
  if (CanPaste(GetSingleSequenceFlavor(*fEditor)) || CanPaste(GetSequenceFlavor(*fEditor))) Enable(cProsePaste, IsEditable());
  Enable(9300, false);
  Enable(9500, false);
}

bool TSequenceProseView::HandleMenuCommand(CommandNumber command) {
  if (fEditor != nullptr) fEditor->CompleteConsensusBeforeCommand();
  int32_t start = 0, end = 0;
  // Copy is not among the refused commands: MakeSegmentClipView joins the two pieces into one.
  // Cut, which begins with the same clip, is refused because it would also have to delete both.
  if ((command == cProseCut || command == cProsePaste || command == cProseClear || ChangesSelectedResidues(command)) &&
      GetSelectionThroughOrigin(start, end)) {
    AlertOriginSelection();
    return true;
  }
  switch (command) {
    case cProseCut:
    case cProseCopy:
      PostCommand(new TSegmentCutCopyCommand(command, this));
      return true;
    case cProsePaste:
      // Shift held while pasting keeps the gap characters of plain text; see the paste command.
      PostCommand(new TSegmentPasteCommand(this, (GetCurrentKeyModifiers() & shiftKey) != 0));
      return true;
    case cProseClear:
      PostCommand(new TSegmentClearCommand(cProseClear, this));
      return true;
    default:
      break;
  }
  if (IsConfirmedCommand(command) && fEditor != nullptr) return fEditor->HandleMenuCommand(command);
  return TProseView::HandleMenuCommand(command);
}

void TSequenceProseView::ApplyFormat(const TFormatString* format, int16_t part, bool redraw) {
  if (format == nullptr) return;
  // The caller's format is const and may be applied to other text as well, so the exclusion is
  // worked out on a copy.
  TFormatString copy(*format);
  TextFaceRecord face;
  bool hasValue = false;
  if ((GetFormatAbilities() & kFormatAbilityFace) != 0 && GetFormatTextFace(face, copy, hasValue) && hasValue) {
    // Bold and outline draw residues alike (a heavier letter): one excludes the other.
    if ((face.set & 0x1) != 0 && (face.uniform & 0x1) != 0) {
      // Clearing the bit in set and raising it in uniform makes the other face an explicit "off"
      // instead of leaving it as it is. When a format asks for both, with set at 0x9, bold wins
      // and set becomes 0x1.
      face.set &= ~0x8u;
      face.uniform |= 0x8u;
    } else if ((face.set & 0x8) != 0) {
      face.set &= ~0x1u;
      face.uniform |= 0x1u;
    }
    SetFormatTextFace(copy, face, true);
  }
  TProseView::ApplyFormat(&copy, part, redraw);
}

// ---- drag and drop ----------------------------------------------------------------------------

void TSequenceProseView::AddDragFlavors(std::vector<TDragItem>& items) {
  // The text view's item ('PROS' and 'TEXT'), carrying the residues as a sequence too.
  TProseView::AddDragFlavors(items);
  // Only a promise: the sequence data are made in TSegmentDragTracker::SendFlavorData when a
  // receiver asks for them.
  if (fEditor != nullptr && !items.empty()) items.back().PromiseFlavor(GetSingleSequenceFlavor(*fEditor));
}

bool TSequenceProseView::CanAcceptDrop(TDragSession& drag) {
  if (!TextDragAndDropEnabled() || drag.CountItems() != 1 || fEditor == nullptr || fSequence == nullptr) return false;
  // Refused even when the item carries text too, so that a peptide is not filtered into a
  // nucleotide sequence by way of its letters, nor the other way round.
  if (drag.GetItem(1).HasFlavor(OtherSingleFlavor(*fEditor))) return false;
  // Whole sequences dragged within the editor move as rows: the editor takes them.
  if (drag.GetSourceView() == fEditor) return false;
  return TProseView::CanAcceptDrop(drag);
}

// A selection through the origin gives no region to drag, since moving it would mean changing both
// its pieces.
std::vector<VRect> TSequenceProseView::GetDragRegion() {
  int32_t start = 0, end = 0;
  if (GetSelectionThroughOrigin(start, end)) return {};
  return TProseView::GetDragRegion();
}

TDragTracker* TSequenceProseView::MakeDragTracker(const VPoint& where, std::vector<TDragItem> items) {
  return new TSegmentDragTracker(this, where, std::move(items));
}

TCommand* TSequenceProseView::MakeDropCommand(CommandNumber number, TDragSession& drag) {
  if (fEditor == nullptr) return nullptr;
  switch (number) {
    case cProseDragMove:
      // Within the pane a move is one command that takes the residues out and puts them in
      // elsewhere. A negative fDropOffset means that the drag found no place in the text, and then
      // no command is made.
      if (drag.GetSourceView() == this) {
        if (fDropOffset < 0) return nullptr;
        return new TSegmentDragMoveCommand(this, fDropOffset);
      }
      // From another pane of the window: the residues are copied here (the source keeps them).
      [[fallthrough]];
    case cProseDrop:
      if (fDropOffset < 0 || drag.CountItems() < 1) return nullptr;
      return new TSegmentDragDropCommand(this, drag.GetItem(1), fEditor->GetTextEditIndex(), fDropOffset, true);
    case cProseDragRemove:
      return new TSegmentClearCommand(cProseDragRemove, this);
    default:
      return nullptr;
  }
}

// ---- the engine's questions -------------------------------------------------------------------

bool TSequenceProseView::GetResidueMetrics(ResidueTextMetrics& metrics) const {
  // When the answer is false the metrics are not filled in, and the caller must not use them;
  // CurrentLinePlaces puts defaults in their place.
  const TSequenceFormat* format = fEditor != nullptr ? fEditor->GetFormat() : nullptr;
  if (format == nullptr || fEditor->GetTree() == nullptr) return false;
  metrics.grouped = format->grouping != 0 && format->groupSize > 0;
  metrics.groupSize = format->groupSize;
  metrics.residuesPerLine = format->residuesPerLine;
  metrics.cellWidth = format->cellWidth;
  metrics.groupGap = format->groupGap;
  metrics.lineHeight = format->lineHeight;
  metrics.ascent = format->ascent;
  metrics.lineBreakMode = format->lineBreakMode;
  return true;
}

// Tells the engine where a text line lies: the sequence's row in the band of the same number.
// Lines below 1 count as the first.
bool TSequenceProseView::GetTextRowRect(int32_t line, LongRect& rect) const {
  const int32_t row = TextRow();
  if (row == 0 || fSequence == nullptr) return false;
  const VRect r = ResiduePaneOf(fEditor)->GetGeometry().RowRect(std::max(line, 1), row);
  rect = LongRect{r.top, r.left, r.bottom, r.right};
  return true;
}

int32_t TSequenceProseView::LineOfResidue(int32_t offset) const {
  const TSequenceFormat* format = fEditor != nullptr ? fEditor->GetFormat() : nullptr;
  if (format == nullptr || format->residuesPerLine <= 0) return 1;
  return std::max(0, offset) / format->residuesPerLine + 1;
}

bool TSequenceProseView::ResidueOffsetAt(const LongPoint& point, int32_t& offset) const {
  const TSequenceCodonView* pane = ResiduePaneOf(fEditor);
  if (pane == nullptr || fSequence == nullptr || fEditor->GetTextEditIndex() == 0) return false;
  offset = ::ResidueBoundaryAt(*pane, fEditor->GetTextEditIndex(), VPoint{point.v, point.h}, true);
  return true;
}

void TSequenceProseView::DrawResidueText(const ResidueTextRun& run) {
  if (fEditor == nullptr || fEditor->GetFormat() == nullptr || fEditor->GetTree() == nullptr || run.count <= 0) return;
  const TSequenceFormat& format = *fEditor->GetFormat();
  TSequenceTree& tree = *fEditor->GetTree();
  const int32_t index = fEditor->GetTextEditIndex();
  const TAlignmentInfo* info = fEditor->GetAlignmentInfo();
  const uint16_t flags = info != nullptr ? info->adornment.flags : 0;
  TSequence* consensus = fEditor->GetConsensusSequence();
  TSequence* score = fEditor->GetScoreSequence();
  const int32_t first = run.first;
  const int32_t end = first + run.count;
  // Reads [from, to) of a sequence, cut to its length. The answer may be shorter than asked, or
  // empty without a sequence or a residue stream, so its size must be passed on with it.
  auto read = [](TSequence* s, int32_t from, int32_t to) {
    std::string bytes;
    if (s == nullptr || !s->HasResidueStream()) return bytes;
    to = std::min(to, s->GetLength(0));
    if (from >= to) return bytes;
    bytes.resize(size_t(to - from));
    s->GetResidues(bytes.data(), to - from, from, 0);
    return bytes;
  };
  std::string consensusBytes, scoreBytes, belowBytes;
  if (flags != 0 && consensus != nullptr && score != nullptr) {
    // The consensus is worked out only as far as needed. This has to reach the end of the run
    // before the two reads below, or they would give residues that are missing or stale.
    fEditor->EnsureConsensusThrough(end);
    consensusBytes = read(consensus, first, end);
    scoreBytes = read(score, first, end);
    const bool boxes = (flags & (kAdornBoxIdentical | kAdornBoxDifferent)) != 0;
    // Boxes need the residues of the next row to compare with. The last row has none, and a
    // computed row, such as the consensus, does not count as a neighbour.
    if (boxes && index >= 1 && index < tree.GetCount() && (tree.Flags(index + 1) & kTreeComputed) == 0)
      belowBytes = read(tree.SequenceAt(index + 1), first, end);
  }
  uint8_t edge = 0;
  // A row begins a group when it is the first or when the row above it is a computed one.
  if (index <= 1 || (index <= tree.GetCount() && (tree.Flags(index - 1) & kTreeComputed) != 0)) edge |= kResidueRunTopOfGroup;
  if (run.startsLine) edge |= kResidueRunStartsSegment;
  if (run.endsLine) edge |= kResidueRunEndsSegment;
  const ResidueStyle style = StyleFromTextStyle(run.face, run.color);
  // The first k characters lie within the score row; the rest have no consensus to compare with.
  const int32_t k = flags == 0 ? run.count : std::clamp(int32_t(scoreBytes.size()), 0, run.count);
  TextMode(run.transferMode == 2 ? srcCopy : run.transferMode == 4 ? srcXor : srcOr);
  auto at = [](const std::string& bytes) { return bytes.empty() ? nullptr : reinterpret_cast<const uint8_t*>(bytes.data()); };
  ResidueRunInput input;
  input.residues = run.characters;
  input.count = k;
  input.first = first;
  input.scores = at(scoreBytes);
  input.scoreCount = int32_t(scoreBytes.size());
  input.consensus = at(consensusBytes);
  input.consensusCount = int32_t(consensusBytes.size());
  input.below = at(belowBytes);
  input.belowCount = int32_t(belowBytes.size());
  // A QuickDraw point has 16-bit coordinates. Clamping keeps a pen far outside the port outside
  // it, where a plain cast could wrap it round into view.
  input.pen = Point{int16_t(std::clamp<int32_t>(run.pen.v, -32767, 32767)), int16_t(std::clamp<int32_t>(run.pen.h, -32767, 32767))};
  input.rowHeight = run.rowHeight;
  input.boxEdge = &edge;
  input.style = style;
  input.consensusRow = tree.SequenceAt(index) == consensus;
  if (k > 0) RenderResidueRun(input, format, fEditor);
  if (k < run.count) {
    // The pen moves past the cells and gaps of the first k characters, as the measure hook counts.
    int32_t x = run.pen.h;
    const bool grouped = format.grouping != 0 && format.groupSize > 0;
    for (int32_t i = 0; i < k; ++i) {
      x += format.cellWidth;
      const int32_t o = first + i + 1;
      // A gap follows each full group except at the end of a line. With groups of 10, 60 residues
      // a line, cells of 8 and gaps of 6, k = 12 from residue 0 moves the pen by 12 * 8 + 6 = 102.
      if (grouped && o % format.groupSize == 0 && o % format.residuesPerLine != 0) x += format.groupGap;
    }
    // The rest carries no scores, consensus or row below, since the score row ends before it. Only
    // its start, count and pen differ in what it takes over from the first part.
    ResidueRunInput rest;
    rest.residues = run.characters + k;
    rest.count = run.count - k;
    rest.first = first + k;
    rest.pen = Point{input.pen.v, int16_t(std::clamp<int32_t>(x, -32767, 32767))};
    rest.rowHeight = run.rowHeight;
    rest.boxEdge = &edge;
    rest.style = style;
    rest.consensusRow = input.consensusRow;
    RenderResidueRun(rest, format, fEditor);
  }
}

// ---- the segment clip view --------------------------------------------------------------------

std::unique_ptr<TSequenceClipView> MakeSegmentClipView(TSequenceProseView& pane) {
  TSequenceEditorView* editor = pane.GetEditor();
  if (editor == nullptr || editor->GetTree() == nullptr || editor->GetTextEditIndex() == 0)
    throw std::logic_error("require_throw");
  TSequenceTree& tree = *editor->GetTree();
  std::unique_ptr<TSequenceClipView> clip = MakeSequenceClipView(tree.GetKind());
  TSequenceClipDocument* document = clip->GetClipDocument();
  if (document == nullptr) throw std::logic_error("require_throw");
  int32_t start = 0;
  int32_t end = 0;
  // Through the origin, start is greater than end: the entry is first copied from start to the end
  // of the text, and the piece from 0 to end is added below.
  const bool throughOrigin = pane.GetSelectionThroughOrigin(start, end);
  if (!throughOrigin) pane.GetSelection(start, end);
  TSequenceTree& clipTree = document->GetTree();
  tree.CopyRangeEntry(editor->GetTextEditIndex(), start, throughOrigin ? pane.GetTextLength() : end, 0, clipTree,
                      &document->GetSequenceHost());
  if (throughOrigin && end > 0) {
    // The piece after the origin follows the piece before it, as the molecule runs.
    const std::string first = pane.GetText(0, end);
    // The copied entry is the last one of the clip's tree. The added piece goes in at its end, so
    // [90, 100) and [0, 10) give 20 residues in the order 90 to 99, 0 to 9.
    TSequence* copy = clipTree.SequenceAt(clipTree.GetCount());
    copy->InsertResidues(copy->GetLength(0), first.data(), int32_t(first.size()));
  }
  // The source entry is marked as being edited as text, but its copy in the clip is not, so that
  // flag is taken off.
  clipTree.SetFlags(clipTree.GetCount(), uint16_t((clipTree.Flags(clipTree.GetCount()) | kTreeNewEntryFlags) & ~kTreeTextPane));
  if (editor->GetFormat() != nullptr) document->GetSequenceFormat()->Assign(*editor->GetFormat());
  clip->SetSequenceFormat(document->GetSequenceFormat());
  clip->FitFrame();
  if (TDocument* owner = pane.GetDocument() != nullptr ? pane.GetDocument() : editor->GetDocument())
    clip->SetTitle(owner->GetTitle() + " (" + std::to_string(start) + ":" + std::to_string(end) + ")");
  return clip;
}

// ---- commands ---------------------------------------------------------------------------------

CTextModeReentry::CTextModeReentry(TSequenceProseView* pane) {
  // Called while the command is being made, when the pane still shows the sequence that the
  // command will change. Without a pane it remembers nothing, and Reenter then answers false.
  TSequenceEditorView* editor = pane != nullptr ? pane->GetEditor() : nullptr;
  fSequence = pane != nullptr ? pane->GetSequence() : nullptr;
  fIndex = editor != nullptr ? editor->GetTextEditIndex() : 0;
}

// Brings the remembered sequence back into text mode, so that the offsets a command has kept refer
// to the right text. Answers false when the sequence is no longer in the tree, and the command
// must then leave the text alone.
bool CTextModeReentry::Reenter(TSequenceProseView* pane) const {
  TSequenceEditorView* editor = pane != nullptr ? pane->GetEditor() : nullptr;
  if (editor == nullptr || editor->GetTree() == nullptr || fSequence == nullptr) return false;
  // Found by the sequence rather than by its place, which other edits may have moved.
  const int32_t index = editor->GetTree()->IndexOf(fSequence);
  if (index == 0) return false;
  if (editor->GetTextEditIndex() != index) {
    editor->DeselectAll(true);
    editor->SetTextEditSequence(index, true);
  }
  // Asks the pane itself, since the switch may not have bound the sequence to it.
  return pane->GetSequence() == fSequence;
}

TSegmentCutCopyCommand::TSegmentCutCopyCommand(CommandNumber number, TSequenceProseView* pane)
    : TProseEditCommand(number, pane), fReentry(pane) {
  SetChangesClipboard(true);
}

void TSegmentCutCopyCommand::Perform() {
  auto* pane = static_cast<TSequenceProseView*>(fView);
  // The clip is made from the selection, so it has to be ready before a cut removes the residues.
  ClaimClipboardWhenDone(MakeSegmentClipView(*pane));
  // Copying changes no text: the old text kept for undo is dropped, and TCommand::Perform is
  // called directly, past the edit that the base class would carry out.
  if (fCommandNumber == cProseCopy) {
    DropOldText();
    TCommand::Perform();
    return;
  }
  TProseEditCommand::Perform();
}

// The user may have left text mode or gone to another sequence since. Without the right sequence
// in the pane the undo does nothing.
void TSegmentCutCopyCommand::Undo() {
  if (!fReentry.Reenter(static_cast<TSequenceProseView*>(fView))) return;
  TProseEditCommand::Undo();
}

void TSegmentCutCopyCommand::Redo() {
  if (!fReentry.Reenter(static_cast<TSequenceProseView*>(fView))) return;
  TProseEditCommand::Redo();
}

// Prepares the new text from the first source that fits: the clipboard's own sequence, styled
// text, then plain text. Only the last one heeds keepGaps. Nothing is inserted here; Perform does
// that with the text set, and fNewEnd must match its length.
TSegmentPasteCommand::TSegmentPasteCommand(TSequenceProseView* pane, bool keepGaps)
    : TProseEditCommand(cProsePaste, pane), fReentry(pane) {
  TSequenceEditorView* editor = pane->GetEditor();
  TSequence* target = pane->GetSequence();
  if (editor == nullptr || target == nullptr) throw std::logic_error("require_throw");
  int32_t n = 0;
  TView* clipView = GetClipboardView();
  auto* sequenceClip = dynamic_cast<TSequenceClipView*>(clipView);
  if (sequenceClip != nullptr && CanPaste(GetSequenceFlavor(*editor)) && sequenceClip->GetTree() != nullptr) {
    // The clipboard's sequence, whole: residues and style runs.
    TSequenceTree& clipTree = *sequenceClip->GetTree();
    if (clipTree.GetCount() > 1) {
      ParamText(GetIndString(kEditorStrings, kSeveralSequencesItem));
      Alert(kMessageAlert);
      // Error 0 with this message ends the command without a second alert, as the user has just
      // been told.
      ThrowCException(0, kCancelledPasteMessage);
    }
    if (clipTree.GetCount() == 0) throw std::logic_error("require_throw");
    TSequence& pasted = *clipTree.SequenceAt(1);
    n = pasted.GetLength(0);
    std::string residues(size_t(n), '\0');
    if (n > 0) pasted.GetResidues(residues.data(), n, 0, 0);
    auto* into = dynamic_cast<TNucleotideSequence*>(target);
    auto* from = dynamic_cast<TNucleotideSequence*>(&pasted);
    // Between DNA and RNA, residues that join others take the target's letters, so a U becomes a T
    // in DNA. An empty target changes its type instead, and both types are kept for undo and redo.
    if (into != nullptr && from != nullptr && into->GetNucleicType() != from->GetNucleicType()) {
      if (into->GetLength(0) > 0) {
        into->ConvertTU(reinterpret_cast<uint8_t*>(residues.data()), n, into->IsRNA());
      } else {
        // An empty sequence takes the pasted one's type.
        fTypeChange = true;
        fPreviousType = into->GetNucleicType();
        fPastedType = from->GetNucleicType();
      }
    }
    StyledDoc styled = NewProseDoc();
    // Disposes of the styled text if a step below throws. Once SetNewStyledText has it the command
    // owns it, and the guard is disarmed.
    ScopeGuard release([&] { DisposeProseDoc(styled); });
    PrepareResidueText(styled, editor);
    if (n > 0) InsertProseText(styled, reinterpret_cast<const uint8_t*>(residues.data()), n, 0, kProseInsertData, 0, kProseDrawNone);
    ApplyRunsToDoc(pasted.GetStyleRuns(), styled);
    SetNewStyledText(styled);
    release.Disarm();
  } else if (CanPaste(kProseFlavor)) {
    // Styled text: kept with its styles when it holds residues only.
    StyledDoc source = nullptr;
    // The text of a clipboard view is borrowed and must stay whole, while one read from the scrap
    // belongs to this constructor. Only the latter is disposed of at the end.
    bool ownsSource = false;
    if (auto* text = dynamic_cast<TProseView*>(clipView)) {
      source = text->GetDoc();
    } else {
      std::string bytes;
      if (GetScrapFlavorData(kProseFlavor, bytes) == noErr) {
        source = ReadStyledFlavor(bytes);
        ownsSource = true;
      }
    }
    ScopeGuard release([&] {
      if (ownsSource) DisposeProseDoc(source);
    });
    if (source != nullptr) {
      std::string plain = CopyProseText(source, 0, ProseTextLength(source), 1);
      const std::optional<std::string> header = TakeOneFASTARecord(plain);
      const int32_t removed = pane->FilterResidueText(plain, true);
      n = int32_t(plain.size());
      // Styles sit at offsets of the unfiltered text. As soon as a header or a character is taken
      // out they no longer fit, and the text goes in plain.
      if (removed == 0 && !header) {
        // A copy, because the preparation changes fonts and hooks and the source may be the
        // clipboard's own text. An empty source can give no copy, and a new empty text stands in
        // for it.
        StyledDoc copy = CopyProseRange(source, 0, ProseTextLength(source));
        if (copy == nullptr) copy = NewProseDoc();
        PrepareResidueText(copy, editor);
        SetNewStyledText(copy);
      } else {
        AlertResiduesLeftOut(header, removed);
        SetNewPlainText(std::move(plain));
      }
    }
  } else if (CanPaste(kTextFlavor)) {
    std::string text = ClipboardText();
    const std::optional<std::string> header = TakeOneFASTARecord(text);
    // Gap characters go unless Shift is held: pasted text is most often residues from elsewhere,
    // with spaces and dashes between them.
    const int32_t removed = pane->FilterResidueText(text, keepGaps);
    AlertResiduesLeftOut(header, removed);
    n = int32_t(text.size());
    SetNewPlainText(std::move(text));
  }
  fNewEnd = fNewStart + n;
}

void TSegmentPasteCommand::SetNucleicType(int16_t type) {
  if (auto* nucleotide = dynamic_cast<TNucleotideSequence*>(static_cast<TSequenceProseView*>(fView)->GetSequence()))
    nucleotide->SetNucleicType(type);
}

void TSegmentPasteCommand::Perform() {
  TProseEditCommand::Perform();
  // The type follows the residues in, and Undo puts the old one back after they are out again. The
  // pasted letters were not converted in this case, so type and letters have to change together.
  if (fTypeChange) SetNucleicType(fPastedType);
}

void TSegmentPasteCommand::Undo() {
  if (!fReentry.Reenter(static_cast<TSequenceProseView*>(fView))) return;
  TProseEditCommand::Undo();
  if (fTypeChange) SetNucleicType(fPreviousType);
}

void TSegmentPasteCommand::Redo() {
  if (!fReentry.Reenter(static_cast<TSequenceProseView*>(fView))) return;
  TProseEditCommand::Redo();
  if (fTypeChange) SetNucleicType(fPastedType);
}

TSegmentDragDropCommand::TSegmentDragDropCommand(TSequenceProseView* pane, TDragItem& item, int32_t textModeIndex,
                                                 int32_t offset, bool keepGaps)
    : TProseEditCommand(cProseDrop, pane), fIndex(textModeIndex) {
  TSequenceEditorView* editor = pane->GetEditor();
  if (editor == nullptr || editor->GetTree() == nullptr || textModeIndex < 1 || textModeIndex > editor->GetTree()->GetCount())
    throw std::logic_error("require_throw");
  // The target is kept as a sequence, since its index may have changed by the time of an undo.
  // EnterTarget looks it up again each time.
  fTarget = editor->GetTree()->SequenceAt(textModeIndex);
  DropOldText();
  // A drop replaces nothing: the old range is empty, and the new one begins at the same offset.
  fOldStart = fOldEnd = fNewStart = fNewEnd = offset;
  int32_t n = 0;
  std::string bytes;
  if (item.HasFlavor(kProseFlavor) && item.GetFlavorData(kProseFlavor, bytes)) {
    StyledDoc styled = ReadStyledFlavor(bytes);
    ScopeGuard release([&] { DisposeProseDoc(styled); });
    PrepareResidueText(styled, editor);
    std::string plain = CopyProseText(styled, 0, ProseTextLength(styled), 1);
    const std::optional<std::string> header = TakeOneFASTARecord(plain);
    // Judged by the target's alphabet, whichever sequence the pane shows at the moment.
    const int32_t removed = FilterForSequence(*fTarget, plain, keepGaps);
    if (removed > 0 || header) {
      AlertResiduesLeftOut(header, removed);
      n = int32_t(plain.size());
      SetNewPlainText(std::move(plain));
    } else {
      n = ProseTextLength(styled);
      SetNewStyledText(styled);
      release.Disarm();
    }
  } else if (item.GetFlavorData(kTextFlavor, bytes)) {
    const std::optional<std::string> header = TakeOneFASTARecord(bytes);
    const int32_t removed = FilterForSequence(*fTarget, bytes, keepGaps);
    AlertResiduesLeftOut(header, removed);
    n = int32_t(bytes.size());
    SetNewPlainText(std::move(bytes));
    std::string styl;
    // The separate style data count characters of the text as it came, so they are kept only when
    // neither a header nor a character was taken out.
    if (removed == 0 && !header && item.HasFlavor(kStylFlavor) && item.GetFlavorData(kStylFlavor, styl)) fStyleData = styl;
  }
  fNewEnd = offset + n;
}

bool TSegmentDragDropCommand::EnterTarget() {
  auto* pane = static_cast<TSequenceProseView*>(fView);
  TSequenceEditorView* editor = pane->GetEditor();
  if (editor == nullptr || editor->GetTree() == nullptr) return false;
  const int32_t index = editor->GetTree()->IndexOf(fTarget);
  if (index == 0) return false;
  // Unlike CTextModeReentry::Reenter, this deselects and enters text mode each time, even when the
  // target is already being edited.
  editor->DeselectAll(true);
  editor->SetTextEditSequence(index, true);
  return pane->GetSequence() == fTarget;
}

void TSegmentDragDropCommand::Perform() {
  // If the target has gone from the tree, only the command's own bookkeeping runs and no text
  // changes.
  if (!EnterTarget()) {
    TCommand::Perform();
    return;
  }
  const int32_t length = GetView()->GetTextLength();
  fOldStart = fOldEnd = fNewStart = std::clamp(fOldStart, 0, length);
  fNewEnd = fNewStart + (fNewEnd - fOldEnd >= 0 ? fNewEnd - fOldEnd : 0);
  SetProseSelection(fDoc, fOldStart, fOldEnd, kProseDrawNone);
  DoEdit(true);
  TCommand::Perform();
}

void TSegmentDragDropCommand::Undo() {
  if (!EnterTarget()) return;
  TProseEditCommand::Undo();
}

void TSegmentDragDropCommand::Redo() {
  if (!EnterTarget()) return;
  TProseEditCommand::Redo();
}

// Performing needs no reentry, since the pane still holds the sequence then; only Undo and Redo,
// which may come much later, go through fReentry.
TSegmentClearCommand::TSegmentClearCommand(CommandNumber number, TSequenceProseView* pane)
    : TProseClearCommand(number, pane), fReentry(pane) {}

void TSegmentClearCommand::Undo() {
  if (!fReentry.Reenter(static_cast<TSequenceProseView*>(fView))) return;
  TProseClearCommand::Undo();
}

void TSegmentClearCommand::Redo() {
  if (!fReentry.Reenter(static_cast<TSequenceProseView*>(fView))) return;
  TProseClearCommand::Redo();
}

TSegmentTypingCommand::TSegmentTypingCommand(TSequenceProseView* pane, const TToolboxEvent& key)
    : TProseTypingCommand(cProseTyping, pane, key), fReentry(pane) {}

void TSegmentTypingCommand::Perform() {
  // The keys typed before the perform go in within its change.
  fInStep = true;
  // Cleared by a guard, so that a typing step that throws does not leave later keys believing that
  // they are still inside it.
  ScopeGuard stepped([this] { fInStep = false; });
  TProseTypingCommand::Perform();
  fPerformed = true;
}

// Gives each key added after the first perform its own change of the document, through
// RunAddedPart. Keys that arrive before or during the perform, or without a document, go straight
// to the base class: they belong to a change already under way or need none.
void TSegmentTypingCommand::AddKey(const TToolboxEvent& key) {
  TDocument* document = fPerformed && !fInStep ? TApplication::DocumentOf(GetContext()) : nullptr;
  if (document == nullptr) {
    TProseTypingCommand::AddKey(key);
    return;
  }
  auto* pane = static_cast<TSequenceProseView*>(fView);
  const Extent before = CurrentExtent();
  // Compared after a failure: a different count means that the pane restored its text, and then
  // the command's ranges have to go back too. If the count is the same the text was not taken
  // back, and the ranges stay.
  const uint32_t takenBack = pane->CountTakenBack();
  fInStep = true;
  ScopeGuard stepped([this] { fInStep = false; });
  try {
    RunAddedPart([&] { TProseTypingCommand::AddKey(key); });
  } catch (...) {
    // The pane put its text back as it was before the key: so goes what the run holds.
    if (pane->CountTakenBack() != takenBack) RestoreExtent(before);
    throw;
  }
}

// The four offsets of the run and whether it holds removed text. The text itself is not copied,
// since RestoreExtent can cut it back using the offsets.
TSegmentTypingCommand::Extent TSegmentTypingCommand::CurrentExtent() const {
  return Extent{fOldStart, fOldEnd, fNewStart, fNewEnd, fOldText != nullptr};
}

// Brings the run back to an earlier extent after a key that failed. If there was no removed text
// then, what there is now came from that key and goes altogether.
void TSegmentTypingCommand::RestoreExtent(const Extent& extent) {
  if (!extent.hadOldText) {
    DropOldText();
  } else if (fOldText != nullptr) {
    // A Backspace at the run's start put a character before the removed text, a forward Delete
    // characters after it.
    const int32_t length = ProseTextLength(fOldText);
    // The difference between the ends is what the failed key added behind. Suppose the run had
    // removed [10, 12): a forward Delete makes the old end 13, and one character is cut from the
    // end, while a Backspace makes the old start 9, and one is cut from the front. The end is cut
    // first, so offsets at the front still hold.
    const int32_t after = std::clamp(fOldEnd - extent.oldEnd, 0, length);
    if (after > 0) DeleteProseRange(fOldText, length - after, length, kProseDrawNone);
    const int32_t before = std::clamp(extent.oldStart - fOldStart, 0, length - after);
    if (before > 0) DeleteProseRange(fOldText, 0, before, kProseDrawNone);
  }
  fOldStart = extent.oldStart;
  fOldEnd = extent.oldEnd;
  fNewStart = extent.newStart;
  fNewEnd = extent.newEnd;
}

void TSegmentTypingCommand::Undo() {
  if (!fReentry.Reenter(static_cast<TSequenceProseView*>(fView))) return;
  TProseTypingCommand::Undo();
}

void TSegmentTypingCommand::Redo() {
  if (!fReentry.Reenter(static_cast<TSequenceProseView*>(fView))) return;
  TProseTypingCommand::Redo();
}

TSegmentDragMoveCommand::TSegmentDragMoveCommand(TSequenceProseView* pane, int32_t dropOffset)
    : TProseDragMoveCommand(pane, dropOffset), fReentry(pane) {}

void TSegmentDragMoveCommand::Undo() {
  if (!fReentry.Reenter(static_cast<TSequenceProseView*>(fView))) return;
  TProseDragMoveCommand::Undo();
}

void TSegmentDragMoveCommand::Redo() {
  if (!fReentry.Reenter(static_cast<TSequenceProseView*>(fView))) return;
  TProseDragMoveCommand::Redo();
}

// ---- the drag source --------------------------------------------------------------------------

TSegmentDragTracker::TSegmentDragTracker(TSequenceProseView* pane, const VPoint& start, std::vector<TDragItem> items)
    : TProseDragTracker(pane, start, std::move(items)), fPane(pane) {}

// Supplies what the drag promised, when the receiver asks for it. The sequence flavour is built
// here from the pane's selection; the other types come from the base class, and a false answer
// means that there are no data.
bool TSegmentDragTracker::SendFlavorData(TDragItem& item, OSType type, std::string& data) {
  if (fPane->GetEditor() != nullptr && type == GetSingleSequenceFlavor(*fPane->GetEditor())) {
    data = MakeSegmentClipView(*fPane)->ClipDataBytes();
    return true;
  }
  if (!TProseDragTracker::SendFlavorData(item, type, data)) return false;
  // Plain text is for other programs: the residues' stops as they read them.
  if (type == kTextFlavor) StopsToText(data);
  return true;
}

void RegisterSequenceProseViewClass() { RegisterClass<TSequenceProseView>("TSequenceProseView"); }
