// Aligning figures: the settings of the notebook's Align command, the rule that moves and sizes
// one rectangle by them, and the dialog (view 10307) that asks for them with a live preview of
// four sample shapes.
//
// Per axis the figures can first take one size (the smallest or the largest of them), keeping
// their relative place between the edges of the reference rectangle (the union of the figures),
// and are then aligned to the reference: first edges, second edges, centres, or both edges
// (stretched to it). Axis 0 is vertical (tops, bottoms, heights), axis 1 horizontal.
//
// The geometry is in layout units, which reach millions in a long notebook: every step is
// computed in 64 bits and kept in 32.
#pragma once

#include <cstdint>

#include "platform/core/Types.h"
#include "platform/framework/View.h"

constexpr ResID kAlignDialogView = 10307;

struct AlignmentSettings {
  int32_t verticalMode = 0;    // 0 none, 1 tops, 2 bottoms, 3 middles, 4 tops and bottoms
  int32_t horizontalMode = 0;  // 0 none, 1 lefts, 2 rights, 3 centres, 4 lefts and rights
  int32_t heightMode = 0;      // 0 unchanged, 1 shortest, 2 tallest
  int32_t widthMode = 0;       // 0 unchanged, 1 narrowest, 2 widest
  VRect reference;             // the rectangle aligned to
  VPoint smallest;             // (smallest height, smallest width)
  VPoint largest;              // (largest height, largest width)
};

// Moves and sizes the rectangle by the settings.
void AlignRectBySettings(const AlignmentSettings& settings, VRect& rect);
// Completes the settings for a set of rectangles: the reference is their union, the sizes their
// smallest and largest heights and widths. Nothing changes for an empty set.
void CompleteAlignmentSettings(AlignmentSettings& settings, const VRect* rects, size_t count);

// Shows the dialog modally; true (the four modes set) unless it was cancelled, which leaves the
// settings untouched.
bool RunAlignmentDialog(AlignmentSettings& settings);

// The content 'dlog' of the dialog: four clusters of choices; a change redraws the preview.
class TAlignmentDialog : public TView {
 public:
  TEventHandler* Clone() override { return nullptr; }
  void DidCreateFromResource() override;
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  // The four modes of the clusters' choices (the rest of the settings untouched).
  virtual void GetAlignmentSettings(AlignmentSettings& settings);
};

// The preview 'show': four sample shapes aligned by the dialog's settings as they are now.
class TAlignmentView : public TView {
 public:
  enum class SampleShape : int16_t { kRectangle = 0, kOval = 1, kTriangle = 2 };
  struct Sample {
    SampleShape shape;
    RGBColor color;
    Rect rect;
  };
  TEventHandler* Clone() override { return nullptr; }
  void Draw(const VRect& area) override;
  static const Sample* GetSamples(size_t& count);
  // The samples' rectangles as the settings (from the dialog) place them.
  static void AlignSamples(AlignmentSettings settings, VRect* placed);
};

// Registers "TAlignmentView" and "TAlignmentDialog".
void RegisterAlignDialogClasses();
