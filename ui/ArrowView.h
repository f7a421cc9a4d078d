// Line figures: TArrowView is a figure defined by a start, a middle and an end point (in the
// container's unscaled coordinates); TLineView draws it as a straight line of a width and pattern
// with optional arrow heads (line style bit 0 a head at the start, bit 1 at the end); TCurveView
// keeps the same data and draws nothing of its own. Their handles lie on the three points (the
// middle one is never drawn); TArrowResizer drags one point and TArrowSketcher draws a new line
// with the line tool, both undoable commands (numbered as a resize, cResize, and as a drawing,
// cDraw, which Undo and Redo name) that snap to horizontal, vertical or 45 degrees with the shift
// key.
//
// Stream (big-endian): the figure part (ui/ChildView.h); start, middle, end points and the natural
// start, middle, end points (12 x int32, v before h); then the format data: RGB pen colour, uint8
// pattern flag, 8-byte pattern, int16 pen width, 2 x int16 line style, int16 head width, int16
// head length (25 bytes).
#pragma once

#include "ui/FormatString.h"
#include "ui/ChildView.h"
#include "ui/ShapeView.h"

struct ArrowPoints {
  VPoint start, middle, end;
  friend bool operator==(const ArrowPoints&, const ArrowPoints&) = default;
};

struct LineMetrics {
  int16_t penWidth = 1;
  int16_t lineStyle = 2;
  int16_t headWidth = 12;
  int16_t headLength = 12;
};

// The outline of a line from s to e (QuickDraw points): a closed polygon for lines 2 or more
// wide, a path along the line otherwise; null when s equals e. The caller disposes it.
PolyHandle BuildArrowPolygon(Point s, Point e, const LineMetrics& metrics);
// Paints the polygon with the pattern when the record's flag is set, then frames it in black.
void DrawArrowPolygon(PolyHandle poly, const FillPatternRecord& pattern);

class TArrowView : public TChildView {
 public:
  TArrowView();
  TArrowView(const TArrowView& other, TEventHandler* handler);
  MCopyable* Clone(TEventHandler* handler) const override { return new TArrowView(*this, handler); }

  int32_t GetClassID() const override { return 0x100003; }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) override;
  bool ProvidesFlavor(OSType flavor) override {
    return flavor == 'ARRO' || flavor == kPictureFlavor || TChildView::ProvidesFlavor(flavor);
  }
  void GetSelectionFormat(TFormatString& format, int16_t part) override;
  void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) override;
  void ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) override;
  void WriteFormatData(CStream_AC& stream, int16_t part) override;
  int16_t GetToolIconID() override { return 10103; }
  bool HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) override;
  void GetHandlesRegion(RgnHandle region) override;
  void MoveBy(const VPoint& offset, bool redraw) override;
  void AlignBounds(const AlignmentRule& align, bool redraw) override;
  void MapBounds(const VRect& from, const VRect& to, bool redraw) override;
  bool HasNaturalSize() const override;
  void RememberNaturalSize() override { fNatural = fPoints; }
  void RestoreNaturalSize(bool redraw) override;
  void WriteNaturalSize(CStream_AC& stream) override;
  void ReadNaturalSize(CStream_AC& stream) override;
  void ReadBounds(CStream_AC& stream, bool redraw) override;
  void WriteBounds(CStream_AC& stream) override;
  VRect GetDisplayFrame() const override;
  void SetSelected(bool selected) override;

  ArrowPoints GetPoints() const { return fPoints; }
  // Scaled by the magnification (container coordinates as shown).
  ArrowPoints GetDisplayPoints() const;
  // In the figure's own view coordinates.
  ArrowPoints GetViewPoints() const;
  virtual void SetPoints(const ArrowPoints& points, bool redraw);
  LineMetrics GetLineMetrics() const;
  // The line's outline through the points (coordinates of the view `in`), framed only: the
  // feedback of the trackers.
  virtual void DrawOutline(const ArrowPoints& points, const TView& in) { (void)points; (void)in; }

  const RGBColor& GetPenColor() const { return fPenColor; }
  const FillPatternRecord& GetPenPattern() const { return fPenPattern; }
  int16_t GetPenWidth() const { return fPenWidth; }
  int16_t GetLineStyle() const { return fLineStyle[0]; }
  void SetLineStyle(int16_t style) { fLineStyle[0] = style; }
  void SetPenWidth(int16_t width) { fPenWidth = width; }
  void SetHeadSize(int16_t width, int16_t length) { fHeadWidth = width, fHeadLength = length; }
  int16_t GetHeadWidth() const { return fHeadWidth; }
  int16_t GetHeadLength() const { return fHeadLength; }

 protected:
  RGBColor fPenColor;
  FillPatternRecord fPenPattern;
  int16_t fPenWidth = 1;
  int16_t fLineStyle[2] = {2, -1};
  int16_t fHeadWidth = 12;
  int16_t fHeadLength = 12;
  ArrowPoints fPoints;
  ArrowPoints fNatural;
};

class TLineView : public TArrowView {
 public:
  TLineView() = default;
  TLineView(const TLineView& other, TEventHandler* handler) : TArrowView(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TLineView(*this, handler); }

  int32_t GetClassID() const override { return 0x100004; }
  bool ProvidesFlavor(OSType flavor) override { return flavor == 'LINE' || TArrowView::ProvidesFlavor(flavor); }
  int16_t GetClipboardKind() override { return 6; }
  Str255 GetDescription() override;
  VRect GetBounds() const override;
  void DrawSketch(const Rect& r) override;
  TTracker* MakeSketcher(MFigureContainer* parent, const VPoint& start, int32_t magnification) override;
  void Draw(const VRect& area) override { (void)area; DrawLine(); }
  void DrawOutline(const ArrowPoints& points, const TView& in) override;
  virtual void DrawLine();
};

// A curve: the parabola from the start to the end point that passes through the middle point,
// drawn with the pen's width, colour and pattern; dragging its middle handle bends it.
class TCurveView : public TArrowView {
 public:
  TCurveView() = default;
  TCurveView(const TCurveView& other, TEventHandler* handler) : TArrowView(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TCurveView(*this, handler); }
  int32_t GetClassID() const override { return 0x100005; }
  bool ProvidesFlavor(OSType flavor) override { return flavor == 'CURV' || TArrowView::ProvidesFlavor(flavor); }
  Str255 GetDescription() override;
  VRect GetBounds() const override;
  void Draw(const VRect& area) override;
  void DrawOutline(const ArrowPoints& points, const TView& in) override;
  void DrawSketch(const Rect& r) override;
  TTracker* MakeSketcher(MFigureContainer* parent, const VPoint& start, int32_t magnification) override;
};
// Points along the curve through three points, start and end included.
std::vector<VPoint> CurvePoints(const ArrowPoints& points);

// The start and end handles of a selected line (one shared instance, 'arad'); the middle handle
// is never drawn.
class TArrowResizerAdorner : public TFigureHandlesAdorner {
 public:
  TArrowResizerAdorner() : TFigureHandlesAdorner('arad') {}
  OSType GetStreamSignature() const { return 'ARAD'; }
  std::vector<VRect> HandleSquares(TView* view) const override;
};
TArrowResizerAdorner* GetArrowResizerAdorner();

// The square of an arrow handle (1 start, 2 middle, 3 end) in the figure's view coordinates.
VRect GetArrowHandleRect(const TArrowView& figure, int16_t handle);
// The shift snap of a line's free end relative to its fixed end: horizontal, vertical or 45 degrees.
void SnapLine(int32_t& f, int32_t& g);

class TArrowResizer : public TTracker {
 public:
  TArrowResizer(int16_t handle, TArrowView* figure, const VPoint& start);
  void Perform() override;
  void Undo() override;
  void ConstrainPoint(TrackPhase phase, const VPoint& anchor, const VPoint& previous, VPoint& next,
                      bool mouseDidMove) override;
  void DrawFeedback(const VPoint& anchor, const VPoint& previous, const VPoint& next, bool turnItOn,
                    bool mouseDidMove) override;
  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool moved) override;
  const ArrowPoints& GetNewPoints() const { return fNewPoints; }

 private:
  ArrowPoints Dragged(const ArrowPoints& points, const VPoint& offset) const;

  TArrowView* fFigure;
  int16_t fHandle;
  ArrowPoints fNewPoints, fOldPoints, fScaledPoints;
};

class TArrowSketcher : public TFigureSketcher {
 public:
  TArrowSketcher(TArrowView* prototype, MFigureContainer* parent, const VPoint& start, int32_t magnification);
  void ConstrainPoint(TrackPhase phase, const VPoint& anchor, const VPoint& previous, VPoint& next,
                      bool mouseDidMove) override;
  void DrawFeedback(const VPoint& anchor, const VPoint& previous, const VPoint& next, bool turnItOn,
                    bool mouseDidMove) override;
  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool moved) override;
  TArrowView* GetNewFigure() const { return fFigure; }

 private:
  TArrowView* fFigure;
};

void RegisterArrowClasses();
