/*
 * Stores tables kept as documents: text cells, an info object for name, header lines and comment,
 * and a block of numbers for other code to read. The numeric kinds share one path: the constructor
 * fills in titles and zeros, SetCellText lets in text that parses as a number, and WriteCellValues
 * reads the cells back as floats, writes them beside their letters and sets the value range. The
 * info object's owner must be the table that holds it, and the methods here use it without a null
 * test.
 */
#include "tables/FiledTable.h"

#include <algorithm>
#include <climits>

#include "app/InfoView.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/resources/Resources.h"
#include "tables/CodonTable.h"
#include "tables/TableFile.h"
#include "tables/TableNumbers.h"

// These strings fix the row and column order of the blocks, and the peptide order also numbers the
// amino acids of the codon tables. The sizes include the closing null at which
// WriteLetterPairBlock stops counting.
const char kDNABlockLetters[6] = "ACGTN";
const char kPeptideBlockLetters[22] = "ARNDCQEGHILKMFPSTWYVX";

// ---- TFiledTable ----------------------------------------------------------------------------

TFiledTable::TFiledTable() : fInfo(std::make_unique<TTableInfo>(this, Str255())) {}

TFiledTable::TFiledTable(int32_t rows, int32_t columns)
    : TTextTableData(rows, columns), fInfo(std::make_unique<TTableInfo>(this, Str255())) {}

TFiledTable::TFiledTable(const TFiledTable& other)
    : TTextTableData(other),
      MDependable_AC(other),
      fWindowFlag(other.fWindowFlag),
      fMinimum(other.fMinimum),
      fMaximum(other.fMaximum),
      fInfo(other.fInfo->Clone()) {
  // The clone must belong to this copy, not to the table it was cloned from.
  fInfo->SetOwner(this);
}

TFiledTable::~TFiledTable() = default;

// Takes ownership and destroys the former info, so pointers to that one must not be used
// afterwards. The null check comes first, while the old info is still in place.
void TFiledTable::AdoptInfo(std::unique_ptr<TTableInfo> info) {
  Require(info != nullptr);
  fInfo = std::move(info);
  fInfo->SetOwner(this);
}

void TFiledTable::CloseInfoWindow() {
  TInfoView* view = fInfo->GetInfoView();
  if (view == nullptr) return;
  // The window's own close applies what was edited before the model forgets it.
  if (TWindow* window = view->GetWindow()) window->Close();
  fInfo->CloseInfoWindow();
}

// A derived kind's own fields follow this flag in the stream, as in TCodonTable, so another byte
// here would shift them.
void TFiledTable::ReadFrom(CStream_AC& stream) {
  TTextTableData::ReadFrom(stream);
  fWindowFlag = stream.ReadByte() != 0;
}

void TFiledTable::WriteTo(CStream_AC& stream) const {
  TTextTableData::WriteTo(stream);
  stream.WriteByte(fWindowFlag ? 1 : 0);
}

void TFiledTable::WriteCellValues(CStream_AC&) {}

// Builds the whole content in memory first, so an exception from WriteTableFile leaves the old
// file untouched.
void TFiledTable::SaveToFile(TFile& file, const MTableFileView* view) {
  CMemoryStream_AC content;
  WriteTableFile(*this, content, view);
  ReplaceFileContents(file, content.Bytes());
}

Str255 TFiledTable::GetHeaderLine2() const {
  Str255 text;
  fInfo->GetHeaderLine2(text);
  return text;
}
Str255 TFiledTable::GetHeaderLine1() const {
  Str255 text;
  fInfo->GetHeaderLine1(text);
  return text;
}
void TFiledTable::SetHeaderLine2(const Str255& text) { fInfo->SetHeaderLine2(text); }
void TFiledTable::SetHeaderLine1(const Str255& text) { fInfo->SetHeaderLine1(text); }
Str255 TFiledTable::GetName() const { return fInfo->GetName(); }
void TFiledTable::SetName(const Str255& name) { fInfo->SetName(name); }
void TFiledTable::SetCommentText(const std::string& text) {
  // The length is passed as int32_t, so a longer text is cut rather than wrapped to a wrong count.
  fInfo->SetCommentText(text.data(), int32_t(std::min<size_t>(text.size(), INT32_MAX)));
}

Str255 TFiledTable::TitleFromList(int16_t listID, int16_t index) {
  return GetIndString(listID, index);
}

// ---- TOnlyNumTableData ----------------------------------------------------------------------

void TOnlyNumTableData::GetCellText(TableCell cell, Str255& text) const {
  // Must map the cell as SetCellText does, or a value would be stored in one cell and read from
  // another.
  TTextTableData::GetCellText(Mirrored(cell), text);
}

// The text is stored as typed, not reformatted, once the parser returns -1, its sign of success.
// With another status the cell stays as it was.
int8_t TOnlyNumTableData::SetCellText(TableCell cell, const Str255& text) {
  cell = Mirrored(cell);
  double value;
  int8_t status = ParseNumberWithFormat(kNumericCellFormat, TruncatePString(text), value);
  if (status != -1) return status;
  return TTextTableData::SetCellText(cell, text);
}

void TOnlyNumTableData::FillZeroCells() {
  TableCell size = GetSize();
  for (int32_t r = 1; r <= size.row; ++r)
    for (int32_t c = 1; c <= size.column; ++c) TTextTableData::SetCellText({r, c}, "0.0");
}

namespace {

// Tracks the smallest and largest value written; the first value starts both.
struct CRange {
  // Without this flag the initial 0 would count as a value: 3 and 5 would give 0 to 5 instead of 3
  // to 5.
  bool started = false;
  float minimum = 0;
  float maximum = 0;
  void Add(float v) {
    if (!started) {
      minimum = maximum = v;
      started = true;
    } else {
      minimum = std::min(minimum, v);
      maximum = std::max(maximum, v);
    }
  }
};

float CellValue(const TTableData& table, TableCell cell) {
  Str255 text;
  table.GetCellText(cell, text);
  return CellTextToFloat(text);
}

}  // namespace

// Writes n * n records of row letter, column letter and float, row by row: 25 for the DNA letters,
// 441 for the peptide letters. Cells are read through the virtual GetCellText, so mirroring
// applies. The table needs at least n rows and n columns.
void TOnlyNumTableData::WriteLetterPairBlock(CStream_AC& stream, const char* letters) {
  const int32_t n = int32_t(std::char_traits<char>::length(letters));
  CRange range;
  for (int32_t r = 1; r <= n; ++r) {
    for (int32_t c = 1; c <= n; ++c) {
      float v = CellValue(*this, {r, c});
      stream.WriteByte(uint8_t(letters[r - 1]));
      stream.WriteByte(uint8_t(letters[c - 1]));
      stream.WriteFloat(v);
      range.Add(v);
    }
  }
  SetRange(range.minimum, range.maximum);
}

// ---- The numeric kinds ----------------------------------------------------------------------

TDNASimTable::TDNASimTable() : TOnlyNumTableData(5, 5) { FillDefaults(); }

void TDNASimTable::FillDefaults() {
  for (int16_t i = 1; i <= 5; ++i) {
    TTextTableData::SetRowTitle(i, TitleFromList(kDNATitlesStrings, i));
    TTextTableData::SetColumnTitle(i, TitleFromList(kDNATitlesStrings, i));
  }
  FillZeroCells();
}

void TDNASimTable::WriteCellValues(CStream_AC& stream) {
  WriteLetterPairBlock(stream, kDNABlockLetters);
}

TPeptideSimTable::TPeptideSimTable() : TOnlyNumTableData(21, 21) { FillDefaults(); }

void TPeptideSimTable::FillDefaults() {
  for (int16_t i = 1; i <= 21; ++i) {
    TTextTableData::SetRowTitle(i, TitleFromList(kPeptideTitlesStrings, i));
    TTextTableData::SetColumnTitle(i, TitleFromList(kPeptideTitlesStrings, i));
  }
  FillZeroCells();
}

void TPeptideSimTable::WriteCellValues(CStream_AC& stream) {
  WriteLetterPairBlock(stream, kPeptideBlockLetters);
}

TDNAScoreTable::TDNAScoreTable() : TOnlyNumTableData(7, 1) { FillDefaults(); }

void TDNAScoreTable::FillDefaults() {
  for (int16_t i = 1; i <= 7; ++i)
    TTextTableData::SetRowTitle(i, TitleFromList(kDNATitlesStrings, i));
  TTextTableData::SetColumnTitle(1, TitleFromList(kDNATitlesStrings, 8));
  FillZeroCells();
}

// Here the value comes before its letter, unlike in the letter-pair block, and a zero byte ends
// the record. Rows 5 to 7 share the letter N, so their position alone tells them apart.
void TDNAScoreTable::WriteCellValues(CStream_AC& stream) {
  static const char kLetters[8] = "ACGTNNN";
  for (int32_t r = 1; r <= 7; ++r) {
    stream.WriteFloat(CellValue(*this, {r, 1}));
    stream.WriteByte(uint8_t(kLetters[r - 1]));
    stream.WriteByte(0);
  }
  SetRange(0, 0);
}

TPepScoreTable::TPepScoreTable() : TOnlyNumTableData(21, 1) { FillDefaults(); }

void TPepScoreTable::FillDefaults() {
  for (int16_t i = 1; i <= 21; ++i)
    TTextTableData::SetRowTitle(i, TitleFromList(kPeptideTitlesStrings, i));
  TTextTableData::SetColumnTitle(1, TitleFromList(kPeptideTitlesStrings, 22));
  FillZeroCells();
}

// Keeps the record shape of the letter-pair block, two letters and a float, with Z in place of a
// row letter.
void TPepScoreTable::WriteCellValues(CStream_AC& stream) {
  CRange range;
  for (int32_t r = 1; r <= 21; ++r) {
    float v = CellValue(*this, {r, 1});
    stream.WriteByte('Z');
    stream.WriteByte(uint8_t(kPeptideBlockLetters[r - 1]));
    stream.WriteFloat(v);
    range.Add(v);
  }
  SetRange(range.minimum, range.maximum);
}

// Takes in the codon kinds as well, so one call registers the whole family.
void RegisterFiledTableClasses() {
  RegisterTableDataClasses();
  RegisterClass<TFiledTable>("TFiledTable", TFiledTable::kClassID);
  RegisterClass<TOnlyNumTableData>("TOnlyNumTableData", TOnlyNumTableData::kClassID);
  RegisterClass<TDNASimTable>("TDNASimTable", TDNASimTable::kClassID);
  RegisterClass<TPeptideSimTable>("TPeptideSimTable", TPeptideSimTable::kClassID);
  RegisterClass<TDNAScoreTable>("TDNAScoreTable", TDNAScoreTable::kClassID);
  RegisterClass<TPepScoreTable>("TPepScoreTable", TPepScoreTable::kClassID);
  RegisterCodonTableClasses();
}
