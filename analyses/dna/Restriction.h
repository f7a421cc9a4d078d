// The restriction map: every site of a chosen set of restriction enzymes in one DNA sequence,
// with each enzyme's overhang kind and, per site, its position and the position of the cut on the
// given strand; shown as a table of one row per enzyme (a map of its sites under a residue axis,
// or the number of its sites and their cut positions).
//
// The enzymes come from an enzyme list file (analyses/dna/EnzymeList.h) chosen with its names in
// the name chooser. A run scans the sequence once per batch of at most 100 enzymes, testing every
// position against the sites of the batch. Each chosen name is paired with the file's record of
// the same name; a chosen name the file lacks (the file changed after the choice) keeps its row,
// marked as not in the list (kind 0), and never takes another enzyme's site.
//
// Site values, with p the 0-based scan position and len the site's length: a site read on the
// given strand is stored at p with its cut at p + top cut; one read on the complementary strand
// (tested only for sites that are not palindromes, and only where the given strand did not
// match) at p + len with its cut at p + len - bottom cut. Both are 0-based positions on the given
// strand: the residue at the cut is the first one after it. On a whole circular sequence they are
// taken round the origin into 0 ... length - 1 (a site across the origin is found at its position
// near the end). A linear sequence, and a range of a circular one (a part of a circle is linear),
// is not joined end to start, and its cuts lie within 1 ... length - 1: an enzyme that cuts
// outside its site may find a site near an end whose cut falls at or beyond that end, which does
// not cut this molecule; the site is kept (the map shows it, it counts) with the cut
// kNoCutInMolecule, and the table lists no cut for it.
//
// While a run accumulates, each enzyme's sites go into a stream of a scratch document (stream
// index + 3: int32 site count, int16 overhang kind, the name as a length-prefixed string, then
// per site int32 position and int32 cut); the writes are gathered in memory and made in pieces.
// At the end the streams are copied in enzyme order into the match list, an indexed data set of
// the notebook. Until then every entry reads as an empty name without sites.
//
// Stored forms (big-endian):
//   TDnaRestrictionArgs     the parameters' record, int16 display mode, the enzyme file's name
//                           (length-prefixed), the chosen names as an object record (0x10007)
//   TDnaRestrictionResults  the table results' record (the match list is its first data set;
//                           files of version 0x01506000 or older hold it as an object record
//                           after the table record)
//   TRestrictionMatchList   the indexed stream's record, int32 next entry, int32 sites left
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "analyses/dna/EnzymeList.h"
#include "analysis/AnalysisArgs.h"
#include "analysis/DataSets.h"
#include "analysis/ResultCellDrawers.h"
#include "analysis/TableResults.h"
#include "analyses/dna/RestrictionResultsView.h"
#include "sequence/SearchPattern.h"

class TAbstractSequenceStream;
class TAnalysis;
class TBlockStreamDocument;

enum : ClassID_AC {
  kRestrictionMatchListClassID = 0x4000a,
  kDnaRestrictionArgsClassID = 0x2001a,
  kDnaRestrictionResultsClassID = 0x60006,
};

constexpr int32_t kRestrictionAnalysisID = 21;
// Display modes of the parameters: the map of drawn sites, or the table of cut sites.
enum : int16_t { kRestrictionMapDisplay = 1, kCutSiteDisplay = 2 };
// The kind of an enzyme that the list file did not hold.
constexpr int16_t kEnzymeNotInList = 0;
// The cut stored for a site whose cut falls outside a linear molecule; every stored cut below 0
// is none.
constexpr int32_t kNoCutInMolecule = -1;
inline bool IsCutOfLinearMolecule(int64_t cut, int32_t length) { return cut >= 1 && cut <= int64_t(length) - 1; }
inline bool IsStoredCut(int32_t cut) { return cut >= 0; }
// Enzymes scanned for in one pass over the sequence.
constexpr int32_t kEnzymesPerBatch = 100;
// The dialog of the row filter of restriction results.
constexpr ResID kRestrictionFilterView = 20010;
// Texts of the restriction results (string list 21010): 1 "Number of sites", 2 "Cut site",
// 3 "Recognition site" (measures the cut column), 4 what a row of an enzyme the list file did not
// hold says, 5 the widest number ("000000000"), 6 the row title column's measure ("XXXXXXXXX"),
// 7 what ends a cell that cannot show every cut, 8 what follows the name of an enzyme taken out of
// the choice, 9 the failure to read the enzyme list.
constexpr ResID kRestrictionStrings = 21010;
// The largest height a table row can have: what lies below is reached by copying the row.
constexpr int16_t kTallestRestrictionRow = 32000;

// One enzyme of a batch: its record's site as a search pattern with its cuts; found is false for
// a chosen name the list file did not hold.
struct RestrictionSite {
  SearchPattern pattern;
  int16_t topCut = 0;
  int16_t bottomCut = 0;
  bool found = false;
};

// ---- The match list ------------------------------------------------------------------------------

class TRestrictionMatchList : public TIndexedStream {
 public:
  TRestrictionMatchList();  // for reading; next entry 1
  explicit TRestrictionMatchList(TBlockStreamDocument* owner);
  ClassID_AC GetClassID() const override { return kRestrictionMatchListClassID; }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;

  // The scratch document's streams above id 3, in ascending id, become the entries; with an
  // analysis, progress is reported and the run yields every 20 streams.
  void CopyEntriesFrom(TBlockStreamDocument& scratch, TAnalysis* analysis);
  int32_t CountEntries() const { return fNextEntry - 1; }
  // Entry k (from 1): its site count, overhang kind and name; the sites follow through
  // ReadNextSite, which answers false once they are all read. A damaged entry fails with
  // badFileFormat.
  void ReadEnzymeEntry(int32_t k, Str255& name, int16_t& kind, int32_t& count);
  bool ReadNextSite(int32_t& position, int32_t& cut);

 protected:
  TRestrictionMatchList(const TRestrictionMatchList& other, TBlockStreamDocument* newOwner);
  TDataSet* MakeCopy(TBlockStreamDocument* newOwner) const override;

 private:
  int32_t fNextEntry = 1;
  int32_t fSitesLeft = 0;
};

// ---- The results ---------------------------------------------------------------------------------

class TDnaRestrictionResults : public TTableResults {
 public:
  TDnaRestrictionResults();  // for reading: the cut-site table, no scratch document, no match list
  // Accumulating: a scratch document and an empty match list in the owner; the map display.
  TDnaRestrictionResults(TBlockStreamDocument* owner, const Str255& title, int32_t inputLength,
                         const ResidueNumbering& numbering, bool circular);
  ~TDnaRestrictionResults() override;

  TDnaRestrictionResults* Clone(TEventHandler* handler) const override;
  ClassID_AC GetClassID() const override { return kDnaRestrictionResultsClassID; }
  void ReadFrom(CStream_AC& stream) override;
  std::unique_ptr<TResultCellDrawer> MakeCellDrawer() override;
  // Lines between the cells of the cut-site table, none on the map.
  bool DrawsCellLines() override { return HasTextCells(); }
  bool DrawsTitleLines() override { return HasTextCells(); }

  // The cut-site table (display mode 2) shows text; the map draws.
  bool HasTextCells() const { return GetDisplayMode() != 0; }
  void SetTextCells(bool text) { SetInitialDisplayMode(text ? 1 : 0); }

  // ---- Accumulating ----
  virtual void AddEnzyme(const Str255& name, int32_t index, int16_t kind);
  virtual void AddSite(int32_t index, int32_t position, int32_t cut);
  // The sites gathered in memory go into their scratch streams.
  void FlushSites();
  // The scratch streams become the match list's entries and the scratch document goes.
  void FinishSites(TAnalysis* analysis);
  bool IsAccumulating() const { return fScratch != nullptr; }

  // ---- Reading (an empty name, kind 0 and no sites while accumulating) ----
  virtual void ReadEnzymeEntry(int32_t k, Str255& name, int16_t& kind, int32_t& count);
  virtual bool ReadNextSite(int32_t& position, int32_t& cut);
  int32_t CountEnzymes() const;
  TRestrictionMatchList* GetMatchList() const;

 protected:
  TDnaRestrictionResults(const TDnaRestrictionResults& other, TBlockStreamDocument* newOwner);

 private:
  void WritePendingSites(int32_t index);

  std::unique_ptr<TBlockStreamDocument> fScratch;
  // Per enzyme index (from 1): position and cut pairs not yet in the scratch stream.
  std::vector<std::vector<int32_t>> fPending;
  int32_t fInputLength = 0;
  bool fCircular = false;
};

// ---- The parameters ------------------------------------------------------------------------------

class TDnaRestrictionArgs : public TAnalysisArgs {
 public:
  TDnaRestrictionArgs();
  TDnaRestrictionArgs(const TDnaRestrictionArgs& other, TEventHandler* handler);
  ~TDnaRestrictionArgs() override;
  QL_ARGS_COPYING(TDnaRestrictionArgs, kDnaRestrictionArgsClassID)
  void UpdateView() override;
  void UpdateFromView() override;
  bool Validate() override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;
  void CreateResults() override;
  void Compute() override;
  void CleanUp() override;

  // Chosen names whose record in the enzyme file has an empty site are taken out of the choice,
  // each after an alert naming it.
  void CheckChosenSites();
  // The site records of chosen names first ... last (from 1), in that order, each paired with
  // the file's record of its name.
  void LoadEnzymeBatch(int32_t first, int32_t last);
  const std::vector<RestrictionSite>& GetSiteRecords() const { return fSites; }

  TEnzymeList& GetChosen() { return *fChosen; }
  const TEnzymeList& GetChosen() const { return *fChosen; }
  Str255 fEnzymeFile;
  int16_t fDisplayMode = kRestrictionMapDisplay;

 private:
  // One pass over the input for the batch's site records.
  void ScanBatch(TAbstractSequenceStream& input, bool circular);

  std::unique_ptr<TEnzymeList> fChosen;
  std::vector<RestrictionSite> fSites;          // run-time
  TDnaRestrictionResults* fResults = nullptr;   // run-time; owned by the run's results list
  int32_t fBatchStart = 0;                      // run-time
};

// ---- The table ------------------------------------------------------------------------------------

// What the result table of a restriction map asks of its cells. Rows are the enzymes the filter
// lets through (by number of sites and by overhang kind; the filter lives only in the drawer and
// starts by showing every enzyme). The map has one column: a grey line along the sequence with a
// tick at every site, under the residue axis. The cut-site table has two: the number of sites and
// the residue numbers of the cut positions, as many to a line as the column's stored width holds
// ("000000000" wide each); a copy joins them with "/".
class TDnaRestrictionCellDrawer : public TResultCellDrawer {
 public:
  explicit TDnaRestrictionCellDrawer(TDnaRestrictionResults* results);

  int32_t CountRows() override;
  bool IsRowShown(int32_t row) override;
  int32_t CountColumns() override;
  bool DrawsPlainText() override { return false; }
  bool EditDrawOptions() override { return ShowOptionsDialog(); }
  void DrawCell(TableCell cell, const Rect& rect, const CellTextStyle& style, uint32_t extraStyleBits,
                int16_t justification) override;
  int16_t GetRowHeight(TableCell cell, const CellTextStyle& style) override;
  int16_t MeasureCell(TableCell cell, const CellTextStyle& style, bool& last) override;
  void GetCellString(TableCell cell, Str255& text) override;

  // rect.left + width x position / the input's length (64-bit), as a pixel.
  int16_t PositionToPixel(const Rect& rect, int32_t position) const;
  // Shown row n: its enzyme's entry, the match list's cursor left at its sites (an empty entry
  // when no row is shown).
  void GetRowData(int32_t n, Str255& name, int16_t& kind, int32_t& count);
  void DrawRowTitle(TableCell cell, const Rect& rect, int16_t justification);
  void DrawSitesCell(TableCell cell, const Rect& rect, const CellTextStyle& style, int16_t justification);
  void DrawColumnTitle(TableCell cell, const Rect& rect, const CellTextStyle& style, int16_t justification);
  // The filter dialog (20010); answers whether it was confirmed (the filter then changed).
  bool ShowOptionsDialog();

  struct Filter {
    bool useMinimum = false;
    bool useMaximum = false;
    int32_t minimum = 1;
    int32_t maximum = 100;
    bool show5Prime = true;
    bool show3Prime = true;
    bool showBlunt = true;
  };
  const Filter& GetFilter() const { return fFilter; }
  // A new filter; the shown rows are made again on their next use.
  void SetFilter(const Filter& filter);

 private:
  bool IsCutSiteTable() const;
  int32_t CutNumber(int32_t cut) const;
  // The cuts among the sites of the row read last (its sites are read to their end).
  int32_t CountCuts();
  int32_t NumbersPerLine(int32_t width, const CellTextStyle& style) const;
  // The width of the box each cut position of a row stands in.
  int16_t NumberBoxWidth(const CellTextStyle& style) const;
  void DrawCutSites(TableCell cell, const Rect& rect, const CellTextStyle& style, int16_t justification,
                    const Str255& name, int16_t kind, int32_t count);

  TDnaRestrictionResults* fResults;  // not owned
  Filter fFilter;
};

// Older class names, kept so that older documents load.
class TRestrictionArgs : public TDnaRestrictionArgs {};
class TRestrictionResults : public TDnaRestrictionResults {};

// Registers the restriction map's classes (the enzyme list, the parameters, the results, the
// match list and the results view, with the older names).
void RegisterRestrictionClasses();
