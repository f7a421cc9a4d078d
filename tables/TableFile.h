// Table files: every stored score and codon table lives in a file of its own, built so that two
// kinds of reader can use it. The table windows and the table server load the whole table object
// with its information and window layout; an analysis that needs only the numbers seeks straight
// to the compact block of cell values near the front and reads it without building a table.
//
// Layout (big-endian): version stamp; a 36-byte header (reserved, cells offset, object offset,
// view offset, information offset, reserved, int16 rows, int16 columns, float32 minimum and
// maximum); header lines 1 and 2 as length-prefixed strings; the kind's cell-value block; the
// table as a stored object record; the window part when saved from a window (int16 N, N + 1
// int16 column widths, the view's format data); the information part.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Types.h"

class CStream_AC;
class TFile;
class TFiledTable;

constexpr int32_t kTableFileVersion = 0x01509005;
constexpr int32_t kTableFileOldestReader = 6;

// Table kinds of the analysis registry.
enum : int16_t {
  kPeptideScoringTableKind = 1,
  kCodonFrequencyTableKind = 2,
  kDNASimilarityTableKind = 3,
  kPeptideSimilarityTableKind = 4,
  kCodonMapTableKind = 5,
};

struct TableFileHeader {
  int32_t reserved1 = 0;
  int32_t cellsOffset = 0;
  int32_t objectOffset = 0;
  int32_t viewOffset = 0;
  int32_t informationOffset = 0;
  int32_t reserved2 = 0;
  int16_t rows = 0;
  int16_t columns = 0;
  float minimum = 0;
  float maximum = 0;
};
constexpr int32_t kTableFileHeaderSize = 36;

// What a table window gives the file when it is saved from one: its column widths and its
// format data. The table window's view implements it; CTableWindowLayout keeps the same values
// as plain data.
class MTableFileView {
 public:
  virtual ~MTableFileView() = default;
  virtual int16_t GetTableColumnCount() const = 0;              // N
  virtual int16_t GetTableColumnWidth(int16_t column) const = 0;  // columns 0..N
  virtual void WriteTableFormatData(CStream_AC& stream) const = 0;
};

class CTableWindowLayout : public MTableFileView {
 public:
  std::vector<int16_t> columnWidths;  // columns 0..N
  std::string formatData;             // the view's format data, as written

  int16_t GetTableColumnCount() const override { return int16_t(columnWidths.size()) - 1; }
  int16_t GetTableColumnWidth(int16_t column) const override {
    return columnWidths.at(size_t(column));
  }
  void WriteTableFormatData(CStream_AC& stream) const override;
};

// ---- Kinds, types and classes ---------------------------------------------------------------

OSType TableKindToFileType(int16_t kind);  // 0 for any other kind
// A new empty table of the class kept in files of that type, or null ('Tab8' and other types).
TFiledTable* NewTableForFileType(OSType fileType);

// ---- Whole tables ---------------------------------------------------------------------------

// Writes the whole file into a stream positioned at its start (the stream is cut to length 0).
void WriteTableFile(TFiledTable& table, CStream_AC& stream, const MTableFileView* view = nullptr);
// Replaces the file's contents with the bytes through a safe write (platform/files/SafeWrite.h),
// so the old contents stay whole until the new ones are complete. The file keeps its type and creator; an
// open file object is open again afterwards, with its permission, on the new file.
void ReplaceFileContents(TFile& file, const std::vector<uint8_t>& bytes);
// Loads a table file: a file that cannot be opened (it does not exist yet, say) gives a new
// empty table of the file's type; a stamp the program cannot read (after the stamp alert) or an
// object that is not a filed table gives null. Damaged files throw.
TFiledTable* LoadTableFile(TFile& file);
// The same on a stream over a table file.
TFiledTable* LoadTableFromStream(CStream_AC& stream);
// The next stored object when it is a filed table, else null (the object is deleted).
TFiledTable* ReadFiledTableObject(CStream_AC& stream);

// ---- Seeking in a table file ------------------------------------------------------------------
// Each goes to the start, skips the version stamp and reads (and checks) the header first.

void SeekTableFileCells(CStream_AC& stream);
void SeekTableFileObject(CStream_AC& stream);
bool SeekTableFileWindowPart(CStream_AC& stream);  // false when there is no window part
void SeekTableFileInformation(CStream_AC& stream);
void ReadTableFileDimensions(CStream_AC& stream, int16_t& rows, int16_t& columns);
void ReadTableFileRange(CStream_AC& stream, float& minimum, float& maximum);
void ReadTableFileHeaderLines(CStream_AC& stream, Str255& line1, Str255& line2);
void WriteTableFileHeader(CStream_AC& stream, const TableFileHeader& header);
void ReadTableFileHeader(CStream_AC& stream, TableFileHeader& header);
// Reads the window part's column widths after SeekTableFileWindowPart; the stream is then at the
// view's format data. A column count beyond 32767 or past the file is a damaged file.
void ReadTableFileColumnWidths(CStream_AC& stream, std::vector<int16_t>& widths);
// The window part as plain data (false when the file has none): widths and format-data bytes.
bool ReadTableFileWindowLayout(CStream_AC& stream, CTableWindowLayout& layout);
