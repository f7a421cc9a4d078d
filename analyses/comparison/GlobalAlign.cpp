/*
 * Carries a global alignment from its panel to finished results. UpdateFromView copies the panel's
 * controls into the settings, CreateResults puts an empty result into the run's list, and Compute
 * fills that same object, so CreateResults has to come first. Within Compute the order matters:
 * the matrix is filled for the real pair, the traceback writes the two gapped texts, the classes
 * and counts are derived from those texts, and only then are the second sequence's codes shuffled
 * for the significance test. Scores, penalties and thresholds are whole hundredths while computing
 * and become reals in the result.
 */
#include "analyses/comparison/ComparisonSupport.h"
#include "analyses/comparison/GlobalAlign.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "analyses/comparison/AlignmentMatrix.h"
#include "analyses/comparison/GlobalAlignResults.h"
#include "analysis/Analysis.h"
#include "analysis/AnalysisErrors.h"
#include "analysis/DataSets.h"
#include "analysis/SequenceInputStream.h"
#include "app/BlockStream.h"
#include "app/Copyable.h"
#include "app/TempFile.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/files/FileStream.h"
#include "platform/files/Files.h"
#include "platform/framework/Controls.h"
#include "platform/framework/EditText.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "sequence/ResidueTables.h"
#include "tables/TableFile.h"
#include "ui/DependentControls.h"
#include "ui/NumericFormat.h"
#include "ui/RequiredTextFields.h"

namespace {

// The panel's subviews.
constexpr IDType kPanelID = 'args';
constexpr IDType kTableCluster = 'tabl';
constexpr IDType kTableRadio = 'stab';
constexpr IDType kIdentityRadio = 'itab';
constexpr IDType kTracebackCluster = 'trac';
constexpr IDType kUpperRadio = 'Pupp';
constexpr IDType kLowerRadio = 'Plow';
constexpr IDType kEndGapsBox = 'gend';
constexpr IDType kSignificanceBox = 'zchk';
constexpr IDType kShuffleField = 'znum';
constexpr IDType kMatchField = 'scor';
constexpr IDType kMismatchField = 'mism';
constexpr IDType kGapOpenField = 'gins';
constexpr IDType kGapExtendField = 'glen';
constexpr IDType kTablePopupID = 'zPop';
// ShowSettings attaches these controls to the table radio, and those in the next list to the
// match/mismatch radio, so that each group follows the radio it belongs to.
constexpr IDType kTableDependents[] = {'zPop', 'maxS', 'TmxS', 'maxP', 'TmxP'};
constexpr IDType kIdentityDependents[] = {'scor', 'mism', 'Tsco', 'Tmis'};
// The texts of the alignment (string list 21039): the traceback that does not fit the disk.
constexpr ResID kGlobalAlignStrings = 21039;
constexpr int16_t kNoRoomForTracebackItem = 1;
// Letters are read and classes written in pieces of this many columns.
constexpr int32_t kClassPiece = 65536;

// One field list for reading and writing the settings.
template <class IO, class S>
void TransferSettings(IO& io, S& s) {
  // The order and width of these calls are the stored layout. Moving, inserting or dropping one
  // shifts each later field, and settings already stored would be misread.
  io.Flag(s.useTable);
  io.Flag(s.upperPath);
  io.Flag(s.endGapsPenalised);
  io.Flag(s.significance);
  io.Long(s.shuffleCount);
  io.Real(s.match);
  io.Real(s.mismatch);
  io.Real(s.gapOpen);
  io.Real(s.gapExtend);
  for (auto& t : s.thresholds) io.Long(t);
}

// Has the same three member names as SettingsReader, so one template serves both directions and
// the two cannot drift apart.
struct SettingsWriter {
  CStream_AC& stream;
  void Flag(bool v) { stream.WriteByte(v ? 1 : 0); }
  void Long(int32_t v) { stream.WriteLong(v); }
  void Real(float v) { stream.WriteFloat(v); }
};

// Takes its values by reference and fills them in place. A flag byte other than 0 reads as true,
// not just the 1 that the writer produces.
struct SettingsReader {
  CStream_AC& stream;
  void Flag(bool& v) { v = stream.ReadByte() != 0; }
  void Long(int32_t& v) { v = stream.ReadLong(); }
  void Real(float& v) { v = stream.ReadFloat(); }
};

// Answers null for a missing panel, a missing subview or one of another class, so callers test the
// pointer and a panel without some control still works.
template <class T>
T* Sub(TView* panel, IDType id) {
  return panel != nullptr ? dynamic_cast<T*>(panel->FindSubView(id)) : nullptr;
}



// The letter a pair is scored by: an RNA text shows U where the sequence holds T, which scores
// (and counts as identical) as T.
uint8_t ScoredLetter(bool dna, uint8_t letter) {
  // Only DNA runs fold U into T; in a peptide run U stays as it is. The case of the letter is
  // kept.
  if (!dna) return letter;
  return letter == 'U' ? 'T' : letter == 'u' ? 't' : letter;
}

// Hands the two aligned texts to `take` in pieces of equal length from their start, as far as the
// shorter reaches.
template <class Take>
void ForEachPieceOfColumns(TGlobalAlignResults& results, Take take) {
  // Without both texts `take` is not called at all, so callers see no columns rather than an
  // error.
  if (results.FirstText() == nullptr || results.SecondText() == nullptr) return;
  TBlockStream& first = results.FirstText()->DataStream();
  TBlockStream& second = results.SecondText()->DataStream();
  const int64_t n = std::min(first.GetSize(), second.GetSize());
  first.SetPosition(0);
  second.SetPosition(0);
  std::vector<uint8_t> a, b;
  // With 70000 columns this makes two pieces, of 65536 and 4464. Both vectors always have the same
  // size within one call, which lets `take` index them with one counter, and memory use stays
  // bounded for long alignments.
  for (int64_t at = 0; at < n; at += kClassPiece) {
    const auto count = size_t(std::min<int64_t>(kClassPiece, n - at));
    a.resize(count);
    b.resize(count);
    first.ReadBytes(a.data(), int64_t(count));
    second.ReadBytes(b.data(), int64_t(count));
    take(a, b);
  }
}

}  // namespace

// The range is inclusive at both ends. For first 1 and last 4, k runs through 4, 3 and 2, drawing
// among 4, 3 and 2 places. The draw includes k itself, so an element may stay where it is; leaving
// it out would make some orders impossible. A range of one element or none is left untouched.
void ShuffleCodes(std::vector<uint8_t>& codes, int32_t first, int32_t last, RandomGenerator& generator) {
  for (int32_t k = last; k > first; --k)
    std::swap(codes[size_t(k)], codes[size_t(first + RandomInteger(generator, k - first + 1))]);
}

void WriteGlobalAlignSettings(CStream_AC& stream, const GlobalAlignSettings& settings) {
  SettingsWriter writer{stream};
  TransferSettings(writer, settings);
}

void ReadGlobalAlignSettings(CStream_AC& stream, GlobalAlignSettings& settings) {
  SettingsReader reader{stream};
  TransferSettings(reader, settings);
  // A test of fewer than 2 shuffles has no standard deviation (0 / 0).
  settings.shuffleCount = std::clamp(settings.shuffleCount, kMinShuffles, kMaxShuffles);
}

// ---- TGlobalAlignArgs -----------------------------------------------------------------------------

TGlobalAlignArgs::TGlobalAlignArgs(double t0, double t1, double t2) {
  // Truncation goes towards zero after scaling: the peptide thresholds 3.0, 2.0 and 1.0 are kept
  // as 300, 200 and 100, and 0.5 for DNA as 50.
  fSettings.thresholds[0] = int32_t(std::trunc(t0 * 100));
  fSettings.thresholds[1] = int32_t(std::trunc(t1 * 100));
  fSettings.thresholds[2] = int32_t(std::trunc(t2 * 100));
}

// Copies the settings but not the table, matrix or traceback, which start out null in the copy.
// They belong to one run, and Compute builds them anew.
TGlobalAlignArgs::TGlobalAlignArgs(const TGlobalAlignArgs& other, TEventHandler* handler)
    : TAnalysisArgs(other, handler), fSettings(other.fSettings) {}

// Defined here because the header only forward-declares the types held by the unique pointers, and
// deleting them needs the complete types.
TGlobalAlignArgs::~TGlobalAlignArgs() = default;

// The class of the table made here also decides how letters are compared: ClassifyColumns and
// CountColumns treat U as T exactly when the table is a TDnaScoringTable.
std::unique_ptr<TScoringTable> TDnaGlobalAlignArgs::NewScoringTable() const {
  return std::make_unique<TDnaScoringTable>();
}

std::unique_ptr<TScoringTable> TPeptideGlobalAlignArgs::NewScoringTable() const {
  return std::make_unique<TPepScoringTable>();
}

namespace {

// Accepts either the panel itself or a view that contains it. Null means there is no panel, and
// the callers then keep the settings they have.
TGlobalAlignArgsView* PanelOf(TView* view) {
  if (view == nullptr) return nullptr;
  TView* panel = view->GetIdentifier() == kPanelID ? view : view->FindSubView(kPanelID);
  if (panel == nullptr) return nullptr;
  return RequireCast<TGlobalAlignArgsView>(panel);
}

}  // namespace

void TGlobalAlignArgs::UpdateView() {
  TAnalysisArgs::UpdateView();
  if (TGlobalAlignArgsView* panel = PanelOf(GetView())) panel->ShowSettings(fSettings, this);
}

// The settings are read first and the base class goes last, so that in match/mismatch mode the
// table choice is already cleared when the base class does its part.
void TGlobalAlignArgs::UpdateFromView() {
  if (TGlobalAlignArgsView* panel = PanelOf(GetView())) {
    if (panel->ReadSettings(fSettings)) {
      // Match and mismatch need no table file.
      SetTableListKey(kNoTableWanted);
      SetTableName(Str255());
      SetTableData(nullptr);
    }
  }
  TAnalysisArgs::UpdateFromView();
}

int32_t TGlobalAlignArgs::CheckAvailability() {
  // Match and mismatch scores need no table file.
  return fSettings.useTable ? TAnalysisArgs::CheckAvailability() : 0;
}

// Without a panel the settings are accepted as they stand, which lets a run be set up from outside
// the panel. The base class's refusal comes first and ends the check.
bool TGlobalAlignArgs::Validate() {
  if (!TAnalysisArgs::Validate()) return false;
  TGlobalAlignArgsView* panel = PanelOf(GetView());
  return panel == nullptr || panel->ValidateSettings();
}

void TGlobalAlignArgs::WriteTo(CStream_AC& stream) const {
  TAnalysisArgs::WriteTo(stream);
  WriteGlobalAlignSettings(stream, fSettings);
}

void TGlobalAlignArgs::ReadFrom(CStream_AC& stream) {
  TAnalysisArgs::ReadFrom(stream);
  ReadGlobalAlignSettings(stream, fSettings);
}

// Builds a new table on each call rather than sharing fTable, so columns can be classified or
// counted when no run is in progress. In table mode it throws when no table stream can be opened.
std::unique_ptr<TScoringTable> TGlobalAlignArgs::MakeScoringTable() {
  std::unique_ptr<TScoringTable> table = NewScoringTable();
  if (fSettings.useTable) {
    std::unique_ptr<CStream_AC> stream = OpenTableStream();
    if (stream == nullptr) ThrowCException(kNoTableChosenError);
    table->ReadTable(*stream);
  } else {
    table->FillIdentity(fSettings.match, fSettings.mismatch);
  }
  return table;
}

void TGlobalAlignArgs::CreateResults() {
  TCloneableList* results = GetRunResults();
  TAnalysis* run = GetRunAnalysis();
  Require(results != nullptr && run != nullptr);
  auto result = std::make_unique<TGlobalAlignResults>(GetOutputDocument(), kGlobalAlignViewKind, run->GetTitle());
  TSequenceStream* first = GetInputStream(1);
  TSequenceStream* second = GetInputStream(2);
  ResidueNumbering firstNumbering, secondNumbering;
  // The defaults are set before the inputs are asked, so a missing input still leaves a usable
  // numbering.
  InitDefaultResidueNumbering(firstNumbering);
  InitDefaultResidueNumbering(secondNumbering);
  if (first != nullptr) first->GetResidueNumbering(firstNumbering);
  if (second != nullptr) second->GetResidueNumbering(secondNumbering);
  result->SetNames(first != nullptr ? first->GetName() : Str255(), second != nullptr ? second->GetName() : Str255());
  result->SetNumberings(firstNumbering, secondNumbering);
  if (fSettings.useTable) {
    // The table as people name it: its file's name without the extension of its kind.
    Str255 name = GetTableName();
    // Removes an extension of ".tb" plus exactly one more character at the very end: in "x.tbd"
    // the dot is at 1 and 1 + 4 equals the length 5, leaving "x". Other names are kept whole.
    const size_t dot = name.rfind(".tb");
    if (dot != Str255::npos && dot + 4 == name.size()) name.resize(dot);
    result->SetTableName(name);
  }
  // The list takes over the object here; Compute finds it again as the first item.
  results->Append(result.release());
}

void TGlobalAlignArgs::Compute() {
  TCloneableList* results = GetRunResults();
  // List positions count from 1. An empty list, an item of another class or a missing text all
  // lead to the same bad_cast below.
  auto* result = results != nullptr && results->GetCount() > 0 ? dynamic_cast<TGlobalAlignResults*>(results->At(1)) : nullptr;
  if (result == nullptr || result->FirstText() == nullptr || result->SecondText() == nullptr) throw std::bad_cast();
  TSequenceStream* first = GetInputStream(1);
  TSequenceStream* second = GetInputStream(2);
  if (first == nullptr || second == nullptr) ThrowCException(kNoInputError);
  fTable = MakeScoringTable();
  TFile* file = new TTempFile('TEMP', kApplicationSignature);
  try {
    fTraceback = std::make_unique<AutoFileStream>(file);
  } catch (...) {
    // When the stream could not be built nothing else holds the file, so it has to be deleted here
    // before the error goes on.
    delete file;
    throw;
  }
  AlignmentPenalties penalties;
  // The penalties must be in the same unit as the table's scores, hundredths, so 2.5 becomes 250.
  // The total is divided by 100 once, further down.
  penalties.gapOpen = ScoreHundredths(fSettings.gapOpen);
  penalties.gapExtend = ScoreHundredths(fSettings.gapExtend);
  penalties.endGapsPenalised = fSettings.endGapsPenalised;
  penalties.upperPath = fSettings.upperPath;
  const int32_t shuffles = fSettings.significance ? fSettings.shuffleCount : 0;
  try {
    fMatrix = std::make_unique<TAlignmentMatrix>(GetRunAnalysis(), *first, *second, fTraceback.get(), *fTable, penalties,
                                                 shuffles);
  } catch (const CException_AC& e) {
    // Only a full disk gets the special message, which names the bytes the traceback needs; other
    // errors pass unchanged. The message code packs the string list into the high 16 bits and the
    // item into the low ones: list 21039 and item 1 give 0x522F0001.
    if (e.GetError() != dskFulErr) throw;
    ThrowCException(dskFulErr, (int32_t(kGlobalAlignStrings) << 16) | kNoRoomForTracebackItem,
                    std::to_string(TracebackBytes(first->GetLength(), second->GetLength())));
  }
  // Number 0 is the real pair, filled with its traceback recorded. The shuffled copies are later
  // numbered from 1 and pass false, as only their scores are wanted.
  const int64_t score = fMatrix->Fill(0, true);
  TBlockStream& firstText = result->FirstText()->DataStream();
  TBlockStream& secondText = result->SecondText()->DataStream();
  firstText.SetPosition(0);
  secondText.SetPosition(0);
  fMatrix->Traceback(firstText, secondText);
  // A recalculation leaves nothing of an older text behind.
  firstText.SetSize(firstText.GetPosition());
  secondText.SetSize(secondText.GetPosition());
  result->fScore = float(double(score) / 100.0);
  // The traceback is not needed any more: its disk space is given back before the shuffles.
  fMatrix->DropTraceback();
  fTraceback.reset();
  // The counts come from the classes' pass over the aligned texts (none when it cannot be made).
  result->fCounts.reset();
  // Needs the finished texts, so it must follow the traceback and the trimming of both texts to
  // their new length.
  ClassifyColumns(*result);
  // Cleared even when no test is asked for, so that a recalculation with the test switched off
  // does not show the figures of an earlier one.
  result->fMean = result->fDeviation = result->fZScore = 0;
  result->fCountAbove = 0;
  if (fSettings.significance) RunSignificanceTest(*result, *first, *second);
}

// Works on the matrix left by Compute, not on the two sequences passed in. It shuffles the
// matrix's own codes of the second sequence, which afterwards no longer hold the real order, so
// nothing that needs the real pair may use the matrix after this.
void TGlobalAlignArgs::RunSignificanceTest(TGlobalAlignResults& results, TAbstractSequenceStream&,
                                           TAbstractSequenceStream&) {
  // The lower bound is applied again because Settings() lets other code set the count directly,
  // and the deviation below divides by count - 1.
  const int32_t count = std::max(fSettings.shuffleCount, kMinShuffles);
  const double real = double(results.fScore);
  // One generator for the whole test, started from its fixed state: the same pair gives the same
  // shuffles on every run, and every copy is a fresh draw.
  RandomGenerator generator;
  InitRandomGenerator(generator);
  // This must stay a reference: Fill sees each new order only because the shuffle changes the
  // matrix's own vector. The residues occupy places 1 to length, hence the range given to
  // ShuffleCodes.
  std::vector<uint8_t>& codes = fMatrix->SecondCodes();
  const int32_t length = fMatrix->GetSecondLength();
  int32_t above = 0;
  double total = 0;
  // The running mean and sum of squared deviations (Welford): no cancellation however large the
  // scores.
  double mean = 0, squares = 0;
  for (int32_t i = 1; i <= count; ++i) {
    ShuffleCodes(codes, 1, length, generator);
    const double shuffled = double(fMatrix->Fill(i, false)) / 100.0;
    // Only strictly higher scores count; a shuffled copy that equals the real score is not above
    // it.
    if (shuffled > real) ++above;
    total += shuffled;
    // The difference must be taken before the mean moves, and the second factor after. For the
    // scores 2, 4 and 6 the mean goes 2, 3, 4 and the sum 0, 2, 8, so the deviation is the root of
    // 8 / 2, that is 2. A real score of 8 would then have the z-score (8 - 4) / 2 = 2.
    const double delta = shuffled - mean;
    mean += delta / i;
    squares += delta * (shuffled - mean);
  }
  results.fMean = float(total / count);
  results.fDeviation = float(std::sqrt(std::max(squares, 0.0) / (count - 1)));
  results.fZScore = (results.fScore - results.fMean) / results.fDeviation;
  results.fCountAbove = above;
}

namespace {

// Counts one piece of aligned columns into counts: its gaps, identities and similar pairs.
void CountPiece(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const TScoringTable& table, bool dna,
                AlignmentCounts& counts) {
  // Adds to what earlier pieces counted, so one counts object serves a whole alignment. The length
  // includes the columns with a gap.
  counts.length += int64_t(a.size());
  for (size_t k = 0; k < a.size(); ++k) {
    // A column counts as one gap whichever text holds the dash, and is neither identical nor
    // similar.
    if (a[k] == '-' || b[k] == '-') {
      ++counts.gaps;
      continue;
    }
    const uint8_t x = ScoredLetter(dna, a[k]), y = ScoredLetter(dna, b[k]);
    // Case is ignored, and an identical pair counts as similar whatever the table scores it. In a
    // DNA run with match 1 and mismatch -1, the columns A/A, U/T, A/G and A/- give length 4, gaps
    // 1, identities 2 and similarities 2.
    if (std::toupper(x) == std::toupper(y)) {
      ++counts.identities;
      ++counts.similarities;
    } else if (table.Score(x, y) > 0) {
      ++counts.similarities;
    }
  }
}

}  // namespace

// Does nothing when a text or the class data set is missing. Otherwise it writes one class byte
// per column, so position k in the classes belongs to position k in both texts.
void TGlobalAlignArgs::ClassifyColumns(TGlobalAlignResults& results) {
  if (results.FirstText() == nullptr || results.SecondText() == nullptr || results.Classes() == nullptr) return;
  std::unique_ptr<TScoringTable> table = MakeScoringTable();
  const bool dna = dynamic_cast<TDnaScoringTable*>(table.get()) != nullptr;
  TBlockStream& classes = results.Classes()->DataStream();
  classes.SetPosition(0);
  std::vector<uint8_t> kinds;
  AlignmentCounts counts;
  ForEachPieceOfColumns(results, [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Class 3 is the starting value, so columns with a gap and pairs below each threshold need no
    // further handling.
    kinds.assign(a.size(), 3);
    for (size_t k = 0; k < a.size(); ++k) {
      if (a[k] == '-' || b[k] == '-') continue;
      const int32_t d = table->Score(ScoredLetter(dna, a[k]), ScoredLetter(dna, b[k]));
      // The first threshold reached wins. With 100, 50 and 0, a score of 100 gives class 0, 60
      // gives 1, 0 gives 2 and -100 stays 3. Without the break, 100 would go on to reach the last
      // threshold and end as class 2.
      for (uint8_t i = 0; i < 3; ++i)
        if (d >= fSettings.thresholds[i]) {
          kinds[k] = i;
          break;
        }
    }
    if (!kinds.empty()) classes.WriteBytes(kinds.data(), int64_t(kinds.size()));
    CountPiece(a, b, *table, dna, counts);
  });
  // Cuts off the classes of a longer earlier alignment, which would otherwise remain behind the
  // new ones.
  classes.SetSize(classes.GetPosition());
  results.fCounts = counts;
}

// Goes through the same CountPiece as ClassifyColumns, so both give the same figures for the same
// texts and settings. It returns the counts and leaves the stored classes and fCounts alone.
AlignmentCounts TGlobalAlignArgs::CountColumns(TGlobalAlignResults& results) {
  std::unique_ptr<TScoringTable> table = MakeScoringTable();
  const bool dna = dynamic_cast<TDnaScoringTable*>(table.get()) != nullptr;
  AlignmentCounts counts;
  ForEachPieceOfColumns(results, [&](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    CountPiece(a, b, *table, dna, counts);
  });
  return counts;
}

// The matrix was built with the table, so it goes before it. Resetting pointers that are already
// null does no harm, which matters because Compute drops the traceback itself.
void TGlobalAlignArgs::CleanUp() {
  fTraceback.reset();
  fMatrix.reset();
  fTable.reset();
  TAnalysisArgs::CleanUp();
}

// ---- TGlobalAlignArgsView -------------------------------------------------------------------------

void TGlobalAlignArgsView::ShowSettings(const GlobalAlignSettings& settings, TGlobalAlignArgs* args) {
  // Kept for ShowTableRange, which asks it for the chosen table's stream; it must be set before
  // the call at the end of this method. The panel does not own it.
  fArgs = args;
  auto* tableRadio = Sub<TDependentRadio>(this, kTableRadio);
  auto* identityRadio = Sub<TDependentRadio>(this, kIdentityRadio);
  for (IDType id : kTableDependents)
    if (TView* view = FindSubView(id); view != nullptr && tableRadio != nullptr) tableRadio->AddDependent(view);
  for (IDType id : kIdentityDependents)
    if (TView* view = FindSubView(id); view != nullptr && identityRadio != nullptr) identityRadio->AddDependent(view);
  if (auto* cluster = Sub<TCluster>(this, kTableCluster))
    cluster->SelectById(settings.useTable ? kTableRadio : kIdentityRadio, true);
  if (auto* cluster = Sub<TCluster>(this, kTracebackCluster))
    cluster->SelectById(settings.upperPath ? kUpperRadio : kLowerRadio, true);
  // The radios announce their state only after their dependents are attached and the cluster has
  // its selection, so the dependents hear the state that is really shown.
  if (tableRadio != nullptr) tableRadio->AnnounceState();
  if (identityRadio != nullptr) identityRadio->AnnounceState();
  // Sets the field's limits together with its value. The mismatch score runs from -10 to 0, while
  // the match score and both gap penalties run from 0 to 10.
  auto setReal = [this](IDType id, double low, double high, double value) {
    if (auto* field = Sub<TNeedsCharsFloatText>(this, id)) {
      field->fMinimum = low;
      field->fMaximum = high;
      field->SetFloatValue(value, false);
    }
  };
  setReal(kMatchField, 0, 10, settings.match);
  setReal(kMismatchField, -10, 0, settings.mismatch);
  setReal(kGapOpenField, 0, 10, settings.gapOpen);
  setReal(kGapExtendField, 0, 10, settings.gapExtend);
  if (auto* box = Sub<TCheckBox>(this, kEndGapsBox)) box->SetOn(settings.endGapsPenalised, false);
  auto* shuffles = Sub<TNumberText>(this, kShuffleField);
  if (shuffles != nullptr) shuffles->SetValue(settings.shuffleCount, false);
  // With a dependent check box the shuffle count follows the box; a panel that has only a plain
  // check box just shows the setting.
  if (auto* box = Sub<TDependentCheck>(this, kSignificanceBox)) {
    if (shuffles != nullptr) box->AddDependent(shuffles);
    box->SetStateAndAnnounce(settings.significance ? 1 : 0, false);
  } else if (auto* plain = Sub<TCheckBox>(this, kSignificanceBox)) {
    plain->SetOn(settings.significance, false);
  }
  ShowTableRange(false);
}

// A control that is missing leaves its setting as it was. The shuffle count is forced into the
// same limits as when settings are read from a stream.
bool TGlobalAlignArgsView::ReadSettings(GlobalAlignSettings& settings) {
  if (auto* cluster = Sub<TCluster>(this, kTableCluster)) settings.useTable = cluster->GetSelectedId() == kTableRadio;
  if (auto* cluster = Sub<TCluster>(this, kTracebackCluster)) settings.upperPath = cluster->GetSelectedId() == kUpperRadio;
  auto real = [this](IDType id, float& value) {
    if (auto* field = Sub<TNeedsCharsFloatText>(this, id)) value = float(field->GetFloatValue());
  };
  real(kMatchField, settings.match);
  real(kMismatchField, settings.mismatch);
  real(kGapOpenField, settings.gapOpen);
  real(kGapExtendField, settings.gapExtend);
  if (auto* box = Sub<TCheckBox>(this, kEndGapsBox)) settings.endGapsPenalised = box->IsOn();
  if (auto* field = Sub<TNumberText>(this, kShuffleField))
    settings.shuffleCount = std::clamp(field->GetValue(), kMinShuffles, kMaxShuffles);
  if (auto* box = Sub<TCheckBox>(this, kSignificanceBox)) settings.significance = box->IsOn();
  return !settings.useTable;
}

void TGlobalAlignArgsView::ShowTableRange(bool redraw) {
  std::unique_ptr<CStream_AC> table;
  if (fArgs != nullptr) table = fArgs->ChooseTableStream(this);
  Str255 highest = "?", lowest = "?";
  if (table != nullptr) {
    try {
      float minimum = 0, maximum = 0;
      // Both texts change only after the range was read, so a table that fails here leaves "?" in
      // both places.
      ReadTableFileRange(*table, minimum, maximum);
      highest = FormatTwoDecimals(maximum);
      lowest = FormatTwoDecimals(minimum);
    } catch (const CException_AC&) {
      // A table that cannot be read shows no range.
    }
  }
  if (auto* text = Sub<TStaticText>(this, 'maxS')) text->SetText(highest, redraw);
  if (auto* text = Sub<TStaticText>(this, 'maxP')) text->SetText(lowest, redraw);
}

void TGlobalAlignArgsView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  TAnalysisArgsView::HandleEvent(eventNumber, source, event);
  auto* view = dynamic_cast<TView*>(source);
  // The source may be something other than a view, so the cast is checked before its identifier is
  // used. Only a new choice in the table popup refreshes the range.
  if (eventNumber == mPopupHit && view != nullptr && view->GetIdentifier() == kTablePopupID) ShowTableRange(true);
}

bool TGlobalAlignArgsView::ValidateSettings() {
  auto* cluster = Sub<TCluster>(this, kTableCluster);
  if (cluster == nullptr || cluster->GetSelectedId() == kTableRadio) return true;
  // One value other than 0 is enough: a gap penalty of 2.5 passes even with match and mismatch at
  // 0. With all four at 0 each alignment would score 0 and none could be preferred.
  for (IDType id : {kMatchField, kMismatchField, kGapOpenField, kGapExtendField})
    if (auto* field = Sub<TNeedsCharsFloatText>(this, id); field != nullptr && field->GetFloatValue() != 0) return true;
  ShowFieldMessage(GetIndString(kPanelMessageStrings, kAllScoresZeroItem));
  return false;
}

// The last two classes add nothing to the DNA and peptide variants they derive from; registering
// them keeps their names known when a stored document asks for them.
void RegisterGlobalAlignArgsClasses() {
  RegisterClass<TDnaGlobalAlignArgs>("TDnaGlobalAlignArgs", kDnaGlobalAlignArgsClassID);
  RegisterClass<TPeptideGlobalAlignArgs>("TPeptideGlobalAlignArgs", kPeptideGlobalAlignArgsClassID);
  RegisterClass<TGlobalAlignArgsView>("TGlobalAlignArgsView");
  RegisterClass<TGlobalAlignDnaArgs>("TGlobalAlignDnaArgs");
  RegisterClass<TGlobalAlignPepArgs>("TGlobalAlignPepArgs");
}
