// The profile analyses over residue scales. They differ in where their scale comes from, in their
// defaults, their title and their filter:
//   - the sliding window (TPeptideWindowArgs) over any peptide scoring table picked in its panel;
//   - the known-table profiles (TKnownTableArgs and its subclasses), each bound to one scale named
//     by its entry of the table list 'tLis' 20000;
//   - the scale families (TClassOfTableArgs: antigenicity, hydropathy, transmembrane helices),
//     whose panel pop-up 'tNam' picks one scale of the family's own table list (20001-20003).
// The scales are peptide scoring table files (".tb9") in the shipped tables folder 'Tabl'.
//
// Table list resource 'tLis' (big-endian): int16 entry count (not used), then 38-byte entries
// from offset 2: a table name as a length byte (at most 32) and characters in a 34-byte field,
// int16 default window, int16 reference id (the help text citing the scale's source).
//
// A panel shown for parameters whose window is still 0 (new ones) proposes the entry's default
// window w and (w + 1) / 2 as median size; picking another scale of a family proposes that
// scale's defaults. Confirming loads the scale into the parameters, which store it, so a profile
// is recomputed from the notebook alone.
//
// Surface probability multiplies the window's scores (each divided by 0.62): a zero score (the
// stop mark scores 0) makes the window's product 0, exactly, and leaves no trace once it has left
// the window. Side-chain flexibility uses its built-in tables (stop, X and unknown letters take
// the tables' column means); its scale file is still required and loaded.
//
// Stored forms, after the sliding-window record: known tables int16 entry; families int16 list
// id, int16 entry, int16 menu id. An entry number that names no entry of its list is refused as
// damage when the list is read.
#pragma once

#include <cstdint>

#include "analyses/protein/SlidingWindow.h"
#include "ui/NameChooser.h"

enum : ClassID_AC {
  kPeptideWindowArgsClassID = 0x20010,
  kTransmembraneHeliceArgsClassID = 0x20011,
  kAntigenicityArgsClassID = 0x20012,
  kHydrophobicityArgsClassID = 0x20013,
  kAccessibleSurfaceArgsClassID = 0x20014,
  kSurroundingHydroArgsClassID = 0x20015,
  kOptimalMatchHydroArgsClassID = 0x20016,
  kUnusedSideChainProtrusionArgsClassID = 0x20017,
  kSignalSequenceArgsClassID = 0x20018,
  kSurfaceProbabilityArgsClassID = 0x20019,
  kKnownTableArgsClassID = 0x2002C,
  kClassOfTableArgsClassID = 0x2002D,
  kSideChainProtrusionArgsClassID = 0x20032,
  kHydrationPotentialArgsClassID = 0x20033,
  kBuriedMembraneArgsClassID = 0x20034,
  kProteinInteriorArgsClassID = 0x20035,
  kSideFlexibilityArgsClassID = 0x20036,
  kAminoMobilityArgsClassID = 0x20037,
  kTemperatureFactorArgsClassID = 0x20038,
  kHydroMomentArgsClassID = 0x20039,
};

constexpr ResType kTableListType = 'tLis';
constexpr ResID kKnownScalesList = 20000;
constexpr ResID kAntigenicityScalesList = 20001;
constexpr ResID kHydropathyScalesList = 20002;
constexpr ResID kTransmembraneScalesList = 20003;
// Messages of a missing scale file (string list 23000): when the panel opens, when it is confirmed.
constexpr int16_t kScaleMissingOnOpen = 2;
constexpr int16_t kScaleMissingOnConfirm = 3;

struct TableListEntry {
  Str255 name;
  int16_t window = 0;
  int16_t reference = 0;
};

// Entry n (from 1) of the 'tLis' resource; a missing resource throws the resource error (-192
// when there is none), an entry beyond the resource's end throws badFileFormat.
TableListEntry ReadTableListEntry(ResID listID, int16_t entry);
// Whether the scale file of the name is in the shipped tables (with ".tb9" when missing).
bool ScaleFileExists(const Str255& name);

class TPeptideWindowArgs : public TSlidingWindowArgs {
 public:
  TPeptideWindowArgs();
  QL_ARGS_VARIANT_COPYING(TPeptideWindowArgs, TSlidingWindowArgs, kPeptideWindowArgsClassID)
  void UpdateView() override;
  Str255 GetProfileTitle() const override { return "Sliding Window"; }
};

class TKnownTableArgs : public TSlidingWindowArgs {
 public:
  TKnownTableArgs() = default;
  explicit TKnownTableArgs(int16_t entry) : fEntry(entry) {}
  TKnownTableArgs(const TKnownTableArgs& other, TEventHandler* handler)
      : TSlidingWindowArgs(other, handler), fEntry(other.fEntry) {}
  QL_ARGS_COPYING(TKnownTableArgs, kKnownTableArgsClassID)
  Str255 GetTableName() override;
  void UpdateView() override;
  void UpdateFromView() override;
  bool Validate() override;
  int32_t CheckAvailability() override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;

  int16_t fEntry = 0;
};

class TClassOfTableArgs : public TSlidingWindowArgs {
 public:
  TClassOfTableArgs() = default;
  TClassOfTableArgs(int16_t listID, Str255 title) : fMenuID(listID), fListID(listID), fTitle(std::move(title)) {}
  TClassOfTableArgs(const TClassOfTableArgs& other, TEventHandler* handler)
      : TSlidingWindowArgs(other, handler), fMenuID(other.fMenuID), fListID(other.fListID), fEntry(other.fEntry),
        fTitle(other.fTitle) {}
  QL_ARGS_COPYING(TClassOfTableArgs, kClassOfTableArgsClassID)
  Str255 GetTableName() override;
  Str255 GetProfileTitle() const override { return fTitle; }
  void UpdateView() override;
  void UpdateFromView() override;
  bool Validate() override;
  int32_t CheckAvailability() override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;

  int16_t fMenuID = 0;
  int16_t fListID = 0;
  int16_t fEntry = 1;

 private:
  Str255 fTitle;  // the family's profile title (not stored: each class has its own)
};

// The panel of a scale family: the pop-up 'tNam' of the family's scales; picking one proposes its
// window and median size and shows its reference.
class TClassOfTableArgsView : public TAnalysisArgsView {
 public:
  TEventHandler* Clone() override { return new TClassOfTableArgsView(*this); }
  void DidCreateFromResource() override;
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  virtual void SetScaleList(int16_t listID, bool setDefaults);
  virtual void ShowSelectedScale(bool setDefaults);
  int16_t GetListID() const { return fListID; }

 private:
  int16_t fListID = 0;
};

// ---- The profiles ----

#define QL_KNOWN_TABLE_PROFILE(Name, ClassID, Entry)                                                     \
  class Name : public TKnownTableArgs {                                                                   \
   public:                                                                                                \
    Name() : TKnownTableArgs(Entry) {}                                                                    \
    QL_ARGS_VARIANT_COPYING(Name, TKnownTableArgs, ClassID)                                               \
  };

QL_KNOWN_TABLE_PROFILE(TAccessibleSurfaceArgs, kAccessibleSurfaceArgsClassID, 1)
QL_KNOWN_TABLE_PROFILE(TSurroundingHydroArgs, kSurroundingHydroArgsClassID, 2)
QL_KNOWN_TABLE_PROFILE(TSignalSequenceArgs, kSignalSequenceArgsClassID, 3)
QL_KNOWN_TABLE_PROFILE(TOptimalMatchHydroArgs, kOptimalMatchHydroArgsClassID, 4)
QL_KNOWN_TABLE_PROFILE(TSideChainProtrusionArgs, kSideChainProtrusionArgsClassID, 6)
QL_KNOWN_TABLE_PROFILE(TUNUSEDSideChainProtrusionArgs, kUnusedSideChainProtrusionArgsClassID, 6)
QL_KNOWN_TABLE_PROFILE(THydrationPotentialArgs, kHydrationPotentialArgsClassID, 7)
QL_KNOWN_TABLE_PROFILE(TBuriedMembraneArgs, kBuriedMembraneArgsClassID, 8)
QL_KNOWN_TABLE_PROFILE(TProteinInteriorArgs, kProteinInteriorArgsClassID, 9)
QL_KNOWN_TABLE_PROFILE(TAminoMobilityArgs, kAminoMobilityArgsClassID, 11)
QL_KNOWN_TABLE_PROFILE(TTemperatureFactorArgs, kTemperatureFactorArgsClassID, 12)
QL_KNOWN_TABLE_PROFILE(THydroMomentArgs, kHydroMomentArgsClassID, 13)
#undef QL_KNOWN_TABLE_PROFILE

// The window product of the scale's scores over 0.62; no median.
class TSurfaceProbabilityArgs : public TKnownTableArgs {
 public:
  TSurfaceProbabilityArgs() : TKnownTableArgs(5) {}
  QL_ARGS_VARIANT_COPYING(TSurfaceProbabilityArgs, TKnownTableArgs, kSurfaceProbabilityArgsClassID)
  bool AllowsMedian() const override { return false; }
  std::unique_ptr<TDataFilter> MakeFilter(const TPeptideScorer& scorer, TGraphPoints& points,
                                          int32_t position) override;
};

// The flexibility filter with its built-in tables; no median; the y axis is titled "flexibility".
class TSideFlexibilityArgs : public TKnownTableArgs {
 public:
  TSideFlexibilityArgs() : TKnownTableArgs(10) {}
  QL_ARGS_VARIANT_COPYING(TSideFlexibilityArgs, TKnownTableArgs, kSideFlexibilityArgsClassID)
  bool AllowsMedian() const override { return false; }
  std::unique_ptr<TDataFilter> MakeFilter(const TPeptideScorer& scorer, TGraphPoints& points,
                                          int32_t position) override;

 protected:
  Str255 YAxisTitle(const Str255&) const override { return "flexibility"; }
};

#define QL_SCALE_FAMILY(Name, ClassID, List, Title)                                                     \
  class Name : public TClassOfTableArgs {                                                                 \
   public:                                                                                                \
    Name() : TClassOfTableArgs(List, Title) {}                                                            \
    QL_ARGS_VARIANT_COPYING(Name, TClassOfTableArgs, ClassID)                                             \
  };

QL_SCALE_FAMILY(TTransmembraneHeliceArgs, kTransmembraneHeliceArgsClassID, kTransmembraneScalesList, "TM Helix")
QL_SCALE_FAMILY(TAntigenicityArgs, kAntigenicityArgsClassID, kAntigenicityScalesList, "Antigenicity")
QL_SCALE_FAMILY(THydrophobicityArgs, kHydrophobicityArgsClassID, kHydropathyScalesList, "Hydropathy")
#undef QL_SCALE_FAMILY

// Old class names: made as their base, copied and stored as the base.
class TPepWindowArgs : public TPeptideWindowArgs {};
class TTransHeliceArgs : public TTransmembraneHeliceArgs {};
class TOptMatchHydroArgs : public TOptimalMatchHydroArgs {};
class TSurfProbArgs : public TSurfaceProbabilityArgs {};
class TTempFactorArgs : public TTemperatureFactorArgs {};

// Registers the profile classes, the panel view of the families and the profiles' results view.
void RegisterProfileClasses();
