// The dialogs in which the user designs a graphic frame (view 9010), the size of arrow heads
// (view 9004) and the rounding of rectangle corners (view 9006), and the controls they are made of.
//
// The frame dialog is a primary window with the line, colour and fill palettes attached beside
// it. Each line of the frame (and the shadow) is a TStrikeControl that takes the format menus
// while it is the keyboard target, so a palette choice changes that line; the editor
// TGraphicFrameView keeps a TSampleGraphicFrame showing the frame as the user works.
#pragma once

#include <cstdint>

#include "platform/framework/Controls.h"
#include "ui/GraphicFrame.h"

class TFormatString;
class TNumberText;

constexpr ResID kArrowHeadDialogView = 9004;
constexpr ResID kCornerRoundingDialogView = 9006;
constexpr ResID kGraphicFrameDialogView = 9010;
constexpr ResID kFrameLineLabels = 32210;  // line k: item 2k + 1, or 2k + 2 for the last line
constexpr EventNumber kStrikeChangedEvent = 9001;
constexpr EventNumber kFrameRefreshEvent = 1002;

// The arrow head's length along the line and width across it, dragged in a sample.
class TArrowSizeControl : public TControl {
 public:
  TArrowSizeControl() = default;
  TEventHandler* Clone() override { return new TArrowSizeControl(*this); }
  void Draw(const VRect& area) override;
  bool DoMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint& hysteresis) override;

  void SetArrowSize(int16_t length, int16_t width) { fLength = length, fWidth = width; }
  void SetLineWidth(int16_t width) { fLineWidth = width; }
  void GetArrowSize(int16_t& length, int16_t& width) const { length = fLength, width = fWidth; }
  int16_t GetLineWidth() const { return fLineWidth; }
  // The sample: a shaft of the line width along the middle of the extent inset by 6, ending in
  // a head of the length and width at its right edge; painted, then framed.
  void DrawArrowSample(int16_t length, int16_t width, int16_t lineWidth);
  // The tracking steps of the sample (the control's tracker calls them).
  void ConstrainTrackedPoint(VPoint& point) const;
  void DrawTrackingFeedback(bool turnItOn, bool mouseDidMove);
  void TrackMouseStep(int16_t phase, const VPoint& point, bool moved);

 private:
  int16_t fLength = 10;
  int16_t fWidth = 5;
  int16_t fLineWidth = 1;
};

// One line of a frame: its width, pen pattern and colour, drawn as a horizontal stroke.
class TStrikeControl : public TControl {
 public:
  TStrikeControl();
  TEventHandler* Clone() override { return new TStrikeControl(*this); }
  bool HandleMenuCommand(CommandNumber command) override;
  void EnableMenuCommands() override;
  void DoBecomeTarget() override;
  void DoResignTarget() override;
  bool WantsToBeTarget() override { return IsShown() && IsEnabled(); }
  void Draw(const VRect& area) override;
  bool DoMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint& hysteresis) override;
  // The horizontal band around the stroke, inverted.
  void InvertHilite();

  int16_t GetWidth() const { return fWidth; }
  const Pattern& GetPattern() const { return fPattern; }
  const RGBColor& GetColor() const { return fColor; }
  void SetStroke(int16_t width, const Pattern& pattern, const RGBColor& color, bool redraw);

 private:
  int16_t fWidth = 1;
  Pattern fPattern;
  RGBColor fColor;
  bool fBandShown = false;
};
// The line's colour, width and pattern as format attributes 1, 2 and 3.
void GetStrikeFormat(const TStrikeControl& control, TFormatString& format);

// The frame drawn around a gray block.
class TSampleGraphicFrame : public TView {
 public:
  TSampleGraphicFrame() = default;
  TEventHandler* Clone() override { return new TSampleGraphicFrame(*this); }
  void Draw(const VRect& area) override;
  const GraphicFrame& GetFrame() const { return fFrame; }
  void SetSampleFrame(const GraphicFrame& frame, bool redraw);

 private:
  GraphicFrame fFrame;
};

// The frame editor: the line-count popup 'strk', three line controls 'lin0' to 'lin2' with their
// labels 'lbl0' to 'lbl2', gap fields 'gap0' to 'gap2' with labels 'glb0' to 'glb2', the shadow
// check box 'shdw' and line 'lin4', and the sample 'smpl'.
class TGraphicFrameView : public TView {
 public:
  TGraphicFrameView() = default;
  TEventHandler* Clone() override { return new TGraphicFrameView(*this); }
  void DidCreateFromResource() override;
  bool DoIdle(IdlePhase phase) override;
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  void Close();

  void FrameToDialog(const GraphicFrame& frame);
  void DialogToFrame(GraphicFrame& frame);
  void UpdateLineControls(bool redraw);
  TSampleGraphicFrame* GetSample() const { return fSample; }
  TStrikeControl* GetLineControl(int k) const { return fLines[k]; }

 private:
  void RefreshSample();

  TSampleGraphicFrame* fSample = nullptr;
  TStrikeControl* fLines[3] = {};
  TStaticText* fLineLabels[3] = {};
  TStaticText* fGapLabels[3] = {};
  TNumberText* fGaps[3] = {};
};

void RegisterGraphicFrameDialogClasses();

// The dialogs: true on OK (the value is then the new one), false when cancelled.
bool RunGraphicFrameDialog(GraphicFrame& frame);
// heads: width then length (as attribute 11); a pen width of 0 keeps the sample's own.
bool AskArrowHeadSize(int16_t& headWidth, int16_t& headLength, int16_t penWidth);
// rounding: height then width (as attribute 12).
bool AskCornerRounding(int16_t& height, int16_t& width);
