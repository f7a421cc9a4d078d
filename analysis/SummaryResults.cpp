/*
 * Builds, stores and draws a table with one row per summarised sequence. AddRowFromResult asks a
 * finished result for its text and hit positions and passes them to AddSequenceRow, which appends
 * a copy of the reference and takes the new reference count as the row number. That number also
 * indexes the table cells and the location lists, so rows must be added in order. When the table
 * is drawn, TSummaryCellDrawer uses the same number to find the positions behind a map cell.
 */
#include "analysis/SummaryResults.h"

#include <algorithm>

#include "analysis/AnalysisArgs.h"
#include "app/BlockStreamDocument.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/resources/Resources.h"
#include "sequence/SequenceSpecifier.h"
#include "tables/TableData.h"

namespace {

// The framework's array header of stored lists.
void WriteArrayHeader(CStream_AC& stream) {
  stream.WriteShort(4);
  stream.WriteShort(2);
  stream.WriteLong(8);
}

// The three values are read and dropped, so a list loads whatever they say; the reads must still
// consume the same eight bytes that WriteArrayHeader puts out.
void SkipArrayHeader(CStream_AC& stream) {
  stream.ReadShort();
  stream.ReadShort();
  stream.ReadLong();
}


// The smallest stored object record (the empty one) is a byte long.
constexpr int64_t kSmallestRecord = 1;
constexpr int16_t kMapStrokeHeight = 3;

}  // namespace

// ---- TLocationList -------------------------------------------------------------------------------

TLocationList* TLocationList::Clone(TEventHandler*) const { return new TLocationList(*this); }

void TLocationList::WriteTo(CStream_AC& stream) const {
  WriteArrayHeader(stream);
  stream.WriteLong(fSequenceLength);
  stream.WriteLong(int32_t(fPositions.size()));
  for (int32_t position : fPositions) stream.WriteLong(position);
}

void TLocationList::ReadFrom(CStream_AC& stream) {
  SkipArrayHeader(stream);
  fSequenceLength = stream.ReadLong();
  const int32_t count = stream.ReadLong();
  // The product is taken in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32 bits and
  // pass the test. Throwing here comes before reserve, so a false count never sizes the vector.
  if (count < 0 || int64_t(count) * 4 > stream.GetRemaining()) ThrowCException(badFileFormat);
  fPositions.clear();
  fPositions.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) fPositions.push_back(stream.ReadLong());
}

// ---- TSummaryList --------------------------------------------------------------------------------

TSummaryList* TSummaryList::Clone(TEventHandler* handler) const {
  auto* copy = new TSummaryList;
  // Empty slots are copied as empty slots; dropping them would shift later lists to the wrong
  // rows.
  for (const auto& element : fElements)
    copy->fElements.emplace_back(element != nullptr ? element->Clone(handler) : nullptr);
  return copy;
}

TLocationList* TSummaryList::At(int32_t n) const {
  return n >= 1 && n <= GetCount() ? fElements[size_t(n - 1)].get() : nullptr;
}

void TSummaryList::WriteTo(CStream_AC& stream) const {
  WriteArrayHeader(stream);
  stream.WriteLong(GetCount());
  for (const auto& element : fElements) stream.WriteObject(element.get());
}

void TSummaryList::ReadFrom(CStream_AC& stream) {
  SkipArrayHeader(stream);
  const int32_t count = stream.ReadLong();
  // With 20 bytes left, a count of 50 cannot be true and throws. The bound is loose, as real
  // records are longer than a byte, so the vector grows record by record instead of being
  // reserved.
  if (count < 0 || count * kSmallestRecord > stream.GetRemaining()) ThrowCException(badFileFormat);
  fElements.clear();
  for (int32_t i = 0; i < count; ++i) fElements.push_back(ReadObjectAs<TLocationList>(stream));
}

// ---- TSummaryResults -----------------------------------------------------------------------------

TSummaryResults::TSummaryResults() = default;

TSummaryResults::TSummaryResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title, int32_t rows,
                                 int32_t columns)
    : TTextTableResults(owner, viewKind, title, rows, columns), fReferences(std::make_unique<TSequenceReferenceList>()) {
  Require(GetTable() != nullptr);
  // Row 0 holds the column titles. A table of 2 columns gets titles 1 and 2; columns beyond the
  // third would stay untitled.
  for (int32_t column = 1; column <= std::min(columns, kSummaryMapColumn); ++column)
    SetCellText(column, 0, GetIndString(kArgsStrings, int16_t(column)));
  // Whether this list exists is what later decides if hit positions are collected and kept at all.
  if (columns > 2) fSummaryList = std::make_unique<TSummaryList>();
}

// Both lists are copied deeply, so the copy shares neither with the original. Either may be null
// in results that were read from a stream.
TSummaryResults::TSummaryResults(const TSummaryResults& other, TBlockStreamDocument* newOwner)
    : TTextTableResults(other, newOwner) {
  if (other.fSummaryList != nullptr) fSummaryList.reset(other.fSummaryList->Clone(newOwner));
  if (other.fReferences != nullptr) fReferences.reset(other.fReferences->Clone(newOwner));
}

// Defined here because the header only forward-declares TSequenceReferenceList, and deleting it
// through its unique_ptr needs the complete type.
TSummaryResults::~TSummaryResults() {
  fSummaryList.reset();
  fReferences.reset();
}

TSummaryResults* TSummaryResults::Clone(TEventHandler* handler) const {
  // A null handler, or one that is not a block stream document, gives a copy with a null owner.
  return new TSummaryResults(*this, dynamic_cast<TBlockStreamDocument*>(handler));
}

std::unique_ptr<TResultCellDrawer> TSummaryResults::MakeCellDrawer() {
  return std::make_unique<TSummaryCellDrawer>(this, GetTable());
}

int32_t TSummaryResults::CountSummarisedSequences() const { return fReferences != nullptr ? fReferences->GetCount() : 0; }

void TSummaryResults::AddSequenceRow(const TSequenceReference& reference, const Str255& text,
                                     const TLocationList* locations) {
  Require(fReferences != nullptr);
  fReferences->AppendSpecifier(reference.Clone(nullptr));
  // The count after appending is the row number: with two references already held, the third gives
  // n = 3 and fills cells (1, 3) and (2, 3).
  const int32_t n = fReferences->GetCount();
  Require(GetTable() != nullptr && n <= GetTable()->GetSize().row);
  SetCellText(1, n, fReferences->ReferenceAt(n)->GetDisplayName());
  SetCellText(2, n, text);
  // Nothing is added to the summary list here. In a table with a map column, a row without
  // locations leaves the list one short, and the next row that has some ends in RequireThrow:
  // after such a row 1 the count is 0, and row 2 needs 1.
  if (locations == nullptr || fSummaryList == nullptr) return;
  std::unique_ptr<TLocationList> copy(locations->Clone(nullptr));
  // Element n must belong to row n: a list exactly one behind is extended, one that already
  // reaches n has that slot replaced, and a gap is refused.
  if (fSummaryList->GetCount() == n - 1)
    fSummaryList->Append(std::move(copy));
  else if (fSummaryList->GetCount() >= n)
    fSummaryList->Replace(n, std::move(copy));
  else
    RequireThrow();
}

void TSummaryResults::AddRowFromResult(const TSequenceReference& reference, TNotebookResults& result) {
  Str255 text;
  TLocationList locations;
  // Null is passed when the table keeps no positions. The local list may go out of scope
  // afterwards because AddSequenceRow stores a clone.
  result.CollectSummary(text, fSummaryList != nullptr ? &locations : nullptr);
  AddSequenceRow(reference, text, fSummaryList != nullptr ? &locations : nullptr);
}

void TSummaryResults::WriteTo(CStream_AC& stream) const {
  TTextTableResults::WriteTo(stream);
  // The order of the two records, after the inherited part, is the order ReadFrom expects.
  stream.WriteObject(fSummaryList.get());
  stream.WriteObject(fReferences.get());
}

void TSummaryResults::ReadFrom(CStream_AC& stream) {
  TTextTableResults::ReadFrom(stream);
  fSummaryList = ReadObjectAs<TSummaryList>(stream);
  fReferences = ReadObjectAs<TSequenceReferenceList>(stream);
}

// The shallow size is the inherited one alone. The deep size adds each reference and, for each
// location list, the object plus 4 bytes a position, so 100 hits add 400 bytes; this part adds
// nothing to the disk figure.
void TSummaryResults::AddMemorySize(int64_t& memory, int64_t& disk, bool deep) {
  TTextTableResults::AddMemorySize(memory, disk, deep);
  if (!deep) return;
  if (fReferences != nullptr)
    for (int32_t i = 1; i <= fReferences->GetCount(); ++i) fReferences->SpecifierAt(i)->AddMemorySize(memory, true);
  if (fSummaryList != nullptr)
    for (int32_t i = 1; i <= fSummaryList->GetCount(); ++i)
      if (TLocationList* list = fSummaryList->At(i)) memory += int64_t(sizeof(TLocationList)) + 4 * list->GetCount();
}

// ---- TSummaryCellDrawer --------------------------------------------------------------------------

void TSummaryCellDrawer::DrawCell(TableCell cell, const Rect& rect, const CellTextStyle& style, uint32_t extraStyleBits,
                                  int16_t justification) {
  if (IsMapCell(cell)) return DrawLocationsCell(cell.row, rect);
  TTextResultCellDrawer::DrawCell(cell, rect, style, extraStyleBits, justification);
}

int16_t TSummaryCellDrawer::GetRowHeight(TableCell cell, const CellTextStyle& style) {
  return IsMapCell(cell) ? 0 : TTextResultCellDrawer::GetRowHeight(cell, style);
}

int16_t TSummaryCellDrawer::MeasureCell(TableCell cell, const CellTextStyle& style, bool& last) {
  if (IsMapCell(cell)) {
    // All map cells ask for the same width, so one is enough. The title in row 0 is not a map cell
    // and is measured as text.
    last = true;
    return 10;
  }
  const int16_t width = TTextResultCellDrawer::MeasureCell(cell, style, last);
  last = false;  // every row of a text column is measured
  return width;
}

void TSummaryCellDrawer::DrawLocationsCell(int32_t row, const Rect& rect) {
  auto* summary = dynamic_cast<TSummaryResults*>(GetResults());
  TLocationList* list = summary != nullptr && summary->GetSummaryList() != nullptr ? summary->GetSummaryList()->At(row) : nullptr;
  // A list read from a stored notebook may hold anything: without a length there is no scale.
  if (list == nullptr || list->GetSequenceLength() <= 0) return;
  const int16_t y = int16_t((rect.top + rect.bottom) / 2);
  // One less than the cell's width, because a QuickDraw line also paints the pixel at its end
  // point.
  const int32_t width = rect.right - rect.left - 1;
  MoveTo(rect.left, y);
  Line(int16_t(width), 0);
  for (int32_t position : list->Positions()) {
    // Scales by the sequence length: in a cell from 10 to 111 the width is 100, so position 250 of
    // 1000 lands at 10 + 25 = 35. The product needs 64 bits, since 5,000,000 times 500 already
    // exceeds an int32.
    const int64_t x = rect.left + int64_t(position) * width / list->GetSequenceLength();
    // A stored position may lie far outside the sequence; clamping keeps the narrowing to int16
    // from wrapping.
    MoveTo(int16_t(std::clamp<int64_t>(x, INT16_MIN, INT16_MAX)), y);
    Line(0, -kMapStrokeHeight);
  }
}

TAnalysisResults* MakeSummaryResults(TBlockStreamDocument* owner, const Str255& title, int32_t rows, int32_t flags) {
  // Only bit 0 of the flags counts: 1 or 3 gives the map column and with it a summary list, 0 or 2
  // gives two text columns.
  return new TSummaryResults(owner, kSummaryViewKind, title, rows, (flags & 1) != 0 ? 3 : 2);
}

void RegisterSummaryResultsClasses() {
  // These IDs must stay the ones the classes report from GetClassID and GetStreamSignature.
  RegisterClass<TSummaryResults>("TSummaryResults", kSummaryResultsClassID);
  RegisterClass<TLocationList>("TLocationList", kLocationListClassID);
  RegisterClass<TSummaryList>("TSummaryList", kSummaryListClassID);
}
