/*
 * Keeps the hits of a search as records of a match list, saves and loads them, and draws them as a
 * table. The results object owns the meaning of a record, and the drawer from MakeCellDrawer turns
 * records into cells. Row 0 of the table is record 0, the patterns used as titles, so matches
 * count from 1. CellText decides the text of a cell, and measuring, drawing and GetCellString all
 * go through it. In the diagram mode DrawDiagram takes its place for the hit rows, while the row
 * numbers stay text.
 */
#include "analyses/dna/SegmentResults.h"

#include <algorithm>
#include <cctype>

#include "analysis/AxisFormat.h"
#include "analysis/DataSets.h"
#include "analysis/SummaryResults.h"
#include "app/BlockStreamDocument.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/gfx/Drawing.h"
#include "platform/gfx/Ports.h"
#include "sequence/ResidueTables.h"

namespace {

// The last stream version whose table results carry their match list after their own fields.
constexpr int32_t kLastVersionWithTrailingFindList = 0x01506000;
// These bits are part of the stored form of a document, so their values must not change.
// TCompundFindResults uses the first and TFindRepeatResults adds the second.
constexpr uint8_t kNucleotideBit = 1;
constexpr uint8_t kInvertedBit = 2;
constexpr int16_t kAxisTitleGap = 5;
constexpr uint16_t kBaselineGrey = 0x7FBC;
// The rows whose words size the word columns of a repeat table.
constexpr int32_t kMeasuredRepeatRows = 1000;

// Takes 64 bits so that both counts and residue numbers pass through without narrowing.
Str255 NumberText(int64_t value) { return std::to_string(value); }

// The title row has to hold the axis labels, the longer of the two tick lengths and a gap. A line
// height of 12 with ticks of 6 and 3 gives 12 + 6 + 5 = 23; without an axis the ticks count as 0.
int16_t AxisTitleHeight(const TTableResults& results, const CellTextStyle& style) {
  const TResidueAxisFormat* axis = results.GetAxisFormat();
  const int16_t ticks = axis != nullptr ? std::max(axis->fMajorTickLength, axis->fMinorTickLength) : 0;
  return int16_t(MeasureStyleLineHeight(style) + ticks + kAxisTitleGap);
}

// The cell narrowed on both sides by half the width of the residue axis's first label.
Rect NarrowedForLabels(TResultCellDrawer& drawer, const CellTextStyle& style, const Rect& cell) {
  // A negative label width counts as no narrowing.
  const int16_t half = std::max<int16_t>(drawer.GetAxisLabelHalfWidth(style), 0);
  Rect narrowed = cell;
  // The two clamps keep the rectangle from turning inside out in a narrow cell. With a cell from 0
  // to 10 and a half width of 8, left becomes 8 and right becomes max(2, 8) = 8: empty, but still
  // in order.
  narrowed.left = int16_t(std::min<int32_t>(cell.left + half, cell.right));
  narrowed.right = int16_t(std::max<int32_t>(cell.right - half, narrowed.left));
  return narrowed;
}

// Multiplies in 64 bits before dividing, so long inputs neither overflow nor lose the fraction
// early. In a rectangle from 100 to 300, index 500 of 1000 lands on 100 + 200 * 500 / 1000 = 200.
// A length of 0 or less gives the left edge and avoids the division.
int16_t PixelOfIndex(const Rect& rect, int64_t index, int32_t length) {
  if (length <= 0) return rect.left;
  return int16_t(rect.left + (int64_t(rect.right - rect.left) * index) / length);
}

}  // namespace

// ---- TCompundFindResults -------------------------------------------------------------------------

TCompundFindResults::TCompundFindResults() = default;

// Builds the match list from the patterns at once, because AddMatch and the drawers take the
// number of segments from its column count.
TCompundFindResults::TCompundFindResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title,
                                         int32_t inputLength, const ResidueNumbering& numbering, bool nucleotide,
                                         int32_t segments, const FindSegmentEntry* entries)
    : TTableResults(owner, viewKind, title, inputLength, numbering), fNucleotide(nucleotide) {
  // A new table shows its texts; Show as Graphics draws the diagram.
  SetInitialDisplayMode(1);
  // Reading the entries below relies on both bounds and on the pointer, so they are tested first.
  Require(segments >= 1 && segments <= kMaxSearchSegments && entries != nullptr);
  std::vector<MatchColumn> columns(static_cast<size_t>(segments));
  for (int32_t k = 0; k < segments; ++k) columns[size_t(k)].text = entries[k].text.substr(0, kMaxPString);
  auto list = std::make_unique<TMatchList>(owner, segments, columns.data());
  // The plain pointer is taken before release gives the list up to the data sets; afterwards
  // fMatchList only refers to a list held there.
  fMatchList = list.get();
  DataSets().Append(list.release());
}

// The match list is looked up again among this object's own data sets. Copying the pointer would
// leave the copy reading and changing the list of the source. A source without a list gives a copy
// without one, but a source with a list whose copy has none is a logic error.
TCompundFindResults::TCompundFindResults(const TCompundFindResults& other, TBlockStreamDocument* newOwner)
    : TTableResults(other, newOwner), fNucleotide(other.fNucleotide) {
  if (other.fMatchList == nullptr) return;
  if (DataSets().GetCount() < 1) RequireThrow();
  fMatchList = dynamic_cast<TMatchList*>(GetDataSet(1));
  if (fMatchList == nullptr) RequireThrow();
}

// A handler that is not a block stream document turns into a null owner through the cast.
TCompundFindResults* TCompundFindResults::Clone(TEventHandler* handler) const {
  return new TCompundFindResults(*this, dynamic_cast<TBlockStreamDocument*>(handler));
}

TMatchList* TCompundFindResults::GetMatchList() const {
  if (fMatchList == nullptr) RequireThrow();
  return fMatchList;
}

// Handles three generations of streams: the list after the table part, the list among the data
// sets, and the latter followed by the flag byte. Version 0x01507000, for example, has its list
// among the data sets and no flag byte.
void TCompundFindResults::ReadFrom(CStream_AC& stream) {
  TTableResults::ReadFrom(stream);
  // Forgets the list of an earlier state, so that the tests below look at what this stream
  // brought.
  fMatchList = nullptr;
  if (gStreamVersion <= kLastVersionWithTrailingFindList) {
    std::unique_ptr<TObject> object(stream.ReadObject());
    if (auto* list = dynamic_cast<TMatchList*>(object.get())) {
      // The list passes from the local owner to the data sets. An object of another class stays
      // with the local owner and is destroyed at the end of the block.
      object.release();
      DataSets().Append(list);
    }
  }
  // Results whose first data set is no match list show no rows.
  if (DataSets().GetCount() >= 1) fMatchList = dynamic_cast<TMatchList*>(GetDataSet(1));
  // The match list's column count is what every record and drawer relies on: one that a search
  // cannot have made is a damaged document.
  if (fMatchList != nullptr && (fMatchList->GetColumnCount() < 1 || fMatchList->GetColumnCount() > kMaxSearchSegments ||
                                fMatchList->GetRecordCount() < 1))
    ThrowCException(badFileFormat);
  // Zero stands for streams without the byte: peptide titles, and direct rather than inverted
  // repeats.
  uint8_t flags = 0;
  if (gStreamVersion >= kFirstVersionWithFindNucleotideFlag) flags = stream.ReadByte();
  // Called for old streams as well, so that the flags are reset and do not keep their former
  // values. The call is virtual and lets a repeat table pick out its own bit.
  ReadFlagByte(flags);
}

// The order mirrors ReadFrom for current streams: the table part first, then the one flag byte.
// FlagByte is virtual, so a derived class adds bits without changing the length of the stream.
void TCompundFindResults::WriteTo(CStream_AC& stream) const {
  TTableResults::WriteTo(stream);
  stream.WriteByte(FlagByte());
}

// The caller must pass as many entries as the list has columns, since the loop reads that many.
// Without a match list the call throws before reading them.
void TCompundFindResults::AddMatch(const FindSegmentEntry* entries, int32_t first, int32_t last, bool forward,
                                   int32_t mismatches) {
  TMatchList* list = GetMatchList();
  const int32_t n = list->GetColumnCount();
  std::vector<MatchColumn> columns(static_cast<size_t>(n));
  for (int32_t k = 0; k < n; ++k) {
    columns[size_t(k)].first = entries[k].position;
    columns[size_t(k)].second = entries[k].separation;
    columns[size_t(k)].text = entries[k].text;
  }
  // The general fields of the head get their meaning here: flag is the strand, a the mismatches, b
  // the first and c the last index. CollectSummary and CellText read b and c back in this sense,
  // so the assignments must change together with them.
  MatchHead head;
  head.flag = forward;
  head.a = mismatches;
  head.b = first;
  head.c = last;
  list->AppendRecord(head, columns.data());
}

// Record 0 holds the patterns and is not a match: a list of 5 records has 4 matches. ReadFrom
// refuses a list without records, which keeps this from going below 0 after loading.
int32_t TCompundFindResults::CountMatches() const {
  return fMatchList != nullptr ? fMatchList->GetRecordCount() - 1 : 0;
}

int32_t TCompundFindResults::CountSegments() const { return fMatchList != nullptr ? fMatchList->GetColumnCount() : 0; }

MatchHead TCompundFindResults::GetMatchHeader(int32_t record) const { return GetMatchList()->GetRecordHead(record); }

// Undoes the mapping of AddMatch: first is the position and second the gap before the segment.
FindSegmentEntry TCompundFindResults::GetSegmentEntry(int32_t record, int32_t segment) const {
  const MatchColumn column = GetMatchList()->GetColumn(record, segment);
  return FindSegmentEntry{column.first, column.second, column.text};
}

// A null location list asks for the count alone. Otherwise the first index of each match is added
// in table order, followed by the length of the input those indexes refer to.
void TCompundFindResults::CollectSummary(Str255& countText, TLocationList* locations) {
  const int32_t count = CountMatches();
  countText = NumberText(count);
  if (locations == nullptr) return;
  for (int32_t r = 1; r <= count; ++r) locations->Append(GetMatchHeader(r).b);
  locations->SetSequenceLength(GetResidueCount());
}

// The drawer holds a pointer to these results, so they must outlive it.
std::unique_ptr<TResultCellDrawer> TCompundFindResults::MakeCellDrawer() {
  return std::make_unique<TFindCellDrawer>(this);
}

// ---- TFindRepeatResults --------------------------------------------------------------------------

TFindRepeatResults::TFindRepeatResults(TBlockStreamDocument* owner, const Str255& title, int32_t inputLength,
                                       const ResidueNumbering& numbering, bool nucleotide,
                                       const FindSegmentEntry* entries, bool inverted)
    : TCompundFindResults(owner, kFindResultsViewKind, title, inputLength, numbering, nucleotide, 2, entries),
      fInverted(inverted) {}

// Needs its own override: the inherited Clone would make a plain TCompundFindResults and lose the
// inverted flag.
TFindRepeatResults* TFindRepeatResults::Clone(TEventHandler* handler) const {
  return new TFindRepeatResults(*this, dynamic_cast<TBlockStreamDocument*>(handler));
}

// AddRepeat stores 0 as the first and last index of a pair, so the inherited version would report
// position 0 for all of them. The location list is left as it came.
void TFindRepeatResults::CollectSummary(Str255& countText, TLocationList* locations) {
  (void)locations;
  countText = NumberText(CountMatches());
}

std::unique_ptr<TResultCellDrawer> TFindRepeatResults::MakeCellDrawer() {
  return std::make_unique<TFindRepeatCellDrawer>(this);
}

// An inverted nucleotide table writes 1 | 2 = 3, a direct one writes 1.
uint8_t TFindRepeatResults::FlagByte() const {
  return uint8_t(TCompundFindResults::FlagByte() | (fInverted ? kInvertedBit : 0));
}

// Splits the byte again: 3 gives the base class 1 and sets fInverted. A stream without the byte
// passes 0 and reads as direct.
void TFindRepeatResults::ReadFlagByte(uint8_t flags) {
  TCompundFindResults::ReadFlagByte(flags & kNucleotideBit);
  fInverted = (flags & kInvertedBit) != 0;
}

// ---- TFindCellDrawer -----------------------------------------------------------------------------

int32_t TFindCellDrawer::CountRows() { return Results() != nullptr ? Results()->CountMatches() : 0; }

// With n segments there are n texts, n - 1 gaps, and the first and last position, which makes 2n +
// 1. Three segments give 7 columns: first, text, separation, text, separation, text, last. A
// diagram is one single column.
int32_t TFindCellDrawer::CountColumns() {
  if (Results() == nullptr) return 1;
  return Results()->HasTextCells() ? 2 * Results()->CountSegments() + 1 : 1;
}

bool TFindCellDrawer::DrawsPlainText() { return Results() == nullptr || Results()->HasTextCells(); }

Str255 TFindCellDrawer::NumberColumnTitle(int32_t index) const {
  const bool nucleotide = Results() != nullptr && Results()->IsNucleotide();
  if (index == 0) return nucleotide ? "First nt" : "First aa";
  if (index == 1) return nucleotide ? "Last nt" : "Last aa";
  return "Separation";
}

// Even columns hold texts and odd ones numbers; with three segments, columns 1 and 7 are the first
// and last position, and 3 and 5 the gaps. Column 0 is the row title. Cells outside the table give
// an empty text.
Str255 TFindCellDrawer::CellText(TableCell cell) {
  TCompundFindResults* results = Results();
  if (results == nullptr || cell.row < 0 || cell.column < 0) return {};
  // Answered before the display mode is tested, because the diagram shows row numbers too.
  if (cell.column == 0) return cell.row >= 1 ? NumberText(cell.row) : Str255();
  if (!results->HasTextCells() || !results->HasMatchList()) return {};
  const int32_t n = results->CountSegments();
  if (cell.column > 2 * n + 1 || cell.row > results->CountMatches()) return {};
  if (cell.row == 0) {
    if (cell.column % 2 == 0) return results->GetSegmentEntry(0, cell.column / 2).text;
    return NumberColumnTitle(cell.column == 1 ? 0 : cell.column == 2 * n + 1 ? 1 : 2);
  }
  if (cell.column % 2 == 0) return results->GetSegmentEntry(cell.row, cell.column / 2).text;
  const MatchHead head = results->GetMatchHeader(cell.row);
  // The record holds an index into the input; the numbering of the table turns it into the residue
  // number shown to the user.
  if (cell.column == 1) return NumberText(ResidueNumberAt(results->GetNumbering(), head.b));
  if (cell.column == 2 * n + 1) return NumberText(ResidueNumberAt(results->GetNumbering(), head.c));
  // A gap is stored with the segment after it: column 3 reads segment (3 + 1) / 2 = 2, column 5
  // segment 3.
  return NumberText(results->GetSegmentEntry(cell.row, (cell.column + 1) / 2).separation);
}

void TFindCellDrawer::GetCellString(TableCell cell, Str255& text) { text = CellText(cell); }

int16_t TFindCellDrawer::GetRowHeight(TableCell cell, const CellTextStyle& style) {
  if (Results() == nullptr || Results()->HasTextCells()) return MeasureStyleLineHeight(style);
  if (cell.row == 0 && cell.column >= 1) return AxisTitleHeight(*Results(), style);
  return 5;
}

// Every branch sets last and returns a width meant for the whole column, whichever row was asked
// for.
int16_t TFindCellDrawer::MeasureCell(TableCell cell, const CellTextStyle& style, bool& last) {
  if (cell.column == 0) {
    // The row numbers: the widest is the number of matches.
    last = true;
    return MeasureStyledTextWidth(NumberText(CountRows()), style);
  }
  if (Results() == nullptr || !Results()->HasTextCells()) {
    last = true;
    return 200;
  }
  // A column is as wide as its title, and a column of numbers as wide as the widest residue number
  // too (a title as short as "First nt" would cut seven digits). The texts of a segment are as
  // long as its pattern, whose lower-case letters are shown upper case where they match: the
  // pattern in upper case is as wide as the widest of them.
  last = true;
  Str255 title = CellText(TableCell{0, cell.column});
  int16_t width = MeasureStyledTextWidth(title, style);
  if (cell.column % 2 == 0) {
    // The cast matters: toupper is undefined for a negative char, which a letter outside ASCII can
    // be.
    for (char& c : title) c = char(std::toupper(static_cast<unsigned char>(c)));
    // The title is also drawn as it was typed, so the wider of the two spellings decides.
    return std::max(width, MeasureStyledTextWidth(title, style));
  }
  return std::max(width, MeasureResidueNumbers(*Results(), style));
}

// Text cells and row numbers take the first branch; the rest of the diagram is an axis in row 0
// and one hit in each row below.
void TFindCellDrawer::DrawCell(TableCell cell, const Rect& rect, const CellTextStyle& style, uint32_t extraStyleBits,
                               int16_t justification) {
  (void)extraStyleBits;
  TCompundFindResults* results = Results();
  if (results == nullptr) return;
  ApplyCellTextStyle(style);
  if (results->HasTextCells() || cell.column == 0) {
    DrawTextFittedInRect(CellText(cell), rect, justification, true);
    return;
  }
  if (cell.row == 0) {
    const int16_t half = std::max<int16_t>(GetAxisLabelHalfWidth(style), 0);
    // With half a label kept free on both sides nothing would be left for the axis. Labels 30 wide
    // give a half of 15, so a cell of 30 or less draws no axis.
    if (2 * half >= rect.right - rect.left) return;
    // Uses the same narrowing as DrawDiagram; a difference between the two would shift the hits
    // against the ticks.
    DrawResidueAxis(results->GetAxisFormat(), style, NarrowedForLabels(*this, style, rect));
    return;
  }
  if (cell.row <= results->CountMatches()) DrawDiagram(cell.row, rect, style);
}

// Draws a grey base line for the input and, one pixel above it, a black line for each segment. A
// short tick marks the end at which a segment starts to be read: upward at the left for the
// forward strand, downward at the right for the reverse one.
void TFindCellDrawer::DrawDiagram(int32_t record, const Rect& rect, const CellTextStyle& style) {
  TCompundFindResults* results = Results();
  TResidueAxisFormat* axis = results->GetAxisFormat();
  const Rect narrowed = NarrowedForLabels(*this, style, rect);
  const int32_t length = results->GetResidueCount();
  // Positions through the axis format when there is one (so ticks line up with the axis above),
  // else scaled along the narrowed cell.
  auto pixel = [&](int64_t index) -> int16_t {
    if (axis == nullptr) return PixelOfIndex(narrowed, index, length);
    return int16_t(narrowed.left + axis->PositionToPixel(float(index)));
  };
  // The axis must know the width before pixel is first called. Its span starts at 0, which is why
  // pixel adds the left edge of the cell.
  if (axis != nullptr) axis->SetPixelSpan(Rect{0, 0, 1, int16_t(narrowed.right - narrowed.left)}, true);
  const int16_t mid = int16_t((rect.top + rect.bottom) / 2);
  RGBColor saved;
  GetForeColor(&saved);
  PenSize(1, 1);
  const RGBColor grey{kBaselineGrey, kBaselineGrey, kBaselineGrey};
  RGBForeColor(&grey);
  Pattern pattern;
  PenPat(GetQDGlobalsLightGray(&pattern));
  MoveTo(narrowed.left, mid);
  LineTo(narrowed.right, mid);
  // Colour and pattern go back before the segments are drawn; otherwise they would be grey and
  // dotted like the base line.
  RGBForeColor(&saved);
  PenPat(GetQDGlobalsBlack(&pattern));
  const bool forward = results->GetMatchHeader(record).flag;
  for (int32_t k = results->CountSegments(); k >= 1; --k) {
    const FindSegmentEntry entry = results->GetSegmentEntry(record, k);
    const int64_t s = entry.position;
    // One past the last residue: position 10 with 6 letters ends at 16.
    const int64_t e = s + int64_t(entry.text.size());
    const int16_t x1 = pixel(s);
    const int16_t line = int16_t(mid - 1);
    if (forward) {
      MoveTo(x1, int16_t(mid - 4));
      Line(0, 3);
    } else {
      MoveTo(x1, line);
    }
    // With a length of 1000, position 996 and 10 letters, e is 1006: one line runs from 996 to the
    // right edge, another from the left edge to 6.
    if (e > length && length > 0) {
      // Across the end of a circular input: on to the right edge, then on from the left edge.
      LineTo(narrowed.right, line);
      MoveTo(narrowed.left, line);
      LineTo(pixel(e - length), line);
    } else {
      LineTo(pixel(e), line);
    }
    // The pen still stands at the right end of the segment, so the tick is drawn there, also after
    // a segment that was split.
    if (!forward) Line(0, 3);
  }
  PenSize(1, 1);
}

// ---- TFindRepeatCellDrawer -----------------------------------------------------------------------

int32_t TFindRepeatCellDrawer::CountColumns() {
  // The word pairs need no gap columns: a position and a word for each of the two, and for
  // inverted repeats a fifth column with the reverse complement of the second word.
  if (Results() == nullptr || !Results()->HasTextCells()) return 1;
  return fInverted ? 5 : 4;
}

// Hits are one pixel high here, so that a table with very many pairs still fits as a dense
// picture.
int16_t TFindRepeatCellDrawer::GetRowHeight(TableCell cell, const CellTextStyle& style) {
  if (Results() == nullptr || Results()->HasTextCells()) return MeasureStyleLineHeight(style);
  if (cell.row == 0 && cell.column >= 1) return AxisTitleHeight(*Results(), style);
  return 1;
}

int16_t TFindRepeatCellDrawer::MeasureCell(TableCell cell, const CellTextStyle& style, bool& last) {
  TCompundFindResults* results = Results();
  // The row numbers and the columns of positions (1 and 3) are sized as in the segment search.
  if (cell.column == 0 || results == nullptr || !results->HasTextCells() || cell.column == 1 || cell.column == 3)
    return TFindCellDrawer::MeasureCell(cell, style, last);
  // A column of repeated words is as wide as its title and the words. The words of a search are
  // all as long as its word length and differ only in their letters: the first rows' longest
  // word written in the widest letter met in them is as wide as any word of the table.
  last = true;
  const Str255 title = CellText(TableCell{0, cell.column});
  // The limit keeps the cost of measuring bounded for a table with a great many pairs.
  const int32_t rows = std::min(results->CountMatches(), kMeasuredRepeatRows);
  size_t longest = 0;
  Str255 letters;
  for (int32_t row = 1; row <= rows; ++row) {
    // Goes through CellText, so column 5 is measured with the complemented letters that it really
    // shows.
    const Str255 text = CellText(TableCell{row, cell.column});
    longest = std::max(longest, text.size());
    for (char c : text)
      if (letters.find(c) == Str255::npos) letters += c;
  }
  char widest = 0;
  int16_t widestWidth = 0;
  for (char c : letters) {
    const int16_t w = MeasureStyledTextWidth(Str255(1, c), style);
    if (w > widestWidth) widest = c, widestWidth = w;
  }
  // If the longest word has 6 letters and G is the widest letter met, the width is that of GGGGGG.
  // Only the distinct letters are measured singly, not every word.
  const int16_t words = longest > 0 ? MeasureStyledTextWidth(Str255(longest, widest), style) : 0;
  return std::max(MeasureStyledTextWidth(title, style), words);
}

// Columns 1 and 2 show the position and word of the first segment, 3 and 4 those of the second.
Str255 TFindRepeatCellDrawer::CellText(TableCell cell) {
  static const char* const kTitles[] = {"Seq. #1 Start", "Seq. #1", "Seq. #2 Start", "Seq. #2", "Seq. #2'"};
  TCompundFindResults* results = Results();
  if (results == nullptr || cell.row < 0 || cell.column < 0) return {};
  if (cell.column == 0) return cell.row >= 1 ? NumberText(cell.row) : Str255();
  if (!results->HasTextCells()) return {};
  if (cell.row == 0) return cell.column <= 5 ? kTitles[cell.column - 1] : "Undefined";
  if (cell.column > CountColumns() || cell.row > results->CountMatches()) return {};
  const FindSegmentEntry entry = results->GetSegmentEntry(cell.row, cell.column <= 2 ? 1 : 2);
  if (cell.column == 1 || cell.column == 3) return NumberText(ResidueNumberAt(results->GetNumbering(), entry.position));
  Str255 text = entry.text;
  // The complement is worked out from the stored second word whenever the cell is asked for; no
  // record holds it.
  if (cell.column == 5) ReverseComplementPString(text);
  return text;
}

// Draws a tick for both words of a pair and a line joining them. The second word comes first, so
// that the pen is already at its place when the line to the first one is drawn.
void TFindRepeatCellDrawer::DrawDiagram(int32_t record, const Rect& rect, const CellTextStyle& style) {
  TCompundFindResults* results = Results();
  const Rect narrowed = NarrowedForLabels(*this, style, rect);
  const int32_t length = results->GetResidueCount();
  const int16_t mid = int16_t((rect.top + rect.bottom) / 2);
  PenSize(1, 1);
  int16_t previous = 0;
  for (int32_t k = 2; k >= 1; --k) {
    const int16_t x = PixelOfIndex(narrowed, results->GetSegmentEntry(record, k).position, length);
    if (k == 1) {
      // The second word lies to the left of the first. In a cell from 0 to 200 with the second at
      // 20 and the first at 180, lines run from 20 to 0 and from 200 to 180.
      if (previous < x) {
        // A repeat found across the end of a circular input: the line leaves at the left edge
        // and comes back from the right one.
        LineTo(narrowed.left, mid);
        MoveTo(narrowed.right, mid);
      }
      LineTo(x, mid);
    }
    MoveTo(x, int16_t(mid - 1));
    Line(0, 2);
    // Puts the pen back to the middle after the tick; the joining line of the next round starts
    // from there.
    MoveTo(x, mid);
    previous = x;
  }
}

void RegisterSegmentResultsClasses() {
  RegisterClass<TCompundFindResults>("TCompundFindResults", kCompundFindResultsClassID);
  RegisterClass<TFindRepeatResults>("TFindRepeatResults", kFindRepeatResultsClassID);
  // Registered by name alone, since the class inherits the class ID of TCompundFindResults.
  RegisterClass<TCFindResults>("TCFindResults");
}
