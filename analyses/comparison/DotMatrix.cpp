/*
 * Compares two sequences along their diagonals and keeps the window sums as rows of a 3D point
 * set. The panel edits a threshold array that the parameters own and lend to it; UpdateFromView
 * copies the window and dot size back, and Validate checks the thresholds against the table's
 * range. CreateResults must run before Compute: it decides which input runs along x, keeps that in
 * fOrderFlag and appends the empty result that Compute then fills. Compute turns the residues into
 * table indexes, reads the scores and streams the rows from ComputeDotMatrixRows into the point
 * set.
 */
#include "analyses/comparison/ComparisonSupport.h"
#include "analyses/comparison/DotMatrix.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "analysis/Analysis.h"
#include "analysis/AnalysisErrors.h"
#include "analysis/AxisFormat.h"
#include "analysis/DataSets.h"
#include "analysis/SequenceInputStream.h"
#include "app/BlockStore.h"
#include "app/BlockStreamDocument.h"
#include "app/Copyable.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/Application.h"
#include "platform/framework/Controls.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Events.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "tables/TableFile.h"
#include "ui/ColorState.h"
#include "ui/NumericFormat.h"
#include "ui/RequiredTextFields.h"

namespace {

// Items of the dot matrix's texts (string list 21031).
enum : int16_t { kThresholdExistsText = 1, kNoThresholdText = 2, kTooLargeText = 3, kNoRoomText = 4 };

// Arrow keys of the panel: up and down move the list's selection, right adds, left removes.
constexpr uint8_t kLeftArrow = 28;
constexpr uint8_t kRightArrow = 29;
constexpr uint8_t kUpArrow = 30;
constexpr uint8_t kDownArrow = 31;

// The panel's window field tells its edits with this event.
constexpr EventNumber kTableRangeEvent = 25;

// Gives the letter at place i the index i + 1 and leaves 0 for every other byte. Setting bit 0x20
// turns an ASCII capital into its small letter, so 'R' (0x52) and 'r' (0x72), second in the amino
// acid list, both get 2. The letters must be capitals.
std::array<uint8_t, 256> MakeIndexTable(const char* letters) {
  std::array<uint8_t, 256> table{};
  for (int i = 0; letters[i] != 0; ++i) {
    const auto upper = uint8_t(letters[i]);
    table[upper] = uint8_t(i + 1);
    table[uint8_t(upper | 0x20)] = uint8_t(i + 1);
  }
  return table;
}


// A count with thousands separators, for the messages.
std::string Grouped(int64_t n) {
  // Commas go in from the right, so an insertion never shifts a place still to come: 1234567 has 7
  // digits, gets a comma at 4 and then at 1, and becomes 1,234,567. The count must not be
  // negative, as a minus sign would be taken for a digit.
  std::string digits = std::to_string(n);
  for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(size_t(i), ",");
  return digits;
}

// Answers null without a panel, without the field, or when the subview is of another class, so
// callers test the result instead of the panel.
TNumberText* WindowField(TView* panel) {
  return panel != nullptr ? dynamic_cast<TNumberText*>(panel->FindSubView(kDotWindowField)) : nullptr;
}

}  // namespace

uint8_t AminoCharToIndex(uint8_t letter) {
  // The table is built on the first call and kept, so coding a long sequence costs one lookup per
  // residue.
  static const std::array<uint8_t, 256> table = MakeIndexTable("ARNDCQEGHILKMFPSTWYV");
  return table[letter];
}

int64_t MaxDotMatrixCells() {
  // The division by 4 turns bytes into cells, one 32-bit float each. The product is widened to 64
  // bits before multiplying so that it cannot overflow 32.
  return int64_t(kMaxDataBlocks) * BlockSizeForKind(int16_t(kLargeDataSetBlockKind)) / 4;
}

namespace {

// The scores of every alphabet letter against every column, in hundredths: a row of sums then
// costs two contiguous loads per cell, which the compiler turns into vector adds. Answers false
// when a score is no whole number of hundredths (or too large for 32-bit sums of a window).
bool MakeHundredthProfiles(const std::vector<uint8_t>& columns, const std::vector<float>& matrix, int32_t alphabet,
                           int32_t window, std::vector<int32_t>& profiles) {
  // The limit on a full window's sum, in score units; in hundredths it is 10^8. One entering pair
  // on top of a full window still stays far below the 32-bit maximum of about 2.1 * 10^9.
  constexpr double kLargest = 1.0e6;
  std::vector<int32_t> scaled(matrix.size());
  for (size_t i = 0; i < matrix.size(); ++i) {
    const double hundredths = double(matrix[i]) * 100.0;
    const double whole = std::round(hundredths);
    // The tolerance is needed because decimal scores are inexact as floats: 0.1 times 100 gives
    // about 10.0000001 and is taken as 10, while a score of 0.125 gives 12.5 and sends the whole
    // table to the double precision path.
    if (std::fabs(hundredths - whole) > 1.0e-3 || std::fabs(whole) * window > kLargest * 100) return false;
    scaled[i] = int32_t(whole);
  }
  // Profiles beyond this size would cost more memory than the rows they speed up.
  constexpr size_t kMaxProfileBytes = size_t(256) << 20;
  // With 4 bytes an entry, the limit of 256 MB is reached at about 13.4 million columns for the 5
  // DNA indexes and about 3.2 million for the 21 peptide indexes. Beyond that the caller falls
  // back to the slower sums, which need no profiles.
  if (size_t(alphabet) * columns.size() * sizeof(int32_t) > kMaxProfileBytes) return false;
  profiles.resize(size_t(alphabet) * columns.size());
  for (int32_t a = 0; a < alphabet; ++a) {
    int32_t* profile = profiles.data() + size_t(a) * columns.size();
    const int32_t* row = scaled.data() + size_t(a) * size_t(alphabet);
    // The column codes index the score row unchecked, so each must be below the alphabet size.
    for (size_t k = 0; k < columns.size(); ++k) profile[k] = row[columns[k]];
  }
  return true;
}

// Row i's sums from row i - 1's: now[k] = before[k - 1] + entering[k] - leaving[k - w]. Vectorised
// (the program is built at -O2, which vectorises only the cheapest loops).
[[gnu::optimize("O3")]] void NextHundredthRow(int32_t* __restrict now, const int32_t* __restrict before, const int32_t* __restrict entering,
                      const int32_t* __restrict leaving, int32_t shorter, int32_t window) {
  // Column 0 has no diagonal predecessor, so the loops begin at 1 and the first column is set at
  // the end. The two row buffers must not overlap, which __restrict promises to the compiler.
  int32_t k = 1;
  // While no row leaves, every column only adds. Afterwards the columns below the window still
  // only add, because their diagonals began at the matrix's edge and hold at most w pairs.
  const int32_t full = leaving != nullptr ? window : shorter;
  for (; k < std::min(full, shorter); ++k) now[k] = before[k - 1] + entering[k];
  if (leaving != nullptr)
    for (; k < shorter; ++k) now[k] = before[k - 1] + entering[k] - leaving[k - window];
  now[0] = entering[0];
}

// The window scores of a row from their sums in hundredths (exact in floats below 2^24).
[[gnu::optimize("O3")]] void HundredthsToScores(const int32_t* __restrict sums, float* __restrict out, int32_t count) {
  for (int32_t c = 0; c < count; ++c) out[c] = float(sums[c]) / 100.0f;
}

}  // namespace

void ComputeDotMatrixRows(const std::vector<uint8_t>& rows, const std::vector<uint8_t>& columns,
                          const std::vector<float>& matrix, int32_t alphabet, int32_t window,
                          const std::function<void(int32_t row, const float* values, int32_t count)>& sink,
                          const std::function<void(int32_t residue)>& afterRow) {
  const auto length = int32_t(rows.size());
  const auto shorter = int32_t(columns.size());
  // A window that does not fit either sequence ends here, before the unsigned size of the output
  // row is computed; neither callback is then called.
  if (window < 1 || length < window || shorter < window) return;
  std::vector<float> out(size_t(shorter - window + 1));
  // Tables of whole hundredths (every shipped one) are summed exactly in integers; others in
  // double precision. Two rows of running sums: sums[k] of row i is the score of the diagonal run
  // of at most w pairs that ends at (i - 1, k).
  std::vector<int32_t> profiles;
  if (MakeHundredthProfiles(columns, matrix, alphabet, window, profiles)) {
    std::vector<int32_t> previous(size_t(shorter), 0), current(size_t(shorter), 0);
    for (int32_t i = 1; i <= length; ++i) {
      const int32_t* entering = profiles.data() + size_t(rows[size_t(i - 1)]) * size_t(shorter);
      // The pair that leaves lies w rows back: with a window of 3, row 4 brings in residue index 3
      // and drops index 0. Up to row w nothing has to leave, which the null pointer tells
      // NextHundredthRow.
      const int32_t* leaving =
          i > window ? profiles.data() + size_t(rows[size_t(i - 1 - window)]) * size_t(shorter) : nullptr;
      NextHundredthRow(current.data(), previous.data(), entering, leaving, shorter, window);
      if (i >= window) {
        // Sums in columns before w - 1 cover fewer than w pairs and are skipped. With a window of
        // 10, the first row sent is i = 10 as row 0, and its first cell is the sum at k = 9.
        HundredthsToScores(current.data() + (window - 1), out.data(), int32_t(out.size()));
        sink(i - window, out.data(), int32_t(out.size()));
      }
      // The finished sums become the row before for the next turn. The old buffer can be reused
      // without clearing, since each pass writes every column.
      std::swap(previous, current);
      if (afterRow) afterRow(i);
    }
    return;
  }
  // The same recurrence in double precision for tables that MakeHundredthProfiles refuses. Here
  // each score is fetched through the column code, so no memory beyond two rows of sums and one
  // output row is needed.
  std::vector<double> previous(size_t(shorter), 0.0), current(size_t(shorter), 0.0);
  const uint8_t* b = columns.data();
  for (int32_t i = 1; i <= length; ++i) {
    const float* entering = matrix.data() + size_t(rows[size_t(i - 1)]) * size_t(alphabet);
    double* now = current.data();
    const double* before = previous.data();
    int32_t k = shorter - 1;
    if (i > window) {
      const float* leaving = matrix.data() + size_t(rows[size_t(i - 1 - window)]) * size_t(alphabet);
      // Columns from w upwards lose the pair w steps back on their diagonal; the loop below
      // finishes the columns that have none to lose.
      for (; k >= window; --k) now[k] = (before[k - 1] + entering[b[k]]) - leaving[b[k - window]];
    }
    for (; k >= 1; --k) now[k] = before[k - 1] + entering[b[k]];
    now[0] = entering[b[0]];
    if (i >= window) {
      for (int32_t c = window - 1; c < shorter; ++c) out[size_t(c - window + 1)] = float(now[c]);
      sink(i - window, out.data(), int32_t(out.size()));
    }
    std::swap(previous, current);
    if (afterRow) afterRow(i);
  }
}

// ---- Errors ---------------------------------------------------------------------------------------

Str255 DotMatrixErrorText(int32_t code) {
  int16_t item = 0;
  if (code == kThresholdExistsError) item = kThresholdExistsText;
  else if (code == kNoThresholdError) item = kNoThresholdText;
  else if (code == kDotMatrixTooLargeError) item = kTooLargeText;
  Str255 text = item != 0 ? GetIndString(kDotMatrixStrings, item) : Str255();
  // Covers a code without a text of its own as well as a string list that gives no text, so the
  // alert is never blank.
  if (text.empty()) text = "The dot matrix cannot be made (error " + std::to_string(code) + ").";
  return text;
}

void ShowDotMatrixError(int32_t code) {
  ParamText(DotMatrixErrorText(code));
  Alert(kErrorAlertID);
}

// ---- TDotMatrixArgs -------------------------------------------------------------------------------

TDotMatrixArgs::TDotMatrixArgs() : fThresholds(std::make_unique<TThresholdArray>()) {
  // Matches the default window of 10. The factor has to follow fWindow, which is why UpdateView
  // and UpdateFromView set it again.
  fThresholds->fWindowFactor = 10.0f;
  fThresholds->SetChangedRange(1, 0);
}

// The threshold array is copied in depth, so editing the copy's thresholds leaves the original's
// alone.
TDotMatrixArgs::TDotMatrixArgs(const TDotMatrixArgs& other, TEventHandler* handler)
    : TAnalysisArgs(other, handler), fThresholds(std::make_unique<TThresholdArray>(*other.fThresholds)),
      fWindow(other.fWindow), fDotSize(other.fDotSize), fOrderFlag(other.fOrderFlag) {}

TDotMatrixArgs::~TDotMatrixArgs() = default;

// The order matters: RefreshTableRange multiplies by the window field and picks the table through
// the parameters, so the field must be filled and the thresholds attached before it runs. The
// panel only borrows the array, which therefore has to outlive its use there.
void TDotMatrixArgs::UpdateView() {
  TAnalysisArgs::UpdateView();
  auto* panel = dynamic_cast<TDotMatrixArgsView*>(GetView());
  if (panel == nullptr) return;
  panel->SetWindowField(fWindow, false);
  fThresholds->fWindowFactor = float(fWindow);
  panel->AttachThresholds(fThresholds.get(), GetTableData(), this);
  if (auto* dots = dynamic_cast<TPopup*>(panel->FindSubView(kDotSizePopupID))) dots->SetCurrentItem(fDotSize, true);
  panel->RefreshTableRange();
}

void TDotMatrixArgs::UpdateFromView() {
  auto* panel = dynamic_cast<TDotMatrixArgsView*>(GetView());
  if (panel != nullptr) {
    auto* dots = dynamic_cast<TPopup*>(panel->FindSubView(kDotSizePopupID));
    if (dots == nullptr) throw std::bad_cast();
    fDotSize = dots->GetCurrentItem();
    // The field holds a 32-bit number and fWindow a 16-bit one: 0 or less becomes 1, and 40000
    // becomes 32767 instead of wrapping to a negative window.
    fWindow = int16_t(std::clamp<int32_t>(panel->GetWindowValue(), 1, INT16_MAX));
    fThresholds->fWindowFactor = float(fWindow);
  }
  TAnalysisArgs::UpdateFromView();
}

// Every threshold must lie within the lowest and highest table score times the window. Scores from
// -4 to 5 with a window of 10 allow -40 to 50, both ends included. Without a table the range stays
// 0 to 0, so thresholds above or below 0 are refused.
bool TDotMatrixArgs::Validate() {
  const bool base = TAnalysisArgs::Validate();
  auto* panel = dynamic_cast<TDotMatrixArgsView*>(GetView());
  float minimum = 0, maximum = 0;
  if (std::unique_ptr<CStream_AC> table = ChooseTableStream(GetView())) ReadTableFileRange(*table, minimum, maximum);
  const double window = panel != nullptr ? panel->GetWindowValue() : fWindow;
  const double low = double(minimum) * window;
  const double high = double(maximum) * window;
  if (!base) return false;
  if (fThresholds->IsEmpty()) {
    ShowDotMatrixError(kNoThresholdError);
    return false;
  }
  for (const ThresholdPair& pair : *fThresholds) {
    // The product in single precision, as the table's range and the thresholds are floats: a
    // threshold exactly at the table's maximum times the window passes.
    if (float(low) > pair.value || pair.value > float(high)) {
      TNumberText* field = WindowField(GetView());
      auto* tables = GetView() != nullptr ? dynamic_cast<TPopup*>(GetView()->FindSubView('zPop')) : nullptr;
      // The window is shown as it stands in the field, and the stored one serves when the panel
      // has no such field.
      ParamText(FormatTwoDecimals(low), FormatTwoDecimals(high), field != nullptr ? field->GetText() : std::to_string(fWindow),
                tables != nullptr ? tables->GetItemText(tables->GetCurrentItem()) : std::string());
      Alert(kThresholdRangeAlert);
      return false;
    }
  }
  return true;
}

// ReadFrom takes the values back in exactly this order. The order flag is not stored, because
// CreateResults works it out again for each run.
void TDotMatrixArgs::WriteTo(CStream_AC& stream) const {
  TAnalysisArgs::WriteTo(stream);
  stream.WriteObject(fThresholds.get());
  stream.WriteShort(fWindow);
  stream.WriteShort(fDotSize);
}

void TDotMatrixArgs::ReadFrom(CStream_AC& stream) {
  TAnalysisArgs::ReadFrom(stream);
  // A stored list that is missing or of another class leaves an empty list, which the panel
  // refuses until thresholds are given.
  std::unique_ptr<TThresholdArray> thresholds = ReadObjectAs<TThresholdArray>(stream);
  // This frees the previous array, so a panel that borrowed it has to be given the new one through
  // UpdateView.
  fThresholds = thresholds != nullptr ? std::move(thresholds) : std::make_unique<TThresholdArray>();
  fWindow = stream.ReadShort();
  fDotSize = stream.ReadShort();
  if (fWindow < 1 || fDotSize < 0 || fDotSize > kMaxDotSize) ThrowCException(badFileFormat);
}

// Reads the letters in one go and replaces them in place by their indexes. ResidueIndex is
// virtual, so the same code serves DNA (0 to 4) and peptides (0 to 20); the results index the
// score matrix unchecked and must stay below AlphabetSize.
std::vector<uint8_t> TDotMatrixArgs::CodeSequence(TAbstractSequenceStream& stream) const {
  std::vector<uint8_t> codes(size_t(stream.GetLength()));
  stream.SetPosition(0);
  if (!codes.empty()) stream.Read(codes.data(), int32_t(codes.size()));
  for (uint8_t& code : codes) code = ResidueIndex(code);
  return codes;
}

// Fills a matrix stored row by row: for DNA, a record naming A and C sets cell 1 * 5 + 2 = 7. Only
// the cell named is set, not its mirror image, and when several records fall on one cell the last
// one wins. Letters outside the alphabet share row or column 0.
std::vector<float> TDotMatrixArgs::ReadScoreMatrix() {
  const int32_t alphabet = AlphabetSize();
  std::vector<float> matrix(size_t(alphabet) * size_t(alphabet), 0.0f);
  std::unique_ptr<CStream_AC> table = OpenTableStream();
  if (table == nullptr) ThrowCException(kNoTableChosenError);
  int16_t rows = 0, columns = 0;
  ReadTableFileDimensions(*table, rows, columns);
  SeekTableFileCells(*table);
  // Two positive 16-bit counts multiply to at most 32767 * 32767, about 1.07 * 10^9, which fits 32
  // bits. A count of zero or less gives no records and a matrix of zeros.
  const int32_t records = rows > 0 && columns > 0 ? int32_t(rows) * columns : 0;
  for (int32_t n = 0; n < records; ++n) {
    const uint8_t row = table->ReadByte();
    const uint8_t column = table->ReadByte();
    const float value = table->ReadFloat();
    // A value that is no number would make every window through it unpaintable: it scores 0.
    matrix[size_t(ResidueIndex(row)) * size_t(alphabet) + ResidueIndex(column)] = std::isfinite(value) ? value : 0.0f;
  }
  return matrix;
}

void TDotMatrixArgs::CreateResults() {
  TCloneableList* results = GetRunResults();
  TAnalysis* run = GetRunAnalysis();
  Require(results != nullptr && run != nullptr);
  TSequenceStream* first = GetInputStream(1);
  TSequenceStream* second = GetInputStream(2);
  if (second == nullptr) second = first;  // one sequence is compared with itself
  Require(first != nullptr);
  // Strictly shorter, so on equal lengths the first input stays along x. Compute reads this flag
  // to pick rows and columns, which keeps the scores in step with the axes built here.
  fOrderFlag = first->GetLength() < second->GetLength();
  TSequenceStream* shorter = fOrderFlag ? first : second;
  TSequenceStream* longer = fOrderFlag ? second : first;
  ResidueNumbering xNumbering, yNumbering;
  longer->GetResidueNumbering(xNumbering);
  shorter->GetResidueNumbering(yNumbering);
  auto result = std::make_unique<TDotMatrixResults>(GetOutputDocument(), kDotMatrixViewKind, run->GetTitle(), xNumbering,
                                                    longer->GetLength(), yNumbering, shorter->GetLength(), fDotSize,
                                                    fWindow);
  if (TAxisFormat* y = result->GetYAxis()) y->SetTitle(shorter->GetName());
  if (TAxisFormat* x = result->GetXAxis()) x->SetTitle(longer->GetName());
  // Until this point the unique_ptr holds the result, so an exception while the titles are set
  // frees it.
  results->Append(result.release());
}

// Fills the result that CreateResults appended. Size and disk space are checked from the lengths
// alone, before the sequences or the table are read, so a run that cannot fit stops early.
void TDotMatrixArgs::Compute() {
  TCloneableList* results = GetRunResults();
  TAnalysis* run = GetRunAnalysis();
  auto* result = results != nullptr && results->GetCount() > 0 ? dynamic_cast<TDotMatrixResults*>(results->At(1)) : nullptr;
  if (result == nullptr || result->GetPointSet() == nullptr) RequireThrow();
  T3DGraphPoints& points = *result->GetPointSet();
  TSequenceStream* first = GetInputStream(1);
  TSequenceStream* second = GetInputStream(2);
  if (second == nullptr) second = first;
  TSequenceStream* rowStream = fOrderFlag ? second : first;
  TSequenceStream* columnStream = fOrderFlag ? first : second;
  const int32_t length = rowStream->GetLength();
  const int32_t shorter = columnStream->GetLength();
  const int32_t window = fWindow;
  // The result then stays in the list with no rows.
  if (length < window || shorter < window) return;
  // What the point set will hold: 4 bytes a cell.
  const int64_t cells = (int64_t(length) - window + 1) * (int64_t(shorter) - window + 1);
  if (cells > MaxDotMatrixCells())
    ThrowCException(kDotMatrixTooLargeError, (int32_t(kDotMatrixStrings) << 16) | kTooLargeText, Grouped(cells));
  auto* owner = GetOutputDocument();
  // A run without an output document skips the disk check.
  if (owner != nullptr && owner->FreeSpaceNearFile() < uint64_t(cells) * 4)
    ThrowCException(dskFulErr, (int32_t(kDotMatrixStrings) << 16) | kNoRoomText, Grouped(cells * 4));
  const std::vector<uint8_t> rows = CodeSequence(*rowStream);
  const std::vector<uint8_t> columns = CodeSequence(*columnStream);
  if (run != nullptr) run->YieldAndCheckCancel();
  const std::vector<float> matrix = ReadScoreMatrix();
  if (run != nullptr) run->YieldAndCheckCancel();
  // Counts rows down to the first progress report; later reports come every twentieth of the
  // length. At length 3000 it starts at 100, so row 100 reports 99 * 100 / 3000 = 3 percent, and
  // the next report is 150 rows later. Below 29 rows it starts at 0 and nothing is reported.
  int32_t countdown = (length + 1) / 30;
  std::vector<int32_t> bits;
  ComputeDotMatrixRows(
      rows, columns, matrix, AlphabetSize(), window,
      [&](int32_t, const float* values, int32_t count) {
        bits.resize(size_t(count));
        // The row is handed over as 32-bit integers that carry the floats' bit patterns.
        // Converting the values instead would turn a score of 12.5 into 12.
        std::memcpy(bits.data(), values, size_t(count) * sizeof(float));
        points.AddRow(bits.data());
      },
      [&](int32_t i) {
        if (run == nullptr) return;
        if (countdown == 1) {
          run->ReportProgress(int16_t((int64_t(i - 1) * 100) / length), true);
          countdown = std::max(length / 20, 1);
        } else if (countdown > 0) {
          --countdown;
        }
        // Called after every row, not only with a report, so that a long run stays responsive. An
        // exception thrown here passes through ComputeDotMatrixRows and ends its loop.
        run->YieldAndCheckCancel();
      });
}

void TDotMatrixArgs::CleanUp() { TAnalysisArgs::CleanUp(); }

// ---- TDotMatrixArgsView ---------------------------------------------------------------------------

void TDotMatrixArgsView::DidCreateFromResource() {
  TAnalysisArgsView::DidCreateFromResource();
  // Makes the panel a dependent of the window field, so that DoUpdate hears of its changes.
  if (TNumberText* field = WindowField(this)) field->AddDependent(this);
}

TThresholdListView* TDotMatrixArgsView::List() const {
  return dynamic_cast<TThresholdListView*>(const_cast<TDotMatrixArgsView*>(this)->FindSubView(kThresholdListID));
}

// Stores the borrowed pointers first, then ties the list and the bar to this panel. Until this has
// run fThresholds is null, and the event and key handlers leave everything to the base class.
void TDotMatrixArgsView::AttachThresholds(TThresholdArray* thresholds, Handle tableData, TDotMatrixArgs* args) {
  fThresholds = thresholds;
  fTableData = tableData;
  fDotArgs = args;
  TThresholdListView* list = List();
  auto* bar = dynamic_cast<TThresholdBar*>(FindSubView(kThresholdBarID));
  if (list == nullptr || bar == nullptr) throw std::bad_cast();
  list->SetOwner(this);
  bar->SetOwner(this);
  list->SyncRows();
  // Remove and Change act on the selected row, so these two buttons are made dependents of the
  // list; Add needs no selection.
  for (IDType id : {kRemoveThresholdButton, kChangeThresholdButton})
    if (TView* button = FindSubView(id)) list->AddDependent(button);
  // Rows count from 1, and 0 stands for no selection.
  list->SelectRow(0);
  RefreshThresholdViews(*this);
}

void TDotMatrixArgsView::SetWindowField(int32_t window, bool redraw) {
  // Kept as well as shown, so GetWindowValue has an answer in a panel without the field.
  fWindow = window;
  if (TNumberText* field = WindowField(this)) field->SetValue(window, redraw);
}

int32_t TDotMatrixArgsView::GetWindowValue() const {
  if (TNumberText* field = WindowField(const_cast<TDotMatrixArgsView*>(this))) return field->GetValue();
  return fWindow;
}

void TDotMatrixArgsView::ShowValue(float value) {
  // The end of 32767 reaches past the text, so all of it is selected and the next value typed
  // replaces it.
  if (auto* field = dynamic_cast<TEditText*>(FindSubView(kThresholdValueField))) field->SetSelection(0, 32767, true);
  if (TThresholdListView* list = List(); list != nullptr && fThresholds != nullptr) {
    const int32_t row = fThresholds->RowOf(value);
    if (row != 0) list->SelectRow(row);
  }
}

// A value outside the limits set by RefreshTableRange is reported and nothing changes. A value
// already in the list raises the alert, but ShowValue still runs and selects its row, so the user
// sees which threshold it is.
void TDotMatrixArgsView::AddThreshold() {
  auto* field = dynamic_cast<TThresholdValueText*>(FindSubView(kThresholdValueField));
  if (field == nullptr || fThresholds == nullptr) return;
  if (const int32_t code = field->ValidateValue(); code != 0) {
    field->ReportValidationError(code);
    return;
  }
  const auto value = float(field->GetFloatValue());
  if (fThresholds->RowOf(value) != 0) {
    ShowDotMatrixError(kThresholdExistsError);
  } else {
    fThresholds->AddValue(value, kBlackRGB);
    RefreshThresholdViews(*this);
  }
  ShowValue(value);
}

void TDotMatrixArgsView::ChangeThreshold() {
  auto* field = dynamic_cast<TThresholdValueText*>(FindSubView(kThresholdValueField));
  TThresholdListView* list = List();
  if (field == nullptr || list == nullptr || fThresholds == nullptr) return;
  const int32_t row = list->GetSelectedRow();
  // Rejects row 0, meaning no selection, and a row beyond the end of the array.
  if (row < 1 || row > fThresholds->GetCount()) return;
  if (const int32_t code = field->ValidateValue(); code != 0) {
    field->ReportValidationError(code);
    return;
  }
  const auto value = float(field->GetFloatValue());
  fThresholds->ChangeValue(row, value);
  RefreshThresholdViews(*this);
  // The row is found again by its value instead of reusing the old row number.
  ShowValue(value);
}

void TDotMatrixArgsView::RemoveThreshold() {
  TThresholdListView* list = List();
  if (list == nullptr || fThresholds == nullptr) return;
  const int32_t row = list->GetSelectedRow();
  if (row >= 1 && row <= fThresholds->GetCount()) {
    fThresholds->DeleteElementAt(row);
    RefreshThresholdViews(*this);
  }
  // The selection stays at the same row number, which now holds the next threshold, or moves to
  // the new last row. Of three thresholds, removing row 2 selects row 2 and removing row 3 also
  // selects row 2; removing the only one clears the selection.
  const int32_t next = std::min(fThresholds->GetCount(), row);
  list->SelectRow(next > 0 ? next : 0);
}

// Called again whenever the table or the window changes, since both set the value field's limits.
// With parameters attached the table chosen in the panel is used; without them, the borrowed table
// data.
void TDotMatrixArgsView::RefreshTableRange() {
  std::unique_ptr<CStream_AC> table;
  if (fDotArgs != nullptr) table = fDotArgs->ChooseTableStream(this);
  else if (fTableData != nullptr) table = std::make_unique<CHandleStream_AC>(fTableData);
  float minimum = 0, maximum = 0;
  if (table != nullptr) {
    try {
      ReadTableFileRange(*table, minimum, maximum);
    } catch (const CException_AC&) {
      // A table that cannot be read shows no range; choosing it again reports why.
      minimum = maximum = 0;
    }
  }
  // The bar gets the range of single scores, while the value field below gets the range of window
  // sums.
  if (auto* bar = dynamic_cast<TThresholdBar*>(FindSubView(kThresholdBarID))) bar->SetRange(minimum, maximum);
  if (auto* field = dynamic_cast<TNeedsCharsFloatText*>(FindSubView(kThresholdValueField))) {
    const double window = GetWindowValue();
    if (minimum == 0 && maximum == 0) {
      // No table yet: any value may be entered; running checks it against the table chosen.
      field->fMinimum = -1.0e6;
      field->fMaximum = 1.0e6;
    } else {
      // Scores from -4 to 5 with a window of 10 give limits of -40 and 50. Taking the smaller and
      // larger product keeps the limits in order even while the field holds a negative window.
      field->fMinimum = std::min(double(minimum) * window, double(maximum) * window);
      field->fMaximum = std::max(double(minimum) * window, double(maximum) * window);
    }
  }
  if (fThresholds != nullptr) RefreshThresholdViews(*this);
}

void TDotMatrixArgsView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  auto* view = dynamic_cast<TView*>(source);
  const IDType id = view != nullptr ? view->GetIdentifier() : 0;
  if (fThresholds != nullptr && eventNumber == mButtonHit) {
    if (id == kAddThresholdButton) return AddThreshold();
    if (id == kChangeThresholdButton) return ChangeThreshold();
    if (id == kRemoveThresholdButton) return RemoveThreshold();
  }
  if (fThresholds != nullptr && (eventNumber == kTableRangeEvent || (eventNumber == mEditTextHit && id == kDotWindowField))) {
    // The base class handles the event first, so the range is worked out after its own processing;
    // the table popup below follows the same order.
    TAnalysisArgsView::HandleEvent(eventNumber, source, event);
    RefreshTableRange();
    return;
  }
  TAnalysisArgsView::HandleEvent(eventNumber, source, event);
  if (fThresholds != nullptr && eventNumber == mPopupHit && id == 'zPop') RefreshTableRange();
}

void TDotMatrixArgsView::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  TAnalysisArgsView::DoUpdate(change, changedObject, changeData);
  // The field is converted to the same base class as the sender before comparing, because the two
  // pointers could otherwise refer to different parts of one object.
  if (fThresholds != nullptr && changedObject == dynamic_cast<MDependable_AC*>(WindowField(this))) RefreshTableRange();
}

// Up and down always serve the list. Left and right remove and add a threshold only while the
// value field is not the window's target; when it is, they go to the base class so that they can
// act in the text.
bool TDotMatrixArgsView::DoKeyEvent(TToolboxEvent* event) {
  TThresholdListView* list = List();
  if (event == nullptr || list == nullptr || fThresholds == nullptr) return TAnalysisArgsView::DoKeyEvent(event);
  // The arrows belong to the list and the buttons while the value field does not take them.
  auto* field = dynamic_cast<TEditText*>(FindSubView(kThresholdValueField));
  const uint8_t key = uint8_t(event->fCharacter);
  if (field != nullptr && field->IsWindowTarget() && (key == kLeftArrow || key == kRightArrow))
    return TAnalysisArgsView::DoKeyEvent(event);
  const int32_t count = fThresholds->GetCount();
  switch (key) {
    case kUpArrow:
    case kDownArrow: {
      if (count == 0) return true;
      const int32_t row = list->GetSelectedRow();
      // Without a selection either arrow goes to row 1. Otherwise the selection stops at the ends:
      // with 4 rows, down on row 4 stays there.
      const int32_t next = row == 0 ? 1 : std::clamp(row + (key == kUpArrow ? -1 : 1), 1, count);
      list->SelectRow(next);
      return true;
    }
    case kRightArrow:
      AddThreshold();
      return true;
    case kLeftArrow:
      RemoveThreshold();
      return true;
    default:
      return TAnalysisArgsView::DoKeyEvent(event);
  }
}

void TDotMatrixArgsView::EnableMenuCommands() {
  TAnalysisArgsView::EnableMenuCommands();
  if (auto* dots = dynamic_cast<TPopup*>(FindSubView(kDotSizePopupID)))
    for (int16_t item = 1; item <= dots->CountItems(); ++item) dots->EnableItem(item, true);
}

bool TDotMatrixArgsView::HandleMenuCommand(CommandNumber command) {
  // The list is offered the command first; the base class sees only what the list does not take.
  if (TThresholdListView* list = List(); list != nullptr && list->ApplyColorCommand(command)) return true;
  return TAnalysisArgsView::HandleMenuCommand(command);
}

// ---- TDotMatrixResults ----------------------------------------------------------------------------

TDotMatrixResults::TDotMatrixResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title,
                                     const ResidueNumbering& xNumbering, int32_t xLength,
                                     const ResidueNumbering& yNumbering, int32_t yLength, int16_t dotSize,
                                     int16_t window)
    : TGraphResults(owner, viewKind, title), fDotSize(dotSize), fWindow(window) {
  // Integer division gives the middle residue: 5 for a window of 10, 4 for a window of 9. With
  // 1000 residues and a window of 10 the x range runs from 5 to 995, one place for each of the 991
  // rows that Compute adds.
  const double h = window / 2;
  DataSets().Append(new T3DGraphPoints(owner, h, h + double(xLength - window), h, h + double(yLength - window)));
  SetAxis(false, new TResidueAxisFormat(xNumbering, xLength, true));
  SetAxis(true, new TResidueYAxisFormat(yNumbering, yLength));
  if (GetPointSet() == nullptr) RequireThrow();
}

TDotMatrixResults::TDotMatrixResults(const TDotMatrixResults& other, TBlockStreamDocument* newOwner)
    : TGraphResults(other, newOwner), fDotSize(other.fDotSize), fWindow(other.fWindow) {}

TDotMatrixResults* TDotMatrixResults::Clone(TEventHandler* handler) const {
  // A handler that is no block stream document gives the copy a null owner.
  return new TDotMatrixResults(*this, dynamic_cast<TBlockStreamDocument*>(handler));
}

T3DGraphPoints* TDotMatrixResults::GetPointSet() const {
  // Results made for reading have no data set yet, so the count is checked before the first one is
  // fetched.
  return DataSets().GetCount() >= 1 ? RequireCast<T3DGraphPoints>(GetDataSet(1)) : nullptr;
}

void TDotMatrixResults::WriteTo(CStream_AC& stream) const {
  TGraphResults::WriteTo(stream);
  // The window is not stored, so results read back from a document report a window of 0.
  stream.WriteShort(fDotSize);
}

void TDotMatrixResults::ReadFrom(CStream_AC& stream) {
  TGraphResults::ReadFrom(stream);
  fDotSize = stream.ReadShort();
  fWindow = 0;
  if (fDotSize < 0 || fDotSize > kMaxDotSize) ThrowCException(badFileFormat);
  // The view paints every cell where both axes place it: results without them (a damaged
  // document or clipboard) are no matrix.
  if (GetXAxis() == nullptr || GetYAxis() == nullptr) ThrowCException(badFileFormat);
  // The scores are a matrix of rows; a stored set of another kind is a damaged document.
  if (DataSets().GetCount() >= 1 && dynamic_cast<T3DGraphPoints*>(GetDataSet(1)) == nullptr)
    ThrowCException(badFileFormat);
}

// The last entry carries no class id of its own: the older peptide name is known by its name
// alone.
void RegisterDotMatrixArgsClasses() {
  RegisterClass<TPeptideDotMatrixArgs>("TPeptideDotMatrixArgs", kPeptideDotMatrixArgsClassID);
  RegisterClass<TDotMatrixArgs>("TDotMatrixArgs", kDotMatrixArgsClassID);
  RegisterClass<TDotMatrixResults>("TDotMatrixResults", kDotMatrixResultsClassID);
  RegisterClass<TDotMatrixArgsView>("TDotMatrixArgsView");
  RegisterClass<TThresholdValueText>("TThresholdValueText");
  RegisterClass<TPepDotMatrixArgs>("TPepDotMatrixArgs");
}
