/*
 * Stores, reads back and shows the hits of protein pattern searches. During a run
 * BeginPatternEntry opens a scratch stream per pattern and PrositeHitCallback passes each match to
 * RecordHit; afterwards the stored match list is read through ReadEntryHeader and ReadHits. That
 * list has one shared read position, so a header must be read before its hits, and the hits taken
 * out before another header is read. The cell drawer rereads entries for each cell it measures or
 * draws. The view turns selected rows into entry numbers and opens the documentation window for
 * them.
 */
#include "analyses/protein/PrositeResults.h"

#include <algorithm>
#include <memory>

#include "analyses/protein/PrositeFiles.h"
#include "analysis/Analysis.h"
#include "analysis/ResultTableView.h"
#include "analysis/SummaryResults.h"
#include "app/BlockStreamDocument.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/files/FileStream.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Ports.h"
#include "platform/resources/Resources.h"

namespace {

constexpr char kFirstColumnTitle[] = "First aa";
constexpr char kSecondColumnTitle[] = "Matching sequence";
// The widest a matching sequence or a pattern makes its column; the figure is widened to its
// columns no further than its page.
constexpr int16_t kLongestMeasuredText = 1000;
constexpr int16_t kDocumentationOffset = 16;

}  // namespace

// ---- TPrositeMatchList ---------------------------------------------------------------------------

TDataSet* TPrositeMatchList::MakeCopy(TBlockStreamDocument* newOwner) const {
  return new TPrositeMatchList(*this, newOwner);
}

// BeginEntry gives the hit count and leaves the stream at the entry's own fields. They are read in
// the order BeginPatternEntry writes them: number, name, pattern. The stream then stands at the
// first hit, where ReadNextHit goes on.
PrositeEntryHeader TPrositeMatchList::ReadEntry(int32_t entry) {
  PrositeEntryHeader header;
  header.hits = BeginEntry(entry);
  TBlockStream& data = DataStream();
  header.entryNumber = data.ReadLong();
  header.name = data.ReadPString();
  header.pattern = data.ReadPString();
  return header;
}

void TPrositeMatchList::ReadNextHit(int32_t& position, Str255& text) {
  TakeItem();
  TBlockStream& data = DataStream();
  // Position before text, the order in which RecordHit writes them.
  position = data.ReadLong();
  text = data.ReadPString();
}

// ---- TPrositeResults -----------------------------------------------------------------------------

TPrositeResults::TPrositeResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title,
                                 const ResidueNumbering& numbering, int32_t inputLength)
    : TScratchTableResults(owner, viewKind, title, inputLength, numbering, new TPrositeMatchList(owner)) {}

TPrositeResults* TPrositeResults::Clone(TEventHandler* handler) const {
  // A handler that is not a TBlockStreamDocument gives the copy a null owner.
  return new TPrositeResults(*this, dynamic_cast<TBlockStreamDocument*>(handler));
}

bool TPrositeResults::IsOwnMatchList(const TDataSet* set) const {
  // A TPSMatchList passes too, as it derives from TPrositeMatchList. GetMatchList casts without a
  // check, so it needs a list that would pass here.
  return dynamic_cast<const TPrositeMatchList*>(set) != nullptr;
}

void TPrositeResults::CollectSummary(Str255& countText, TLocationList* locations) {
  std::vector<ProteinHit> hits;
  // Only the first entry is summarized, whatever the number of patterns. With the scratch document
  // still there, ReadHits gives no hits and the count reads "0".
  ReadHits(1, hits);
  countText = std::to_string(hits.size());
  if (locations == nullptr) return;
  for (const ProteinHit& hit : hits) locations->Append(hit.position);
  locations->SetSequenceLength(GetResidueCount());
}

std::unique_ptr<TResultCellDrawer> TPrositeResults::MakeCellDrawer() { return std::make_unique<TPrositeCellDrawer>(this); }

// Must come before the pattern's first RecordHit: the three fields written here precede the hits
// in the stream. The pattern number names the stream, while entryNumber is only stored, for
// finding the motif's documentation later.
void TPrositeResults::BeginPatternEntry(const Str255& name, int32_t pattern, int16_t entryNumber,
                                        const Str255& patternText) {
  TBlockStream& stream = BeginScratchEntry(pattern);
  stream.WriteLong(entryNumber);
  stream.WritePString(name);
  stream.WritePString(patternText);
}

void TPrositeResults::RecordHit(int32_t pattern, int32_t position, const Str255& matched) {
  // The engine reports every way a pattern with ranges matches from one start, shortest first;
  // one occurrence is one hit: the last (the longest, as a greedy search takes it) replaces the
  // ones before it.
  TBlockStream& stream = NextScratchItem(pattern, position);
  stream.WriteLong(position);
  stream.WritePString(matched);
}

PrositeEntryHeader TPrositeResults::ReadEntryHeader(int32_t entry) {
  if (HasScratch()) return PrositeEntryHeader();
  // The entry number is not checked here. ReadHits and ShowPrositeEntryDocumentation test it
  // against CountEntries first; a new caller must pass a number from 1 to that count.
  PrositeEntryHeader header = GetMatchList()->ReadEntry(entry);
  header.entryNumber = int16_t(header.entryNumber);
  return header;
}

void TPrositeResults::ReadNextHit(int32_t& position, Str255& text) { GetMatchList()->ReadNextHit(position, text); }

// Leaves the vector empty for an entry out of range or while the scratch document exists, so
// callers can loop over the result without a test of their own.
void TPrositeResults::ReadHits(int32_t entry, std::vector<ProteinHit>& hits) {
  hits.clear();
  if (HasScratch() || entry < 1 || entry > CountEntries()) return;
  // Reading the header also moves the list to the entry's first hit. Nothing else may read from
  // the list until the loop below has taken all the hits.
  const PrositeEntryHeader header = ReadEntryHeader(entry);
  hits.resize(size_t(header.hits));
  for (ProteinHit& hit : hits) ReadNextHit(hit.position, hit.text);
}

void PrositeHitCallback(void* results, int32_t pattern, int32_t position, int32_t cutOffset, const Str255& matched) {
  (void)cutOffset;
  // A pattern anchored with '<' or '>' matches the engine's start or end mark too: the marks are
  // no residues of the matching sequence.
  Str255 residues;
  for (char c : matched)
    if (c != '<' && c != '>') residues += c;
  // The pattern number is taken as an unsigned 16-bit value, so one that arrives sign-extended is
  // restored: -25536 becomes 40000.
  static_cast<TPrositeResults*>(results)->RecordHit(int32_t(uint16_t(pattern)), position, residues);
}

// ---- TPrositeCellDrawer --------------------------------------------------------------------------

PrositeEntryHeader TPrositeCellDrawer::ReadRowEntry(int32_t row) {
  const int32_t entry = ShownEntry(row);
  return entry != 0 ? Results()->ReadEntryHeader(entry) : PrositeEntryHeader();
}

Str255 TPrositeCellDrawer::ColumnTitle(int32_t column) { return column == 1 ? kFirstColumnTitle : kSecondColumnTitle; }

void TPrositeCellDrawer::DrawBodyCell(int32_t entry, int32_t column, const Rect& rect, const CellTextStyle& style,
                                      int16_t justification) {
  std::vector<ProteinHit> hits;
  // All the hits are copied out first, so that reading the header again for the pattern below does
  // not disturb them.
  Results()->ReadHits(entry, hits);
  if (!HasTextCells()) {
    std::vector<int64_t> positions;
    for (const ProteinHit& hit : hits) positions.push_back(hit.position);
    Pattern lightGray;
    GetQDGlobalsLightGray(&lightGray);
    DrawHitTicks(NarrowForAxisLabels(*this, style, rect), positions, Results()->GetResidueCount(), lightGray);
    return;
  }
  const int16_t line = CellLineHeight(style);
  ApplyCellTextStyle(style);
  // The box is one line high and starts at the top of the cell. With the top at 100 and lines of
  // 12, the pattern takes 100 to 112 and the first hit 112 to 124. The position column leaves its
  // first line blank, which keeps each residue number beside its matched text.
  Rect box{rect.top, rect.left, int16_t(rect.top + line), rect.right};
  if (column >= 2) DrawCellText(Results()->ReadEntryHeader(entry).pattern, box, justification);
  for (const ProteinHit& hit : hits) {
    box.top = int16_t(box.top + line);
    box.bottom = int16_t(box.bottom + line);
    // Stops at the first line that would begin below the cell; a line only partly inside is still
    // drawn.
    if (box.top >= rect.bottom) break;
    DrawCellText(column >= 2 ? hit.text : ResidueNumberText(*Results(), hit.position), box, justification);
  }
}

int16_t TPrositeCellDrawer::GetRowHeight(TableCell cell, const CellTextStyle& style) {
  if (!HasTextCells()) return GraphicRowHeight(cell, style);
  const int16_t line = CellLineHeight(style);
  if (cell.row == 0) return line;
  // One line for the pattern and one per hit: 3 hits at 12 a line give 48. The product is formed
  // in 64 bits and cut to INT16_MAX, as 2,731 lines of 12 (32,772) would no longer fit the result.
  const int64_t lines = int64_t(ReadRowEntry(cell.row).hits) + 1;
  return int16_t(std::min<int64_t>(line * lines, INT16_MAX));
}

// Gives the width one cell asks for and sets last when no further row of the column need be
// measured. The position column is settled by one call, since its width does not depend on the
// row; the other columns go on to the last shown row.
int16_t TPrositeCellDrawer::MeasureCell(TableCell cell, const CellTextStyle& style, bool& last) {
  last = true;
  // The positions: as wide as the title and the widest residue number of the input.
  if (cell.column == 1)
    return std::max(MeasuredTextWidth(kFirstColumnTitle, style),
                    Results() != nullptr ? MeasureResidueNumbers(*Results(), style) : int16_t(0));
  if (cell.column >= 2) {
    // The pattern on the first line and the matched texts of every row, so that none is cut
    // short; past kLongestMeasuredText (a pattern may be as long as 254 residues) the text is
    // cut to the column.
    const int16_t title = MeasuredTextWidth(kSecondColumnTitle, style);
    last = cell.row >= CountShownRows();
    const int32_t entry = ShownEntry(cell.row);
    // A row without an entry, such as one past the shown rows, asks for no more than the title's
    // width.
    if (entry == 0 || !HasTextCells()) return title;
    std::vector<ProteinHit> hits;
    Results()->ReadHits(entry, hits);
    int16_t widest = std::max(title, MeasuredTextWidth(Results()->ReadEntryHeader(entry).pattern, style));
    for (const ProteinHit& hit : hits) widest = std::max(widest, MeasuredTextWidth(hit.text, style));
    return std::min(widest, kLongestMeasuredText);
  }
  // Every row's name is measured: the names differ in length, and the first row's would cut the
  // longer ones short.
  last = cell.row >= CountShownRows();
  // Row 0 has no name of its own, so it measures the first row's.
  return MeasuredTextWidth(ReadRowEntry(std::max(cell.row, 1)).name, style);
}

// Gives a cell's whole content as one string, with "/" before each hit in place of a line break. A
// pattern R-G-D found twice reads "R-G-D/RGD/RGD"; its position cell begins with "/" because the
// pattern's line is blank there. Names are given in both presentations, the other columns only in
// the text one.
void TPrositeCellDrawer::GetCellString(TableCell cell, Str255& text) {
  text.clear();
  const bool textCells = Results() != nullptr && HasTextCells();
  if (cell.row >= 1 && cell.column == 0) {
    text = ReadRowEntry(cell.row).name;
  } else if (!textCells || cell.column < 1) {
    return;
  } else if (cell.row == 0) {
    text = ColumnTitle(cell.column);
  } else if (const int32_t entry = ShownEntry(cell.row); entry != 0) {
    std::vector<ProteinHit> hits;
    Results()->ReadHits(entry, hits);
    if (cell.column >= 2) text = Results()->ReadEntryHeader(entry).pattern;
    for (const ProteinHit& hit : hits)
      text += "/" + (cell.column >= 2 ? hit.text : ResidueNumberText(*Results(), hit.position));
    // Without hits a single "/" still marks the end of the pattern's line.
    if (hits.empty()) text += "/";
  }
}

// ---- TPrositeResultsView -------------------------------------------------------------------------

MCopyable* TPrositeResultsView::Clone(TEventHandler* handler) const { return new TPrositeResultsView(*this, handler); }

std::vector<int32_t> TPrositeResultsView::SelectedEntries() {
  std::vector<int32_t> entries;
  TTableObject* group = GetTableObject();
  TResultTableView* table = group != nullptr ? group->GetTableView() : nullptr;
  TResultCellDrawer* drawer = table != nullptr ? table->GetCellDrawer() : nullptr;
  if (drawer == nullptr || table->GetSelection().IsEmpty()) return entries;
  const TGridViewDesignator& selection = table->GetSelection();
  const GridCellRect bounds = selection.Bounds();
  // Row 0 holds the titles, so the walk starts at 1 or later. The lower bound of the selection is
  // exclusive, and rows past the shown ones are passed over.
  for (int32_t row = std::max(bounds.top, 1); row < bounds.bottom && row <= drawer->CountShownRows(); ++row)
    for (int32_t column = bounds.left; column < bounds.right; ++column)
      if (selection.Contains(row, column)) {
        // One selected cell is enough to take the row, and the break keeps it from being added
        // again. Cells (2,1), (2,2) and (4,0) give the entries of rows 2 and 4.
        entries.push_back(drawer->GetShownRow(row));
        break;
      }
  return entries;
}

// Null too when the view has no table or its results are of another class, so callers need only
// the one test.
TPrositeResults* TPrositeResultsView::MotifSearchResults() {
  TTableObject* group = GetTableObject();
  auto* results = group != nullptr ? dynamic_cast<TPrositeResults*>(group->GetTableResults()) : nullptr;
  // The rows of a pattern find are the user's own pattern: the motif files document none of them.
  return results != nullptr && results->GetViewKind() == kMotifSearchViewKind ? results : nullptr;
}

void TPrositeResultsView::EnableMenuCommands() {
  TTableResultsView::EnableMenuCommands();
  // Done before the state test, so the filter does not depend on the run having finished here.
  EnableFilterCommand(*this);
  TAnalysis* run = GetAnalysis();
  if (run == nullptr || run->GetState() != kRunFinished) return;
  TTableObject* group = GetTableObject();
  // The order of the tests matters: a result from MotifSearchResults proves that group is not
  // null. SelectedEntries is asked as well because a selection may hold only the title row.
  Enable(cShowMotifDocumentation, MotifSearchResults() != nullptr && group->HasSelection() && !SelectedEntries().empty());
}

bool TPrositeResultsView::HandleMenuCommand(CommandNumber command) {
  if (command == cShowMotifDocumentation) {
    // One window opens per selected row. The command counts as handled even when there is nothing
    // to show, so it is not passed on.
    if (TPrositeResults* results = MotifSearchResults())
      for (int32_t entry : SelectedEntries()) ShowPrositeEntryDocumentation(*results, entry);
    return true;
  }
  return HandleFilterCommand(*this, command) || TTableResultsView::HandleMenuCommand(command);
}

// ---- Documentation -------------------------------------------------------------------------------

namespace {

// The entry of the data file now installed that holds the motif: the stored entry when its name
// is the motif's, else the first entry of that name; 0 when none does.
int32_t FindInstalledEntry(int32_t entryNumber, const Str255& name) {
  std::unique_ptr<FileStream> data = OpenPrositeData();
  // -1 tells a data file that could not be opened from a motif that was not found (0).
  if (data == nullptr) return -1;
  PrositeMotifRecord record;
  // An empty name takes the stored number unchecked. Otherwise the name decides: if the motif
  // stored as entry 120 is now entry 125, entry 120 bears another name and the scan below finds
  // 125.
  if (name.empty() || (ReadPrositeEntry(*data, entryNumber, record) && record.name == name)) return entryNumber;
  const int32_t count = ReadPrositeDataHeader(*data).entryCount;
  for (int32_t entry = 1; entry <= count; ++entry)
    if (ReadPrositeEntry(*data, entry, record) && record.name == name) return entry;
  return 0;
}

// Centers the window across the front window, then shifts it right and down by the offset. With
// the front window at h 100 and 600 wide, a window 400 wide goes to 100 + 100 + 16 = 216. Without
// another front window it stays where it is.
void PlaceBelowFrontWindow(TWindow& window) {
  TDispatcher* dispatcher = TDispatcher::Get();
  TWindow* front = dispatcher != nullptr ? dispatcher->GetFrontWindow() : nullptr;
  if (front == nullptr || front == &window) return;
  const VPoint at = front->GetScreenLocation();
  const int32_t h = at.h + (front->GetSize().h - window.GetSize().h) / 2 + kDocumentationOffset;
  window.SetScreenLocation(VPoint{at.v + kDocumentationOffset, h});
}

}  // namespace

bool ShowPrositeDocumentation(int32_t entryNumber, const Str255& expectedName) {
  const int32_t entry = FindInstalledEntry(entryNumber, expectedName);
  if (entry < 0) return false;
  std::string text;
  Str255 title;
  if (!ReadPrositeRecord(entry, text, title)) return false;
  if (title.empty()) title = expectedName;
  // A motif that was not found under its name, or that has no text, gets a stock string, so the
  // window is not left blank.
  if (entry == 0 || text.empty()) text = GetIndString(kPrositeStrings, kPrositeNoDocumentationItem);
  // Held by the pointer until it is opened, so that a failure while the window is being filled
  // frees it.
  std::unique_ptr<TWindow> window(NewTemplateWindow(kPrositeDocumentationView, nullptr));
  FailNIL(window.get());
  PlaceBelowFrontWindow(*window);
  window->SetTitle(title);
  auto* field = RequireCast<TTEView>(window->FindSubView('text'));
  FailNIL(field);
  field->fEditable = false;
  field->SetText(text, false);
  field->SetSelection(0, 0, false);
  // The text view is as tall as its text, inside its scroller.
  if (auto* scroller = dynamic_cast<TScroller*>(field->GetSuperView())) {
    const int32_t height = int32_t(field->Lines().size()) * field->LineHeight() + 2 * field->fInset.v;
    // The field is made no shorter than the scroller, so a short text still fills it. 40 lines of
    // 12 with an inset of 4 need 488; in a scroller 600 high the field becomes 600.
    field->Resize(VPoint{std::max(height, scroller->GetSize().v), field->GetSize().h}, false);
    scroller->SetContentSize(field->GetSize(), false);
  }
  window.release()->Open();
  return true;
}

void ShowPrositeEntryDocumentation(TPrositeResults& results, int32_t entry) {
  // ReadEntryHeader does not check the number itself, so an entry outside the list is dropped here
  // without a message.
  if (entry < 1 || entry > results.CountEntries()) return;
  const PrositeEntryHeader header = results.ReadEntryHeader(entry);
  ShowPrositeDocumentation(header.entryNumber, header.name);
}

void RegisterPrositeResultsClasses() {
  RegisterClass<TPrositeMatchList>("TPrositeMatchList", kPrositeMatchListClassID);
  RegisterClass<TPrositeResults>("TPrositeResults", kPrositeResultsClassID);
  RegisterClass<TPrositeResultsView>("TPrositeResultsView");
  // Has no class ID of its own here; it is registered by name, for documents that hold the older
  // one.
  RegisterClass<TPSMatchList>("TPSMatchList");
}
