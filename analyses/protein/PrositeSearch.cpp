/*
 * Runs the two pattern analyses: a search with motifs chosen from the database and a find of one
 * typed pattern. Each arguments class takes its settings from the panel, checks the patterns in
 * Validate, makes its results in CreateResults and feeds the input through pattern matchers in
 * Compute. The matchers report hits to the results through PrositeHitCallback, and StoreMatches
 * ends the run. CreateResults must come before Compute, which requires fResults; that pointer is
 * borrowed, as the run's results list owns the object. The motif search works in batches, so that
 * only some of the patterns are loaded at a time.
 */
#include "analyses/protein/PrositeSearch.h"

#include <algorithm>

#include "analyses/protein/PrositeChooser.h"
#include "analyses/protein/PrositeConvert.h"
#include "analyses/protein/PrositeResults.h"
#include "analysis/Analysis.h"
#include "analysis/HelpViews.h"
#include "app/Copyable.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/files/FileStream.h"
#include "platform/framework/Controls.h"
#include "platform/framework/EditText.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"

namespace {

constexpr ResID kMessageAlert = 1002;
constexpr IDType kChooserID = 'args';
constexpr IDType kPatternField = 'Mpat';
constexpr IDType kHelpViewID = 'refI';
constexpr int32_t kYieldEveryPatterns = 16;
// The batch loader's limit of a motif name: 31 characters or more are refused.
constexpr int kBatchNameLimit = 31;
// The limit itself is refused, as with the name, so a pattern may have up to 254 characters.
constexpr int kPatternReadLimit = 255;
// The first-use prompt is offered once a session.
bool gInstallOffered = false;

// For counts and offsets read from a stream: one that cannot be right ends the reading with
// badFileFormat before it is used.
void FailDamaged(bool ok) {
  if (!ok) ThrowCException(badFileFormat);
}

// Makes the run's results and appends them to its results list; answers them (owned by the list).
TPrositeResults* MakeRunResults(TAnalysisArgs& args, int16_t viewKind) {
  TAnalysis* run = args.GetRunAnalysis();
  Require(run != nullptr && args.GetRunResults() != nullptr);
  ResidueNumbering numbering;
  int32_t length = 0;
  args.DescribeFirstInput(numbering, length);
  auto results = std::make_unique<TPrositeResults>(args.GetOutputDocument(), viewKind, run->GetTitle(), numbering, length);
  // The pointer lets go only after Append has returned, so results that could not be appended are
  // freed.
  args.GetRunResults()->Append(results.get());
  return results.release();
}

}  // namespace

// ---- TPrositeMotifArgs ---------------------------------------------------------------------------

TPrositeMotifArgs::TPrositeMotifArgs(const TPrositeMotifArgs& other, TEventHandler* handler)
    : TAnalysisArgs(other, handler),
      fChosen(other.fChosen != nullptr ? std::make_unique<TGroupList>(*other.fChosen) : nullptr),
      fProgressCountdown(other.fProgressCountdown),
      fYieldCountdown(other.fYieldCountdown) {}

// Matchers need FreePatternMatcher before their memory goes, so arguments destroyed without a
// CleanUp still free them here.
TPrositeMotifArgs::~TPrositeMotifArgs() {
  CloseData();
  FreeMatchers();
}

int16_t TPrositeMotifArgs::InitFromRegistryEntry(const AnalysisRegistryEntry* entry) {
  const int16_t reference = TAnalysisArgs::InitFromRegistryEntry(entry);
  fChosen = std::make_unique<TGroupList>();
  return reference;
}

void TPrositeMotifArgs::UpdateView() {
  TAnalysisArgs::UpdateView();
  auto* chooser = RequireCast<TPrositeChooserView>(PanelSubView(kChooserID));
  if (chooser == nullptr) return;
  if (!PrositeDataExists() && !gInstallOffered) {
    // Set before the offer is made, so that an offer that fails or brings the panel up again is
    // not repeated. The motif files are shown only afterwards, so that newly installed ones can
    // appear.
    gInstallOffered = true;
    OfferPrositeInstall();
  }
  chooser->ShowMotifFiles(fChosen != nullptr ? *fChosen : TGroupList());
}

void TPrositeMotifArgs::UpdateFromView() {
  TAnalysisArgs::UpdateFromView();
  auto* chooser = RequireCast<TPrositeChooserView>(PanelSubView(kChooserID));
  if (chooser == nullptr || chooser->GetGroupView() == nullptr) return;
  // The choice is written into the existing list, so there must be one even if none was made
  // before.
  if (fChosen == nullptr) fChosen = std::make_unique<TGroupList>();
  chooser->GetGroupView()->GetChosenGroup(*fChosen);
}

// The cheap checks come first. The patterns are read from the data file and tested only once the
// base class and the chooser have accepted the panel.
bool TPrositeMotifArgs::Validate() {
  if (!TAnalysisArgs::Validate()) return false;
  auto* chooser = RequireCast<TPrositeChooserView>(PanelSubView(kChooserID));
  if (chooser != nullptr && !chooser->ValidateChoice()) return false;
  try {
    return CheckMotifPatterns();
  } catch (const CException_AC& e) {
    if (!e.IsSilent()) throw;
    return false;  // the motif files have gone since the panel showed them: said so already
  }
}

void TPrositeMotifArgs::WriteTo(CStream_AC& stream) const {
  TAnalysisArgs::WriteTo(stream);
  stream.WriteObject(fChosen.get());
  const int32_t count = fChosen != nullptr ? fChosen->GetCount() : 0;
  // The numbers follow the object in plain form. ReadChosenMotifNumbers takes them from here and
  // uses the object itself only for old streams. A missing list is written as a count of 0.
  stream.WriteLong(count);
  if (fChosen != nullptr)
    for (int32_t number : *fChosen) stream.WriteLong(number);
}

void TPrositeMotifArgs::ReadFrom(CStream_AC& stream) {
  TAnalysisArgs::ReadFrom(stream);
  fChosen = ReadChosenMotifNumbers(stream);
}

// Expects the stream just where WriteTo put the list object: the object, the count, then the
// numbers. The object is read in any case, to get past it, and is dropped on return.
std::unique_ptr<TGroupList> ReadChosenMotifNumbers(CStream_AC& stream) {
  std::unique_ptr<TObject> object(stream.ReadObject());
  auto group = std::make_unique<TGroupList>();
  if (gStreamVersion <= kLastVersionWithOldGroupList) {
    // The framework's older sorted list: its numbers are taken over.
    if (auto* old = dynamic_cast<CSortedLongintList_AC*>(object.get()))
      for (int32_t number : *old) group->Insert(number);
  }
  const int32_t count = stream.ReadLong();
  // Each number takes 4 bytes, so a count the rest of the stream cannot hold is refused before the
  // loop. The product is formed in 64 bits, because a count of 1,073,741,824 gives 4,294,967,296,
  // too large for 32.
  FailDamaged(count >= 0 && int64_t(count) * 4 <= stream.GetRemaining());
  for (int32_t i = 0; i < count; ++i) group->Insert(stream.ReadLong());
  return group;
}

void TPrositeMotifArgs::CloseData() { fData.reset(); }

// Leaves fData open at the start of the data; callers set a guard that closes it again, also when
// reading throws.
void TPrositeMotifArgs::OpenDataOrFail() {
  CloseData();
  std::unique_ptr<FileStream> file = OpenPrositeData();
  // The file has gone since the motifs were chosen: the alert has said so; the run ends.
  if (file == nullptr) ThrowCException(0);
  // Read whole at once and closed: the readers then take their few bytes at a time from memory.
  std::vector<uint8_t> bytes(size_t(file->GetSize()));
  if (!bytes.empty()) file->ReadBytes(bytes.data(), int64_t(bytes.size()));
  fData = std::make_unique<CMemoryStream_AC>(std::move(bytes));
}

// Builds the run list, whose order gives the patterns their numbers in the run. Both the check in
// Validate and Compute start with it, and LoadMotifBatch requires it.
void TPrositeMotifArgs::LoadChosenMotifs() {
  fRunList = std::make_unique<TPrositeList>();
  OpenDataOrFail();
  ScopeGuard close([&] { CloseData(); });
  // Stands in when nothing was ever chosen, and gives an empty run list.
  TGroupList none;
  ReadPrositeGroupList(*fRunList, fData.get(), fChosen != nullptr ? fChosen.get() : &none, GetRunAnalysis());
}

// Loads the names and patterns of motifs first to last of the run list, counted from 1 with both
// ends included. The data file is opened anew for each batch. No matchers are made here; Compute
// adds them, while CheckMotifPatterns needs only the texts.
void TPrositeMotifArgs::LoadMotifBatch(int32_t first, int32_t last) {
  Require(fRunList != nullptr && first >= 1 && last <= fRunList->GetCount());
  OpenDataOrFail();
  ScopeGuard close([&] { CloseData(); });
  // Empties the batch, so that fBatch[0] is motif first.
  FreeMatchers();
  const PrositeDataHeader header = ReadPrositeDataHeader(*fData);
  // The index begins where reading the header has left the stream, so nothing may be read in
  // between.
  const int64_t indexStart = fData->GetPosition();
  for (int32_t k = first; k <= last; ++k) {
    const TPrositeList::Record& record = fRunList->At(k);
    // The index may have changed since the run list was read (a new installation): an entry that
    // is no longer there is a damaged file, not a place to read from.
    FailDamaged(record.entry >= 1 && record.entry <= header.entryCount);
    // Index entries are 6 bytes long and numbered from 1: entry 3 lies 12 bytes past the start of
    // the index.
    fData->SetPosition(indexStart + 6 * int64_t(record.entry - 1));
    PrositeDataIndex index;
    index.ReadFrom(*fData);
    FailDamaged(index.recordOffset > 0 && index.recordOffset < fData->GetSize());
    fData->SetPosition(index.recordOffset);
    // The two values before the name are read only to get past them.
    fData->ReadLong();
    fData->ReadLong();
    MotifMatcher entry;
    entry.name = fData->ReadPString(kBatchNameLimit);
    entry.pattern = fData->ReadPString(kPatternReadLimit);
    fBatch.push_back(std::move(entry));
    // k runs through the whole run list, so the pauses fall at motifs 16, 32 and so on, whatever
    // the batch. A cancel may leave the batch half loaded; the guard closes the data, and
    // FreeMatchers can take what is there.
    if (k % kYieldEveryPatterns == 0 && GetRunAnalysis() != nullptr) GetRunAnalysis()->YieldAndCheckCancel();
  }
}

void TPrositeMotifArgs::FreeMatchers() {
  // A batch that was only checked, or whose setup broke off, has entries without a matcher; they
  // are passed over. Once cleared, a second call finds nothing to do.
  for (auto entry = fBatch.rbegin(); entry != fBatch.rend(); ++entry)
    if (entry->matcher != nullptr) FreePatternMatcher(*entry->matcher);
  fBatch.clear();
}

bool TPrositeMotifArgs::CheckMotifPatterns() {
  LoadChosenMotifs();
  ScopeGuard free([&] { FreeMatchers(); });
  const int32_t total = fRunList->GetCount();
  // The same batches as in Compute. With a batch size of 50, say, 120 motifs are loaded as 1 to
  // 50, 51 to 100 and 101 to 120.
  for (int32_t first = 1; first <= total; first += kMotifBatchSize) {
    LoadMotifBatch(first, std::min(total, first + kMotifBatchSize - 1));
    for (const MotifMatcher& entry : fBatch) {
      PatternErrorRecord error;
      if (CheckPattern(entry.pattern, error, false)) continue;
      ParamText(entry.name, std::to_string(error.position), GetIndString(kPatternErrorStrings, int16_t(error.code + 1)), "");
      // The first refusal ends the check: a later acceptance must not override it.
      if (Alert(kBadMotifPatternAlert) != 1) return false;
      break;  // the rest of the batch is not asked about
    }
  }
  return true;
}

void TPrositeMotifArgs::CreateResults() {
  // Cleared first, so that a failure in making the new results leaves no pointer to those of an
  // earlier run.
  fResults = nullptr;
  fResults = MakeRunResults(*this, kMotifSearchViewKind);
}

void TPrositeMotifArgs::Compute() {
  TAnalysis* run = GetRunAnalysis();
  TSequenceStream* input = GetInputStream(1);
  Require(fResults != nullptr);
  LoadChosenMotifs();
  const int32_t total = fRunList->GetCount();
  // A pattern's scratch stream id is its number + 3, in 16 bits.
  if (total > 0xFFFF - kFirstScratchStreamOffset) ThrowCException(paramErr);
  const int32_t length = input != nullptr ? input->GetLength() : 0;
  // Made once for the whole run and handed to every batch, so that progress is counted over all
  // the patterns and does not begin again with each batch.
  PatternScanCounters counters(length, total, 80);
  fProgressCountdown = counters.progressCountdown;
  fYieldCountdown = counters.yieldCountdown;
  for (int32_t e = 0; e < total;) {
    const int32_t n = std::min(total - e, kMotifBatchSize);
    // e is the number of patterns already done, so this batch is e + 1 to e + n. With 120 patterns
    // in batches of 50, the last round has e = 100 and n = 20 and loads 101 to 120.
    LoadMotifBatch(e + 1, e + n);
    std::vector<PatternMatcher*> matchers;
    for (int32_t o = 0; o < n; ++o) {
      MotifMatcher& entry = fBatch[size_t(o)];
      const TPrositeList::Record& record = fRunList->At(e + 1 + o);
      // The entry is begun before the matcher is started, so that a hit at the start mark
      // finds it.
      fResults->BeginPatternEntry(record.Name(), e + 1 + o, int16_t(record.entry), entry.pattern);
      entry.matcher = std::make_unique<PatternMatcher>();
      // The number given to the matcher is the one its entry was begun with; the callback hands it
      // back, and it decides which entry a hit goes to.
      InitPatternMatcher(*entry.matcher, fResults, e + 1 + o, &PrositeHitCallback);
      StartPatternMatcher(*entry.matcher, entry.pattern, false);
      matchers.push_back(entry.matcher.get());
    }
    if (input != nullptr) FeedInputToBatch(*input, matchers, e + 1, counters, run);
    // Finished before the matchers are freed and the streams flushed, so that hits reported only
    // at the end of the input are recorded too. Without an input the matchers are still started
    // and finished.
    for (PatternMatcher* matcher : matchers) FinishPatternMatcher(*matcher);
    FreeMatchers();
    fResults->FlushScratchStreams();
    e += n;
  }
  // Only after the last batch: the entries of all patterns are stored together, and until then the
  // results read as empty.
  fResults->StoreMatches();
}

// Also clears up after a run that was cancelled or failed within a batch. The results are only
// forgotten, not deleted.
void TPrositeMotifArgs::CleanUp() {
  CloseData();
  fRunList.reset();
  FreeMatchers();
  fResults = nullptr;
  TAnalysisArgs::CleanUp();
}

// ---- TPrositeFindArgs ----------------------------------------------------------------------------

TPrositeFindArgs::TPrositeFindArgs(const TPrositeFindArgs& other, TEventHandler* handler)
    : TAnalysisArgs(other, handler), fPattern(other.fPattern), fError(other.fError) {}

TPrositeFindArgs::~TPrositeFindArgs() = default;

void TPrositeFindArgs::UpdateView() {
  TAnalysisArgs::UpdateView();
  if (auto* field = RequireCast<TTEView>(PanelSubView(kPatternField))) field->SetText(fPattern, true);
  if (auto* help = RequireCast<THelpView>(PanelSubView(kHelpViewID))) help->SetHelpID(kPatternSyntaxHelp);
}

void TPrositeFindArgs::UpdateFromView() {
  // Cut to the length of a Pstring, as WriteTo stores the pattern as one.
  if (auto* field = RequireCast<TTEView>(PanelSubView(kPatternField))) fPattern = field->GetText().substr(0, kMaxPString);
  TAnalysisArgs::UpdateFromView();
}

bool TPrositeFindArgs::Validate() {
  // Cleared before the base class's check, so that ReportInvalid can tell whose refusal it was:
  // without a pattern error it leaves the message to the base class.
  fError = PatternErrorRecord();
  if (!TAnalysisArgs::Validate()) return false;
  Str255 pattern = fPattern;
  // The text now in the field is checked, as fPattern may not have been updated from it yet.
  // Without the field the stored pattern is used.
  if (auto* field = RequireCast<TTEView>(PanelSubView(kPatternField))) pattern = field->GetText();
  return CheckPattern(pattern, fError, true);
}

void TPrositeFindArgs::ReportInvalid() {
  if (fError.code == kPatternNoError) return TAnalysisArgs::ReportInvalid();
  ParamText(GetIndString(kPatternErrorStrings, int16_t(fError.code + 1)));
  Alert(kMessageAlert);
  if (auto* field = RequireCast<TTEView>(PanelSubView(kPatternField))) {
    field->BecomeTarget();
    // The offending character and what follows it.
    const size_t at = size_t(std::max<int16_t>(fError.position - 1, 0));
    field->SetSelection(std::min(at, field->GetText().size()), field->GetText().size(), true);
  }
}

void TPrositeFindArgs::WriteTo(CStream_AC& stream) const {
  TAnalysisArgs::WriteTo(stream);
  stream.WritePString(fPattern);
}

void TPrositeFindArgs::ReadFrom(CStream_AC& stream) {
  TAnalysisArgs::ReadFrom(stream);
  // The limit is exclusive, so 256 admits a full Pstring of 255 characters.
  fPattern = stream.ReadPString(256);
}

void TPrositeFindArgs::CreateResults() {
  fResults = nullptr;
  TPrositeResults* results = MakeRunResults(*this, kPatternFindViewKind);
  // The only entry, without a name, is begun here, so it exists before Compute starts the matcher
  // and a hit at the start mark finds it. fResults is set only once that has succeeded.
  results->BeginPatternEntry(Str255(), 1, 1, fPattern);
  fResults = results;
}

// Feeds the input to one matcher in blocks of up to 64 residues. The matcher carries a match in
// progress from block to block, so the block size affects only how often progress is shown and a
// cancel noticed.
void TPrositeFindArgs::Compute() {
  Require(fResults != nullptr);
  TAnalysis* run = GetRunAnalysis();
  TSequenceStream* input = GetInputStream(1);
  const int32_t length = input != nullptr ? input->GetLength() : 0;
  fMatcher = std::make_unique<PatternMatcher>();
  InitPatternMatcher(*fMatcher, fResults, 1, &PrositeHitCallback);
  StartPatternMatcher(*fMatcher, fPattern, true);
  if (input != nullptr) input->SetPosition(0);
  uint8_t buffer[64];
  for (int32_t remaining = length; remaining > 0;) {
    const int32_t k = std::min<int32_t>(remaining, sizeof buffer);
    input->Read(buffer, k);
    FeedPatternMatcher(*fMatcher, buffer, k);
    remaining -= k;
    if (run != nullptr) {
      // The loop runs only for a length above 0, so the division is defined. In an input of 200
      // the first block gives 64 * 100 / 200 = 32 percent; 64 bits keep the product from
      // overflowing with long inputs.
      run->ReportProgress(int16_t(int64_t(length - remaining) * 100 / length), true);
      run->YieldAndCheckCancel();
    }
  }
  FinishPatternMatcher(*fMatcher);
  fResults->StoreMatches();
}

void TPrositeFindArgs::CleanUp() {
  // Compute leaves its matcher in place, so it is freed here after a finished run as well as after
  // a cancelled one. FreePatternMatcher must come before the reset, which destroys the structure
  // it works on.
  if (fMatcher != nullptr) FreePatternMatcher(*fMatcher);
  fMatcher.reset();
  fResults = nullptr;
  TAnalysisArgs::CleanUp();
}

void RegisterPrositeClasses() {
  RegisterClass<TPrositeMotifArgs>("TPrositeMotifArgs", kPrositeMotifArgsClassID);
  RegisterClass<TPrositeFindArgs>("TPrositeFindArgs", kPrositeFindArgsClassID);
  RegisterPrositeFileClasses();  // TGroupList, TPrositeList
  RegisterPrositeResultsClasses();  // TPrositeMatchList, TPrositeResults, TPrositeResultsView, TPSMatchList
  RegisterPrositeChooserClasses();  // TPrositeGroupView, TPrositeChooserView
  RegisterClass<TPrositeArgs>("TPrositeArgs");
}
