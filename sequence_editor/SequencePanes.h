// The panes of the sequence editor and what they share.
//
// TSequencePartView is every pane: it draws from the document's sequence tree and format (not
// owned; the editor hands them to its panes whenever they change) and knows its editor; it gives
// the text style of a sequence's row (the format's font and size, the sequence's name style and
// colour) and carries the active-pane highlight.
//
// TSequenceCorridorView is every pane that shows one row per shown sequence (tree flag 0x0001)
// inside the line bands of the corridor layout (CorridorGeometry.h): the residue pane, the name,
// number and index panes, the overview strip. It answers every layout question through the
// pane's geometry, which is built afresh at each call from the tree and the format and never
// cached; it draws the pane by asking each shown sequence for its segments, one per line band in
// the area drawn, so the cost of a screen is the rows on it, whatever the sequences' lengths.
// Subclasses supply DrawSegment (what one row of one band shows) and their own clicks.
//
// Highlight states are the framework's (1 off, 2 dim, 4 on); the panes treat dim as off.
#pragma once

#include <cstdint>
#include <vector>
#include <string>

#include "sequence_editor/CorridorGeometry.h"
#include "ui/DocumentView.h"

class TSequenceEditorView;
class TSequenceFormat;
class TSequenceTree;
class TToolboxEvent;
struct Pattern;

// Pattern list of the panes: 1-8 the block selection's outline phases, 9-11 the highlights.
constexpr ResID kEditorPatterns = 11001;
constexpr int16_t kHighlightPatternOffOn = 9;
constexpr int16_t kHighlightPatternOffDim = 10;
constexpr int16_t kHighlightPatternDimOn = 11;
// Cursors of the panes.
constexpr int16_t kRowDragCursor = 1004;

// The text style of a row's text.
struct RowTextStyle {
  int16_t font = 0;
  int16_t size = 0;
  int16_t face = 0;             // QuickDraw face bits
  uint32_t decoration = 0;      // TextDecorationFlags of the name style word
  RGBColor colour{0, 0, 0};
  int16_t justification = -2;   // flush left
};
// Sets the port's font, face, size and foreground colour.
void ApplyRowTextStyle(const RowTextStyle& style);

// The pattern number of a highlight change (dim counts as off); 0 when nothing is to be drawn.
int16_t HighlightPatternFor(HLState from, HLState to);
// Paints the rectangle (view coordinates of the focused view) in exclusive-or mode with the
// highlight colour and the pattern of the highlight change.
void PaintHighlight(const class TView& view, const VRect& rect, HLState from, HLState to);

class TSequencePartView : public TDocumentView {
 public:
  TSequencePartView() = default;
  ~TSequencePartView() override;

  // ---- What the pane draws from ----
  virtual void SetEditorView(TSequenceEditorView* editor) { fEditor = editor; }
  TSequenceEditorView* GetEditorView() const { return fEditor; }
  virtual void SetSequenceTree(TSequenceTree* tree) { fTree = tree; }
  virtual void SetSequenceFormat(TSequenceFormat* format) { fFormat = format; }
  TSequenceTree* GetTree() const { return fTree; }
  TSequenceFormat* GetFormat() const { return fFormat; }
  // The tree and the format where an operation needs them ("require_throw" when missing).
  TSequenceTree& NeedTree() const;
  TSequenceFormat& NeedFormat() const;

  // ---- Rows' text ----
  // The style of the row of tree index (0: no sequence): the format's font and size, flush left;
  // for a sequence its name style's face, decorations and colour. Answers the size.
  virtual int16_t GetRowTextStyle(int32_t index, RowTextStyle& style) const;

  // ---- The active pane ----
  bool IsPaneActive() const { return fActive; }
  virtual void SetPaneActive(bool active, bool redraw);
  virtual void DrawPaneHighlight(HLState from, HLState to);
  virtual void HighlightPane(HLState from, HLState to);
  void DoHighlightSelection(HLState from, HLState to) override { HighlightPane(from, to); }

  // The smallest and largest size the pane takes.
  virtual void GetSizeLimits(VPoint& minimum, VPoint& maximum) const;
  // A header pane's title (unchanged by the others).
  virtual void GetHeaderTitle(std::string& title) const { (void)title; }

  // The numbered tick ruler of one line in the area inset 4 pixels left and right, in the port's
  // current font (the caller sets it).
  void DrawRuler(const VRect& area);

  // The wheel over a pane that follows the residue pane scrolls the residue pane, which the
  // others follow.
  bool DoMouseWheel(const VPoint& where, TToolboxEvent* event) override;

  // The panes answer their own formats; the residues' text formats are the editor's.
  bool TakesTextFormats() override { return false; }

 protected:
  // A copy for a new owner keeps only the active flag: tree, format and editor come from the
  // copy's own editor.
  TSequencePartView(const TSequencePartView& other, TEventHandler* handler);

 private:
  TSequenceTree* fTree = nullptr;
  TSequenceFormat* fFormat = nullptr;
  TSequenceEditorView* fEditor = nullptr;
  bool fActive = false;
};

class TSequenceCorridorView : public TSequencePartView {
 public:
  TSequenceCorridorView() = default;

  // ---- Rows ----
  // The row of the entry (0 when it is not shown), the entry of the row (0 when there is none).
  virtual int32_t IndexToRow(int32_t treeIndex) const;
  virtual int32_t RowToIndex(int32_t row) const;
  virtual CorridorGeometry GetGeometry() const;
  // The bands and rows that the visible extent shows (0 and 0 when the tree is empty).
  virtual void GetVisibleLines(int32_t& first, int32_t& last) const;
  virtual void GetVisibleRows(int32_t line, int32_t& first, int32_t& last) const;
  virtual ResidueSpan GetVisibleResidueRange() const;
  // The rows of the sequence from its first to its last band; empty when no line holds residues.
  virtual VRect GetSequenceBounds(int32_t treeIndex) const;

  // ---- Drawing ----
  void Draw(const VRect& area) override { DrawContent(area); }
  virtual void DrawContent(const VRect& area);
  virtual void DrawSequence(int32_t treeIndex, const VRect& area);
  // One row of one band: residues [first, end) of the sequence in the row rectangle.
  virtual void DrawSegment(const VRect& rowRect, int32_t treeIndex, int32_t first, int32_t end);
  virtual void DrawLineSeparators(const VRect& area);
  virtual void DrawLineSeparator(int32_t line, const VRect& band);
  // Diagonal stripes along the bottom of every page, when the editor shows page breaks.
  void DrawPageBreaks(const CorridorGeometry& geometry);

  // ---- Highlight ----
  virtual void HighlightSequence(int32_t treeIndex, HLState from, HLState to);
  virtual void DrawRowHighlight(const VRect& rowRect, HLState from, HLState to);
  void HighlightPane(HLState from, HLState to) override;
  virtual void InvalidateSequence(int32_t treeIndex);

  // ---- Frame and scrolling ----
  // The frame with its bottom where the content ends.
  virtual VRect ComputeFrame() const;
  // Sets the frame ComputeFrame gives and the scroller's limits.
  void AdjustFrame(bool invalidate);
  virtual void RevealSelectedSequences(bool redraw);
  // The position of the visible top as an offset into a row of a band, and back: the editor
  // keeps the same rows in view across a relayout.
  virtual void GetScrollAnchor(int32_t& offset, int32_t& row, int32_t& line) const;
  virtual void RestoreScrollAnchor(int32_t offset, int32_t row, int32_t line);

  // ---- Clicks and cursor ----
  bool HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) override;
  virtual void HandleRowClick(const VPoint& where, TToolboxEvent* event);
  virtual bool CanDragRows() const;
  virtual int16_t GetPaneCursorId(const VPoint& where) const;
  int16_t GetCursorId(const VPoint& where) const override { return GetPaneCursorId(where); }

  // While one lives, the pane's rows stand still (no entry is shown or hidden, added or removed,
  // no sequence changes its length): the row of each entry, the number of rows and the longest
  // shown sequence are worked out once and kept, so that drawing or highlighting every row of
  // thousands costs time that grows as their number does. Scopes nest.
  class CFrozenRows {
   public:
    explicit CFrozenRows(const TSequenceCorridorView* pane);
    ~CFrozenRows();
    CFrozenRows(const CFrozenRows&) = delete;
    CFrozenRows& operator=(const CFrozenRows&) = delete;

   private:
    const TSequenceCorridorView* fPane;
  };

 protected:
  TSequenceCorridorView(const TSequenceCorridorView& other, TEventHandler* handler)
      : TSequencePartView(other, handler) {}
  // The number of shown entries and the longest shown sequence (kept while the rows are frozen).
  int32_t ShownRowCount() const;
  int32_t LongestShownLength() const;
  // The visible extent of the pane (its extent while it draws into a picture).
  VRect VisibleExtent() const;
  // The shown entries' tree indexes, in row order.
  template <typename F>
  void ForEachShown(F&& f) const;
  // The sequence's row rectangles in the bands of the visible extent.
  template <typename F>
  void ForEachVisibleRowRect(int32_t treeIndex, F&& f) const;

 private:
  // The kept rows while frozen: the row of each tree index (from 1; 0 when not shown) and the
  // index of each row; -1 counts until worked out.
  void KeepRows() const;
  mutable int32_t fFrozen = 0;
  mutable std::vector<int32_t> fRowOfIndex;
  mutable std::vector<int32_t> fIndexOfRow;
  mutable int32_t fKeptLongest = -1;
};
