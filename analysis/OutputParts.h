// Output parts: the base of every part of a results view (titles, labels, axes, grids, legends,
// plots) and the text parts.
//
// A part shows one result object of the run. It is selectable through its selector behaviour
// (analysis/GraphSelection.h): it is selected exactly while that behaviour is active, and the
// shared selection adorner then draws its highlight (its content rectangle inverted in an active
// window, framed in an inactive one). It takes part in the two-pass layout of its container
// (fixed parts reserve their extent, then place themselves), and its display format travels
// through the format menus and through style sheets, keyed by the part's identifier.
//
// Part code: the view's user value. Axes, axis labels, grids and plain labels read 1 as horizontal
// (the x axis, along the bottom) and anything else as vertical (the y axis, along the left).
//
// Format data records (big-endian, no version): labels int16 red, green, blue, int16 font, size,
// int32 applicable, set, uniform style bits (22 bytes).
#pragma once

#include <cstdint>

#include "analysis/ResultsView.h"
#include "ui/FormatString.h"

class TAntsTracker;
class TAxisFormat;
class TGraphResults;
class TGraphSelectorBehavior;
class TNotebookResults;

// Strings drawn in a box by the framework's rule: on the baseline top + ascent, placed by the
// justification (0 default, -2 left, 1 centre, -1 right).
void DrawStringInBox(const Str255& text, const Rect& box, int16_t justification);
// The line height (ascent + descent + leading) of a font, size and face, measured in the work port.
int16_t MeasureLineHeight(int16_t font, int16_t size, Style face);
// The checked cast of a result to a graph result: null passes, another class is the logic error.
TGraphResults* AsGraphResults(TAnalysisResults* item);
// Whether the item is a graph result or null: what the graph parts take.
bool IsGraphResultsOrNone(TAnalysisResults* item);

// Colours and patterns in the parts' format data records: int16 red, green, blue; a pattern as its
// flag byte (read back as 0 or 1) and its 8 bytes.
void WritePartColor(CStream_AC& stream, const RGBColor& color);
void ReadPartColor(CStream_AC& stream, RGBColor& color);
void WritePartPattern(CStream_AC& stream, const FillPatternRecord& pattern);
void ReadPartPattern(CStream_AC& stream, FillPatternRecord& pattern);

// The pen of a plot or a grid: colour and pattern, as format attributes 4 (else 1) and 3, and as
// the tail of their format data records.
struct CPartPen {
  RGBColor color{0, 0, 0};
  FillPatternRecord pattern = SolidPattern();

  static FillPatternRecord SolidPattern();
  void AddTo(TFormatString& format) const;
  bool TakeFrom(const TFormatString& format);
  void Write(CStream_AC& stream) const;
  void Read(CStream_AC& stream);
};

// The text style of a text part or an axis: font, size, face and colour, as format attributes
// (the colour under the given tag, falling back on the plain colour) and as the tail of their
// format data records (colour, int16 font, size, int32 applicable, set, uniform style bits).
struct CPartTextStyle {
  int16_t font = 1;
  int16_t size = 12;
  TextFaceRecord face;
  RGBColor color{0, 0, 0};

  static CPartTextStyle OfSize(int16_t points) {
    CPartTextStyle style;
    style.size = points;
    return style;
  }
  Style QDFace() const { return Style(face.set & 0x7F); }
  // The current port's text set to the style (text mode 1).
  void SetUp() const;
  int16_t LineHeight() const;
  void AddTo(TFormatString& format, uint8_t colorTag) const;
  // Takes what the format holds with a value; answers whether it held any.
  bool TakeFrom(const TFormatString& format, uint8_t colorTag);
  void Write(CStream_AC& stream) const;
  void Read(CStream_AC& stream);
};

class TOutputPart : public TOutputView {
 public:
  TOutputPart() = default;
  TOutputPart(const TOutputPart& other, TEventHandler* handler);
  MCopyable* Clone(TEventHandler* handler) const override { return new TOutputPart(*this, handler); }

  void DidCreateFromResource() override;
  // A drag of marching ants ended on the part.
  virtual void SelectionTracked(TAntsTracker& tracker) { (void)tracker; }
  void DoHighlightSelection(HLState fromHL, HLState toHL) override;
  // The part's extent as a QuickDraw rectangle; text parts answer their text's box.
  virtual void GetContentRect(Rect& rect);
  virtual bool ContainsPoint(const VPoint& where);
  bool ContainsMouse(const VPoint& where) const override {
    return const_cast<TOutputPart*>(this)->ContainsPoint(where);
  }
  void SetFrame(const VRect& frame, bool invalidate) override;
  virtual void GetHighlightRegion(RgnHandle region);
  // The panel a double-click opens: 1 title, 2 x axis, 3 y axis, 4 plot.
  virtual int16_t GetSelectionKind() { return 1; }

  void SetResultsItem(TAnalysisResults* item) override;
  TNotebookResults* GetResultsItem() const { return fItem; }
  bool HasSelection() override { return IsPartSelected(); }
  void DeselectAll(bool redraw) override;
  bool IsPartSelected() override;
  void SetPartSelected(bool on) override;
  void ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) override { (void)stream; (void)part; (void)redraw; }
  void WriteFormatData(CStream_AC& stream, int16_t part) override { (void)stream; (void)part; }
  // Adds the part's format under its identifier.
  void AddToStyleSheet(TStyleSheet& sheet, int16_t part) override;
  // Takes the first entry under its identifier (removing it when a second one follows), else the
  // entry under four blanks.
  void ApplyStyleSheet(const TStyleSheet* sheet, int16_t part, bool redraw) override;
  bool IsHorizontalCode() const { return fUserValue == 1; }
  TGraphSelectorBehavior* GetSelector() const;

 protected:
  TNotebookResults* fItem = nullptr;
};

class TOutputLabel : public TOutputPart {
 public:
  TOutputLabel() = default;
  TOutputLabel(const TOutputLabel& other, TEventHandler* handler);
  MCopyable* Clone(TEventHandler* handler) const override { return new TOutputLabel(*this, handler); }

  void Draw(const VRect& area) override;
  virtual bool IsLabelShown() { return IsShown(); }
  // 0 when not shown, else the line height of the label's font.
  virtual int16_t GetTextHeight();
  virtual Str255 GetText() { return Str255(); }
  void GetContentRect(Rect& rect) override;
  bool ReserveLayoutSpace(LayoutMargins& stacked, LayoutMargins& overhang) override;
  void GetSelectionFormat(TFormatString& format, int16_t part) override;
  void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) override;
  void ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) override;
  void WriteFormatData(CStream_AC& stream, int16_t part) override;

  int16_t GetFont() const { return fStyle.font; }
  int16_t GetSize() const { return fStyle.size; }
  const TextFaceRecord& GetFace() const { return fStyle.face; }
  const RGBColor& GetColor() const { return fStyle.color; }
  bool IsHorizontal() const { return fHorizontal; }
  void SetTextStyle(const CPartTextStyle& style) { fStyle = style; }

 protected:
  CPartTextStyle fStyle;
  bool fHorizontal = true;
};

class TOutputTitle : public TOutputLabel {
 public:
  TOutputTitle() = default;
  TOutputTitle(const TOutputTitle& other, TEventHandler* handler) : TOutputLabel(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TOutputTitle(*this, handler); }
  void SetResultsItem(TAnalysisResults* item) override;
  Str255 GetText() override;
  bool IsLabelShown() override;
  bool ReserveLayoutSpace(LayoutMargins& stacked, LayoutMargins& overhang) override;
  void PlaceInLayout(const LayoutMargins& stacked, const LayoutMargins& overhang) override;
};

class TAxisLabel : public TOutputLabel {
 public:
  TAxisLabel() = default;
  TAxisLabel(const TAxisLabel& other, TEventHandler* handler) : TOutputLabel(other, handler), fFormat(other.fFormat) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TAxisLabel(*this, handler); }
  void SetResultsItem(TAnalysisResults* item) override;
  bool TakesResults(TAnalysisResults* item) override { return IsGraphResultsOrNone(item); }
  Str255 GetText() override;
  bool IsLabelShown() override;
  int16_t GetSelectionKind() override { return IsHorizontalCode() ? 2 : 3; }
  bool ReserveLayoutSpace(LayoutMargins& stacked, LayoutMargins& overhang) override;
  void PlaceInLayout(const LayoutMargins& stacked, const LayoutMargins& overhang) override;
  TAxisFormat* GetAxisFormat() const { return fFormat; }

 private:
  TAxisFormat* fFormat = nullptr;
};

// The rectangle a container gives the parts placed along its edges: the shape rectangle of a
// figure, else the container's extent.
VRect ContainerRect(TView* container);
