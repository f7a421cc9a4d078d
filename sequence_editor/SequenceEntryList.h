// The plain view of a sequence document's sequences: one row per tree entry with its name
// (indented by its depth), its length, its kind and the first line of its comment, under a row
// of column titles. The user selects rows (the entries' selected flag follows, so the export of
// the selection takes them) and drops sequence files on it to import them. It stands in the
// document's window as the editor ('seed'), and keeps the layout record the editor will use.
//
// TSequenceEntryRows lays the rows out for the list, its column titles and the printed pages.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/framework/GridViews.h"
#include "sequence_editor/EditorLayout.h"
#include "sequence_editor/SequenceEditorInterface.h"

class TSequenceTree;

// The texts of one entry's row.
struct SequenceEntryRow {
  int16_t depth = 0;
  std::string name;         // Mac OS Roman
  std::string length;       // "4,639,675"
  std::string kind;         // "DNA, circular", "RNA", "Protein"
  std::string description;  // the comment's first line
};

// The rows of a tree and the columns they are drawn in.
class TSequenceEntryRows {
 public:
  void Fill(const TSequenceTree* tree);
  int32_t Count() const { return int32_t(fRows.size()); }
  const SequenceEntryRow& Row(int32_t index) const { return fRows.at(size_t(index - 1)); }  // from 1

  // Column edges for a row of the width (left edges of name, length, kind, description).
  static std::vector<int32_t> ColumnEdges(int32_t width);
  // Draws the entry's texts (or, for index 0, the column titles) in the rectangle (QuickDraw
  // coordinates of the current port, its font set).
  void DrawRow(int32_t index, const Rect& rect) const;
  static int32_t RowHeight();

 private:
  std::vector<SequenceEntryRow> fRows;
};

// The text of an entry's length ("12,345").
std::string FormatResidueCount(int64_t count);

class TSequenceEntryList : public TTextListView, public MSequenceEditor {
 public:
  TSequenceEntryList();
  ~TSequenceEntryList() override;
  TEventHandler* Clone() override { return nullptr; }
  void DidCreateFromResource() override;

  // The row texts joined by tabs (what the tests and the accessibility layer read).
  std::string GetItemText(int32_t item) const override;
  void DrawCell(const GridCell& cell, const VRect& rect) override;
  // The entries' selected flags follow the rows the user selected.
  void SelectionChangedByUser(TToolboxEvent* event) override;
  bool WantsToBeTarget() override { return true; }

  // Files dragged from the desktop are imported into the document.
  bool WillAcceptDrag(TDragSession& drag) override;
  TCommand* MakeDropCommand(CommandNumber number, TDragSession& drag) override;

  // ---- MSequenceEditor ----
  TView* AsView() override { return this; }
  void SetSequenceTree(TSequenceTree* tree) override;
  void SetAlignmentInfo(std::shared_ptr<TAlignmentInfo> info) override;
  void SetSequenceFormat(std::shared_ptr<TSequenceFormat> format) override;
  // The layout it was given, with the selected rows as the selection when there are any.
  void CaptureLayout(SequenceEditorLayout& layout) override;
  // Kept for saving; a selection of sequences selects their rows.
  void ApplyLayout(const SequenceEditorLayout& layout) override;
  TScroller* GetScrollingView() override;
  void RelayoutPanes() override;
  // No sequence is edited as text in the list: nothing to end, no text selection.
  void SetTextEditSequence(int32_t treeIndex, bool commit) override;
  bool SaveTextSelection(SavedTextSelection& saved) override;
  void RestoreTextSelection(const SavedTextSelection& saved, bool redraw) override;
  void ForgetComputedRows() override {}
  void SetAdornment(const AdornmentSettings& settings) override;
  void SetSequenceSelected(int32_t treeIndex, bool selected, bool redraw) override;
  void SelectAllSequences(bool redraw) override;
  void ClearSelection(bool redraw) override;
  void RevealSequence(int32_t treeIndex) override;
  void InvalidateSequence(int32_t treeIndex) override;

  const TSequenceEntryRows& GetRows() const { return fRows; }
  TSequenceTree* GetTree() const { return fTree; }

 private:
  // The rows' selection from the entries' selected flags.
  void SelectRowsFromTree(bool redraw);

  TSequenceTree* fTree = nullptr;
  std::shared_ptr<TAlignmentInfo> fAlignment;
  std::shared_ptr<TSequenceFormat> fFormat;
  TSequenceEntryRows fRows;
  SequenceEditorLayout fLayout;
};

// The column titles above the list.
class TSequenceListHeader : public TView {
 public:
  TEventHandler* Clone() override { return nullptr; }
  void Draw(const VRect& area) override;
};

// Registers the list, its header and the printing view by name for view resources.
void RegisterSequenceEntryListClasses();
