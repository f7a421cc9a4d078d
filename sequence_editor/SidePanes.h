// The panes around the sequence editor's residue pane.
//
// Beside it, three narrow corridor panes follow it vertically: the index pane ('indx', the tree's
// outline: a mark per entry, filled when it has children, grey while they are shown), the name
// pane ('name') and the number pane ('numb', the position number of the first residue of each
// line). Above each is a one-line header ('inhd', 'nahd', 'nuhd'); a click on one tells the
// editor (events 11002-11004). The name header also shows a status text the editor sets.
//
// Above the residue pane: the overview strip ('over') shows every shown sequence as a bar as
// long, relative to the longest, as the sequence, with an arrow head for its direction, and marks
// the part the residue pane shows; a click or drag there scrolls the residue pane to that place.
// The ruler ('rule') shows the numbered ticks of one line and follows the residue pane
// horizontally.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/framework/Tracker.h"
#include "sequence_editor/SequencePanes.h"

constexpr int16_t kArrowRightCursor = 11002;  // the arrow head of a forward sequence
constexpr int16_t kArrowLeftCursor = 11001;

// ---- Columns ----

// A column of one label per row and line (the name or the position number), justified as the
// format says; its justification is what the format menus show and set (attribute 13).
class TLabelColumnView : public TSequenceCorridorView {
 public:
  TLabelColumnView() = default;
  TLabelColumnView(const TLabelColumnView& other, TEventHandler* handler) : TSequenceCorridorView(other, handler) {}
  int16_t GetRowTextStyle(int32_t index, RowTextStyle& style) const override;
  void DrawSegment(const VRect& rowRect, int32_t treeIndex, int32_t first, int32_t end) override;
  void GetSelectionFormat(TFormatString& format, int16_t part) override;
  void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) override;
  bool TakesTextFormats() override { return true; }
  // A double click opens the Info window of the selected sequences at the column's field.
  void HandleRowClick(const VPoint& where, TToolboxEvent* event) override;

 protected:
  // The Info window's field that a double click shows.
  virtual IDType DetailField() const = 0;
  // The format's justification menu index of this column.
  virtual int32_t& Justification(TSequenceFormat& format) const = 0;
  virtual void DrawLabel(const VRect& rowRect, int32_t treeIndex, int32_t first, int32_t end, uint32_t decoration,
                         int16_t justification) = 0;
};

class TSequenceNameView : public TLabelColumnView {
 public:
  TSequenceNameView() = default;
  TSequenceNameView(const TSequenceNameView& other, TEventHandler* handler) : TLabelColumnView(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TSequenceNameView(*this, handler); }
  ~TSequenceNameView() override;

 protected:
  IDType DetailField() const override { return 'name'; }
  int32_t& Justification(TSequenceFormat& format) const override;
  void DrawLabel(const VRect& rowRect, int32_t treeIndex, int32_t first, int32_t end, uint32_t decoration,
                 int16_t justification) override;
};

class TSequenceNumberView : public TLabelColumnView {
 public:
  TSequenceNumberView() = default;
  TSequenceNumberView(const TSequenceNumberView& other, TEventHandler* handler) : TLabelColumnView(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TSequenceNumberView(*this, handler); }
  ~TSequenceNumberView() override;

 protected:
  IDType DetailField() const override { return 'star'; }
  int32_t& Justification(TSequenceFormat& format) const override;
  void DrawLabel(const VRect& rowRect, int32_t treeIndex, int32_t first, int32_t end, uint32_t decoration,
                 int16_t justification) override;
};

class TSequenceIndexView : public TSequenceCorridorView {
 public:
  TSequenceIndexView() = default;
  TSequenceIndexView(const TSequenceIndexView& other, TEventHandler* handler) : TSequenceCorridorView(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TSequenceIndexView(*this, handler); }
  ~TSequenceIndexView() override;
  void DrawSegment(const VRect& rowRect, int32_t treeIndex, int32_t first, int32_t end) override;
  // A double click on an entry with children collapses or expands it, keeping the same rows in
  // view.
  void HandleRowClick(const VPoint& where, TToolboxEvent* event) override;
  // The width the column needs to show the mark of its deepest shown entry whole: its width now
  // when that is enough.
  int32_t FittingWidth() const;
};

// The name of the sequence in the row (on every line of every row when several sequences are
// shown, only on the first line when one is), shortened with an ellipsis to the width.
void DrawSequenceName(TSequencePartView& pane, const VRect& rowRect, int32_t treeIndex, int32_t first, int32_t end,
                      uint32_t decoration, int16_t justification);
// The position number of the line's first residue.
void DrawSequenceNumber(TSequencePartView& pane, const VRect& rowRect, int32_t treeIndex, int32_t first, int32_t end,
                        uint32_t decoration, int16_t justification);
// The mark of the entry's place in the tree: a circle, filled when the entry has children (grey
// while they are shown), one circle's width further right for every level of depth. Its square
// spans the row's width less 4 pixels on either side, never taller than the row, inset 2 pixels.
void DrawIndexMark(TSequencePartView& pane, const VRect& rowRect, int32_t treeIndex, int32_t first, int32_t end);
// The side of an index mark (the inset square) in a row of that width and height.
int32_t IndexMarkSide(int32_t rowWidth, int32_t rowHeight);

// ---- Headers ----

class THeaderView : public TSequencePartView {
 public:
  THeaderView() = default;
  THeaderView(const THeaderView& other, TEventHandler* handler) : TSequencePartView(other, handler) {}
  // One line high: the format's line height + 4.
  void AdjustHeight(bool invalidate);
  bool HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) override;
  virtual EventNumber ClickEvent() const = 0;
};

class TIndexHeaderView : public THeaderView {
 public:
  TIndexHeaderView() = default;
  TIndexHeaderView(const TIndexHeaderView& other, TEventHandler* handler) : THeaderView(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TIndexHeaderView(*this, handler); }
  ~TIndexHeaderView() override;
  EventNumber ClickEvent() const override;
};

class TNumberHeaderView : public THeaderView {
 public:
  TNumberHeaderView() = default;
  TNumberHeaderView(const TNumberHeaderView& other, TEventHandler* handler) : THeaderView(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TNumberHeaderView(*this, handler); }
  ~TNumberHeaderView() override;
  EventNumber ClickEvent() const override;
};

class TNameHeaderView : public THeaderView {
 public:
  TNameHeaderView() = default;
  TNameHeaderView(const TNameHeaderView& other, TEventHandler* handler) : THeaderView(other, handler), fTitle(other.fTitle) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TNameHeaderView(*this, handler); }
  ~TNameHeaderView() override;
  EventNumber ClickEvent() const override;
  void GetHeaderTitle(std::string& title) const override { title = fTitle; }
  void SetTitle(const std::string& title, bool redraw);
  void Draw(const VRect& area) override;

 private:
  std::string fTitle;  // Mac OS Roman, at most 255 characters
};

// ---- The overview strip ----

class TSequenceOverView : public TSequenceCorridorView {
 public:
  TSequenceOverView() = default;
  TSequenceOverView(const TSequenceOverView& other, TEventHandler* handler)
      : TSequenceCorridorView(other, handler), fLongest(other.fLongest) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TSequenceOverView(*this, handler); }
  ~TSequenceOverView() override;

  CorridorGeometry GetGeometry() const override;
  void DrawContent(const VRect& area) override;
  void DrawSegment(const VRect& rowRect, int32_t treeIndex, int32_t first, int32_t end) override;
  void DrawLineSeparators(const VRect& area) override { (void)area; }
  void GetSizeLimits(VPoint& minimum, VPoint& maximum) const override;
  void HighlightSequence(int32_t treeIndex, HLState from, HLState to) override;
  void HandleRowClick(const VPoint& where, TToolboxEvent* event) override;
  VRect ComputeFrame() const override;

  // Redraws the visible area at once.
  void RedrawNow();
  // Grows the pane's scroller to the pane's minimum height; the editor arranges its panes again.
  void EnsureMinimumHeight();
  // The residue under a horizontal position: 0 at the band's left, the longest length at its
  // right.
  int32_t OverviewResidueAt(int32_t x) const;
  // Works out the marker of the residue pane's visible part; true when it is not empty.
  bool RefreshMarker();
  // After the residue pane scrolled or changed its frame: the old marker is erased and the new
  // one drawn (with redraw and a focusable pane), else the marker is worked out at the next draw.
  void ResiduePaneMoved(bool redraw);
  // The marker's rectangles (pane coordinates) before they are united and inset.
  const std::vector<VRect>& GetMarker() const { return fMarker; }
  int32_t GetLongest() const { return fLongest; }

 private:
  void FrameMarker();

  std::vector<VRect> fMarker;
  bool fMarkerShown = false;  // framed on the screen now
  mutable int32_t fLongest = 0x7FFFFFFF;
};

// A click or drag in the overview: the row's sequence is selected as by a row click; a plain
// press and drag scrolls the residue pane to the residue under the mouse.
class TOverViewSelector : public TTracker {
 public:
  TOverViewSelector(TSequenceOverView* pane, const VPoint& where, TToolboxEvent* event);
  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool moved) override;
  void DrawFeedback(const VPoint&, const VPoint&, const VPoint&, bool, bool) override {}

 private:
  TSequenceOverView* fPane;
  bool fPlain;
};

// ---- The ruler ----

class TSequenceRulerView : public TSequencePartView {
 public:
  TSequenceRulerView() = default;
  TSequenceRulerView(const TSequenceRulerView& other, TEventHandler* handler) : TSequencePartView(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TSequenceRulerView(*this, handler); }
  ~TSequenceRulerView() override;
  void Draw(const VRect& area) override;
  // One line high (line height + 4) and as wide as a line (line width + 8).
  VRect ComputeRulerFrame() const;
  void AdjustFrame(bool invalidate);
  bool HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) override;
  // The ruler colour is the pane's text colour (attribute 9).
  void GetSelectionFormat(TFormatString& format, int16_t part) override;
  void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) override;
  bool TakesTextFormats() override { return true; }
};
