// The results of the PROSITE analyses (the motif search over chosen database motifs and the find
// of one typed pattern): one row per pattern searched, with its hits. Hits are written during the
// run into the scratch stream of their pattern and stored at its end in one TPrositeMatchList
// (analyses/protein/ProteinMatches.h); entry e of the list is pattern e of the run, whether or not
// it matched.
//
// A hit is one occurrence: where a pattern with ranges matches in several lengths from one start,
// the hit is the longest, as a greedy search (EMBOSS patmatmotifs, say) finds it.
//
// Entry layout (big-endian): int32 h, the number of hits; int32 entry number (the motif's 1-based
// position in the index of "PrositeData.ls2", 1 for a pattern find); Pstring name (empty for a
// pattern find); Pstring pattern as searched; then h hits in the order found: int32 position (the
// 0-based offset in the input of the hit's first residue) and Pstring matched text.
//
// The table (TPrositeCellDrawer): a row per pattern with at least one hit (the filter's default;
// its dialog 20011 sets a minimum and a maximum number of hits); in the text presentation the
// columns "First aa" (residue numbers) and "Matching sequence" (the pattern on the first line,
// then one matched text per hit); in the graphic presentation one column with a residue axis above
// and a tick per hit along a line standing for the sequence. The view (TPrositeResultsView) adds
// the documentation of the selected rows (21051; a motif search's only, as a pattern find's row is
// the user's own pattern) and the filter (21052).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "analyses/protein/ProteinMatches.h"
#include "analyses/protein/ProteinTableCells.h"
#include "analysis/TableResultsView.h"

class TLocationList;

enum : ClassID_AC {
  kPrositeMatchListClassID = 0x40008,
  kPrositeResultsClassID = 0x6000e,
};
enum : CommandNumber {
  cShowMotifDocumentation = 21051,
};
// View kinds: the pattern find's and the motif search's results.
constexpr int16_t kPatternFindViewKind = 32;
constexpr int16_t kMotifSearchViewKind = 33;
constexpr ResID kPrositeFilterView = 20011;
constexpr ResID kPrositeDocumentationView = 32003;

struct PrositeEntryHeader {
  int32_t hits = 0;
  int32_t entryNumber = 0;
  Str255 name;
  Str255 pattern;
};

class TPrositeMatchList : public TScratchEntryList {
 public:
  TPrositeMatchList() = default;
  explicit TPrositeMatchList(TBlockStreamDocument* owner) : TScratchEntryList(owner) {}
  ClassID_AC GetClassID() const override { return kPrositeMatchListClassID; }
  // The header of entry e; its hits are then read one by one, exactly as many as it holds.
  PrositeEntryHeader ReadEntry(int32_t entry);
  void ReadNextHit(int32_t& position, Str255& text);

 protected:
  TPrositeMatchList(const TPrositeMatchList& other, TBlockStreamDocument* newOwner)
      : TScratchEntryList(other, newOwner) {}
  TDataSet* MakeCopy(TBlockStreamDocument* newOwner) const override;
};

class TPrositeResults : public TScratchTableResults {
 public:
  TPrositeResults() = default;  // for reading
  // Made for a run over an input of that length.
  TPrositeResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title, const ResidueNumbering& numbering,
                  int32_t inputLength);
  TPrositeResults* Clone(TEventHandler* handler) const override;
  ClassID_AC GetClassID() const override { return kPrositeResultsClassID; }
  // The hit count of entry 1 as the summary text; the hits' positions into the locations, with
  // the input length as their sequence length.
  void CollectSummary(Str255& countText, TLocationList* locations) override;
  std::unique_ptr<TResultCellDrawer> MakeCellDrawer() override;

  // During the run: pattern p's entry is begun (also for a pattern that will not match), then its
  // hits recorded.
  void BeginPatternEntry(const Str255& name, int32_t pattern, int16_t entryNumber, const Str255& patternText);
  void RecordHit(int32_t pattern, int32_t position, const Str255& matched);
  // After the run. While the scratch document exists every entry reads as empty.
  PrositeEntryHeader ReadEntryHeader(int32_t entry);
  void ReadNextHit(int32_t& position, Str255& text);
  // The entry's hits, read in the order found.
  void ReadHits(int32_t entry, std::vector<ProteinHit>& hits);
  TPrositeMatchList* GetMatchList() const { return static_cast<TPrositeMatchList*>(GetEntryList()); }
  int32_t CountEntries() const { return GetMatchList()->CountEntries(); }

 protected:
  TPrositeResults(const TPrositeResults& other, TBlockStreamDocument* newOwner) : TScratchTableResults(other, newOwner) {}
  bool IsOwnMatchList(const TDataSet* set) const override;
};

// The hit callback of the PROSITE matchers (their data is the results); the cut offset is not
// kept.
void PrositeHitCallback(void* results, int32_t pattern, int32_t position, int32_t cutOffset, const Str255& matched);

class TPrositeCellDrawer : public THitTableDrawer {
 public:
  // A new table shows the patterns with at least one hit; minimum and maximum are taken as they
  // are (view 20011).
  explicit TPrositeCellDrawer(TPrositeResults* results)
      : THitTableDrawer(results, HitCountFilter{true, false, 1, 0}, kPrositeFilterView, FilterBounds::Unchecked) {}
  int16_t GetRowHeight(TableCell cell, const CellTextStyle& style) override;
  int16_t MeasureCell(TableCell cell, const CellTextStyle& style, bool& last) override;
  void GetCellString(TableCell cell, Str255& text) override;

  // The header of the entry shown in displayed row n (empty when none is).
  PrositeEntryHeader ReadRowEntry(int32_t row);

 protected:
  int32_t CountEntries() override { return Results()->CountEntries(); }
  int32_t EntryHits(int32_t entry) override { return Results()->ReadEntryHeader(entry).hits; }
  Str255 EntryName(int32_t entry) override { return Results()->ReadEntryHeader(entry).name; }
  Str255 ColumnTitle(int32_t column) override;
  void DrawBodyCell(int32_t entry, int32_t column, const Rect& rect, const CellTextStyle& style,
                    int16_t justification) override;

 private:
  TPrositeResults* Results() const { return static_cast<TPrositeResults*>(fResults); }
};

class TPrositeResultsView : public TTableResultsView {
 public:
  TPrositeResultsView() = default;
  TPrositeResultsView(const TPrositeResultsView& other, TEventHandler* handler) : TTableResultsView(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override;
  void EnableMenuCommands() override;
  bool HandleMenuCommand(CommandNumber command) override;
  int32_t GetMinimumPartHeight() override { return 44; }
  // The entries of the selected rows, each once, in row order.
  std::vector<int32_t> SelectedEntries();

 private:
  // The results shown when they are a motif search's (the documentation command is for database
  // motifs only); null for a pattern find's.
  TPrositeResults* MotifSearchResults();
};

// Shows the documentation of entry e of the results: the motif's name is checked against the motif files installed now, so that files replaced since
// the run show the documentation of the same motif, or none, never another motif's.
void ShowPrositeEntryDocumentation(TPrositeResults& results, int32_t entry);
// The window of documentation (view 32003) titled with the motif's name; false when the data file
// is missing (already reported).
bool ShowPrositeDocumentation(int32_t entryNumber, const Str255& expectedName = Str255());

// The match list's class name of older versions, kept so that their documents load.
class TPSMatchList : public TPrositeMatchList {};

void RegisterPrositeResultsClasses();
