// The notebook views of the secondary-structure predictions. One view stacks the graphs of a run
// (output groups 1 to 4 for Chou-Fasman, 1 to 5 for Garnier-Robson, each holding a 'grph' plot)
// above a squiggle group (6) with its legend 'Lege'; "View As Squiggles" / "View As Graph"
// (command 21060) shows either the graphs or the squiggle drawing. The plot areas of all shown
// graphs are kept aligned, and the format dialog sets the x axis of every graph at once.
//
// Only the Garnier-Robson view stores its display choice: one byte after the results-view record
// (1 when the squiggles are shown), read from stream version 3 on. A Chou-Fasman view reopens as
// its resource lays it out.
//
// TSquigglesResultsView is the squiggle view of older notebooks: its one command (21061)
// replaces it by the current squiggle view, built from the resource of view kind 35.
#pragma once

#include <cstdint>

#include "analysis/GraphLegend.h"
#include "analysis/GraphResultsView.h"

enum : CommandNumber {
  cToggleSquiggles = 21060,
  cReplaceSquiggleView = 21061,
};
constexpr ResID kSquiggleLegendNames = 22502;
constexpr int32_t kSquigglePart = 6;
constexpr int32_t kLastStreamWithoutSquiggleChoice = 2;

// Puts the view's own command at the end of the results menu while the view is active, and takes
// it out again when it is not.
void ShowResultsMenuCommand(int16_t menuID, CommandNumber command, const char* text, bool active);

class TSecondaryStructureResultsView : public TGraphResultsView {
 public:
  TSecondaryStructureResultsView() = default;
  TSecondaryStructureResultsView(const TSecondaryStructureResultsView& other, TEventHandler* handler)
      : TGraphResultsView(other, handler) {}

  void DidCreateFromResource() override;
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  void EnableMenuCommands() override;
  bool HandleMenuCommand(CommandNumber command) override;
  int32_t GetMinimumPartHeight() override { return 46; }
  void DoActivate(bool active) override;
  void LayoutParts(bool invalidate) override;
  bool EditResultsFormat() override;

  // Whether the squiggle drawing is displayed (part 1 exists and is hidden).
  bool AreSquigglesShown() const;
  // Shows the squiggles or the graphs, as the command does.
  void SetSquigglesShown(bool shown);

 protected:
  // The last graph part (4 or 5), whose x axis the format dialog edits; the x axes of the graphs
  // before it follow, so that every curve and the strip stay aligned residue for residue.
  virtual int32_t LastGraphPart() const = 0;
  // Whether result 1's x axis format is watched besides its title format.
  virtual bool WatchesXAxis() const = 0;
};

class TChouFasmanResultsView : public TSecondaryStructureResultsView {
 public:
  TChouFasmanResultsView() = default;
  TChouFasmanResultsView(const TChouFasmanResultsView& other, TEventHandler* handler)
      : TSecondaryStructureResultsView(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TChouFasmanResultsView(*this, handler); }

 protected:
  int32_t LastGraphPart() const override { return 4; }
  bool WatchesXAxis() const override { return false; }
};

class TGarnierRobsonResultsView : public TSecondaryStructureResultsView {
 public:
  TGarnierRobsonResultsView() = default;
  TGarnierRobsonResultsView(const TGarnierRobsonResultsView& other, TEventHandler* handler)
      : TSecondaryStructureResultsView(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TGarnierRobsonResultsView(*this, handler); }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) override;
  // The state strip takes twice the height of a sum curve.
  int32_t GetPartWeight(int32_t n) override { return n == 5 ? 2 : 1; }

 protected:
  int32_t LastGraphPart() const override { return 5; }
  bool WatchesXAxis() const override { return true; }
};

// The legend of the squiggle drawing: entries 1 to 4 show the pens of the graph plots of parts 1
// to 4, whose colours are those of the four states in the drawing.
class TSquigglesLegend : public TGraphLegend {
 public:
  TSquigglesLegend() = default;
  TSquigglesLegend(const TSquigglesLegend& other, TEventHandler* handler) : TGraphLegend(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TSquigglesLegend(*this, handler); }
  TGraphPlot* GetPlot(int32_t n) override;
  int32_t GetEntryCount() override { return 4; }
  ResID GetStringListID() override { return kSquiggleLegendNames; }
};

class TSquigglesResultsView : public TResultsView {
 public:
  TSquigglesResultsView() = default;
  TSquigglesResultsView(const TSquigglesResultsView& other, TEventHandler* handler) : TResultsView(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TSquigglesResultsView(*this, handler); }
  void EnableMenuCommands() override;
  bool HandleMenuCommand(CommandNumber command) override;
  int32_t GetMinimumPartHeight() override { return 47; }
  void DoActivate(bool active) override;
  // Puts the current squiggle view in this view's place and deletes this one.
  void ReplaceByCurrentView();
};

// Registers the twins, the legend and the older squiggle view by name.
void RegisterSecondaryStructureViewClasses();
