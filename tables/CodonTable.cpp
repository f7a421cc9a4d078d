/*
 * Keeps a genetic code or a codon usage table as 64 rows of text cells, with two arrays beside
 * them: an amino-acid index per row and a value total per index. An edit enters through
 * SetCellText, which checks and stores the text, then has ReassignRow or WriteTotals bring arrays
 * and total cells into line; Recount rebuilds the arrays from the cells after reading.
 * WriteCellValues turns the rows into a numeric block that TCodonMapper reads in the same order.
 * The mappers need that block loaded before they normalise values, draw codons or compute ratios.
 */
#include "tables/CodonTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "tables/TableFile.h"
#include "tables/TableNumbers.h"

const Str255 kCodonMarker = "\xA5";

namespace {

const char* const kThreeLetterNames[21] = {
    "Ala", "Arg", "Asn", "Asp", "Cys", "Gln", "Glu", "Gly", "His", "Ile", "Leu",
    "Lys", "Met", "Phe", "Pro", "Ser", "Thr", "Trp", "Tyr", "Val", "\xA5\xA5\xA5"};
// Entries are four characters apart, three letters and a dot, so the name of index i starts at 4 *
// i: MET, index 12, at 48.
const char kThreeLetterKeys[] =
    "ALA.ARG.ASN.ASP.CYS.GLN.GLU.GLY.HIS.ILE.LEU.LYS.MET.PHE.PRO.SER.THR.TRP.TYR.VAL.";

// Translation table 1 in the order of its publication: bases T, C, A, G, first base slowest.
const char kStandardCodeTCAG[] =
    "FFLLSSSSYY**CC*WLLLLPPPPHHQQRRRRIIIMTTTTNNKKSSRRVVVVAAAADDEEGGGG";

int OneLetterIndex(char letter) {
  if (letter == '*') return kAminoAcidStop;
  // strchr also finds the closing null, so the *p test keeps a null letter from getting index 21.
  const char* p = std::strchr(kPeptideBlockLetters, letter);
  return p != nullptr && *p ? int(p - kPeptideBlockLetters) : kAminoAcidUnreadable;
}

const int kFrequencyTitleItems[5] = {1, 2, 5, 3, 4};
const int kMapTitleItems[3] = {1, 3, 4};

}  // namespace

Str255 AminoAcidNameOfIndex(int index) {
  return index >= 0 && index <= 20 ? Str255(kThreeLetterNames[index]) : Str255();
}

int AminoAcidIndexOfCode(const Str255& text) {
  if (text.size() != 3) return kAminoAcidUnreadable;
  std::string upper = MacRomanUpperString(text);
  for (int i = 0; i < 20; ++i)
    if (std::memcmp(kThreeLetterKeys + 4 * i, upper.data(), 3) == 0) return i;
  return kAminoAcidUnreadable;
}

// Rearranges the published order into the codon numbers used here, on the first call. ATG is k =
// 35 (T 0, C 1, A 2, G 3 there), its letter is M, and it lands at 16 * 0 + 4 * 3 + 2 = 14 with
// index 12.
int StandardCodeAminoAcid(int codon) {
  if (codon < 0 || codon > 63) return kAminoAcidNone;
  static const int kFromTCAG[4] = {3, 1, 0, 2};  // T C A G -> our base numbers
  // The initialiser puts -1 in entry 0 and 0 in the others, so entry 0 alone tells whether the
  // table is filled; afterwards it holds 11, Lys for AAA.
  static int table[64] = {-1};
  if (table[0] == -1) {
    for (int k = 0; k < 64; ++k) {
      int ours = 16 * kFromTCAG[k / 16] + 4 * kFromTCAG[(k / 4) % 4] + kFromTCAG[k % 4];
      table[ours] = OneLetterIndex(kStandardCodeTCAG[k]);
    }
  }
  return table[codon];
}

RandomGenerator& CodonRandomGenerator() {
  static RandomGenerator generator = [] {
    RandomGenerator g;
    InitRandomGenerator(g);
    return g;
  }();
  return generator;
}

// ---- TCodonTable ----------------------------------------------------------------------------

TCodonTable::TCodonTable(int32_t rows, int32_t columns, int32_t startColumn, int32_t stopColumn,
                         int32_t valueColumn)
    : TFiledTable(rows, columns),
      fStartColumn(startColumn),
      fStopColumn(stopColumn),
      fValueColumn(valueColumn) {
  std::memset(fAminoAcid, kAminoAcidUnreadable, sizeof fAminoAcid);
}

// Names go straight to TTextTableData with the index set beside them, past the checks of
// SetCellText. Stop rows get theirs through SetCodonClass: TAA is codon 48, so row 49 ends up with
// index 20.
void TCodonTable::FillCodonDefaults() {
  char letters[3];
  for (int32_t row = 1; row <= 64; ++row) {
    CodonIndexToLetters(row - 1, letters);
    TTextTableData::SetRowTitle(row, Str255(letters, 3));
    int index = StandardCodeAminoAcid(row - 1);
    if (index == kAminoAcidStop) {
      SetCodonClass(row, kStopCodon);
    } else {
      TTextTableData::SetCellText({row, 1}, AminoAcidNameOfIndex(index));
      fAminoAcid[row] = uint8_t(index);
    }
  }
}

// The class is kept in the marker cells alone. Start is tested first, so it wins if both cells
// hold a marker.
int16_t TCodonTable::GetCodonClass(int32_t row) const {
  Str255 text;
  TTextTableData::GetCellText({row, fStartColumn}, text);
  if (text == kCodonMarker) return kStartCodon;
  TTextTableData::GetCellText({row, fStopColumn}, text);
  if (text == kCodonMarker) return kStopCodon;
  return kPlainCodon;
}

void TCodonTable::SetCodonClass(int32_t row, int16_t codonClass) {
  switch (codonClass) {
    case kStartCodon:
      TTextTableData::SetCellText({row, fStartColumn}, kCodonMarker);
      TTextTableData::SetCellText({row, fStopColumn}, Str255());
      break;
    case kStopCodon:
      TTextTableData::SetCellText({row, fStopColumn}, kCodonMarker);
      TTextTableData::SetCellText({row, fStartColumn}, Str255());
      // Must follow the stop marker: SetCellText accepts an empty name only in a row already
      // marked stop, and then moves the row to index 20. Otherwise the empty text would be
      // refused.
      SetCellText({row, 1}, Str255());
      break;
    case kPlainCodon:
      TTextTableData::SetCellText({row, fStartColumn}, Str255());
      TTextTableData::SetCellText({row, fStopColumn}, Str255());
      break;
    default:
      break;
  }
}

float TCodonTable::GetCodonValue(int32_t row) const {
  if (fValueColumn == 0) return 0.0f;
  Str255 text;
  TTextTableData::GetCellText({row, fValueColumn}, text);
  double value;
  return ParseNumberWithFormat(kCodonValueFormat, text, value) == -1 ? float(value) : 0.0f;
}

int TCodonTable::GetCodonEntry(int32_t row, float& value) const {
  // Set before the stop test, so the value of a stop row still counts, under index 20.
  value = GetCodonValue(row);
  // A stop row counts as stop whatever its amino-acid cell holds, as typing into it does.
  if (GetCodonClass(row) == kStopCodon) return kAminoAcidStop;
  Str255 text;
  TTextTableData::GetCellText({row, 1}, text);
  return AminoAcidIndexOfCode(text);
}

// The total is repeated in the column after the value column, in each row of the amino acid: for
// Leu in the standard code that is six cells. Rows are found by fAminoAcid, which must be up to
// date.
void TCodonTable::WriteTotals(int index) {
  if (fValueColumn == 0 || index < 0 || index > 22) return;
  Str255 text;
  FormatNumberToString(kCodonValueFormat, fTotals[index], text);
  for (int32_t row = 1; row <= 64; ++row)
    if (fAminoAcid[row] == index) TTextTableData::SetCellText({row, fValueColumn + 1}, text);
}

// Moves a row and its value to another amino acid. If row 15 (ATG) holds 5.00 and goes from Met to
// Ile, Met loses 5 and Ile gains 5. newIndex must be 0-22, as it indexes fTotals unchecked.
void TCodonTable::ReassignRow(int32_t row, int newIndex) {
  if (row < 1 || row > 64) return;
  const int oldIndex = fAminoAcid[row];
  // Stored before WriteTotals runs, so the new amino acid's total reaches this row and the old
  // one's no longer does.
  fAminoAcid[row] = uint8_t(newIndex);
  if (fValueColumn != 0 && fTotalsKept) {
    float value = GetCodonValue(row);
    fTotals[oldIndex] -= value;
    fTotals[newIndex] += value;
    WriteTotals(newIndex);
    WriteTotals(oldIndex);
  }
}

// Refused text changes nothing: an unknown name returns 0, a bad number the parser's status. Code
// that must skip these checks calls TTextTableData::SetCellText.
int8_t TCodonTable::SetCellText(TableCell cell, const Str255& text) {
  if (cell.row < 1 || cell.row > 64 || !IsInside(cell))
    return TTextTableData::SetCellText(cell, text);
  if (cell.column == 1) {
    if (GetCodonClass(cell.row) == kStopCodon) {
      TTextTableData::SetCellText(cell, text);
      ReassignRow(cell.row, kAminoAcidStop);
      return kCellTextStored;
    }
    int index = AminoAcidIndexOfCode(text);
    if (index == kAminoAcidUnreadable) return 0;
    TTextTableData::SetCellText(cell, text);
    ReassignRow(cell.row, index);
    return kCellTextStored;
  }
  if (cell.column == fValueColumn && fValueColumn != 0) {
    // Read before the cell is overwritten, because the total is adjusted by the difference: 5.00
    // changed to 7.50 adds 2.50.
    float oldValue = GetCodonValue(cell.row);
    double value;
    int8_t status = ParseNumberWithFormat(kCodonValueFormat, TruncatePString(text), value);
    if (status != -1) return status;
    TTextTableData::SetCellText(cell, text);
    if (fTotalsKept) {
      int index = fAminoAcid[cell.row];
      fTotals[index] += GetCodonValue(cell.row) - oldValue;
      WriteTotals(index);
    }
    return kCellTextStored;
  }
  return TTextTableData::SetCellText(cell, text);
}

// Rebuilds both arrays from the cell texts but does not rewrite the total column. GetCodonEntry
// gives 0-20 or 22, which fits the 23 totals.
void TCodonTable::Recount() {
  // Counting starts from zero totals, so a table read again does not count twice.
  std::memset(fTotals, 0, sizeof fTotals);
  for (int32_t row = 1; row <= 64; ++row) {
    float value;
    int index = GetCodonEntry(row, value);
    fAminoAcid[row] = uint8_t(index);
    fTotals[index] += value;
  }
  fTotals[kAminoAcidUnreadable] = 0;
}

void TCodonTable::ReadFrom(CStream_AC& stream) {
  TFiledTable::ReadFrom(stream);
  int16_t start = stream.ReadShort();
  int16_t stop = stream.ReadShort();
  int16_t value = stream.ReadShort();
  bool totalsKept = stream.ReadByte() != 0;
  // Fewer than 64 rows are refused because Recount and the block writer run over 64 without asking
  // the size. value + 1 is the total column.
  TableCell size = GetSize();
  // Columns that index the cells must lie inside the table (0 means none for the value column).
  if (start < 1 || start > size.column || stop < 1 || stop > size.column || value < 0 ||
      value > size.column || (value != 0 && value + 1 > size.column) || size.row < 64)
    ThrowCException(badFileFormat);
  fStartColumn = start;
  fStopColumn = stop;
  fValueColumn = value;
  fTotalsKept = totalsKept;
  Recount();
}

void TCodonTable::WriteTo(CStream_AC& stream) const {
  TFiledTable::WriteTo(stream);
  stream.WriteShort(int16_t(fStartColumn));
  stream.WriteShort(int16_t(fStopColumn));
  stream.WriteShort(int16_t(fValueColumn));
  stream.WriteByte(fTotalsKept ? 1 : 0);
}

// TCodonMapper::ReadFromTableFile reads this layout, so a change must be made in both. The second
// short of a class record is skipped there. Totals for stop and unreadable rows are not written,
// and a table without a value column writes zeros.
void TCodonTable::WriteCellValues(CStream_AC& stream) {
  for (int32_t row = 1; row <= 64; ++row) stream.WriteByte(fAminoAcid[row]);
  for (int32_t row = 1; row <= 64; ++row) {
    stream.WriteShort(GetCodonClass(row));
    stream.WriteShort(0);
  }
  for (int32_t row = 1; row <= 64; ++row) stream.WriteFloat(GetCodonValue(row));
  for (int i = 0; i < 20; ++i) stream.WriteFloat(fValueColumn != 0 ? fTotals[i] : 0.0f);
  SetRange(0, 0);
}

// ---- The two kinds --------------------------------------------------------------------------

TCodonFrequencyTable::TCodonFrequencyTable() : TCodonTable(64, 5, 4, 5, 2) { FillDefaults(); }

// The 0.00 cells come before Recount, so totals start at 0 and agree with the total column.
// KeepTotals comes last, so later edits adjust totals already counted.
void TCodonFrequencyTable::FillDefaults() {
  for (int32_t c = 1; c <= 5; ++c)
    TTextTableData::SetColumnTitle(
        c, TitleFromList(kCodonColumnTitlesStrings, int16_t(kFrequencyTitleItems[c - 1])));
  FillCodonDefaults();
  for (int32_t row = 1; row <= 64; ++row) {
    TTextTableData::SetCellText({row, 2}, "0.00");
    TTextTableData::SetCellText({row, 3}, "0.00");
  }
  Recount();
  KeepTotals();
}

bool TCodonFrequencyTable::IsCellEditable(TableCell cell) const {
  if (cell.column == 2) return true;
  if (cell.column == 1) {
    Str255 stop;
    TTextTableData::GetCellText({cell.row, 5}, stop);
    return stop.empty();
  }
  return false;
}

void TCodonFrequencyTable::AddRowToSelection(TableCell cell,
                                             TGridViewDesignator& designator) const {
  designator.AddCell(cell.row, cell.column);
  int index = GetRowAminoAcid(cell.row);
  for (int32_t row = 1; row <= 64; ++row)
    if (GetRowAminoAcid(row) == index) designator.AddCell(row, 3);
}

// A value cell replaces the selection with its group; AddCellsToSelection adds the group without
// clearing, for column 1 as well.
void TCodonFrequencyTable::AddCellToSelection(TableCell cell,
                                              TGridViewDesignator& designator) const {
  if (cell.column == 2 && cell.row >= 1) {
    designator.Clear();
    AddRowToSelection(cell, designator);
  } else {
    TCodonTable::AddCellToSelection(cell, designator);
  }
}

void TCodonFrequencyTable::AddCellsToSelection(TableCell cell, bool none,
                                               TGridViewDesignator& designator) const {
  if (!none && (cell.column == 1 || cell.column == 2) && cell.row >= 1)
    AddRowToSelection(cell, designator);
  else
    TCodonTable::AddCellsToSelection(cell, none, designator);
}

// With value column 0, GetCodonValue gives 0 and WriteTotals returns at once, so a map's totals
// stay 0 and edits change the indexes alone.
TCodonMap::TCodonMap() : TCodonTable(64, 3, 2, 3, 0) {
  for (int32_t c = 1; c <= 3; ++c)
    TTextTableData::SetColumnTitle(
        c, TitleFromList(kCodonColumnTitlesStrings, int16_t(kMapTitleItems[c - 1])));
  FillCodonDefaults();
  Recount();
  KeepTotals();
}

bool TCodonMap::IsCellEditable(TableCell cell) const {
  if (cell.column != 1) return false;
  Str255 stop;
  TTextTableData::GetCellText({cell.row, 3}, stop);
  return stop.empty();
}

// ---- TCodonMapper ---------------------------------------------------------------------------

TCodonMapper::TCodonMapper() {
  std::memset(fAminoAcid, kAminoAcidNone, sizeof fAminoAcid);
  std::fill(std::begin(fValue), std::end(fValue), 0.0f);
  std::fill(std::begin(fTotals), std::end(fTotals), 0.0f);
  std::fill(std::begin(fClass), std::end(fClass), 0);
  fValue[64] = 1.0f;
}

void TCodonMapper::ReadFromTableFile(CStream_AC& stream) {
  SeekTableFileCells(stream);
  uint8_t indexes[64];
  stream.ReadBytes(indexes, 64);
  // Limits a byte from the file to 22, because Normalize uses it unchecked as an index into 23
  // sums.
  for (int i = 0; i < 64; ++i)
    fAminoAcid[i] = indexes[i] <= kAminoAcidUnreadable ? indexes[i] : kAminoAcidUnreadable;
  for (int i = 0; i < 64; ++i) {
    fClass[i] = stream.ReadShort();
    stream.ReadShort();
  }
  for (int i = 0; i < 64; ++i) fValue[i] = stream.ReadFloat();
  for (int i = 0; i < 20; ++i) fTotals[i] = stream.ReadFloat();
  fAminoAcid[64] = kAminoAcidNone;
  fValue[64] = 1.0f;
  fNormalized = false;
}

// 10 percent is kept as 0.1, the fraction IsRareCodon compares with; reading the file leaves it
// alone.
void TCodonMapper::ReadWithThreshold(CStream_AC& stream, float percent) {
  fThreshold = percent / 100.0f;
  ReadFromTableFile(stream);
}

// Phe codons with values 10 and 30 become 0.25 and 0.75. Stop is judged by class, not index, and a
// group whose sum is 0 gets zeros instead of a division by 0.
void TCodonMapper::Normalize() {
  float sums[23] = {};
  for (int c = 0; c < 64; ++c)
    if (fClass[c] != kStopCodon) sums[fAminoAcid[c]] += fValue[c];
  for (int c = 0; c < 64; ++c) {
    float sum = sums[fAminoAcid[c]];
    if (fClass[c] != kStopCodon && fAminoAcid[c] != kAminoAcidNone && sum != 0)
      fValue[c] = fValue[c] / sum;
    else
      fValue[c] = 0;
  }
  fValue[64] = 1.0f;
  std::fill(std::begin(fTotals), std::end(fTotals), 1.0f);
  fNormalized = true;
}

int TCodonMapper::AminoAcidOfCodon(int codon) const {
  return codon >= 0 && codon <= 64 ? fAminoAcid[codon] : kAminoAcidNone;
}

// Takes the share of one codon after another off r until the rest fits. With TTC (61) at 0.25 and
// TTT (63) at 0.75, r = 0.9 passes TTC, leaves 0.65 and picks TTT.
int TCodonMapper::RandomCodonFor(int aminoAcid) const {
  if (aminoAcid == kAminoAcidNone) return kInvalidCodon;
  float r = float(RandomInteger(CodonRandomGenerator(), 10000)) / 10000.0f;
  int chosen = kInvalidCodon;
  for (int c = 0; c < 64; ++c) {
    if (fAminoAcid[c] != aminoAcid) continue;
    // Set before the test, so if rounding leaves r above the last share, the last codon is
    // returned rather than 64.
    chosen = c;
    if (r <= fValue[c]) break;
    r -= fValue[c];
  }
  return chosen;
}

// A value of 2 in a total of 40 is a share of 0.05, rare at a threshold of 0.1; a share equal to
// the threshold is not. Index 20 and above, or a total of 0, gives false.
bool TCodonMapper::IsRareCodon(int codon) const {
  int index = AminoAcidOfCodon(codon);
  float total = index >= 0 && index < 20 ? fTotals[index] : 0.0f;
  if (total == 0) return false;
  return fThreshold > GetValue(codon) / total;
}

bool TCodonMapper::IsStartCodon(int codon) const { return GetCodonClass(codon) == kStartCodon; }
bool TCodonMapper::IsStopCodon(int codon) const { return GetCodonClass(codon) == kStopCodon; }

// Treats the three bases as independent draws: with equal counts a codon gets 1/64 and Leu, with
// six codons, 6/64. The amino-acid indexes must be loaded first.
void TCodonPreferenceMapper::ComputeExpected(int32_t a, int32_t c, int32_t g, int32_t t) {
  double total = double(a) + c + g + t;
  if (total == 0) total = 1;
  const double f[4] = {a / total, c / total, g / total, t / total};
  std::fill(std::begin(fExpectedAminoAcid), std::end(fExpectedAminoAcid), 0.0f);
  std::fill(std::begin(fExpectedCodon), std::end(fExpectedCodon), 0.0f);
  for (int codon = 0; codon < 64; ++codon) {
    float p = float(f[codon / 16] * f[(codon / 4) % 4] * f[codon % 4]);
    fExpectedCodon[codon] = p;
    int index = fAminoAcid[codon];
    // Index 22 is left out because the array ends at 21.
    if (index <= kAminoAcidNone) fExpectedAminoAcid[index] += p;
  }
}

// Compares o, a codon's observed share of its amino acid, with e, the share expected from the
// bases, so ComputeExpected must run first. o = 0.5 against e = 0.25 gives ln 2, about 0.69. A
// share with no total to divide by counts as 1.
void TCodonPreferenceMapper::ComputeRatios() {
  fWeightedTotal = 0;
  for (int codon = 0; codon <= 64; ++codon) {
    int index = fAminoAcid[codon];
    float aminoExpected = index <= kAminoAcidNone ? fExpectedAminoAcid[index] : 0.0f;
    float e = aminoExpected != 0 ? fExpectedCodon[codon] / aminoExpected : 1.0f;
    float o = index < 20 && fTotals[index] != 0 ? fValue[codon] / fTotals[index] : 1.0f;
    // Zero shares are raised to 0.001, since e is a divisor and the logarithm of 0 is not finite.
    if (e == 0) e = 0.001f;
    if (o == 0) o = 0.001f;
    fWeightedTotal += fExpectedCodon[codon] * o / e;
    fLogRatio[codon] = std::log(o / e);
  }
}

void RegisterCodonTableClasses() {
  RegisterClass<TCodonTable>("TCodonTable", TCodonTable::kClassID);
  RegisterClass<TCodonFrequencyTable>("TCodonFrequencyTable", TCodonFrequencyTable::kClassID);
  RegisterClass<TCodonMap>("TCodonMap", TCodonMap::kClassID);
}
