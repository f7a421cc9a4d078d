// The notebook view of a dot matrix. Its plot part renders the whole visible matrix once into a
// 32-bit image, painting every cell whose window score reaches a threshold in that threshold's
// colour (the highest threshold at or below the score), and copies the image to the screen until
// the plot's size, its axes or its formatting change. The user drags a rectangle over the plot
// (shown by marching ants), zooms to it, starts a global alignment of the two selected regions,
// shows the whole matrix again, edits the thresholds and axes, or freezes the view into its
// picture to give up the scores.
//
// Stored form of the view: byte frozen, the results view's record, byte 1. Streams of version
// 0x01506001 to 0x01506003 hold the frozen byte after the results view's record, followed by one
// more byte; older ones end with it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/GraphPlots.h"
#include "analysis/GraphResultsView.h"
#include "platform/framework/EventHandler.h"

class TDotMatrixArgs;
class TDotMatrixResults;

// Commands of the dot-matrix view.
enum : CommandNumber {
  cZoomToSelection = 21015,
  cAlignSelection = 21016,
  cShowWholeMatrix = 21017,
  cFreezeResults = 21030,
};
// The view's menu, the freeze dialog and the busy notice.
constexpr int16_t kDotMatrixMenuID = 20008;
constexpr ResID kFreezeDialogID = 20008;
// The change the view's dependents hear when it freezes.
constexpr ChangeID_AC kResultsFrozen = 21030;
// Stream versions of the view's older layouts.
constexpr int32_t kFirstVersionWithFrozenByte = 0x01506001;
constexpr int32_t kLastVersionWithTrailingFrozenByte = 0x01506003;

// Marching ants around a rectangle of a view, advancing every 4 ticks while it lives.
class TAntIdler : public TEventHandler {
 public:
  TAntIdler(TView* view, const VRect& rect);
  ~TAntIdler() override;
  TEventHandler* Clone() override { return new TAntIdler(*this); }
  // Erases the frame when it shows, and leaves the idle chain.
  void Stop();
  // Draws the frame again after the view was redrawn under it.
  void Redraw();
  bool DoIdle(IdlePhase phase) override;
  const VRect& GetRect() const { return fRect; }
  bool IsDrawn() const { return fDrawn; }
  int16_t GetPhase() const { return fPhase; }

 private:
  void ToggleFrame();
  void FrameWithPattern(int16_t mode);

  TView* fView;
  VRect fRect;
  bool fDrawn = false;
  int16_t fPhase = 1;
  bool fInstalled = false;
};

// The dot plot. Rows of the point set are read one at a time; pixels are written straight into
// the image, which starts white and extends past the plot by dot size - 1 pixels right and down.
class TDotMatrixShortPlot : public TGraphPlot {
 public:
  TDotMatrixShortPlot() = default;
  TDotMatrixShortPlot(const TDotMatrixShortPlot& other, TEventHandler* handler);
  ~TDotMatrixShortPlot() override;
  MCopyable* Clone(TEventHandler* handler) const override { return new TDotMatrixShortPlot(*this, handler); }

  void DidCreateFromResource() override;
  void DeselectAll(bool redraw) override;
  void SelectionTracked(TAntsTracker& tracker) override;
  void SetFrame(const VRect& frame, bool invalidate) override;
  void DrawPoints(bool all, const VRect& area) override;
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;

  // The rectangle selected (plot coordinates), or none.
  void SetSelectionMarker(bool on, const VRect& rect);
  TAntIdler* GetMarker() const { return fMarker.get(); }
  // The selection's edges as axis values, truncated: x from left to right, y from top to bottom.
  void GetSelectionRange(int32_t& xFrom, int32_t& xTo, int32_t& yFrom, int32_t& yTo);
  void ZoomToSelection();
  // Both axes show their whole data range (or there is no graph).
  bool ShowsAllData();
  void DropImage();
  bool HasImage() const { return !fImage.empty(); }
  // The image's pixel (0x00RRGGBB) at a point of the plot's extent (from its top-left).
  uint32_t ImagePixel(int32_t h, int32_t v) const;
  void Render();

 private:
  TDotMatrixArgs* DotArgs() const;
  void AxisValuesOf(const VRect& rect, float& xLeft, float& xRight, float& yTop, float& yBottom);

  std::unique_ptr<TAntIdler> fMarker;
  std::vector<uint32_t> fImage;
  int32_t fImageWidth = 0;
  int32_t fImageHeight = 0;
};

class TDotMatrixResultsView : public TGraphResultsView {
 public:
  TDotMatrixResultsView() = default;
  TDotMatrixResultsView(const TDotMatrixResultsView& other, TEventHandler* handler)
      : TGraphResultsView(other, handler), fFrozen(other.fFrozen) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TDotMatrixResultsView(*this, handler); }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) override;
  int16_t GetClipboardKind() override;
  int16_t GetResultsMenuID() override { return kDotMatrixMenuID; }
  void EnableMenuCommands() override;
  bool HandleMenuCommand(CommandNumber command) override;
  void RestoreFromPlaceholder() override;
  void DrawPicture() override;
  bool CanFreeze() override { return !fFrozen; }
  void Freeze() override;
  bool IsFrozen() override { return fFrozen; }
  // The results view's attachment, then the width that gives a residue as many pixels on both
  // axes (within the width the page allows).
  void AttachAnalysis(TAnalysis* analysis, bool adoptStyles) override;
  int32_t GetMinimumPartHeight() override { return 37; }
  // Thresholds and dot size, the axes and the title in the result-formatting window.
  bool EditResultsFormat() override;

  TDotMatrixShortPlot* GetPlot() const;
  // The freeze dialog; freezes when the user asks to give up the data.
  void RunFreezeDialog();
  // A global alignment of the two selected regions, set up in its panel.
  void AlignSelection();
  // The bytes the scores keep on disk.
  int64_t GetDataSize();

 private:
  void AfterZoom();
  bool fFrozen = false;
};

// The freeze dialog's view: 'data' gives up the data, 'dsiz' shows how many bytes that frees.
class TOptimizationDialog : public TView {
 public:
  TEventHandler* Clone() override { return new TOptimizationDialog(*this); }
  void Attach(TDotMatrixResultsView* view);
  int32_t GetDataSize();
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

 private:
  TDotMatrixResultsView* fView = nullptr;
  int32_t fDataSize = -1;
};

void RegisterDotMatrixViewClasses();
