// Table results: the result objects of analyses whose output is a table (restriction maps, finds,
// cleavage sites, compositions, physical characteristics, summaries). They are notebook results:
// they live in the run's results list, make their results view in the notebook and are stored
// with it. TTableResults holds what every result table needs besides its cells: a display mode
// (0 or 1) with a list of stored column widths for each mode, the residue numbering of the run's
// input and a residue axis format for tables that draw positions along the analysed sequence.
// What the cells show is decided by a cell drawer the results make (analysis/ResultCellDrawers.h).
// TTextTableResults keep their cells as texts in a TTextTableData, filled with SetCellText.
//
// Column widths: element n of a list is the width in pixels of column n (column 0 holds the row
// titles); a column beyond the end of the list has width 0, which means none is stored.
//
// Stored form (big-endian), after the notebook-results part: byte display mode (any non-zero
// value reads as 1); int32 residue count; the numbering as three int32 (first residue number,
// length of the first part, number at which the range continues); only in streams of version 7
// or older the title format (an object record that replaces the notebook part's); the residue
// axis format as an object record (the empty record for none; another class reads as none); the
// mode-1 widths, then the mode-0 widths, each int32 count and count int16. Streams older than
// 0x01508000 store each list as int32 count, int32 byte length and that many bytes holding the
// 16-bit values. TTextTableResults then store their table as an object record.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/AnalysisResults.h"
#include "analysis/SequenceInputStream.h"

class TAnalysis;
class TResidueAxisFormat;
class TResultCellDrawer;
class TTextTableData;

enum : ClassID_AC {
  kTableResultsClassID = 0x60004,
  kTextTableResultsClassID = 0x60005,
};
// The first stream version whose width lists are plain int16 arrays.
constexpr int32_t kFirstPlainWidthListVersion = 0x01508000;

using TableColumnList = std::vector<int16_t>;

class TTableResults : public TNotebookResults {
 public:
  TTableResults();  // for reading: mode 0, residue count 0, default numbering, no axis format
  TTableResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title, int32_t residueCount,
                const ResidueNumbering& numbering);
  ~TTableResults() override;

  TTableResults* Clone(TEventHandler* handler) const override;
  ClassID_AC GetClassID() const override { return kTableResultsClassID; }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;
  void AddMemorySize(int64_t& memory, int64_t& disk, bool deep) override;

  // A new drawer of the result table (the caller owns it).
  virtual std::unique_ptr<TResultCellDrawer> MakeCellDrawer();
  virtual bool ShowsRowTitles() { return true; }
  virtual bool DrawsCellLines() { return true; }
  virtual bool DrawsTitleLines() { return true; }
  // A results view showing the run hands it here: results whose table is drawn from the run's
  // parameters, which they do not store themselves, take those parameters.
  virtual void AttachRun(TAnalysis& run) { (void)run; }

  uint8_t GetDisplayMode() const { return fDisplayMode; }
  // Flips the mode; the widths stored for each mode stay.
  void ToggleDisplayMode() { fDisplayMode = fDisplayMode != 0 ? 0 : 1; }
  int32_t GetResidueCount() const { return fResidueCount; }
  const ResidueNumbering& GetNumbering() const { return fNumbering; }
  TResidueAxisFormat* GetAxisFormat() const { return fAxisFormat.get(); }

  // The current mode's list: storing beyond its end grows it with zeros; asking beyond it
  // answers 0.
  void SetStoredColumnWidth(int32_t column, int16_t width);
  int16_t GetStoredColumnWidth(int32_t column) const;
  const TableColumnList& GetStoredWidths(uint8_t mode) const { return mode != 0 ? fWidths1 : fWidths0; }
  // Empties both lists.
  void ClearStoredWidths();

 protected:
  TTableResults(const TTableResults& other, TBlockStreamDocument* newOwner);
  void SetInitialDisplayMode(uint8_t mode) { fDisplayMode = mode; }

 private:
  TableColumnList& CurrentWidths() { return fDisplayMode != 0 ? fWidths1 : fWidths0; }

  uint8_t fDisplayMode = 0;
  int32_t fResidueCount = 0;
  TableColumnList fWidths1;
  TableColumnList fWidths0;
  ResidueNumbering fNumbering;
  std::unique_ptr<TResidueAxisFormat> fAxisFormat;
};

class TTextTableResults : public TTableResults {
 public:
  TTextTableResults();  // for reading: no table
  // Residue count 1, the default numbering, a table of rows x columns, mode 1.
  TTextTableResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title, int32_t rows, int32_t columns);
  ~TTextTableResults() override;

  TTextTableResults* Clone(TEventHandler* handler) const override;
  ClassID_AC GetClassID() const override { return kTextTableResultsClassID; }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;
  void AddMemorySize(int64_t& memory, int64_t& disk, bool deep) override;
  std::unique_ptr<TResultCellDrawer> MakeCellDrawer() override;

  // Row 0 sets the column's title, column 0 (below row 0) the row's title, any other cell its
  // text; rows and columns count from 1. Nothing without a table.
  void SetCellText(int32_t column, int32_t row, const Str255& text);
  // Deletes the table's last row.
  virtual void RemoveLastRow();
  TTextTableData* GetTable() const { return fTable.get(); }

 protected:
  TTextTableResults(const TTextTableResults& other, TBlockStreamDocument* newOwner);

 private:
  std::unique_ptr<TTextTableData> fTable;
};

void RegisterTableResultsClasses();
