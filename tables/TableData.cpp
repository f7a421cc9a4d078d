/*
 * Keeps a table's titles and cells as text and moves them to and from streams and text files.
 * TTableData supplies empty defaults and the resizing, import and export built on its virtual
 * methods; TTextTableData stores everything in one byte block, row by row, each cell a length byte
 * followed by its characters. Row 0 and column 0 hold the titles, so 2 rows by 3 columns make 3 *
 * 4 = 12 cells. Cells are found by walking the length bytes from remembered row starts, and code
 * that moves bytes or changes the width must forget the starts that no longer hold.
 */
#include "tables/TableData.h"

#include "platform/files/SafeWrite.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>

#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/files/File.h"
#include "platform/files/FileStream.h"

// ---- Cell addresses -------------------------------------------------------------------------

TableCell ClampTableCell(TableCell cell) {
  return TableCell{ClampToShort(cell.row), ClampToShort(cell.column)};
}

// Bottom and right lie just outside the area: with top 1 and bottom 5, row 7 becomes 4 and row 0
// becomes 1. The area must hold a cell, for with top and bottom both 1, row 1 would become 0.
TableCell PinTableCell(TableCell cell, const GridCellRect& area) {
  if (cell.row < area.top) cell.row = area.top;
  else if (cell.row >= area.bottom) cell.row = area.bottom - 1;
  if (cell.column < area.left) cell.column = area.left;
  else if (cell.column >= area.right) cell.column = area.right - 1;
  return cell;
}

// ---- TTableData -----------------------------------------------------------------------------

TTableData* TTableData::Clone(TEventHandler*) const { return new TTableData(); }

// These defaults describe a table that holds nothing, so a subclass overrides just what it
// supports. The setters' 0 says that no text was stored.
void TTableData::InsertRows(int32_t, int32_t) {}
void TTableData::InsertColumns(int32_t, int32_t) {}
void TTableData::DeleteRows(int32_t, int32_t) {}
void TTableData::DeleteColumns(int32_t, int32_t) {}
TableCell TTableData::GetSize() const { return kNullTableCell; }

// Changes the size at the far edges only: going from 5 rows to 3 calls DeleteRows(4, 2), going
// from 2 to 4 calls InsertRows(3, 2). Columns come first, so new rows are made at their final
// width, and the size is read again before the rows are compared.
void TTableData::SetSize(TableCell size) {
  TableCell current = GetSize();
  if (size.column > current.column)
    InsertColumns(current.column + 1, size.column - current.column);
  else if (size.column < current.column)
    DeleteColumns(size.column + 1, current.column - size.column);
  current = GetSize();
  if (size.row > current.row)
    InsertRows(current.row + 1, size.row - current.row);
  else if (size.row < current.row)
    DeleteRows(size.row + 1, current.row - size.row);
}

void TTableData::GetCellText(TableCell, Str255&) const {}
void TTableData::GetRowTitle(int32_t, Str255&) const {}
void TTableData::GetColumnTitle(int32_t, Str255&) const {}
void TTableData::GetCornerTitle(Str255&) const {}
int8_t TTableData::SetCellText(TableCell, const Str255&) { return 0; }
int8_t TTableData::SetRowTitle(int32_t, const Str255&) { return 0; }
int8_t TTableData::SetColumnTitle(int32_t, const Str255&) { return 0; }
int8_t TTableData::SetCornerTitle(const Str255&) { return 0; }

namespace {

// Imports cells as they are read: the table grows to each non-empty cell before it is stored.
class CTextImporter {
 public:
  explicit CTextImporter(TTableData& table) : fTable(table) {}

  // Collects printable bytes until a tab or row end stores them as one cell; what exceeds
  // kMaxPString is dropped, and other control bytes are ignored. The state lives in the object, so
  // a cell may span two read buffers.
  void Byte(uint8_t c) {
    if (c >= 0x20) {
      if (fPending.size() < kMaxPString) fPending.push_back(char(c));
      fAfterCR = false;
      return;
    }
    if (c == '\t') {
      StorePending();
      // An empty cell still advances the column: A, tab, tab, B puts A in column 1 and B in column
      // 3.
      ++fCell.column;
    } else if (c == '\r' || (c == '\n' && !fAfterCR)) {
      // A row ends at CR, at LF, and once only at CR LF.
      StorePending();
      ++fCell.row;
      fCell.column = 1;
    }
    fAfterCR = c == '\r';
  }

  // The last cell may have no tab or row end after it, so it is stored here.
  void End() { StorePending(); }

 private:
  void StorePending() {
    if (!fPending.empty()) {
      // Each dimension keeps its own maximum, so text at row 1, column 5 and then at row 3, column
      // 1 gives 3 by 5. As fLargest starts at zero, the first text found sets the size whatever
      // the table had before, and a stream without text leaves the size alone.
      if (fCell.row > fLargest.row || fCell.column > fLargest.column) {
        fLargest.row = std::max(fLargest.row, fCell.row);
        fLargest.column = std::max(fLargest.column, fCell.column);
        fTable.SetSize(fLargest);
      }
      fTable.SetCellText(fCell, fPending);
    }
    fPending.clear();
  }

  TTableData& fTable;
  TableCell fCell{1, 1};
  TableCell fLargest{0, 0};
  std::string fPending;
  bool fAfterCR = false;
};

}  // namespace

void TTableData::ImportText(CStream_AC& stream) {
  CTextImporter importer(*this);
  uint8_t buffer[4096];
  for (;;) {
    int64_t n = stream.ReadSomeBytes(buffer, sizeof buffer);
    if (n <= 0) break;
    for (int64_t i = 0; i < n; ++i) importer.Byte(buffer[i]);
  }
  importer.End();
}

// Writes the cells without their titles, with tabs between columns and CR after each row, a form
// that ImportText reads.
void TTableData::ExportText(CStream_AC& stream) const {
  TableCell size = GetSize();
  for (int32_t r = 1; r <= size.row; ++r) {
    for (int32_t c = 1; c <= size.column; ++c) {
      if (c > 1) stream.WriteByte('\t');
      Str255 text;
      GetCellText(TableCell{r, c}, text);
      for (char ch : text) stream.WriteByte(uint8_t(ch));
    }
    stream.WriteByte('\r');
  }
}

// A title position selects the first row or column instead, so (0, 4) becomes (1, 4). In a
// symmetric table the mirror cell is added: (2, 5) brings (5, 2) with it.
void TTableData::AddCellToSelection(TableCell cell, TGridViewDesignator& designator) const {
  int32_t row = cell.row == 0 ? 1 : cell.row;
  int32_t column = cell.column == 0 ? 1 : cell.column;
  designator.SetRect({row, column, row + 1, column + 1});
  if (IsSymmetric()) designator.AppendRect({column, row, column + 1, row + 1});
}

void TTableData::AddCellsToSelection(TableCell cell, bool none,
                                     TGridViewDesignator& designator) const {
  if (none) designator.Clear();
  else AddCellToSelection(cell, designator);
}

void TTableData::AddMemoryUse(int64_t& total, int64_t&, bool countSelf) const {
  if (countSelf) total += int64_t(sizeof(*this));
  total += 16;
}

// ---- TTextTableData -------------------------------------------------------------------------

TTextTableData::TTextTableData(int32_t rows, int32_t columns) {
  // Virtual calls made in a constructor stop at this class, so the cells are built by
  // TTextTableData's own insert methods even when a subclass object is being made.
  SetSize(TableCell{rows, columns});
}

TTableData* TTextTableData::Clone(TEventHandler*) const { return new TTextTableData(*this); }

// A failed resize leaves the vector as it was, so callers that grow the block before moving bytes
// keep their cells intact when memory runs out.
void TTextTableData::ResizeBlock(size_t size) {
  try {
    fBlock.resize(size);
  } catch (const std::bad_alloc&) {
    ThrowCException(memFullErr);
  } catch (const std::length_error&) {
    ThrowCException(memFullErr);
  }
  fHasBlock = true;
}

int32_t TTextTableData::FirstCellOffset() const {
  return fHasBlock && !fBlock.empty() ? 0 : -1;
}

int32_t TTextTableData::NextCellOffset(int32_t offset) const {
  if (offset < 0 || offset >= BlockSize()) return -1;
  // A cell takes its length byte plus its text, so one of length 3 at offset 10 is followed by one
  // at 14.
  int32_t next = offset + fBlock[size_t(offset)] + 1;
  return next < BlockSize() ? next : -1;
}

// Running out of cells answers the block size and not -1, so the result can serve as the place to
// append or as the end of a range to remove.
int32_t TTextTableData::SkipCells(int32_t offset, int32_t count) const {
  for (int32_t i = 0; i < count; ++i) {
    offset = NextCellOffset(offset);
    if (offset == -1) return BlockSize();
  }
  return offset;
}

// Finds a cell's length byte: with 3 columns a row has 4 cells, so cell (2, 1) is one cell past
// the start of row 2. Although const, it fills the remembered row starts, so two threads must not
// even read the same table at once.
int32_t TTextTableData::CellOffset(TableCell cell) const {
  if (cell.row < 0 || fRows < 0 || fColumns < 0)
    return SkipCells(0, (fColumns + 1) * cell.row + cell.column);
  if (cell.row > fRows) {
    // Past the last row (where rows are appended): count on from the last row's start.
    return SkipCells(CellOffset({fRows, 0}), (fColumns + 1) * (cell.row - fRows) + cell.column);
  }
  if (fRowStarts.size() < size_t(fRows) + 1) fRowStarts.resize(size_t(fRows) + 1);
  // Only the first fKnownRowStarts entries count; later ones may be stale. Each missing start is
  // found from the one before it by skipping a whole row, so the current fColumns must match the
  // block.
  while (fKnownRowStarts <= size_t(cell.row)) {
    fRowStarts[fKnownRowStarts] =
        fKnownRowStarts == 0 ? 0 : SkipCells(fRowStarts[fKnownRowStarts - 1], fColumns + 1);
    ++fKnownRowStarts;
  }
  return SkipCells(fRowStarts[size_t(cell.row)], cell.column);
}

void TTextTableData::ForgetRowStartsAfter(int32_t offset) {
  // Rows that start at or before the change keep their starts.
  auto known = fRowStarts.begin() + std::ptrdiff_t(fKnownRowStarts);
  // With starts 0, 12 and 30 and a change at 12, the first two stay known and the third is found
  // again when needed. The search relies on ascending starts, which holds because each cell takes
  // at least one byte.
  fKnownRowStarts = size_t(std::upper_bound(fRowStarts.begin(), known, offset) - fRowStarts.begin());
}

uint8_t TTextTableData::CellLengthAt(int32_t offset) const {
  if (offset < 0 || offset >= BlockSize()) return 0;
  return fBlock[size_t(offset)];
}

void TTextTableData::LoadCellAt(int32_t offset, Str255& text, uint8_t maximum) const {
  if (offset < 0 || offset >= BlockSize()) {
    text.clear();
    return;
  }
  size_t length = std::min<size_t>(fBlock[size_t(offset)], maximum);
  length = std::min(length, fBlock.size() - size_t(offset) - 1);
  text.assign(reinterpret_cast<const char*>(fBlock.data()) + offset + 1, length);
}

// Makes room for a new length without setting the text. To grow from 3 to 5 the block is enlarged
// first and the tail then moves up by 2; to shrink, the tail moves down before the block is cut.
// In the other order the tail would be written past the end or lost.
void TTextTableData::ResizeCellAt(int32_t offset, uint8_t newLength) {
  Require(offset >= 0 && offset < BlockSize());
  const size_t size = fBlock.size();
  const size_t oldLength = fBlock[size_t(offset)];
  const size_t start = size_t(offset);
  if (newLength > oldLength) ResizeBlock(size + newLength - oldLength);
  if (newLength != oldLength) {
    size_t tail = size - start - 1 - oldLength;
    std::memmove(fBlock.data() + start + 1 + newLength, fBlock.data() + start + 1 + oldLength,
                 tail);
  }
  if (newLength < oldLength) ResizeBlock(size + newLength - oldLength);
  fBlock[start] = newLength;
  if (newLength != oldLength) ForgetRowStartsAfter(offset);
}

// The bytes must not lie in fBlock itself, because resizing can move the block before they are
// copied.
void TTextTableData::StoreCellAt(int32_t offset, uint8_t length, const void* bytes) {
  ResizeCellAt(offset, length);
  if (length > 0) std::memcpy(fBlock.data() + offset + 1, bytes, length);
}

// An empty cell is a single zero length byte, so inserting count zero bytes inserts count cells.
// An offset equal to the block size appends.
void TTextTableData::InsertCellBytes(int32_t offset, int32_t count) {
  if (count <= 0) return;
  Require(offset >= 0 && offset <= BlockSize());
  const size_t oldSize = fBlock.size();
  ResizeBlock(oldSize + size_t(count));
  std::memmove(fBlock.data() + offset + count, fBlock.data() + offset, oldSize - size_t(offset));
  std::memset(fBlock.data() + offset, 0, size_t(count));
  ForgetRowStartsAfter(offset);
}

void TTextTableData::RemoveCells(int32_t offset, int32_t count) {
  if (count <= 0 || offset < 0 || offset >= BlockSize()) return;
  int32_t end = SkipCells(offset, count);
  fBlock.erase(fBlock.begin() + offset, fBlock.begin() + end);
  ForgetRowStartsAfter(offset);
}

void TTextTableData::GetCellString(TableCell cell, Str255& text) const {
  if (!IsInside(cell)) {
    text.clear();
    return;
  }
  LoadCellAt(CellOffset(cell), text, 255);
}

void TTextTableData::SetCellString(TableCell cell, const Str255& text) {
  if (!IsInside(cell)) return;
  // The text is cut first because its length has to fit in the cell's one length byte.
  Str255 stored = TruncatePString(text, kMaxPString);
  StoreCellAt(CellOffset(cell), uint8_t(stored.size()), stored.data());
}

void TTextTableData::InsertRows(int32_t row, int32_t count) {
  if (count <= 0) return;
  row = std::clamp(row, 0, fRows + 1);
  // The offset and cell count rest on the old size, so fRows changes afterwards. With 2 rows and 3
  // columns, inserting 2 rows at 3 appends 2 * 4 = 8 empty cells at the block's end.
  InsertCellBytes(CellOffset(TableCell{row, 0}), count * (fColumns + 1));
  fRows += count;
}

void TTextTableData::InsertColumns(int32_t column, int32_t count) {
  if (count <= 0) return;
  column = std::clamp(column, 0, fColumns + 1);
  // The rows go from last to first because CellOffset still counts with the old width: the rows
  // above the current one have not been widened yet, so their starts stay right. The new width and
  // the forgotten starts follow together.
  for (int32_t r = fRows; r >= 0; --r) InsertCellBytes(CellOffset(TableCell{r, column}), count);
  fColumns += count;
  ForgetRowStarts();
}

void TTextTableData::DeleteRows(int32_t row, int32_t count) {
  // Only rows that exist can go.
  if (row < 0 || row > fRows) return;
  // With 5 rows, a request for 9 from row 4 removes 2. Row 0 counts as a row too, so deleting all
  // 6 from row 0 leaves fRows at -1.
  count = std::min(count, fRows - row + 1);
  if (count <= 0) return;
  RemoveCells(CellOffset(TableCell{row, 0}), count * (fColumns + 1));
  fRows -= count;
}

void TTextTableData::DeleteColumns(int32_t column, int32_t count) {
  if (column < 0 || column > fColumns) return;
  count = std::min(count, fColumns - column + 1);
  if (count <= 0) return;
  // Last row first, as in InsertColumns, so that each row is found while it and the rows above it
  // still have the old width.
  for (int32_t r = fRows; r >= 0; --r) RemoveCells(CellOffset(TableCell{r, column}), count);
  fColumns -= count;
  ForgetRowStarts();
}

void TTextTableData::GetCellText(TableCell cell, Str255& text) const { GetCellString(cell, text); }
void TTextTableData::GetRowTitle(int32_t row, Str255& text) const {
  GetCellString(TableCell{row, 0}, text);
}
void TTextTableData::GetColumnTitle(int32_t column, Str255& text) const {
  GetCellString(TableCell{0, column}, text);
}
void TTextTableData::GetCornerTitle(Str255& text) const { GetCellString(kZeroTableCell, text); }

int8_t TTextTableData::SetCellText(TableCell cell, const Str255& text) {
  if (!IsInside(cell)) return 0;
  SetCellString(cell, text);
  return kCellTextStored;
}
int8_t TTextTableData::SetRowTitle(int32_t row, const Str255& text) {
  // The qualified call goes straight to this class, so a subclass's own SetCellText does not see
  // title changes.
  return TTextTableData::SetCellText(TableCell{row, 0}, text);
}
int8_t TTextTableData::SetColumnTitle(int32_t column, const Str255& text) {
  return TTextTableData::SetCellText(TableCell{0, column}, text);
}
int8_t TTextTableData::SetCornerTitle(const Str255& text) {
  return TTextTableData::SetCellText(kZeroTableCell, text);
}

// Reads into a separate block and changes the table only after all checks, so a bad stream leaves
// the old contents in place.
void TTextTableData::ReadCells(CStream_AC& stream) {
  int32_t rows, columns;
  // Streams up to this version hold the two counts in 16 bits, later ones in 32; the byte count is
  // 32 bits in both.
  if (gStreamVersion <= 0x01506FFF) {
    rows = stream.ReadShort();
    columns = stream.ReadShort();
  } else {
    rows = stream.ReadLong();
    columns = stream.ReadLong();
  }
  int32_t byteCount = stream.ReadLong();
  // The counts index the block: check them against each other and the stream before use.
  if (rows < -1 || columns < -1 || byteCount < 0 || byteCount > stream.GetRemaining())
    ThrowCException(badFileFormat);
  const int64_t cells = (int64_t(rows) + 1) * (int64_t(columns) + 1);  // in 64 bits: a count may be INT32_MAX
  // Each cell takes at least its length byte, so 2 rows by 3 columns need 12 bytes or more. A
  // table without cells has both counts at -1 and no bytes.
  if ((rows == -1) != (columns == -1) || cells > byteCount || (byteCount > 0 && cells == 0) ||
      (cells > 0 && byteCount == 0))
    ThrowCException(badFileFormat);
  if (byteCount > 0) {
    std::vector<uint8_t> block(static_cast<size_t>(byteCount));
    stream.ReadBytes(block.data(), byteCount);
    // Every length byte must stay inside the block and the cells must fill it exactly.
    int64_t offset = 0, count = 0;
    while (offset < byteCount) {
      offset += int64_t(block[size_t(offset)]) + 1;
      ++count;
    }
    // The bytes 1, 'A', 0 end exactly at 3 and make 2 cells. A last length that pointed past the
    // end would overshoot byteCount and be refused, which is what lets the other methods walk the
    // block.
    if (offset != byteCount || count != cells) ThrowCException(badFileFormat);
    fBlock.swap(block);
    fHasBlock = true;
  } else {
    // No cells: whatever the table held before goes, or it would be taken for cells of the empty
    // table (and written back as a block the size does not match).
    fBlock.clear();
    fHasBlock = false;
  }
  fRows = rows;
  fColumns = columns;
  ForgetRowStarts();
}

void TTextTableData::WriteCells(CStream_AC& stream) const {
  stream.WriteLong(fRows);
  stream.WriteLong(fColumns);
  stream.WriteLong(fHasBlock ? BlockSize() : 0);
  if (fHasBlock && !fBlock.empty()) stream.WriteBytes(fBlock.data(), BlockSize());
}

void TTextTableData::AddMemoryUse(int64_t& total, int64_t& diskTotal, bool countSelf) const {
  if (countSelf) total += int64_t(sizeof(*this));
  total += 16;
  total += int64_t(fBlock.size());
  (void)diskTotal;
}

// ---- Text files -----------------------------------------------------------------------------

namespace {
TableExportFileChooser& ExportChooser() {
  static TableExportFileChooser chooser;
  return chooser;
}
}  // namespace

void SetTableExportFileChooser(TableExportFileChooser chooser) {
  ExportChooser() = std::move(chooser);
}

// Writes one line per column with its rows as fields, so 3 rows by 2 columns give two lines of
// three. ReadTabbedText fills a table in the same order.
void TTextTableData::WriteColumnText(CStream_AC& stream) const {
  for (int32_t c = 1; c <= fColumns; ++c) {
    std::string line;
    for (int32_t r = 1; r <= fRows; ++r) {
      if (r > 1) line.push_back('\t');
      Str255 text;
      GetCellText(TableCell{r, c}, text);
      line += text;
    }
    line.push_back('\n');
    std::string utf8 = MacRomanToUTF8(line);
    stream.WriteBytes(utf8.data(), int64_t(utf8.size()));
  }
}

bool TTextTableData::ExportAsTextDocument(const std::filesystem::path& readFrom) {
  std::filesystem::path chosen;
  if (!ExportChooser() || !ExportChooser()("Untitled Table", readFrom, chosen)) return false;
  // Written beside the chosen file and renamed over it: a file replaced there stays whole
  // until the new text is complete.
  CMemoryStream_AC text(false);
  WriteColumnText(text);
  WriteFileSafely(chosen, text.Bytes().data(), text.Bytes().size(), 'TEXT', 'Quil');
  return true;
}

namespace {

// Reads the bytes of an open text file one at a time (through the file's read-ahead); a text
// encoded as UTF-8 is handed over as Mac OS Roman.
int ReadTextByte(TFile& file) {
  uint8_t c;
  // Bytes come back as 0 to 255, which keeps them apart from -1 for the end of the file and -2 for
  // a read error.
  int64_t count = 1;
  OSErr err = file.ReadData(&c, count);
  if (err == eofErr || count == 0) return -1;
  if (err != noErr) return -2;
  return c;
}

}  // namespace

bool TTextTableData::ReadTabbedCell(TFile& file, Str255& text) {
  std::string bytes;
  bool atEnd = false;
  for (;;) {
    int c = ReadTextByte(file);
    if (c == -1) {
      atEnd = true;
      break;
    }
    if (c == -2) break;
    if (c == '\t' || c == '\n') break;
    if (c == '\r') {
      // CR LF counts as one cell end.
      int64_t mark = file.GetDataMark();
      int next = ReadTextByte(file);
      // The byte after a lone CR belongs to the next cell, so the mark goes back to it.
      if (next != '\n' && next >= 0) file.SetDataMark(mark);
      break;
    }
    // A character can take several bytes in UTF-8, so more than kMaxPString bytes are kept and the
    // cut comes after the conversion. Bytes beyond that are read and dropped, so the next cell
    // still starts in the right place.
    if (bytes.size() < 4 * kMaxPString) bytes.push_back(char(c));
  }
  text = TruncatePString(UTF8ToMacRoman(bytes), kMaxPString);
  return atEnd;
}

// The table's own size decides how the text is laid out, as tabs and line ends count alike: with 4
// rows, the fifth cell read goes to row 1 of column 2. Cells after the end of the text keep their
// values, and surplus text is not read.
void TTextTableData::ReadTabbedText(TFile& file) {
  file.SetPermissions(fsRdPerm);
  FailFileError(file.OpenFile(), file);
  try {
    bool atEnd = false;
    for (int32_t c = 1; c <= fColumns && !atEnd; ++c) {
      for (int32_t r = 1; r <= fRows && !atEnd; ++r) {
        Str255 text;
        atEnd = ReadTabbedCell(file, text);
        SetCellText(TableCell{r, c}, text);
      }
    }
  } catch (...) {
    // The result of this close is ignored so that the first error is the one passed on; after a
    // complete read a failed close is reported.
    file.CloseFile();
    throw;
  }
  FailFileError(file.CloseFile(), file);
}

void RegisterTableDataClasses() {
  RegisterClass<TTableData>("TTableData", TTableData::kClassID);
  RegisterClass<TTextTableData>("TTextTableData", TTextTableData::kClassID);
}
