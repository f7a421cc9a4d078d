// The cell table model every table of the program keeps its cells in: score and codon tables,
// the result tables of analyses and the table figures of notebooks.
//
// A table is a grid of short texts (at most 255 bytes each, Mac OS Roman) addressed by row and
// column. Row 0 holds the column titles, column 0 the row titles, (0, 0) is the corner; data
// cells run from (1, 1) to (rows, columns). TTableData is the abstract table the views talk to;
// TTextTableData keeps every cell, header cells included, as a length byte and its text, row
// after row, in one growable block.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/Copyable.h"
#include "platform/core/GridDesignator.h"
#include "platform/core/Object.h"
#include "platform/core/PathForward.h"
#include "platform/core/Types.h"

class CStream_AC;
class TFile;

// ---- Cell addresses -------------------------------------------------------------------------

struct TableCell {
  int32_t row = 0;
  int32_t column = 0;
  friend bool operator==(const TableCell&, const TableCell&) = default;
};

constexpr TableCell kZeroTableCell{0, 0};
constexpr TableCell kNullTableCell{-1, -1};  // no cell, and no size

// Builds a cell from its column and row (the argument order the views use).
constexpr TableCell MakeTableCell(int32_t column, int32_t row) { return TableCell{row, column}; }
constexpr TableCell NullTableCell() { return kNullTableCell; }
// Holds each component to the 16-bit range of the grid views.
TableCell ClampTableCell(TableCell cell);
// Pins a cell into the half-open rectangle of cells (top, left, bottom, right).
TableCell PinTableCell(TableCell cell, const GridCellRect& area);

// Status of the cell setters: the text was stored. Any other value means it was refused.
constexpr int8_t kCellTextStored = -1;

// ---- The abstract table ---------------------------------------------------------------------

class TTableData : public TObject, public MCopyable, public MStreamable_AC {
 public:
  static constexpr ClassID_AC kClassID = 0x50000;

  TTableData() = default;
  TTableData(const TTableData&) = default;
  ~TTableData() override = default;

  // A copy of the table (the base makes a new empty abstract table).
  TTableData* Clone(TEventHandler* handler = nullptr) const override;
  virtual ClassID_AC GetClassID() const { return kClassID; }
  ClassID_AC GetStreamSignature() const override { return GetClassID(); }

  virtual void InsertRows(int32_t row, int32_t count);
  virtual void InsertColumns(int32_t column, int32_t count);
  virtual void DeleteRows(int32_t row, int32_t count);
  virtual void DeleteColumns(int32_t column, int32_t count);
  // (rows, columns); the null cell for a table without cells.
  virtual TableCell GetSize() const;
  // Columns first, then rows: growing appends empty cells after the last column and row,
  // shrinking drops the last ones. From the no-size state the header row, header column and
  // corner come into being with the data cells.
  virtual void SetSize(TableCell size);

  virtual void GetCellText(TableCell cell, Str255& text) const;
  virtual void GetRowTitle(int32_t row, Str255& text) const;
  virtual void GetColumnTitle(int32_t column, Str255& text) const;
  virtual void GetCornerTitle(Str255& text) const;
  virtual int8_t SetCellText(TableCell cell, const Str255& text);
  virtual int8_t SetRowTitle(int32_t row, const Str255& text);
  virtual int8_t SetColumnTitle(int32_t column, const Str255& text);
  virtual int8_t SetCornerTitle(const Str255& text);

  virtual bool IsFiledTable() const { return false; }
  // Whether an editor must ask the Is…Editable questions cell by cell.
  virtual bool RestrictsEditing() const { return true; }
  virtual bool IsCellEditable(TableCell) const { return false; }
  virtual bool IsRowEditable(int32_t) const { return false; }     // the row's title cell
  virtual bool IsColumnEditable(int32_t) const { return false; }  // the column's title cell
  virtual bool IsCornerEditable() const { return false; }
  virtual bool IsSymmetric() const { return false; }

  virtual void ReadCells(CStream_AC&) {}
  virtual void WriteCells(CStream_AC&) const {}

  // Tab-separated text: TAB between cells, a row end after each row. Import reads CR, LF and
  // CR LF as row ends; export writes CR. Header cells are neither read nor written.
  virtual void ImportText(CStream_AC& stream);
  virtual void ExportText(CStream_AC& stream) const;

  // The cells that show the given cell's value, so a view can redraw them after an edit.
  virtual void AddCellToSelection(TableCell cell, TGridViewDesignator& designator) const;
  virtual void AddCellsToSelection(TableCell cell, bool none, TGridViewDesignator& designator) const;

  // Adds the table's memory use to the running total (its own size when countSelf is set).
  virtual void AddMemoryUse(int64_t& total, int64_t& diskTotal, bool countSelf) const;
};

// ---- The table of texts ---------------------------------------------------------------------

class TTextTableData : public TTableData {
 public:
  static constexpr ClassID_AC kClassID = 0x50001;

  // The no-size state: rows = columns = -1, no cell at all.
  TTextTableData() = default;
  // A table of rows x columns data cells, all empty.
  TTextTableData(int32_t rows, int32_t columns);
  TTextTableData(const TTextTableData&) = default;
  ~TTextTableData() override = default;

  TTableData* Clone(TEventHandler* handler = nullptr) const override;
  ClassID_AC GetClassID() const override { return kClassID; }

  void InsertRows(int32_t row, int32_t count) override;
  void InsertColumns(int32_t column, int32_t count) override;
  void DeleteRows(int32_t row, int32_t count) override;
  void DeleteColumns(int32_t column, int32_t count) override;
  TableCell GetSize() const override { return TableCell{fRows, fColumns}; }

  void GetCellText(TableCell cell, Str255& text) const override;
  void GetRowTitle(int32_t row, Str255& text) const override;
  void GetColumnTitle(int32_t column, Str255& text) const override;
  void GetCornerTitle(Str255& text) const override;
  int8_t SetCellText(TableCell cell, const Str255& text) override;
  int8_t SetRowTitle(int32_t row, const Str255& text) override;
  int8_t SetColumnTitle(int32_t column, const Str255& text) override;
  int8_t SetCornerTitle(const Str255& text) override;

  bool RestrictsEditing() const override { return false; }
  bool IsCellEditable(TableCell) const override { return true; }
  bool IsRowEditable(int32_t) const override { return true; }
  bool IsColumnEditable(int32_t) const override { return true; }

  // Stream: int32 rows, int32 columns (int16 each in data older than 0x01507000), int32 byte
  // count, the cell block.
  void ReadCells(CStream_AC& stream) override;
  void WriteCells(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override { ReadCells(stream); }
  void WriteTo(CStream_AC& stream) const override { WriteCells(stream); }

  void AddMemoryUse(int64_t& total, int64_t& diskTotal, bool countSelf) const override;

  // Exports the table as a text file chosen by the user (see SetTableExportFileChooser): one
  // line per column, the texts of rows 1 to rows separated by TAB, each line ended by LF.
  // readFrom is the file the table was read from (empty: none), which the text may not replace.
  // Answers false when the user cancelled.
  virtual bool ExportAsTextDocument(const std::filesystem::path& readFrom);
  // The column-by-column text of ExportAsTextDocument, written to a stream.
  void WriteColumnText(CStream_AC& stream) const;
  // Fills the cells column by column (rows 1..rows within column 1, then column 2, …) from a
  // text file; cells end at TAB, CR, LF or CR LF. Reading stops at the end of the file; cells
  // after the last one read keep their texts. The file is opened and closed again.
  virtual void ReadTabbedText(TFile& file);
  // Reads one cell's text; answers true when the end of the file ended it.
  virtual bool ReadTabbedCell(TFile& file, Str255& text);

  virtual void GetCellString(TableCell cell, Str255& text) const;
  virtual void SetCellString(TableCell cell, const Str255& text);

  // Byte offsets into the cell block (-1 none).
  virtual int32_t CellOffset(TableCell cell) const;
  virtual int32_t FirstCellOffset() const;
  virtual int32_t SkipCells(int32_t offset, int32_t count) const;
  virtual int32_t NextCellOffset(int32_t offset) const;
  virtual void InsertCellBytes(int32_t offset, int32_t count);
  virtual void RemoveCells(int32_t offset, int32_t count);
  virtual void StoreCellAt(int32_t offset, uint8_t length, const void* bytes);
  virtual void LoadCellAt(int32_t offset, Str255& text, uint8_t maximum = 255) const;
  virtual uint8_t CellLengthAt(int32_t offset) const;
  virtual void ResizeCellAt(int32_t offset, uint8_t newLength);

  // The cell block as stored (empty when there is none).
  bool HasCellBlock() const { return fHasBlock; }
  const std::vector<uint8_t>& CellBlock() const { return fBlock; }

 protected:
  bool IsInside(TableCell cell) const {
    return cell.row >= 0 && cell.row <= fRows && cell.column >= 0 && cell.column <= fColumns;
  }

 private:
  int32_t BlockSize() const { return int32_t(fBlock.size()); }
  void ResizeBlock(size_t size);
  // The block changed at this byte offset: row starts after it are no longer known.
  void ForgetRowStartsAfter(int32_t offset);
  void ForgetRowStarts() { fKnownRowStarts = 0; }

  std::vector<uint8_t> fBlock;
  // Offsets of the first cells of rows 0.. (the first fKnownRowStarts entries are valid), so that
  // reaching a cell walks its own row only instead of every cell before it.
  mutable std::vector<int32_t> fRowStarts;
  mutable size_t fKnownRowStarts = 0;
  bool fHasBlock = false;
  int32_t fRows = -1;
  int32_t fColumns = -1;
};

// The file a table is exported into: given the proposed name and the file the table was read
// from (empty: none; it is refused as the file of the table exported), answers false when the
// user cancels. The application installs its save-file dialog here; without one, export is
// cancelled.
using TableExportFileChooser = std::function<bool(const Str255& proposedName, const std::filesystem::path& readFrom,
                                                  std::filesystem::path& chosen)>;
void SetTableExportFileChooser(TableExportFileChooser chooser);

// Registers the two classes with the class registry (called once at start-up; harmless again).
void RegisterTableDataClasses();
