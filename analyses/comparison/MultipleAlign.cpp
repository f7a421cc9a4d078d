#include "analyses/comparison/MultipleAlign.h"

#include <algorithm>
#include <functional>
#include <new>

#include "analyses/comparison/MultipleAlignEngine.h"
#include "analysis/Analysis.h"
#include "analysis/AnalysisErrors.h"
#include "analysis/AnalysisRegistry.h"
#include "analysis/AnalysisResults.h"
#include "analysis/OutputArgs.h"
#include "analysis/SequenceInputStream.h"
#include "app/Copyable.h"
#include "app/TempFile.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/files/FileStream.h"
#include "platform/framework/EditText.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceAcquisition.h"
#include "sequence/SequencePositions.h"
#include "sequence/SequenceSpecifier.h"
#include "sequence/StyleRuns.h"

namespace {

constexpr IDType kKtupField = 'ktup';
constexpr IDType kWindowField = 'wind';
constexpr IDType kWindowGapField = 'wngp';
constexpr IDType kTopDiagonalsField = 'sign';
constexpr IDType kGapOpenField = 'gapO';
constexpr IDType kGapExtendField = 'gapE';
// The change reason of the rows written (the editor redraws them and updates the consensus).
constexpr int32_t kAlignedChange = 7501;
constexpr const char* kDefaultDnaTable = "DNA identity.tb7";
constexpr const char* kDefaultPeptideTable = "PAM250.tb6";

// One field list for the panel, reading and writing: the stored order.
template <class F>
void ForEachSetting(MultipleAlignSettings& s, F&& f) {
  f(kKtupField, s.ktup);
  f(kWindowGapField, s.windowGap);
  f(kTopDiagonalsField, s.topDiagonals);
  f(kWindowField, s.window);
  f(kGapOpenField, s.gapOpen);
  f(kGapExtendField, s.gapExtend);
}

// Progress and yield points of the engine go to the run.
class RunObserver : public multialign::Observer {
 public:
  explicit RunObserver(TAnalysis* run) : fRun(run) {}
  void Progress(int32_t percent) override {
    if (fRun != nullptr && percent != fLast) {
      fLast = percent;
      fRun->ReportProgress(int16_t(percent), true);
    }
  }
  void Yield() override {
    if (fRun != nullptr) fRun->YieldAndCheckCancel();
  }

 private:
  TAnalysis* fRun;
  int32_t fLast = -1;
};

[[noreturn]] void Fail(int16_t item) { ThrowCException(paramErr, (int32_t(kMultipleAlignStrings) << 16) | item); }

// The input's residues as the sequence holds them (case and U kept), ungapped; the stream's own
// (upper case, U as T) when the sequence cannot be had with that many.
std::string OriginalLetters(TSequenceStream& stream, const std::string& streamLetters) {
  TSequenceSpecifier* specifier = stream.GetSpecifier();
  if (specifier == nullptr || stream.GetWrapLength() > 0) return streamLetters;
  TSequence* sequence = specifier->AcquireSequence();
  ScopeGuard release([&] { specifier->ReleaseSequence(sequence); });
  const int32_t start = stream.GetStart(), count = stream.GetLength();
  if (sequence->GetLength(kLockUngapped) < start + count) return streamLetters;
  std::string letters(size_t(count), '\0');
  if (count > 0 && sequence->GetResidues(letters.data(), count, start, kLockUngapped) != count) return streamLetters;
  return letters;
}

// Replaces the input's range by the aligned row, its style runs kept on the same residues.
void WriteInPlace(TSequenceStream& stream, const std::string& row) {
  TSequenceSpecifier* specifier = stream.GetSpecifier();
  Require(specifier != nullptr);
  TSequence* sequence = specifier->AcquireSequence();
  ScopeGuard release([&] { specifier->ReleaseSequence(sequence); });
  sequence->RebuildPositions();
  StyleRunsSaver styles;
  SaveStyleRunsUngapped(styles, sequence);
  ScopeGuard restore([&] { RestoreStyleRunsGapped(styles); });
  const int32_t start = stream.GetStart(), count = stream.GetLength();
  // The row takes the range's place whole, or (when the storage fails) the range stays.
  sequence->RunChange([&] {
    // The range's residues go with the gaps among them (a whole sequence loses its end gaps too).
    sequence->DeleteRange(start, count, kLockUngapped);
    const TSequencePositions* table = sequence->GetPositions();
    const int32_t at = start == 0 ? 0 : table != nullptr ? UngappedToGapped(*table, start) : start;
    sequence->InsertResidues(at, row.data(), int32_t(row.size()));
    sequence->FlushCache();
  });
  sequence->RebuildPositions();
}

// Runs writes into the open document the input's sequence is in, as that document runs a program's
// writes (counted once, by the command that takes them in when one waits for them).
void WriteIntoDocumentOf(TSequenceSpecifier& specifier, const std::function<void()>& writes) {
  const FSSpec& file = specifier.GetFileSpec(false);
  MSequenceDocument* document = FindDocumentOfTokenFile(file);
  if (document == nullptr) document = FindDocumentOfSavedFile(file);
  if (document != nullptr) document->RunProgramWrites(writes);
  else writes();
}

void WriteToNewDocument(const FSSpec& token, TSequenceStream& stream, const std::string& row) {
  int16_t nucleicType = 0;
  bool circular = false;
  if (TSequenceSpecifier* specifier = stream.GetSpecifier()) {
    TSequence* source = specifier->AcquireSequence();
    ScopeGuard release([&] { specifier->ReleaseSequence(source); });
    if (auto* nucleotide = dynamic_cast<TNucleotideSequence*>(source)) nucleicType = nucleotide->GetNucleicType();
    circular = false;  // an aligned row has gaps: it is not a circular molecule any more
  }
  const int32_t id = AddSequenceToTempDocument(token, 0, stream.GetName(), stream.GetFirstNumber(), nucleicType, circular);
  TSequence* sequence = AcquireSequenceInFile(token, id);
  ScopeGuard release([&] { ReleaseAcquiredSequence(sequence); });
  sequence->InsertResidues(0, row.data(), int32_t(row.size()));
  sequence->FlushCache();
  sequence->RebuildPositions();
  RefreshSequenceInFile(token, id, kAlignedChange, true, true);
}

}  // namespace

std::string GappedRowText(const std::vector<int8_t>& row, const std::string& letters) {
  std::string text;
  text.reserve(row.size());
  size_t next = 0;
  for (size_t p = 1; p < row.size(); ++p) {
    if (row[p] == multialign::kGap) {
      text += '-';
    } else {
      if (next >= letters.size()) return {};
      text += letters[next++];
    }
  }
  return next == letters.size() ? text : std::string();
}

// ---- TMultipleAlignArgs --------------------------------------------------------------------------

TMultipleAlignArgs::TMultipleAlignArgs() = default;

TMultipleAlignArgs::TMultipleAlignArgs(const TMultipleAlignArgs& other, TEventHandler* handler)
    : TAnalysisArgs(other, handler), fSettings(other.fSettings) {}

TMultipleAlignArgs::~TMultipleAlignArgs() = default;

int16_t TMultipleAlignArgs::InitFromRegistryEntry(const AnalysisRegistryEntry* entry) {
  const int16_t reference = TAnalysisArgs::InitFromRegistryEntry(entry);
  fSettings.gapOpen = 10;
  fSettings.gapExtend = 10;
  // The fast pairwise defaults of each kind (those of clustalw's quick tree).
  if (IsDna()) fSettings.ktup = 2, fSettings.window = 4, fSettings.windowGap = 5, fSettings.topDiagonals = 4;
  else fSettings.ktup = 1, fSettings.window = 5, fSettings.windowGap = 3, fSettings.topDiagonals = 5;
  // A shipped table to start from, so that Align runs as it comes (the DNA costs do not use it).
  SetTableName(IsDna() ? kDefaultDnaTable : kDefaultPeptideTable);
  SetTableListKey(kShippedTablesKey);
  return reference;
}

void TMultipleAlignArgs::UpdateView() {
  TAnalysisArgs::UpdateView();
  ForEachSetting(fSettings, [&](IDType id, int32_t& value) {
    if (auto* field = RequireCast<TNumberText>(PanelSubView(id))) field->SetValue(value, false);
  });
  // The panel serves both kinds: the k-tuple field takes the sizes of this one, so that a size
  // the run cannot use is refused in the field, naming its range, rather than replaced by the
  // other kind's limit and refused again at Run.
  if (auto* field = RequireCast<TNumberText>(PanelSubView(kKtupField))) field->SetMaximum(MaximumKtup());
}

void TMultipleAlignArgs::UpdateFromView() {
  ForEachSetting(fSettings, [&](IDType id, int32_t& value) {
    if (auto* field = RequireCast<TNumberText>(PanelSubView(id))) value = field->GetValue();
  });
  TAnalysisArgs::UpdateFromView();
}

bool TMultipleAlignArgs::Validate() {
  if (!TAnalysisArgs::Validate()) return false;
  int32_t ktup = fSettings.ktup;
  if (auto* field = RequireCast<TNumberText>(PanelSubView(kKtupField))) ktup = field->GetValue();
  if (ktup >= 1 && ktup <= MaximumKtup()) return true;
  ShowAnalysisError(kSizeOutOfRangeError, "Analysis");
  return false;
}

void TMultipleAlignArgs::WriteTo(CStream_AC& stream) const {
  TAnalysisArgs::WriteTo(stream);
  MultipleAlignSettings settings = fSettings;
  ForEachSetting(settings, [&](IDType, int32_t& value) { stream.WriteShort(int16_t(value)); });
}

void TMultipleAlignArgs::ReadFrom(CStream_AC& stream) {
  TAnalysisArgs::ReadFrom(stream);
  ForEachSetting(fSettings, [&](IDType, int32_t& value) { value = stream.ReadShort(); });
}

void TMultipleAlignArgs::CreateResults() {
  TCloneableList* results = GetRunResults();
  Require(results != nullptr);
  auto result = std::make_unique<TSequenceResults>(IsDna());
  results->Append(result.get());
  result.release();
}

void TMultipleAlignArgs::Compute() {
  TAnalysis* run = GetRunAnalysis();
  Require(run != nullptr);
  std::vector<TSequenceStream*> inputs;
  for (int32_t n = 1; GetInputStream(n) != nullptr; ++n) inputs.push_back(GetInputStream(n));
  if (inputs.empty()) ThrowCException(kNoInputError);
  // A size the engine cannot use (a document edited by hand or an older program) fails here, not
  // in the middle of the alignment.
  if (fSettings.ktup < 1 || fSettings.ktup > MaximumKtup() || fSettings.window < 0 || fSettings.windowGap < 0 ||
      fSettings.topDiagonals < 0 || fSettings.gapOpen < 0 || fSettings.gapExtend < 0)
    ThrowCException(kSizeOutOfRangeError, 0, "Analysis");
  const bool dna = IsDna();
  RunObserver observer(run);
  multialign::Work work;
  work.parameters.ktup = fSettings.ktup;
  work.parameters.window = fSettings.window;
  work.parameters.windowGap = fSettings.windowGap;
  work.parameters.topDiagonals = fSettings.topDiagonals;
  work.parameters.gapOpen = fSettings.gapOpen;
  work.parameters.gapExtend = fSettings.gapExtend;
  work.observer = &observer;
  work.tableName = GetTableName();
  // The letters: the stream's (upper case, U as T) are coded; the sequence's own are written.
  std::vector<std::string> originals;
  std::vector<std::vector<int8_t>> coded;
  try {
    observer.Progress(10);
    for (size_t b = 0; b < inputs.size(); ++b) {
      TSequenceStream& stream = *inputs[b];
      std::string letters(size_t(stream.GetLength()), '\0');
      stream.SetPosition(0);
      if (!letters.empty()) stream.Read(letters.data(), int32_t(letters.size()));
      std::vector<int8_t> codes(letters.size());
      const auto* bytes = reinterpret_cast<const uint8_t*>(letters.data());
      if (dna) multialign::CodeDnaResidues(bytes, codes.data(), int32_t(codes.size()));
      else multialign::CodePeptideResidues(bytes, codes.data(), int32_t(codes.size()));
      // Gaps are not in an analysis stream; a '-' that is there all the same takes no part.
      std::replace(codes.begin(), codes.end(), int8_t(multialign::kGap), int8_t(0));
      coded.push_back(std::move(codes));
      originals.push_back(OriginalLetters(stream, letters));
      observer.Progress(10 + int32_t((b + 1) * 5 / inputs.size()));
    }
    multialign::MultiAlignAllocSequences(work, coded, dna);
    coded.clear();
    multialign::MultiAlignCheckMemory(work);
  } catch (const std::bad_alloc&) {
    ThrowCException(memFullErr);
  }
  observer.Progress(15);
  TFile* file = new TTempFile('TEMP', kApplicationSignature);
  std::unique_ptr<AutoFileStream> tree;
  try {
    tree = std::make_unique<AutoFileStream>(file);
  } catch (...) {
    delete file;
    throw;
  }
  work.treeStream = tree.get();
  std::unique_ptr<CStream_AC> table = OpenTableStream();
  if (!dna && table == nullptr) ThrowCException(kNoTableChosenError, 0, "Analysis");
  try {
    AlignRows(work, table.get());
  } catch (const std::bad_alloc&) {
    ThrowCException(memFullErr);
  }
  tree.reset();
  WriteAlignment(work, inputs, originals);
}

void TMultipleAlignArgs::AlignRows(multialign::Work& work, CStream_AC* table) { multialign::MultiAlignRun(work, table); }

void TMultipleAlignArgs::WriteAlignment(const multialign::Work& work, const std::vector<TSequenceStream*>& inputs,
                                        const std::vector<std::string>& originals) {
  TAnalysis* run = GetRunAnalysis();
  run->ReportProgress(90, true);
  // Every row is made and checked before any is written: a failure changes no sequence.
  const int32_t length = work.Length(1);
  std::vector<std::string> rows;
  for (int32_t i = 1; i <= work.count; ++i) {
    std::string row = GappedRowText(work.rows[size_t(i)], originals[size_t(i - 1)]);
    if (work.Length(i) != length || int32_t(row.size()) != length) Fail(kUnequalRowsItem);
    rows.push_back(std::move(row));
  }
  TOutputArgs* output = run->GetOutputArgs();
  TCloneableList* results = GetRunResults();
  auto* result = results != nullptr && results->GetCount() > 0 ? dynamic_cast<TSequenceResults*>(results->At(1)) : nullptr;
  const bool newDocument = output != nullptr && output->HasNewName() && result != nullptr;
  if (!newDocument)
    for (TSequenceStream* stream : inputs)
      if (stream->GetWrapLength() > 0) Fail(kWrappedRangeItem);
  if (!newDocument && !inputs.empty()) {
    // The rows go into their sequences as one change of the document: when the disk refuses one,
    // no sequence is changed.
    TSequenceSpecifier* firstSpecifier = inputs.front()->GetSpecifier();
    Require(firstSpecifier != nullptr);
    TSequence* first = firstSpecifier->AcquireSequence();
    ScopeGuard release([&] { firstSpecifier->ReleaseSequence(first); });
    WriteIntoDocumentOf(*firstSpecifier, [&] {
      first->RunChange([&] {
        for (size_t i = 0; i < inputs.size(); ++i) WriteInPlace(*inputs[i], rows[i]);
      });
    });
  }
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (newDocument) {
      WriteToNewDocument(result->GetDocumentFile(), *inputs[i], rows[i]);
    } else {
      TSequenceSpecifier* specifier = inputs[i]->GetSpecifier();
      WriteIntoDocumentOf(*specifier, [&] {
        RefreshSequenceInFile(specifier->GetFileSpec(false), specifier->GetSequenceId(), kAlignedChange, true, true);
      });
    }
    run->ReportProgress(int16_t(90 + (i + 1) * 5 / inputs.size()), true);
  }
}

void RegisterMultipleAlignClasses() {
  RegisterClass<TMultipleAlignArgs>("TMultipleAlignArgs", kMultipleAlignArgsClassID);
  RegisterClass<TDnaMultipleAlignArgs>("TDnaMultipleAlignArgs", kDnaMultipleAlignArgsClassID);
  RegisterClass<TPeptideMultipleAlignArgs>("TPeptideMultipleAlignArgs", kPeptideMultipleAlignArgsClassID);
  RegisterClass<TDNAMultiAlignmentArgs>("TDNAMultiAlignmentArgs");
  RegisterClass<TProtMultiAlignmentArgs>("TProtMultiAlignmentArgs");
}
