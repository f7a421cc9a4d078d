/*
 * Stores the sites found for each protease and draws them as a table of counts and positions or as
 * ticks on an axis. During the run BeginProteaseEntry and then RecordSite write to scratch
 * streams; reading gives empty entries until that scratch data is gone. Afterwards
 * TCleavageMatchList is read sequentially, header first and then site by site, through one shared
 * stream position. ShownPositions applies the cut or recognition choice, and the cell drawer uses
 * it for text, ticks and cell strings alike, so that they agree.
 */
#include "analyses/protein/CleavageResults.h"

#include <algorithm>

#include "analyses/protein/Cleavage.h"
#include "analysis/Analysis.h"
#include "analysis/ResultTableView.h"
#include "app/BlockStreamDocument.h"
#include "platform/core/Exceptions.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/gfx/Text.h"
#include "ui/WorkPort.h"

namespace {

constexpr char kSitesTitle[] = "Number of sites";
constexpr char kCutTitle[] = "Cut site";
constexpr char kRecognitionTitle[] = "Recognition site";
// The row titles' column is as wide as this name needs (every row's name is measured too).
constexpr char kWidestNameSample[] = "armillaria mellea protease";
// A residue number's box is at least as wide as nine digits.
constexpr char kNumberBoxSample[] = "000000000";
constexpr int16_t kNarrowestColumn = 10;

}  // namespace

// ---- TCleavageMatchList --------------------------------------------------------------------------

TDataSet* TCleavageMatchList::MakeCopy(TBlockStreamDocument* newOwner) const {
  return new TCleavageMatchList(*this, newOwner);
}

// Leaves the data stream just after the name, at the first site, where ReadNextSite continues.
// Reading another entry in between moves that shared position, so the sites wanted must be read
// first.
CleavageEntryHeader TCleavageMatchList::ReadEntry(int32_t entry) {
  CleavageEntryHeader header;
  header.sites = BeginEntry(entry);
  header.name = DataStream().ReadPString();
  return header;
}

// Reads the two longs in the order RecordSite wrote them. Call it no more often than the header's
// number of sites, as nothing here checks for the end of the entry.
void TCleavageMatchList::ReadNextSite(int32_t& position, int32_t& cutOffset) {
  TakeItem();
  TBlockStream& data = DataStream();
  position = data.ReadLong();
  cutOffset = data.ReadLong();
}

// ---- TProteinCleavageResults ---------------------------------------------------------------------

TProteinCleavageResults::TProteinCleavageResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title,
                                                 const ResidueNumbering& numbering, int32_t inputLength)
    : TScratchTableResults(owner, viewKind, title, inputLength, numbering, new TCleavageMatchList(owner)) {}

TProteinCleavageResults* TProteinCleavageResults::Clone(TEventHandler* handler) const {
  // The cast gives a null owner when the handler is not a document.
  return new TProteinCleavageResults(*this, dynamic_cast<TBlockStreamDocument*>(handler));
}

// GetMatchList casts the entry list without a check and depends on it being of this class, which
// is what this test tells.
bool TProteinCleavageResults::IsOwnMatchList(const TDataSet* set) const {
  return dynamic_cast<const TCleavageMatchList*>(set) != nullptr;
}

std::unique_ptr<TResultCellDrawer> TProteinCleavageResults::MakeCellDrawer() {
  return std::make_unique<TProteinCleavageCellDrawer>(this);
}

void TProteinCleavageResults::AttachRun(TAnalysis& run) {
  // Parameters of another class leave the flag as it was, which is cut positions for newly read
  // results.
  if (auto* args = dynamic_cast<TProteinCleavageArgs*>(run.GetArgs())) fCutPresentation = args->fPresentation == kCutPositions;
}

// Must come before the protease's first RecordSite, since the name precedes the sites in the
// entry. The number of sites is not known yet and is not written here.
void TProteinCleavageResults::BeginProteaseEntry(const Str255& name, int32_t protease) {
  BeginScratchEntry(protease).WritePString(name);
}

void TProteinCleavageResults::RecordSite(int32_t protease, int32_t position, int32_t cutOffset) {
  // A pattern with a range after its cut matches in several lengths from one start: that is one
  // site, cut in one place, written once.
  TBlockStream& stream = NextScratchItem(protease, position);
  stream.WriteLong(position);
  stream.WriteLong(cutOffset);
}

CleavageEntryHeader TProteinCleavageResults::ReadEntryHeader(int32_t entry) {
  // While scratch data exists the sites are not yet in the match list, so the entry reads as zero
  // sites and no name.
  if (HasScratch()) return CleavageEntryHeader();
  return GetMatchList()->ReadEntry(entry);
}

void TProteinCleavageResults::ReadNextSite(int32_t& position, int32_t& cutOffset) {
  GetMatchList()->ReadNextSite(position, cutOffset);
}

// An entry number outside 1 to CountEntries gives an empty vector. ReadEntryHeader runs before the
// loop because it both gives the count and places the stream at the first site.
void TProteinCleavageResults::ReadSites(int32_t entry, std::vector<ProteinHit>& sites) {
  sites.clear();
  if (HasScratch() || entry < 1 || entry > CountEntries()) return;
  sites.resize(size_t(ReadEntryHeader(entry).sites));
  for (ProteinHit& site : sites) ReadNextSite(site.position, site.cutOffset);
}

std::vector<int64_t> TProteinCleavageResults::ShownPositions(int32_t entry) {
  std::vector<ProteinHit> sites;
  ReadSites(entry, sites);
  std::vector<int64_t> positions;
  positions.reserve(sites.size());
  for (const ProteinHit& site : sites)
    positions.push_back(fCutPresentation ? int64_t(site.position) + site.cutOffset : int64_t(site.position));
  return positions;
}

// The counterpart of InitPatternMatcher's arguments in Compute: results is the pointer given
// there, and protease is the number in the whole run, not in the batch.
void CleavageHitCallback(void* results, int32_t protease, int32_t position, int32_t cutOffset, const Str255& matched) {
  (void)matched;
  static_cast<TProteinCleavageResults*>(results)->RecordSite(protease, position, cutOffset);
}

// ---- TProteinCleavageCellDrawer ------------------------------------------------------------------

CleavageEntryHeader TProteinCleavageCellDrawer::ReadRowEntry(int32_t row) {
  // Rows count the entries that pass the filter, so a row number has to be turned into an entry
  // number; 0 means that the row shows no entry.
  const int32_t entry = ShownEntry(row);
  return entry != 0 ? Results()->ReadEntryHeader(entry) : CleavageEntryHeader();
}

Str255 TProteinCleavageCellDrawer::ColumnTitle(int32_t column) {
  if (column == 1) return kSitesTitle;
  return Results() != nullptr && !Results()->fCutPresentation ? kRecognitionTitle : kCutTitle;
}

int16_t TProteinCleavageCellDrawer::NumberBoxWidth(const CellTextStyle& style) {
  // Nine digits, or the widest residue number of the input with the cells' margin between it and
  // the next, so that no position of a long sequence is cut.
  const int16_t sample = int16_t(MeasuredTextWidth(kNumberBoxSample, style) - 8);
  const int16_t numbers = Results() != nullptr ? MeasureResidueNumbers(*Results(), style) : 0;
  // The 1 keeps the width positive, because NumbersPerLine divides by it.
  return std::max<int16_t>({sample, numbers, 1});
}

int32_t TProteinCleavageCellDrawer::NumbersPerLine(int16_t columnWidth, const CellTextStyle& style) {
  // With boxes 60 wide, a column of 200 holds 3 numbers. A column of 40 would hold none, and is
  // given 1 so that the divisions by this result stay defined.
  return std::max<int32_t>(columnWidth / NumberBoxWidth(style), 1);
}

void TProteinCleavageCellDrawer::DrawBodyCell(int32_t entry, int32_t column, const Rect& rect,
                                              const CellTextStyle& style, int16_t justification) {
  if (!HasTextCells()) {
    Pattern gray;
    GetQDGlobalsGray(&gray);
    // The same positions as in the text cells, scaled by the residue count; the axis rectangle is
    // narrowed to leave room for its labels.
    DrawHitTicks(NarrowForAxisLabels(*this, style, rect), Results()->ShownPositions(entry), Results()->GetResidueCount(),
                 gray);
    return;
  }
  const int16_t line = CellLineHeight(style);
  ApplyCellTextStyle(style);
  if (column == 1) {
    // The count stands on the first line even when the positions make the row several lines high.
    const Rect first{rect.top, rect.left, int16_t(rect.top + line), rect.right};
    DrawCellText(std::to_string(Results()->ReadEntryHeader(entry).sites), first, justification);
    return;
  }
  const int16_t box = NumberBoxWidth(style);
  const int32_t perLine = NumbersPerLine(int16_t(rect.right - rect.left), style);
  int32_t n = 0;
  for (int64_t position : Results()->ShownPositions(entry)) {
    // Boxes fill a line from the left and then wrap: with 3 to a line, n = 4 lands on the second
    // line in the second box. Drawing stops at the first line that starts below the cell.
    const int16_t top = int16_t(rect.top + line * (n / perLine));
    if (top >= rect.bottom) break;
    const int16_t left = int16_t(rect.left + box * (n % perLine));
    const Rect numberBox{top, left, int16_t(top + line), int16_t(left + box)};
    DrawCellText(ResidueNumberText(*Results(), position), numberBox, justification);
    ++n;
  }
}

int16_t TProteinCleavageCellDrawer::GetRowHeight(TableCell cell, const CellTextStyle& style) {
  if (!HasTextCells()) return GraphicRowHeight(cell, style);
  const int16_t line = CellLineHeight(style);
  if (cell.row == 0 || cell.column <= 1) return line;
  const int64_t sites = ReadRowEntry(cell.row).sites;
  // Must use the same count per line as DrawBodyCell, or numbers would be cut off. Seven sites at
  // 3 to a line need (7 - 1) / 3 + 1 = 3 lines. With no sites and 1 to a line the formula gives 0,
  // hence the minimum of 1.
  const int32_t perLine = NumbersPerLine(GetStoredColumnWidth(cell.column), style);
  // A row without sites keeps one line, whatever a line holds.
  const int64_t lines = std::max<int64_t>((sites - 1) / perLine + 1, 1);
  // Row heights are 16-bit, so a row with very many sites stops at INT16_MAX instead of wrapping
  // to a negative height.
  return int16_t(std::min<int64_t>(line * lines, INT16_MAX));
}

int16_t TProteinCleavageCellDrawer::MeasureCell(TableCell cell, const CellTextStyle& style, bool& last) {
  // Columns from 1 on depend on their title alone, so one call settles them; column 0 clears this
  // until the last shown row has been measured.
  last = true;
  if (cell.column == 1) return std::max(MeasuredTextWidth(kSitesTitle, style), kNarrowestColumn);
  // Measured with the recognition title whichever title is shown, so the width does not depend on
  // the presentation.
  if (cell.column >= 2) return std::max(MeasuredTextWidth(kRecognitionTitle, style), kNarrowestColumn);
  // Every row's name is measured, with the sample as the least: names longer than the sample
  // are not cut short.
  last = cell.row >= CountShownRows();
  const int16_t sample = MeasuredTextWidth(kWidestNameSample, style);
  if (cell.row < 1) return std::max(sample, kNarrowestColumn);
  return std::max({MeasuredTextWidth(ReadRowEntry(cell.row).name, style), sample, kNarrowestColumn});
}

void TProteinCleavageCellDrawer::GetCellString(TableCell cell, Str255& text) {
  text.clear();
  // The graphic presentation has no text in its body or titles, so there only the row names give a
  // string.
  const bool textCells = Results() != nullptr && HasTextCells();
  if (cell.row >= 1 && cell.column == 0) {
    text = ReadRowEntry(cell.row).name;
  } else if (!textCells || cell.column < 1) {
    return;
  } else if (cell.row == 0) {
    text = ColumnTitle(cell.column);
  } else if (const int32_t entry = ShownEntry(cell.row); entry != 0) {
    if (cell.column == 1) {
      text = std::to_string(Results()->ReadEntryHeader(entry).sites);
      return;
    }
    // Unlike the drawn cell, the string holds every position of the entry, joined by slashes, with
    // no limit from the cell's size.
    for (int64_t position : Results()->ShownPositions(entry)) {
      if (!text.empty()) text += "/";
      text += ResidueNumberText(*Results(), position);
    }
  }
}

void RegisterCleavageResultsClasses() {
  RegisterClass<TCleavageMatchList>("TCleavageMatchList", kCleavageMatchListClassID);
  RegisterClass<TProteinCleavageResults>("TProteinCleavageResults", kProteinCleavageResultsClassID);
  // The shared view (the restriction map registers it too: the first registration holds) and the
  // view's older name.
  RegisterClass<TRestrictionResultsView>("TRestrictionResultsView");
  RegisterClass<TProteinCleavageResultsView>("TProteinCleavageResultsView");
  RegisterClass<TCleavageResults>("TCleavageResults");
}
