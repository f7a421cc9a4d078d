// The results of the protein cleavage analysis: one row per chosen protease, with the sites where
// its site pattern matched. Sites are written during the run into the scratch stream of their
// protease and stored at its end in one TCleavageMatchList (analyses/protein/ProteinMatches.h);
// entry e is the run's protease e, with or without sites.
//
// Entry layout (big-endian): int32 s, the number of sites; Pstring protease name; s sites in the
// order found (a pattern matching in several lengths from one start makes one site): int32
// position (0-based offset in the input of the first residue the pattern
// matched), int32 cut offset (where the pattern's cut mark lies in the match; 0 without one). The
// cut position of a site is position + cut offset: the first residue after the cut.
//
// Whether the table shows cut positions ("Cut site") or the starts of the recognised patterns
// ("Recognition site") is the results' cut-presentation flag. It is not stored with the results:
// the run's parameters hold the choice, and the results view sets the flag from them whenever it
// takes its run (made, or read with a notebook), so that a reopened notebook shows what was asked.
//
// The table (TProteinCleavageCellDrawer): in the text presentation the columns "Number of sites"
// and the positions as residue numbers in boxes wide enough for nine digits, as many to a line as
// the column holds; in the graphic presentation one column with a residue axis above and a tick
// per site. Every row shows by default; the filter dialog (view 20009, command 21052 of the view)
// sets a minimum and a maximum number of sites and refuses a minimum above the maximum.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "analyses/protein/ProteinMatches.h"
#include "analyses/protein/ProteinTableCells.h"
#include "analyses/dna/RestrictionResultsView.h"

enum : ClassID_AC {
  kCleavageMatchListClassID = 0x40009,
  kProteinCleavageResultsClassID = 0x6000f,
};
constexpr int16_t kCleavageViewKind = kRestrictionViewKind;
constexpr ResID kCleavageFilterView = 20009;

struct CleavageEntryHeader {
  int32_t sites = 0;
  Str255 name;
};

class TCleavageMatchList : public TScratchEntryList {
 public:
  TCleavageMatchList() = default;
  explicit TCleavageMatchList(TBlockStreamDocument* owner) : TScratchEntryList(owner) {}
  ClassID_AC GetClassID() const override { return kCleavageMatchListClassID; }
  CleavageEntryHeader ReadEntry(int32_t entry);
  void ReadNextSite(int32_t& position, int32_t& cutOffset);

 protected:
  TCleavageMatchList(const TCleavageMatchList& other, TBlockStreamDocument* newOwner)
      : TScratchEntryList(other, newOwner) {}
  TDataSet* MakeCopy(TBlockStreamDocument* newOwner) const override;
};

class TProteinCleavageResults : public TScratchTableResults {
 public:
  TProteinCleavageResults() = default;  // for reading: cut presentation
  TProteinCleavageResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title,
                          const ResidueNumbering& numbering, int32_t inputLength);
  TProteinCleavageResults* Clone(TEventHandler* handler) const override;
  ClassID_AC GetClassID() const override { return kProteinCleavageResultsClassID; }
  std::unique_ptr<TResultCellDrawer> MakeCellDrawer() override;
  // The presentation of the cuts is the run's parameter, not stored with the results.
  void AttachRun(TAnalysis& run) override;

  void BeginProteaseEntry(const Str255& name, int32_t protease);
  void RecordSite(int32_t protease, int32_t position, int32_t cutOffset);
  // After the run; while the scratch document exists every entry reads as empty.
  CleavageEntryHeader ReadEntryHeader(int32_t entry);
  void ReadNextSite(int32_t& position, int32_t& cutOffset);
  // The entry's sites in the order found (empty while the scratch document exists).
  void ReadSites(int32_t entry, std::vector<ProteinHit>& sites);
  // The positions shown: cut positions or recognition starts, by the flag.
  std::vector<int64_t> ShownPositions(int32_t entry);
  TCleavageMatchList* GetMatchList() const { return static_cast<TCleavageMatchList*>(GetEntryList()); }
  int32_t CountEntries() const { return GetMatchList()->CountEntries(); }

  bool fCutPresentation = true;

 protected:
  TProteinCleavageResults(const TProteinCleavageResults& other, TBlockStreamDocument* newOwner)
      : TScratchTableResults(other, newOwner), fCutPresentation(other.fCutPresentation) {}
  bool IsOwnMatchList(const TDataSet* set) const override;
};

// The hit callback of the cleavage matchers (their data is the results).
void CleavageHitCallback(void* results, int32_t protease, int32_t position, int32_t cutOffset, const Str255& matched);

class TProteinCleavageCellDrawer : public THitTableDrawer {
 public:
  // Every row shows by default; a minimum above the maximum is refused (view 20009).
  explicit TProteinCleavageCellDrawer(TProteinCleavageResults* results)
      : THitTableDrawer(results, HitCountFilter{false, false, 1, 100}, kCleavageFilterView,
                        FilterBounds::MinimumNotAboveMaximum) {}
  int16_t GetRowHeight(TableCell cell, const CellTextStyle& style) override;
  int16_t MeasureCell(TableCell cell, const CellTextStyle& style, bool& last) override;
  void GetCellString(TableCell cell, Str255& text) override;

  CleavageEntryHeader ReadRowEntry(int32_t row);
  // Residue numbers a line of a column of that width holds (at least 1).
  int32_t NumbersPerLine(int16_t columnWidth, const CellTextStyle& style);
  // The width of the box each position of a row stands in.
  int16_t NumberBoxWidth(const CellTextStyle& style);

 protected:
  int32_t CountEntries() override { return Results()->CountEntries(); }
  int32_t EntryHits(int32_t entry) override { return Results()->ReadEntryHeader(entry).sites; }
  Str255 EntryName(int32_t entry) override { return Results()->ReadEntryHeader(entry).name; }
  Str255 ColumnTitle(int32_t column) override;
  void DrawBodyCell(int32_t entry, int32_t column, const Rect& rect, const CellTextStyle& style,
                    int16_t justification) override;

 private:
  TProteinCleavageResults* Results() const { return static_cast<TProteinCleavageResults*>(fResults); }
};

// Cleavage tables are shown by the restriction results view (view kind 34); the view's class
// name of earlier versions is kept so that their notebooks load.
class TProteinCleavageResultsView : public TRestrictionResultsView {
 public:
  TProteinCleavageResultsView() = default;
  TProteinCleavageResultsView(const TProteinCleavageResultsView& other, TEventHandler* handler)
      : TRestrictionResultsView(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TProteinCleavageResultsView(*this, handler); }
};

// The results' class name of older versions, kept so that their documents load.
class TCleavageResults : public TProteinCleavageResults {};

void RegisterCleavageResultsClasses();
