/*
 * Holds, copies, measures and streams what lies behind a result table: a display mode with one
 * width list for each mode, the residue numbering, an axis format and, for text tables, the cell
 * texts. WriteTo and ReadFrom walk the same fields in the same order, inherited part first, so a
 * change to one needs the matching change in the other. Reading also branches on gStreamVersion to
 * take in older layouts, which are no longer written. Clone passes the new owner on to the axis
 * format and the text table, so each copy owns its own.
 */
#include "analysis/TableResults.h"

#include <algorithm>

#include "analysis/AxisFormat.h"
#include "analysis/ResultCellDrawers.h"
#include "analysis/TitleFormat.h"
#include "app/BlockStreamDocument.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "tables/TableData.h"

namespace {

// In streams up to and including this version a title format sits between the numbering and the
// axis format. It has to be consumed there, or the fields after it would be read from the wrong
// position.
constexpr int32_t kLastVersionWithTitleInTable = 7;


void WriteWidths(CStream_AC& stream, const TableColumnList& widths) {
  stream.WriteLong(int32_t(widths.size()));
  for (int16_t width : widths) stream.WriteShort(width);
}

// Both forms check their counts against what the stream still holds before anything is sized.
void ReadWidths(CStream_AC& stream, TableColumnList& widths) {
  widths.clear();
  const int32_t count = stream.ReadLong();
  if (gStreamVersion >= kFirstPlainWidthListVersion) {
    // The doubling is done in 64 bits: a count of 0x7FFFFFFF doubled would overflow an int32 and
    // might pass the comparison.
    if (count < 0 || int64_t(count) * 2 > stream.GetRemaining()) ThrowCException(badFileFormat);
    widths.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) widths.push_back(stream.ReadShort());
    return;
  }
  const int32_t bytes = stream.ReadLong();
  // The byte length may exceed what the count needs but not fall short of it: 3 widths with 8
  // bytes are accepted, with 4 bytes they are refused.
  if (count < 0 || bytes < 0 || bytes > stream.GetRemaining() || int64_t(count) * 2 > bytes)
    ThrowCException(badFileFormat);
  const int64_t end = stream.GetPosition() + bytes;
  widths.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) widths.push_back(stream.ReadShort());
  // Surplus bytes of the block are skipped, so that 3 widths stored in 8 bytes still leave the
  // stream at the next field.
  stream.SetPosition(end);
}

}  // namespace

// ---- TTableResults -------------------------------------------------------------------------------

TTableResults::TTableResults() { InitDefaultResidueNumbering(fNumbering); }

TTableResults::TTableResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title, int32_t residueCount,
                             const ResidueNumbering& numbering)
    : TNotebookResults(owner, viewKind, title),
      fResidueCount(residueCount),
      fNumbering(numbering),
      fAxisFormat(std::make_unique<TResidueAxisFormat>(numbering, residueCount, false)) {}

TTableResults::TTableResults(const TTableResults& other, TBlockStreamDocument* newOwner)
    : TNotebookResults(other, newOwner),
      fDisplayMode(other.fDisplayMode),
      fResidueCount(other.fResidueCount),
      fWidths1(other.fWidths1),
      fWidths0(other.fWidths0),
      fNumbering(other.fNumbering) {
  if (other.fAxisFormat != nullptr) fAxisFormat.reset(other.fAxisFormat->Clone(newOwner));
}

// Defined here because the header only forward-declares TResidueAxisFormat, and the unique_ptr
// needs the complete type to delete it.
TTableResults::~TTableResults() { fAxisFormat.reset(); }

TTableResults* TTableResults::Clone(TEventHandler* handler) const {
  // A handler that is not a TBlockStreamDocument gives the copy a null owner.
  return new TTableResults(*this, dynamic_cast<TBlockStreamDocument*>(handler));
}

std::unique_ptr<TResultCellDrawer> TTableResults::MakeCellDrawer() { return std::make_unique<TResultCellDrawer>(this); }

void TTableResults::SetStoredColumnWidth(int32_t column, int16_t width) {
  if (column < 0) return;
  TableColumnList& widths = CurrentWidths();
  // Storing width 80 for column 3 in an empty list leaves 0, 0, 0, 80; the zeros still read as
  // nothing stored.
  if (size_t(column) >= widths.size()) widths.resize(size_t(column) + 1, 0);
  widths[size_t(column)] = width;
}

int16_t TTableResults::GetStoredColumnWidth(int32_t column) const {
  const TableColumnList& widths = GetStoredWidths(fDisplayMode);
  return column >= 0 && size_t(column) < widths.size() ? widths[size_t(column)] : 0;
}

void TTableResults::ClearStoredWidths() {
  fWidths0.clear();
  fWidths1.clear();
}

void TTableResults::WriteTo(CStream_AC& stream) const {
  TNotebookResults::WriteTo(stream);
  stream.WriteByte(fDisplayMode);
  stream.WriteLong(fResidueCount);
  WriteResidueNumbering(stream, fNumbering);
  stream.WriteObject(fAxisFormat.get());
  // The two lists carry no mark of their mode. Swapping them here or in ReadFrom alone would
  // exchange the modes' widths without an error.
  WriteWidths(stream, fWidths1);
  WriteWidths(stream, fWidths0);
}

void TTableResults::ReadFrom(CStream_AC& stream) {
  TNotebookResults::ReadFrom(stream);
  // The results view adds the mode to a text index, so a stray 5 kept as it is would pick the
  // wrong menu text.
  fDisplayMode = stream.ReadByte() != 0 ? 1 : 0;
  fResidueCount = stream.ReadLong();
  ReadResidueNumbering(stream, fNumbering);
  if (gStreamVersion <= kLastVersionWithTitleInTable) {
    // The default goes in first, so the results still have a title format when the old record
    // yields none.
    if (GetTitleFormat() == nullptr) SetTitleFormat(std::make_unique<TTitleFormat>());
    if (TTitleFormat* title = ReadTitleFormatObject(stream)) SetTitleFormat(std::unique_ptr<TTitleFormat>(title));
  }
  fAxisFormat = ReadObjectAs<TResidueAxisFormat>(stream);
  ReadWidths(stream, fWidths1);
  ReadWidths(stream, fWidths0);
}

void TTableResults::AddMemorySize(int64_t& memory, int64_t& disk, bool deep) {
  TNotebookResults::AddMemorySize(memory, disk, deep);
  // The inherited call answers for the base part, so only the bytes this class adds are counted
  // here.
  memory += int64_t(sizeof(*this) - sizeof(TNotebookResults));
  memory += int64_t((fWidths0.capacity() + fWidths1.capacity()) * sizeof(int16_t));
  if (fAxisFormat != nullptr) {
    int32_t size = 0;
    fAxisFormat->AddMemorySize(size, true);
    memory += size;
  }
}

// ---- TTextTableResults ---------------------------------------------------------------------------

TTextTableResults::TTextTableResults() { SetInitialDisplayMode(1); }

TTextTableResults::TTextTableResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title, int32_t rows,
                                     int32_t columns)
    : TTableResults(owner, viewKind, title, 1,
                    [] {
                      // InitDefaultResidueNumbering fills a variable in place, while the base
                      // constructor needs a finished numbering before this body runs; the lambda
                      // bridges the two.
                      ResidueNumbering numbering;
                      InitDefaultResidueNumbering(numbering);
                      return numbering;
                    }()),
      fTable(std::make_unique<TTextTableData>(rows, columns)) {
  SetInitialDisplayMode(1);
}

TTextTableResults::TTextTableResults(const TTextTableResults& other, TBlockStreamDocument* newOwner)
    : TTableResults(other, newOwner) {
  if (other.fTable != nullptr) fTable.reset(static_cast<TTextTableData*>(other.fTable->Clone(newOwner)));
}

TTextTableResults::~TTextTableResults() { fTable.reset(); }

TTextTableResults* TTextTableResults::Clone(TEventHandler* handler) const {
  return new TTextTableResults(*this, dynamic_cast<TBlockStreamDocument*>(handler));
}

std::unique_ptr<TResultCellDrawer> TTextTableResults::MakeCellDrawer() {
  return std::make_unique<TTextResultCellDrawer>(this, fTable.get());
}

void TTextTableResults::SetCellText(int32_t column, int32_t row, const Str255& text) {
  if (fTable == nullptr) return;
  // The row is tested first, so cell 0, 0 is treated as a column title. The parameters come as
  // column, row, whereas TableCell takes row, column.
  if (row == 0)
    fTable->SetColumnTitle(column, text);
  else if (column == 0)
    fTable->SetRowTitle(row, text);
  else
    fTable->SetCellText(TableCell{row, column}, text);
}

void TTextTableResults::RemoveLastRow() {
  if (fTable == nullptr) return;
  const int32_t rows = fTable->GetSize().row;
  // Rows count from 1, so the row count is also the last row's number: with 5 rows, row 5 is
  // deleted. An empty table stays as it is.
  if (rows >= 1) fTable->DeleteRows(rows, 1);
}

void TTextTableResults::WriteTo(CStream_AC& stream) const {
  TTableResults::WriteTo(stream);
  stream.WriteObject(fTable.get());
}

void TTextTableResults::ReadFrom(CStream_AC& stream) {
  TTableResults::ReadFrom(stream);
  fTable = ReadObjectAs<TTextTableData>(stream);
}

void TTextTableResults::AddMemorySize(int64_t& memory, int64_t& disk, bool deep) {
  TTableResults::AddMemorySize(memory, disk, deep);
  if (fTable != nullptr) fTable->AddMemoryUse(memory, disk, true);
}

void RegisterTableResultsClasses() {
  RegisterClass<TTableResults>("TTableResults", kTableResultsClassID);
  RegisterClass<TTextTableResults>("TTextTableResults", kTextTableResultsClassID);
}
