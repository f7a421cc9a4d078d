// What the feature map's menus do: copying its residues or a region's translation as text, the
// undoable change of its display settings, putting restriction sites (DNA) or protease cleavage
// sites (peptides) of chosen enzymes on the map, and translating a residue range through a codon
// table into a new region.
//
// Sites of a batch of chosen enzymes are named from the record each pattern was loaded from, so a
// chosen name that the list file no longer holds cannot shift names onto other sites.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/framework/Command.h"
#include "sequence_editor/FeatureMapView.h"

class TNameList;

// Both copy commands: plain text onto the clipboard.
class TFeatureCopyCommand : public TCommand {
 public:
  TFeatureCopyCommand(TSequenceFeatureView* view, bool regionTranslation);
  void Perform() override;
  // The text the command copies.
  static std::string SelectedResidues(TSequenceFeatureView& view);
  static std::string RegionTranslation(TSequenceFeatureView& view);

 private:
  TSequenceFeatureView* fView;
  bool fRegion;
};

// A change of the display settings, undoable.
class TSequenceLayoutCommand : public TCommand {
 public:
  TSequenceLayoutCommand(CommandNumber number, TSequenceFeatureView* view, const FeatureDisplaySettings& settings);
  void Perform() override;
  void Undo() override;
  void Redo() override;

 private:
  TSequenceFeatureView* fView;
  FeatureDisplaySettings fNew, fOld;
};

// One chosen enzyme as loaded from its list file.
struct ChosenSite {
  Str255 name;
  Str255 pattern;
  int16_t cut1 = 0, cut2 = 0;
};

// The chosen names' records of a list (1 restriction enzymes, 2 proteases), in the chosen
// names' order; names the file lacks are left out, names without a site pattern reported and
// left out.
std::vector<ChosenSite> LoadChosenSites(int16_t kind, const Str255& listName, const TNameList& chosen);

// Restriction sites (kind 1) or cleavage sites (kind 2) of chosen enzymes over an ungapped range.
class TSiteSearchCommand : public TCommand {
 public:
  TSiteSearchCommand(TSequenceFeatureView* view, int16_t kind, std::vector<ChosenSite> chosen, int32_t start,
                     int32_t end);
  void Perform() override;

 private:
  void AddSite(const ChosenSite& chosen, int32_t matchStart, int32_t matchEnd, int16_t cut1, int16_t cut2);
  void SearchRestrictionSites(const std::vector<ChosenSite>& batch);
  void SearchCleavageSites(const std::vector<ChosenSite>& batch);

  TSequenceFeatureView* fView;
  int16_t fKind;
  std::vector<ChosenSite> fChosen;
  int32_t fStart, fEnd;
};

// A new region over a range, translated through a stored codon table.
class TTranslationCommand : public TCommand {
 public:
  TTranslationCommand(TSequenceFeatureView* view, const Str255& tableName, int32_t start, int32_t end);
  void Perform() override;

 private:
  TSequenceFeatureView* fView;
  Str255 fTableName;
  int32_t fStart, fEnd;
};

// The enzyme chooser (view 11004 for DNA, 11005 for peptides); true when the user searches.
bool ChooseEnzymes(int16_t kind, Str255& listName, std::unique_ptr<TNameList>& chosen);
std::unique_ptr<TNameList> NewEnzymeList(int16_t kind);

// The menu work of the feature map view.
void EnableFeatureMapCommands(TSequenceFeatureView& view);
bool HandleFeatureMapCommand(TSequenceFeatureView& view, CommandNumber command);
