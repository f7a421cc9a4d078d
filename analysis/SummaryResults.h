// Summary results: when an analysis runs in summary mode over many input sequences, the run keeps
// one table row per sequence in a single TSummaryResults instead of one result per sequence: the
// sequence's name, a short text from that sequence's result (for the find analyses, the number
// of hits) and, for pattern-find analyses, a map of where the hits lie (drawn from a list of hit
// positions per row). A copy of every summarised sequence's reference is kept, so that the view
// can open, analyse again or describe those sequences later.
//
// Stored forms (big-endian):
//   TLocationList (0x10011): int16 element size (4), int16 index shift (2), int32 growth (8),
//     int32 sequence length, int32 count, count int32 positions (0-based).
//   TSummaryList (0x10012): the same array header, int32 count, count object records of
//     TLocationList (another class reads as an empty slot).
//   TSummaryResults (0x60015): the text table results, then the summary list and the reference
//     list as object records (the empty record for none; another class reads as none).
// Counts are checked against what the stream holds before anything is sized.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/Analysis.h"
#include "analysis/ResultCellDrawers.h"
#include "analysis/TableResults.h"
#include "app/Copyable.h"

class TSequenceReferenceList;

enum : ClassID_AC {
  kLocationListClassID = 0x10011,
  kSummaryListClassID = 0x10012,
  kSummaryResultsClassID = 0x60015,
};
// The view kind of summary tables (view resource 27020).
constexpr int16_t kSummaryViewKind = 36;
// Summary tables of pattern finds have the column of hit maps.
constexpr int32_t kSummaryMapColumn = 3;

class TLocationList : public TObject, public MCopyable, public MStreamable_AC {
 public:
  TLocationList() = default;
  TLocationList* Clone(TEventHandler* handler) const override;
  ClassID_AC GetStreamSignature() const override { return kLocationListClassID; }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;

  void Append(int32_t position) { fPositions.push_back(position); }
  void Clear() { fPositions.clear(); }
  int32_t GetCount() const { return int32_t(fPositions.size()); }
  int32_t At(int32_t index) const { return fPositions[size_t(index)]; }  // from 0
  const std::vector<int32_t>& Positions() const { return fPositions; }
  int32_t GetSequenceLength() const { return fSequenceLength; }
  void SetSequenceLength(int32_t length) { fSequenceLength = length; }

 private:
  std::vector<int32_t> fPositions;
  int32_t fSequenceLength = 0;
};

class TSummaryList : public TObject, public MCopyable, public MStreamable_AC {
 public:
  TSummaryList() = default;
  TSummaryList* Clone(TEventHandler* handler) const override;
  ClassID_AC GetStreamSignature() const override { return kSummaryListClassID; }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;

  int32_t GetCount() const { return int32_t(fElements.size()); }
  // Element n from 1; null for an empty slot or n outside the list.
  TLocationList* At(int32_t n) const;
  void Append(std::unique_ptr<TLocationList> element) { fElements.push_back(std::move(element)); }
  void Replace(int32_t n, std::unique_ptr<TLocationList> element) { fElements[size_t(n - 1)] = std::move(element); }

 private:
  std::vector<std::unique_ptr<TLocationList>> fElements;
};

class TSummaryResults : public TTextTableResults, public MSummaryResults {
 public:
  TSummaryResults();  // for reading
  // A table of rows x columns whose column titles are texts 1 to 3 of string list 29003, a
  // summary list when there are more than 2 columns, and no references yet.
  TSummaryResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title, int32_t rows, int32_t columns);
  ~TSummaryResults() override;

  TSummaryResults* Clone(TEventHandler* handler) const override;
  ClassID_AC GetClassID() const override { return kSummaryResultsClassID; }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;
  void AddMemorySize(int64_t& memory, int64_t& disk, bool deep) override;
  std::unique_ptr<TResultCellDrawer> MakeCellDrawer() override;
  // The summary table shows no row-title pane.
  bool ShowsRowTitles() override { return false; }

  // One row for the next summarised sequence: its name, the text and (for pattern finds) a copy
  // of the locations. More rows than the table holds is the logic error.
  void AddSequenceRow(const TSequenceReference& reference, const Str255& text, const TLocationList* locations);
  // The framework's collecting step: the result's summary text and locations, then the row.
  void AddRowFromResult(const TSequenceReference& reference, TNotebookResults& result) override;

  TSummaryList* GetSummaryList() const { return fSummaryList.get(); }
  TSequenceReferenceList* GetReferences() const { return fReferences.get(); }
  int32_t CountSummarisedSequences() const;

 protected:
  TSummaryResults(const TSummaryResults& other, TBlockStreamDocument* newOwner);

 private:
  std::unique_ptr<TSummaryList> fSummaryList;
  std::unique_ptr<TSequenceReferenceList> fReferences;
};

// The drawer of summary tables: the map column (3) draws each row's hits along a line; the text
// columns are measured on every row.
class TSummaryCellDrawer : public TTextResultCellDrawer {
 public:
  TSummaryCellDrawer(TSummaryResults* results, TTextTableData* table) : TTextResultCellDrawer(results, table) {}
  void DrawCell(TableCell cell, const Rect& rect, const CellTextStyle& style, uint32_t extraStyleBits,
                int16_t justification) override;
  int16_t GetRowHeight(TableCell cell, const CellTextStyle& style) override;
  int16_t MeasureCell(TableCell cell, const CellTextStyle& style, bool& last) override;
  // A line through the middle of the cell and a short upward stroke at each hit, placed by its
  // position along the sequence's length; nothing for a row without locations.
  void DrawLocationsCell(int32_t row, const Rect& rect);

 private:
  static bool IsMapCell(TableCell cell) { return cell.row >= 1 && cell.column == kSummaryMapColumn; }
};

// The maker the framework calls for summary runs (installed with SetSummaryResultsMaker).
TAnalysisResults* MakeSummaryResults(TBlockStreamDocument* owner, const Str255& title, int32_t rows, int32_t flags);

void RegisterSummaryResultsClasses();
