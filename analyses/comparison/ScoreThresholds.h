// Score thresholds of the dot matrix: a cell of the matrix is painted in the colour of the highest
// threshold that its window score reaches. TThresholdArray is the list of (value, colour) pairs,
// kept sorted from the highest value down, with unique values; TThresholdListView lists the values,
// each in its colour; TThresholdBar draws them as a colour scale over the score range that the
// chosen table allows for the window; TThresholdItem is the settings item of the result-formatting
// window that edits a copy of the thresholds and the dot size. The buttons and keys that edit a
// list belong to the dot-matrix panel view (TDotMatrixArgsView), which is also the item's panel.
//
// Stored form of the array (class id 0x1000a, big-endian): int16 element size 12, int16 slot-size
// shift 4, int32 growth 8; float window factor; int32 changed first, int32 changed last (int16
// each in streams of version 0x01509004 or older); int32 pair count; per pair float value, int16
// red, green, blue (streams of version 0x01507FFF or older: 4 more bytes per pair, skipped). A
// pair count that the stream cannot hold, or a value that is not a number, is damage.
#pragma once

#include <cstdint>

#include "app/Copyable.h"
#include "platform/core/Arrays.h"
#include "platform/core/Object.h"
#include "platform/gfx/QDTypes.h"
#include "platform/framework/View.h"
#include "ui/ControlPanelItem.h"
#include "ui/DependentControls.h"

class TDotMatrixArgs;
class TDotMatrixArgsView;

enum : ClassID_AC {
  kThresholdArrayClassID = 0x1000A,
  kThresholdItemClassID = 0x30006,
};

// The settings item of the thresholds in the result-formatting window.
constexpr int16_t kThresholdItemPanel = 20000;
// The panel's subviews: the list, the scale, the window text, the dot-size popup.
constexpr IDType kThresholdListID = 'thLs';
constexpr IDType kThresholdBarID = 'thBr';
constexpr IDType kWindowTextID = 'winT';
constexpr IDType kDotSizePopupID = 'dpop';
// The colour menu.
constexpr int16_t kColorMenuID = 96;
// Last stream versions of older layouts.
constexpr int32_t kLastVersionWithShortChangedRange = 0x01509004;
constexpr int32_t kLastVersionWithPaddedPairs = 0x01507FFF;

struct ThresholdPair {
  float value = 0;
  RGBColor color{0, 0, 0};
};

// Higher values first.
struct ThresholdOrder {
  bool operator()(const ThresholdPair& a, const ThresholdPair& b) const { return a.value > b.value; }
};

class TThresholdArray : public TObject,
                        public MCopyable,
                        public MStreamable_AC,
                        public TemplateSortedArray_AC<ThresholdPair, ThresholdOrder> {
 public:
  TThresholdArray() = default;
  // The same pairs and window factor; the changed range (1, 0).
  TThresholdArray(const TThresholdArray& other, TEventHandler* handler = nullptr);
  TThresholdArray& operator=(const TThresholdArray&) = default;
  TThresholdArray* Clone(TEventHandler* handler) const override { return new TThresholdArray(*this, handler); }
  ClassID_AC GetClassID() const { return kThresholdArrayClassID; }
  ClassID_AC GetStreamSignature() const override { return kThresholdArrayClassID; }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;
  // 1 when a is smaller, -1 when larger, 0 when equal.
  static int32_t CompareValues(float a, float b) { return a < b ? 1 : a > b ? -1 : 0; }

  // The colour of the first pair (highest first) whose value is not above the given one; the
  // colour is left as it is when no pair qualifies. Answers whether one did.
  bool FindColor(float value, RGBColor& color) const;
  // The row holding the value, 0 when none.
  int32_t RowOf(float value) const;
  // Moves the pair of row r to value x (keeping its colour) unless x is taken; either way the
  // changed range becomes the rows between r and the row that now holds x.
  void ChangeValue(int32_t row, float value);
  // Inserts (x, colour) unless x is taken; answers the row of x.
  int32_t AddValue(float value, const RGBColor& color);
  void SetChangedRange(int32_t first, int32_t last) {
    fChangedFirst = first;
    fChangedLast = last;
  }

  float fWindowFactor = 0;
  int32_t fChangedFirst = 0;
  int32_t fChangedLast = 0;
};

// The list of threshold values, each drawn in its colour; its owner is the panel view that holds
// the array.
class TThresholdListView : public TDependentListView {
 public:
  TEventHandler* Clone() override { return new TThresholdListView(*this); }
  void SetOwner(TDotMatrixArgsView* owner) { fOwner = owner; }
  TDotMatrixArgsView* GetOwner() const { return fOwner; }
  TThresholdArray* GetThresholds() const;

  // Adds or removes rows at the top until there are as many as pairs (then redraws), or redraws
  // the rows of the array's changed range.
  void SyncRows();
  // The value with 2 decimals; empty without an array.
  std::string GetText(const GridCell& cell) const override;
  void DrawCell(const GridCell& cell, const VRect& rect) override;
  // The Colour menu shows the selected pair's colour while the list is the target.
  void EnableMenuCommands() override;
  // A colour command recolours the selected pair; answers whether it was taken.
  bool ApplyColorCommand(CommandNumber command);
  bool HandleMenuCommand(CommandNumber command) override;
  // Control-click: the row under the mouse is selected and the colour menu offered.
  TMenu* GetContextualMenu(const VPoint& where, TToolboxEvent* event) override;

 private:
  TDotMatrixArgsView* fOwner = nullptr;
};

// The colour scale: the right quarter of the view, the window's score range from the table's
// lowest (bottom) to its highest (top) cell, each threshold's colour from its position up to the
// next higher threshold, the highest one's colour in the rounded cap.
class TThresholdBar : public TView {
 public:
  TEventHandler* Clone() override { return new TThresholdBar(*this); }
  void DidCreateFromResource() override;
  void Draw(const VRect& area) override;
  void SetOwner(TDotMatrixArgsView* owner) { fOwner = owner; }
  void SetRange(float minimum, float maximum) {
    fMinimum = minimum;
    fMaximum = maximum;
  }
  // Takes the window from the owner and redraws.
  void Refresh();
  float GetMinimum() const { return fMinimum; }
  float GetMaximum() const { return fMaximum; }
  int32_t GetScaleWindow() const { return fWindow; }

 private:
  TDotMatrixArgsView* fOwner = nullptr;
  float fMaximum = 0;
  float fMinimum = 0;
  int32_t fWindow = 0;
  ControlTextStyle fTextStyle;
};

// 'thLs' synchronised, then 'thBr' refreshed (both must be there).
void RefreshThresholdViews(TView& panel);

// The thresholds and dot size in the result-formatting window of a dot matrix. It edits its own
// copy and gives it back to the parameters only when the window is confirmed.
class TThresholdItem : public TControlPanelItem {
 public:
  TThresholdItem() = default;
  TThresholdItem(TDotMatrixArgs* args, int16_t dotSize, int32_t window);
  TThresholdItem(const TThresholdItem& other, TEventHandler* handler);
  TThresholdItem* Clone(TEventHandler* handler) const override { return new TThresholdItem(*this, handler); }
  int16_t GetPanelResourceID() const override { return kThresholdItemPanel; }
  int32_t GetClassID() const override { return int32_t(kThresholdItemClassID); }
  void UpdateView() override;
  void UpdateFromView() override;

  TThresholdArray& GetThresholds() { return fThresholds; }
  int16_t GetDotSize() const { return fDotSize; }
  int32_t GetWindow() const { return fWindow; }

 private:
  TThresholdArray fThresholds;
  TDotMatrixArgs* fArgs = nullptr;
  int16_t fDotSize = 1;
  int32_t fWindow = 0;
};

void RegisterScoreThresholdClasses();
