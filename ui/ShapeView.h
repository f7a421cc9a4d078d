// Shape figures: figures with a rectangular extent (rectangles, ovals, rounded rectangles, groups,
// placeholders, pictures and every data and results figure), their eight resize handles, the
// shared adorners that show a selected figure's handles and an active figure's target ring, and
// the trackers that resize a figure by a handle and sketch a new one with a tool.
//
// A shape keeps 32-bit bounds in its container's unscaled coordinates, a remembered natural size
// and a graphic frame (ui/GraphicFrame.h) drawn around the shape; the frame's margins grow the
// outer bounds. Its view point (0, 0) is the top-left of its scaled bounds.
//
// Stream (big-endian): bounds top, left, bottom, right (4 x int32), natural height, natural width
// (int32 each), the 80-byte graphic frame, then the figure part (ui/ChildView.h); subclasses
// append their own data.
//
// Handles: numbers 1 to 9 in a 3 x 3 grid (column (n - 1) mod 3 + 1, row (n - 1) div 3 + 1), 5
// never used; each square is 5 x 5 around its anchor on the display rectangle, 2 units outward and
// 3 inward. Both trackers are undoable commands (the resize, cResize, and the drawing, cDraw, which
// Undo and Redo name) that keep the figure inside one page of the container's page layout; with
// the shift key held they keep width and height equal.
#pragma once

#include <vector>

#include "ui/ChildView.h"
#include "ui/GraphicFrame.h"

constexpr ResID kShapeToolIcon = 10103;

// The handle square of handle n on a rectangle (any coordinates).
VRect GetHandleRect(const VRect& rect, int16_t handle);
inline int16_t HandleColumn(int16_t handle) { return int16_t((handle - 1) % 3 + 1); }
inline int16_t HandleRow(int16_t handle) { return int16_t((handle - 1) / 3 + 1); }

// The eight handles of a rectangle in the order 1, 2, 3, 4, 6, 7, 8, 9.
class CShapeResizerIterator {
 public:
  explicit CShapeResizerIterator(const VRect& rect) : fRect(rect) {}
  bool More() const { return fHandle <= 9; }
  int16_t GetHandle() const { return fHandle; }
  VRect GetHandleRect() const { return ::GetHandleRect(fRect, fHandle); }
  void Next() {
    ++fHandle;
    if (fHandle == 5) ++fHandle;
  }

 private:
  VRect fRect;
  int16_t fHandle = 1;
};

class TShapeView : public TChildView {
 public:
  TShapeView();
  TShapeView(const VRect& bounds, int32_t magnification);
  TShapeView(const TShapeView& other, TEventHandler* handler);
  MCopyable* Clone(TEventHandler* handler) const override { return new TShapeView(*this, handler); }

  int32_t GetClassID() const override { return 0x10000C; }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) override;
  bool ProvidesFlavor(OSType flavor) override { return flavor == 'SHAP' || TChildView::ProvidesFlavor(flavor); }
  int16_t GetClipboardKind() override { return 0; }
  void GetSelectionFormat(TFormatString& format, int16_t part) override;
  void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) override;
  void ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) override;
  void WriteFormatData(CStream_AC& stream, int16_t part) override;
  void DidCreateFromResource() override;
  TChildView* MakePlaceholder() override;
  int16_t GetToolIconID() override { return kShapeToolIcon; }
  bool HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) override;
  void SetActive(bool active) override;
  void GetHandlesRegion(RgnHandle region) override;
  void MoveBy(const VPoint& offset, bool redraw) override;
  void AlignBounds(const AlignmentRule& align, bool redraw) override;
  void MapBounds(const VRect& from, const VRect& to, bool redraw) override;
  bool HasNaturalSize() const override { return fNaturalHeight != 0 || fNaturalWidth != 0; }
  void RememberNaturalSize() override;
  void RestoreNaturalSize(bool redraw) override;
  void WriteNaturalSize(CStream_AC& stream) override;
  void ReadNaturalSize(CStream_AC& stream) override;
  void ReadBounds(CStream_AC& stream, bool redraw) override;
  void WriteBounds(CStream_AC& stream) override;
  VRect GetBounds() const override { return fBounds; }
  VRect GetOuterBounds() const override;
  VRect GetDisplayFrame() const override;
  void DrawSketch(const Rect& r) override;
  TTracker* MakeSketcher(MFigureContainer* parent, const VPoint& start, int32_t magnification) override;
  void SetSelected(bool selected) override;
  void SetParent(MFigureContainer* parent) override;

  // The view's drawing: the graphic frame; subclasses then draw their shape.
  void Draw(const VRect& area) override;
  virtual void DrawShape();
  virtual void SetBounds(const VRect& bounds, bool redraw);
  virtual void SetContentBounds(const VRect& bounds, bool redraw) { SetBounds(bounds, redraw); }
  Rect GetQDShapeRect() const { return ViewToQDRect(GetShapeRect()); }
  VRect GetShapeRect() const { return VRect{0, 0, fBounds.Height(), fBounds.Width()}; }
  Rect GetQDDisplayRect() const { return ViewToQDRect(GetDisplayRect()); }
  VRect GetDisplayRect() const;
  Rect GetQDContentRect() const { return ViewToQDRect(GetContentRect()); }
  VRect GetContentRect() const;

  const GraphicFrame& GetGraphicFrame() const { return fFrame; }
  void SetGraphicFrame(const GraphicFrame& frame) { fFrame = frame; }
  int32_t GetNaturalHeight() const { return fNaturalHeight; }
  int32_t GetNaturalWidth() const { return fNaturalWidth; }

 protected:
  // The outer rectangle (outer bounds at the view's origin, scaled) in QuickDraw coordinates.
  Rect GetQDOuterRect() const;
  void AdjustFigureFrame(bool redraw);

  VRect fBounds;
  int32_t fNaturalHeight = 0;
  int32_t fNaturalWidth = 0;
  GraphicFrame fFrame;
};

// The highlight state a figure's adorners show: full in an active window, dim otherwise.
HLState FigureHiliteState(const TView* view);

// The handle squares of selected figures, drawn by the change of highlight state (identified by
// the sum of the two states): 3 a hollow square in XOR, 5 a filled one, 6 filled inside the hollow.
// One shared instance per figure family; subclasses say where the squares are.
class TFigureHandlesAdorner : public TAdorner {
 public:
  explicit TFigureHandlesAdorner(IDType id) : TAdorner(id) {}
  void Draw(TView* view, const VRect& area) override { Hilite(view, area, hlOff, FigureHiliteState(view)); }
  void Hilite(TView* view, const VRect& area, HLState fromHL, HLState toHL) override;
  void InvalidateView(TView* view);
  // The drawn squares of the view's handles (its coordinates); none for another kind of view.
  virtual std::vector<VRect> HandleSquares(TView* view) const = 0;
};

// The handles of a selected shape figure (one shared instance, 'srad').
class TShapeResizerAdorner : public TFigureHandlesAdorner {
 public:
  TShapeResizerAdorner() : TFigureHandlesAdorner('srad') {}
  OSType GetStreamSignature() const { return 'SRAD'; }
  std::vector<VRect> HandleSquares(TView* view) const override;
};

// The ring around the active figure of a container (one shared instance, 'stad').
class TShapeTargetAdorner : public TAdorner {
 public:
  TShapeTargetAdorner() : TAdorner('stad') {}
  OSType GetStreamSignature() const { return 'TBAD'; }
  void Draw(TView* view, const VRect& area) override;
  void Hilite(TView* view, const VRect& area, HLState fromHL, HLState toHL) override;
  void InvalidateView(TView* view);
};

TShapeResizerAdorner* GetShapeResizerAdorner();
TShapeTargetAdorner* GetShapeTargetAdorner();

// Resizes a shape figure by one of its handles.
class TShapeResizer : public TTracker {
 public:
  TShapeResizer(int16_t handle, TShapeView* figure, const VPoint& start);
  void Perform() override;
  void Undo() override;
  void ConstrainPoint(TrackPhase phase, const VPoint& anchor, const VPoint& previous, VPoint& next,
                      bool mouseDidMove) override;
  void DrawFeedback(const VPoint& anchor, const VPoint& previous, const VPoint& next, bool turnItOn,
                    bool mouseDidMove) override;
  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool moved) override;
  virtual void SetUpLimits(const VPoint& start);

  bool LimitApplies() const { return fLimitApplies; }
  const VRect& GetLimit() const { return fLimit; }
  const VRect& GetNewBounds() const { return fNewBounds; }

 private:
  VRect MovedEdges(const VRect& rect, const VPoint& offset) const;

  TShapeView* fFigure;
  int16_t fColumn, fRow;
  VRect fNewBounds, fOldBounds, fScaledBounds;
  VRect fLimit;
  bool fLimitApplies = false;
};

// Draws a new figure, a copy of a tool's prototype, in a container: until it is performed the
// tracker owns the figure; performing adds it to the container (the container selects it and
// hears 10011), undoing takes it out again (after 10012).
class TFigureSketcher : public TTracker {
 public:
  TFigureSketcher(TChildView* newFigure, MFigureContainer* parent, const VPoint& start);
  ~TFigureSketcher() override;
  void Perform() override;
  void Undo() override;

 protected:
  TChildView* fNewFigure;
  MFigureContainer* fParent;
};

// Sketches a new shape figure, kept inside one page of the container's layout.
class TShapeSketcher : public TFigureSketcher {
 public:
  TShapeSketcher(TShapeView* prototype, MFigureContainer* parent, const VPoint& start, int32_t magnification);
  void ConstrainPoint(TrackPhase phase, const VPoint& anchor, const VPoint& previous, VPoint& next,
                      bool mouseDidMove) override;
  void DrawFeedback(const VPoint& anchor, const VPoint& previous, const VPoint& next, bool turnItOn,
                    bool mouseDidMove) override;
  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool moved) override;
  virtual void SetUpLimits(const VPoint& start);
  TShapeView* GetNewFigure() const { return fFigure; }

 protected:
  TShapeView* fFigure;
  VRect fLimit;
};

// A prototype's copy for a sketch in the container (the container's document as its handler when
// asked; a container without a document is the logic error).
TChildView* CloneForSketch(TChildView* prototype, MFigureContainer* parent, bool forDocument);
// The shift constraint: the larger distance is cut to the smaller non-zero one, keeping its sign.
void ConstrainToSquare(int32_t& f, int32_t& g);
