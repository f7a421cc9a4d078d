/*
 * Finds where the chosen proteases' site patterns match a protein and records the hits as table
 * rows. The parameters travel between the dialog (UpdateView, UpdateFromView, Validate), the
 * stored document (WriteTo, ReadFrom) and the run. CreateResults must come before Compute, which
 * writes through fResults into the object made there. Compute works in batches: LoadEnzymeBatch
 * fills fBatch from the list file, matchers built on it report hits through CleavageHitCallback,
 * and FreeMatchers empties it before the next batch. CleanUp drops whatever run state is left.
 */
#include "analyses/protein/Cleavage.h"

#include <algorithm>
#include <map>

#include "analyses/protein/CleavageResults.h"
#include "analyses/protein/PrositeFiles.h"
#include "analysis/Analysis.h"
#include "app/Copyable.h"
#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Controls.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"

namespace {

constexpr ResID kMessageAlert = 1002;
constexpr IDType kChooserID = 'args';
constexpr IDType kPresentationCluster = 'rcCl';
constexpr IDType kRecognitionRadio = 'KMrm';
constexpr IDType kCutRadio = 'KMcm';
enum : int16_t { kMissingProteasesItem = 1, kUnreadableListItem = 2 };

// Makes CompareText decide which names are equal in the pattern map: two names that compare as 0
// are one key, even if their bytes differ.
struct NameOrder {
  bool operator()(const Str255& a, const Str255& b) const { return CompareText(a, b) < 0; }
};

// p0 and p1 replace ^0 and ^1 of the string list item; the other two parameters stay empty.
void ShowCleavageMessage(int16_t item, const Str255& p0, const Str255& p1) {
  const std::string params[4] = {p0, p1, {}, {}};
  ParamText(SubstituteParams(GetIndString(kCleavageStrings, item), params));
  Alert(kMessageAlert);
}

// The entries of the list file; a file that cannot be read is reported and the run ends.
std::vector<ProteaseEntry> ReadListFile(const Str255& name) {
  Require(gDataFolderRegistry != nullptr);
  try {
    // The list chooser names a list as the popup shows it, without ".ls1"; notebooks stored
    // earlier hold the whole file name. Either finds the file.
    std::unique_ptr<CStream_AC> stream =
        gDataFolderRegistry->OpenListForReading(kEnzymeListsFolder, name, kProteaseListType);
    return ReadProteaseEntries(*stream);
  } catch (const CException_AC& e) {
    if (e.IsSilent()) throw;  // a refused stamp has been reported
    ShowCleavageMessage(kUnreadableListItem, name, DescribeError(e.GetError()));
    // The alert above has already named the file and the error, so the exception carries code 0
    // instead of the original error.
    ThrowCException(0);
  }
}

}  // namespace

// The chosen list is copied deeply, so that editing one object leaves the other alone. fBatch and
// fResults belong to a run and start empty in the copy.
TProteinCleavageArgs::TProteinCleavageArgs(const TProteinCleavageArgs& other, TEventHandler* handler)
    : TAnalysisArgs(other, handler),
      fChosen(other.fChosen != nullptr ? std::make_unique<TProteinEnzymeList>(*other.fChosen) : nullptr),
      fListFile(other.fListFile),
      fPresentation(other.fPresentation) {}

TProteinCleavageArgs::~TProteinCleavageArgs() { FreeMatchers(); }

// A default-constructed object has no fChosen until this method, UpdateFromView or ReadFrom makes
// one, which is why the other methods test it for null.
int16_t TProteinCleavageArgs::InitFromRegistryEntry(const AnalysisRegistryEntry* entry) {
  const int16_t reference = TAnalysisArgs::InitFromRegistryEntry(entry);
  fChosen = std::make_unique<TProteinEnzymeList>();
  return reference;
}

void TProteinCleavageArgs::UpdateView() {
  TAnalysisArgs::UpdateView();
  if (auto* chooser = RequireCast<TNameChooserView>(PanelSubView(kChooserID))) {
    chooser->SetAvailable(new TProteinEnzymeList, kEnzymeListsFolder, kProteaseListType);
    chooser->SetChosen(fListFile, fChosen != nullptr ? *fChosen : TProteinEnzymeList());
  }
  if (auto* cluster = RequireCast<TCluster>(PanelSubView(kPresentationCluster))) {
    // A stored presentation other than 1 or 2 selects neither radio here, and UpdateFromView then
    // keeps the old value unless one of the two is selected.
    if (fPresentation == kRecognitionPositions) cluster->SelectById(kRecognitionRadio, true);
    if (fPresentation == kCutPositions) cluster->SelectById(kCutRadio, true);
  }
}

void TProteinCleavageArgs::UpdateFromView() {
  if (auto* chooser = RequireCast<TNameChooserView>(PanelSubView(kChooserID))) {
    if (fChosen == nullptr) fChosen = std::make_unique<TProteinEnzymeList>();
    chooser->GetChosen(fListFile, *fChosen);
  }
  if (auto* cluster = RequireCast<TCluster>(PanelSubView(kPresentationCluster))) {
    const IDType selected = cluster->GetSelectedId();
    if (selected == kRecognitionRadio) fPresentation = kRecognitionPositions;
    if (selected == kCutRadio) fPresentation = kCutPositions;
  }
  TAnalysisArgs::UpdateFromView();
}

bool TProteinCleavageArgs::Validate() {
  if (!TAnalysisArgs::Validate()) return false;
  auto* chooser = RequireCast<TNameChooserView>(PanelSubView(kChooserID));
  return chooser == nullptr || chooser->ValidateChoice();
}

void TProteinCleavageArgs::WriteTo(CStream_AC& stream) const {
  TAnalysisArgs::WriteTo(stream);
  stream.WriteShort(fPresentation);
  stream.WritePString(fListFile);
  stream.WriteObject(fChosen.get());
}

void TProteinCleavageArgs::ReadFrom(CStream_AC& stream) {
  TAnalysisArgs::ReadFrom(stream);
  fPresentation = stream.ReadShort();
  fListFile = stream.ReadPString(256);
  std::unique_ptr<TObject> object(stream.ReadObject());
  auto* list = dynamic_cast<TProteinEnzymeList*>(object.get());
  // Ownership moves only when the cast succeeded. Otherwise the unique_ptr still deletes the
  // object read, and an empty list takes its place, so fChosen is not null after reading.
  if (list != nullptr) object.release();
  fChosen.reset(list != nullptr ? list : new TProteinEnzymeList);
}

void TProteinCleavageArgs::CreateResults() {
  // Cleared first, so that a failure below cannot leave a pointer to the results of an earlier
  // run.
  fResults = nullptr;
  TAnalysis* run = GetRunAnalysis();
  Require(run != nullptr && GetRunResults() != nullptr);
  ResidueNumbering numbering;
  int32_t length = 0;
  DescribeFirstInput(numbering, length);
  auto results = std::make_unique<TProteinCleavageResults>(GetOutputDocument(), kCleavageViewKind, run->GetTitle(),
                                                           numbering, length);
  results->fCutPresentation = fPresentation == kCutPositions;
  // Appended before the release: if Append throws, the unique_ptr still frees the object.
  // Afterwards the list owns it and fResults merely borrows it.
  GetRunResults()->Append(results.get());
  fResults = results.release();
}

// Reads the list file again for each batch and looks the names up in a map, so the batch follows
// the order of the choice. Element k - first of fBatch is protease k, found or not; Compute relies
// on this when it numbers the rows.
std::vector<Str255> TProteinCleavageArgs::LoadEnzymeBatch(int32_t first, int32_t last) {
  FreeMatchers();
  std::vector<Str255> missing;
  if (fChosen == nullptr || last < first) return missing;
  Require(first >= 1 && last <= fChosen->GetCount());
  std::map<Str255, Str255, NameOrder> patterns;
  // emplace keeps the first entry when the file holds a name twice.
  for (ProteaseEntry& entry : ReadListFile(fListFile)) patterns.emplace(entry.name, entry.sitePattern);
  for (int32_t k = first; k <= last; ++k) {
    ProteaseMatcher protease;
    protease.name = fChosen->GetNameInfo(k);
    auto found = patterns.find(protease.name);
    protease.found = found != patterns.end();
    if (protease.found)
      protease.sitePattern = found->second;
    else
      missing.push_back(protease.name);
    fBatch.push_back(std::move(protease));
  }
  return missing;
}

// FreePatternMatcher has to see a matcher before clear() deletes it through its unique_ptr.
// Entries without a matcher are skipped, and a second call finds an empty batch.
void TProteinCleavageArgs::FreeMatchers() {
  for (auto protease = fBatch.rbegin(); protease != fBatch.rend(); ++protease)
    if (protease->matcher != nullptr) FreePatternMatcher(*protease->matcher);
  fBatch.clear();
}

void TProteinCleavageArgs::Compute() {
  Require(fResults != nullptr);
  TAnalysis* run = GetRunAnalysis();
  TSequenceStream* input = GetInputStream(1);
  const int32_t total = fChosen != nullptr ? fChosen->GetCount() : 0;
  // A protease's scratch stream id is its number + 3, in 16 bits.
  if (total > 0xFFFF - kFirstScratchStreamOffset) ThrowCException(paramErr);
  const int32_t length = input != nullptr ? input->GetLength() : 0;
  PatternScanCounters counters(length, total, 100);
  std::vector<Str255> missing;
  // e counts the proteases already done. With 250 chosen, the batches are 1 to 100, 101 to 200 and
  // 201 to 250, with n = 100, 100 and 50.
  for (int32_t e = 0; e < total;) {
    const int32_t n = std::min(total - e, kProteaseBatchSize);
    for (Str255& name : LoadEnzymeBatch(e + 1, e + n)) missing.push_back(std::move(name));
    std::vector<PatternMatcher*> matchers;
    for (int32_t l = 0; l < n; ++l) {
      ProteaseMatcher& protease = fBatch[size_t(l)];
      // Begun even for a protease missing from the file, because entry numbers must match the
      // numbers of the choice. In the second batch e is 100, so l = 0 gives entry 101.
      fResults->BeginProteaseEntry(protease.name, e + 1 + l);
      if (!protease.found) continue;  // its row stays without sites
      protease.matcher = std::make_unique<PatternMatcher>();
      // fResults travels as an untyped pointer that CleavageHitCallback casts straight back to
      // TProteinCleavageResults, so exactly that type must be passed.
      InitPatternMatcher(*protease.matcher, fResults, e + 1 + l, &CleavageHitCallback);
      StartPatternMatcher(*protease.matcher, protease.sitePattern, true);
      matchers.push_back(protease.matcher.get());
    }
    if (input != nullptr && !matchers.empty()) FeedInputToBatch(*input, matchers, e + 1, counters, run);
    // matchers holds raw pointers into fBatch, so finishing has to precede FreeMatchers.
    for (PatternMatcher* matcher : matchers) FinishPatternMatcher(*matcher);
    FreeMatchers();
    fResults->FlushScratchStreams();
    e += n;
  }
  fResults->StoreMatches();
  if (!missing.empty()) {
    Str255 names;
    // The separator goes before every name but the first. The joined text is cut to the length of
    // a Pstring, so a long list of names may show incomplete. The results are stored by then, so
    // the warning does not hold them back.
    for (const Str255& name : missing) names += (names.empty() ? "" : ", ") + name;
    ShowCleavageMessage(kMissingProteasesItem, fListFile, names.substr(0, kMaxPString));
  }
}

// fResults is forgotten, not deleted, since the run's results list owns the object.
void TProteinCleavageArgs::CleanUp() {
  FreeMatchers();
  fResults = nullptr;
  TAnalysisArgs::CleanUp();
}

void RegisterCleavageClasses() {
  RegisterClass<TProteinCleavageArgs>("TProteinCleavageArgs", kProteinCleavageArgsClassID);
  RegisterProteaseListClasses();    // TProteinEnzymeList
  RegisterCleavageResultsClasses();  // TCleavageMatchList, TProteinCleavageResults, their view, TCleavageResults
  RegisterClass<TProteinRestrictionArgs>("TProteinRestrictionArgs");
}
