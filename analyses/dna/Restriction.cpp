#include "analyses/dna/Restriction.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

#include "analysis/Analysis.h"
#include "analysis/SequenceInputStream.h"
#include "app/BlockStreamDocument.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Controls.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "sequence/SequenceStream.h"
#include "ui/RequiredTextFields.h"

namespace {

// Panel items.
constexpr IDType kChooserID = 'args';
constexpr IDType kDisplayCluster = 'rcCl';
constexpr IDType kMapRadio = 'mrMK';
constexpr IDType kCutSiteRadio = 'mcMK';

constexpr int16_t kTakenOutText = 8;
constexpr int16_t kEmptySiteMessage = 10;

// Scratch stream of enzyme i: i + 3 (ids up to 3 belong to the document itself).
constexpr uint16_t kFirstEnzymeStream = 3;
constexpr int32_t kMostEnzymes = 65535 - kFirstEnzymeStream;
// An enzyme's sites in a genome can be millions (8 bytes each): its scratch stream has large blocks.
constexpr int16_t kScratchBlockKind = int16_t(kLargeDataSetBlockKind);
// The last version whose results keep their match list after the table record.
constexpr int32_t kLastSeparateMatchListVersion = 0x01506000;
// Site values gathered per enzyme before they go into its scratch stream.
constexpr size_t kPendingValues = 16384;
// Residues read and scanned at a time.
constexpr int32_t kScanChunk = 1 << 20;
// Positions scanned between looks at progress and cancel.
constexpr int32_t kScanBlock = 4096;
// The run yields after about this many site tests.
constexpr int64_t kTestsPerYield = 1000;
// Letters compared by the first-letters index.
constexpr int32_t kIndexLetters = 4;
constexpr int32_t kIndexCodes = 1 << (2 * kIndexLetters);

// Whether a pattern letter matches a text letter, for every pair of bytes: exactly what the
// nucleotide pattern matcher answers for a one-letter pattern without mismatches. A text byte 0
// (the end of the text) matches nothing.
struct CLetterMatches {
  bool table[256][256] = {};
  CLetterMatches() {
    for (int p = 0; p < 256; ++p) {
      const Str255 pattern(1, char(p));
      for (int c = 1; c < 256; ++c) {
        const uint8_t text[2] = {uint8_t(c), 0};
        int16_t mismatches = 0;
        table[p][c] = MatchNucleotidePattern(pattern, 0, text, nullptr, mismatches, nullptr);
      }
    }
  }
};

const CLetterMatches& LetterMatches() {
  static const CLetterMatches matches;
  return matches;
}

// A, C, G, T as 0 to 3; every other byte -1.
struct CBaseCodes {
  std::array<int8_t, 256> code{};
  CBaseCodes() {
    code.fill(-1);
    code['A'] = 0;
    code['C'] = 1;
    code['G'] = 2;
    code['T'] = 3;
  }
};

const CBaseCodes& BaseCodes() {
  static const CBaseCodes codes;
  return codes;
}

// A value taken round the origin of a circular sequence of that length into 0 ... length - 1.
int32_t AroundOrigin(int64_t value, int32_t length) {
  if (length <= 0) return int32_t(value);
  int64_t wrapped = value % length;
  if (wrapped < 0) wrapped += length;
  return int32_t(wrapped);
}

void WriteBigEndianLongs(CStream_AC& stream, const std::vector<int32_t>& values) {
  std::vector<uint8_t> bytes(values.size() * 4);
  for (size_t i = 0; i < values.size(); ++i) {
    const uint32_t v = uint32_t(values[i]);
    bytes[4 * i] = uint8_t(v >> 24);
    bytes[4 * i + 1] = uint8_t(v >> 16);
    bytes[4 * i + 2] = uint8_t(v >> 8);
    bytes[4 * i + 3] = uint8_t(v);
  }
  stream.WriteBytes(bytes.data(), int64_t(bytes.size()));
}

void FailDamaged(bool condition) {
  if (!condition) ThrowCException(badFileFormat);
}

// Reading the chosen enzyme list: a failure says what could not be read (the error and the
// list's name come with it).
constexpr int16_t kListUnreadableText = 9;

template <class Read>
void ReadingEnzymeList(Read&& read) {
  try {
    read();
  } catch (const CException_AC& e) {
    if (e.GetError() == 0 || e.GetMessage() != 0) throw;
    ThrowCException(e.GetError(), (int32_t(kRestrictionStrings) << 16) | kListUnreadableText, e.GetDetail());
  }
}


// The site records of a batch, made ready for the scan: the patterns' letters, and for every
// code of four bases the records (and strands) whose first letters can match those bases, so
// that a position is tested against the few sites that may begin there. Positions whose first
// four letters are not all A, C, G and T (N, ambiguity codes, the sequence's end) test every
// record, as the plain scan does.
class CSiteIndex {
 public:
  enum : uint8_t { kForward = 1, kReverse = 2 };
  struct Site {
    const uint8_t* forward;
    const uint8_t* reverse;
    int32_t length;
    int16_t topCut;
    int16_t bottomCut;
    bool palindromic;
  };
  struct Candidate {
    uint16_t site;
    uint8_t strands;
  };

  explicit CSiteIndex(const std::vector<RestrictionSite>& records) : fSites(records.size()) {
    const auto& match = LetterMatches().table;
    for (size_t e = 0; e < records.size(); ++e) {
      const RestrictionSite& record = records[e];
      Site& site = fSites[e];
      site.forward = reinterpret_cast<const uint8_t*>(record.pattern.pattern.data());
      site.reverse = reinterpret_cast<const uint8_t*>(record.pattern.reverseComplement.data());
      // A record without a site (or not found in the file) has nothing to match.
      site.length = record.found ? GetSearchPatternLength(record.pattern) : 0;
      site.topCut = record.topCut;
      site.bottomCut = record.bottomCut;
      site.palindromic = IsSearchPatternPalindromic(record.pattern);
      fLongest = std::max(fLongest, site.length);
    }
    static const char kBases[] = "ACGT";
    fStarts.assign(kIndexCodes + 1, 0);
    for (int32_t code = 0; code < kIndexCodes; ++code) {
      fStarts[size_t(code)] = uint32_t(fCandidates.size());
      for (size_t e = 0; e < fSites.size(); ++e) {
        const Site& site = fSites[e];
        if (site.length == 0) continue;
        auto begins = [&](const uint8_t* pattern) {
          for (int32_t i = 0; i < std::min(site.length, kIndexLetters); ++i) {
            const uint8_t base = uint8_t(kBases[(code >> (2 * (kIndexLetters - 1 - i))) & 3]);
            if (!match[pattern[i]][base]) return false;
          }
          return true;
        };
        uint8_t strands = begins(site.forward) ? kForward : 0;
        if (!site.palindromic && begins(site.reverse)) strands |= kReverse;
        if (strands != 0) fCandidates.push_back(Candidate{uint16_t(e), strands});
      }
    }
    fStarts[kIndexCodes] = uint32_t(fCandidates.size());
  }

  int32_t GetLongest() const { return fLongest; }
  size_t CountSites() const { return fSites.size(); }
  const Site& GetSite(size_t e) const { return fSites[e]; }
  // The candidates of a position whose first letters have the code.
  const Candidate* Begin(int32_t code) const { return fCandidates.data() + fStarts[size_t(code)]; }
  const Candidate* End(int32_t code) const { return fCandidates.data() + fStarts[size_t(code) + 1]; }

 private:
  std::vector<Site> fSites;
  std::vector<Candidate> fCandidates;
  std::vector<uint32_t> fStarts;
  int32_t fLongest = 0;
};

// Whether the pattern's letters from `from` on match the text there; the text's 0 ends it.
inline bool MatchesFrom(const uint8_t* pattern, int32_t length, const uint8_t* text, int32_t from) {
  const auto& match = LetterMatches().table;
  for (int32_t k = from; k < length; ++k)
    if (!match[pattern[k]][text[k]]) return false;
  return true;
}

}  // namespace

// ---- TRestrictionMatchList -----------------------------------------------------------------------

TRestrictionMatchList::TRestrictionMatchList() = default;

// A genome's sites for hundreds of enzymes pass the 64 MB a stream of small blocks can hold.
TRestrictionMatchList::TRestrictionMatchList(TBlockStreamDocument* owner)
    : TIndexedStream(owner, 0, kLargeDataSetBlockKind) {}

TRestrictionMatchList::TRestrictionMatchList(const TRestrictionMatchList& other, TBlockStreamDocument* newOwner)
    : TIndexedStream(other, newOwner), fNextEntry(other.fNextEntry), fSitesLeft(0) {}

TDataSet* TRestrictionMatchList::MakeCopy(TBlockStreamDocument* newOwner) const {
  return new TRestrictionMatchList(*this, newOwner);
}

void TRestrictionMatchList::ReadFrom(CStream_AC& stream) {
  TIndexedStream::ReadFrom(stream);
  fNextEntry = stream.ReadLong();
  fSitesLeft = stream.ReadLong();
  // Every entry the list names must have its place in the index, and the index in the data (a
  // table of that many rows is made from it).
  FailDamaged(fNextEntry >= 1 && fNextEntry - 1 <= GetCount() && fSitesLeft >= 0);
  FailDamaged(int64_t(fNextEntry - 1) * 4 <= GetDataLength());
  fSitesLeft = 0;
}

void TRestrictionMatchList::WriteTo(CStream_AC& stream) const {
  TIndexedStream::WriteTo(stream);
  stream.WriteLong(fNextEntry);
  stream.WriteLong(fSitesLeft);
}

void TRestrictionMatchList::CopyEntriesFrom(TBlockStreamDocument& scratch, TAnalysis* analysis) {
  std::vector<uint16_t> ids;
  for (uint16_t id = scratch.NextStreamID(kFirstEnzymeStream); id != 0; id = scratch.NextStreamID(id)) ids.push_back(id);
  const int32_t m = int32_t(ids.size());
  SetCount(m);
  fNextEntry = 1;
  std::vector<uint8_t> buffer(64 * 1024);
  for (int32_t k = 1; k <= m; ++k) {
    uint16_t id = ids[size_t(k - 1)];
    std::unique_ptr<TBlockStream> source = scratch.NewStream(id, kScratchBlockKind);
    MarkEntry(fNextEntry);
    source->SetPosition(0);
    for (int64_t left = source->GetSize(); left > 0;) {
      const int64_t count = std::min<int64_t>(left, int64_t(buffer.size()));
      source->ReadBytes(buffer.data(), count);
      AppendBytes(buffer.data(), count);
      left -= count;
    }
    ++fNextEntry;
    if (k % 20 == 0 && analysis != nullptr) {
      analysis->ReportProgress(int16_t(100 - uint32_t(20 * (m - k)) / uint32_t(m)), true);
      analysis->YieldAndCheckCancel();
    }
  }
}

void TRestrictionMatchList::ReadEnzymeEntry(int32_t k, Str255& name, int16_t& kind, int32_t& count) {
  FailDamaged(k >= 1 && k <= CountEntries() && k <= GetCount());
  SeekToEntry(k);
  TBlockStream& data = DataStream();
  count = data.ReadLong();
  kind = data.ReadShort();
  name = data.ReadPString();
  FailDamaged(count >= 0 && int64_t(count) * 8 <= data.GetRemaining());
  fSitesLeft = count;
}

bool TRestrictionMatchList::ReadNextSite(int32_t& position, int32_t& cut) {
  if (fSitesLeft <= 0) return false;
  TBlockStream& data = DataStream();
  position = data.ReadLong();
  cut = data.ReadLong();
  --fSitesLeft;
  return true;
}

// ---- TDnaRestrictionResults ----------------------------------------------------------------------

TDnaRestrictionResults::TDnaRestrictionResults() { SetTextCells(true); }

TDnaRestrictionResults::TDnaRestrictionResults(TBlockStreamDocument* owner, const Str255& title, int32_t inputLength,
                                               const ResidueNumbering& numbering, bool circular)
    : TTableResults(owner, kRestrictionViewKind, title, inputLength, numbering),
      fScratch(std::make_unique<TBlockStreamDocument>(nullptr, 0)),
      fInputLength(inputLength),
      fCircular(circular) {
  SetTextCells(false);
  DataSets().Append(new TRestrictionMatchList(owner));
}

TDnaRestrictionResults::TDnaRestrictionResults(const TDnaRestrictionResults& other, TBlockStreamDocument* newOwner)
    : TTableResults(other, newOwner), fInputLength(other.fInputLength), fCircular(other.fCircular) {}

TDnaRestrictionResults::~TDnaRestrictionResults() = default;

TDnaRestrictionResults* TDnaRestrictionResults::Clone(TEventHandler* handler) const {
  return new TDnaRestrictionResults(*this, dynamic_cast<TBlockStreamDocument*>(handler));
}

void TDnaRestrictionResults::ReadFrom(CStream_AC& stream) {
  TTableResults::ReadFrom(stream);
  fScratch.reset();
  fPending.clear();
  if (gStreamVersion > kLastSeparateMatchListVersion) {
    // A result without its match list, or with another data set in its place, is damaged.
    FailDamaged(DataSets().GetCount() >= 1 && dynamic_cast<TRestrictionMatchList*>(GetDataSet(1)) != nullptr);
    return;
  }
  std::unique_ptr<TRestrictionMatchList> list = ReadObjectAs<TRestrictionMatchList>(stream);
  FailDamaged(list != nullptr);
  list->SetOwner(GetOwner());
  DataSets().Append(list.release());
}

TRestrictionMatchList* TDnaRestrictionResults::GetMatchList() const {
  return DataSets().GetCount() >= 1 ? dynamic_cast<TRestrictionMatchList*>(GetDataSet(1)) : nullptr;
}

int32_t TDnaRestrictionResults::CountEnzymes() const {
  TRestrictionMatchList* list = GetMatchList();
  return list != nullptr ? list->CountEntries() : 0;
}

void TDnaRestrictionResults::AddEnzyme(const Str255& name, int32_t index, int16_t kind) {
  Require(fScratch != nullptr && index >= 1 && index <= kMostEnzymes);
  uint16_t id = uint16_t(index + kFirstEnzymeStream);
  std::unique_ptr<TBlockStream> stream = fScratch->NewStream(id, kScratchBlockKind);
  stream->SetSize(0);
  stream->SetPosition(0);
  stream->WriteLong(0);
  stream->WriteShort(kind);
  stream->WritePString(name);
  if (fPending.size() <= size_t(index)) fPending.resize(size_t(index) + 1);
  fPending[size_t(index)].clear();
}

void TDnaRestrictionResults::AddSite(int32_t index, int32_t position, int32_t cut) {
  Require(fScratch != nullptr && index >= 1 && size_t(index) < fPending.size());
  if (fCircular) {
    position = AroundOrigin(position, fInputLength);
    cut = AroundOrigin(cut, fInputLength);
  } else if (!IsCutOfLinearMolecule(cut, fInputLength)) {
    // An enzyme that cuts outside its site, near an end: the site is there, the cut is not.
    cut = kNoCutInMolecule;
  }
  std::vector<int32_t>& pending = fPending[size_t(index)];
  pending.push_back(position);
  pending.push_back(cut);
  // A frequent cutter of a genome finds tens of thousands of sites: they reach the scratch
  // stream in pieces, never one reopening of the stream per site.
  if (pending.size() >= kPendingValues) WritePendingSites(index);
}

void TDnaRestrictionResults::WritePendingSites(int32_t index) {
  std::vector<int32_t>& pending = fPending[size_t(index)];
  if (pending.empty()) return;
  uint16_t id = uint16_t(index + kFirstEnzymeStream);
  std::unique_ptr<TBlockStream> stream = fScratch->NewStream(id, kScratchBlockKind);
  stream->SetPosition(0);
  const int32_t count = stream->ReadLong();
  stream->SetPosition(0);
  stream->WriteLong(count + int32_t(pending.size() / 2));
  stream->SetPosition(stream->GetSize());
  WriteBigEndianLongs(*stream, pending);
  pending.clear();
}

void TDnaRestrictionResults::FlushSites() {
  if (fScratch == nullptr) return;
  for (size_t index = 1; index < fPending.size(); ++index) WritePendingSites(int32_t(index));
}

void TDnaRestrictionResults::FinishSites(TAnalysis* analysis) {
  Require(fScratch != nullptr);
  FlushSites();
  TRestrictionMatchList* list = GetMatchList();
  Require(list != nullptr);
  list->CopyEntriesFrom(*fScratch, analysis);
  fScratch.reset();
  fPending.clear();
  fPending.shrink_to_fit();
}

void TDnaRestrictionResults::ReadEnzymeEntry(int32_t k, Str255& name, int16_t& kind, int32_t& count) {
  TRestrictionMatchList* list = GetMatchList();
  if (fScratch != nullptr || list == nullptr) {
    name.clear();
    kind = 0;
    count = 0;
    return;
  }
  list->ReadEnzymeEntry(k, name, kind, count);
}

bool TDnaRestrictionResults::ReadNextSite(int32_t& position, int32_t& cut) {
  TRestrictionMatchList* list = GetMatchList();
  return fScratch == nullptr && list != nullptr && list->ReadNextSite(position, cut);
}

// ---- TDnaRestrictionArgs: settings ---------------------------------------------------------------

TDnaRestrictionArgs::TDnaRestrictionArgs() : fChosen(std::make_unique<TEnzymeList>()) {}

TDnaRestrictionArgs::TDnaRestrictionArgs(const TDnaRestrictionArgs& other, TEventHandler* handler)
    : TAnalysisArgs(other, handler),
      fEnzymeFile(other.fEnzymeFile),
      fDisplayMode(other.fDisplayMode),
      fChosen(std::make_unique<TEnzymeList>(*other.fChosen)) {}

TDnaRestrictionArgs::~TDnaRestrictionArgs() = default;

void TDnaRestrictionArgs::UpdateView() {
  TAnalysisArgs::UpdateView();
  auto* chooser = RequireCast<TNameChooserView>(PanelSubView(kChooserID));
  auto* display = RequireCast<TCluster>(PanelSubView(kDisplayCluster));
  if (chooser == nullptr || display == nullptr) RequireThrow();
  chooser->SetAvailable(new TEnzymeList, kEnzymeFolderKey, kEnzymeListFileType);
  chooser->SetChosen(fEnzymeFile, *fChosen);
  if (fDisplayMode == kRestrictionMapDisplay)
    display->SelectById(kMapRadio, false);
  else if (fDisplayMode == kCutSiteDisplay)
    display->SelectById(kCutSiteRadio, false);
}

void TDnaRestrictionArgs::UpdateFromView() {
  auto* chooser = RequireCast<TNameChooserView>(PanelSubView(kChooserID));
  auto* display = RequireCast<TCluster>(PanelSubView(kDisplayCluster));
  if (chooser == nullptr || display == nullptr) RequireThrow();
  chooser->GetChosen(fEnzymeFile, *fChosen);
  const int32_t before = fChosen->GetCount();
  CheckChosenSites();
  // The panel shows what the parameters now hold.
  if (fChosen->GetCount() != before) chooser->SetChosen(fEnzymeFile, *fChosen);
  if (display->GetSelectedId() == kMapRadio) fDisplayMode = kRestrictionMapDisplay;
  else if (display->GetSelectedId() == kCutSiteRadio) fDisplayMode = kCutSiteDisplay;
  TAnalysisArgs::UpdateFromView();
}

bool TDnaRestrictionArgs::Validate() {
  if (!TAnalysisArgs::Validate()) return false;
  auto* chooser = RequireCast<TNameChooserView>(PanelSubView(kChooserID));
  if (chooser == nullptr) RequireThrow();
  return chooser->ValidateChoice();
}

void TDnaRestrictionArgs::CheckChosenSites() {
  if (fChosen->GetCount() == 0 || fEnzymeFile.empty()) return;
  std::vector<EnzymeRecord> records;
  ReadingEnzymeList([&] { records = LoadEnzymeList(fEnzymeFile); });
  for (const EnzymeRecord& record : records) {
    if (!record.site.empty()) continue;
    const int32_t index = fChosen->FindName(record.name);
    if (index == 0) continue;
    ParamText(GetIndString(kRestrictionStrings, kEmptySiteMessage), record.name,
              GetIndString(kRestrictionStrings, kTakenOutText), {});
    Alert(kFieldMessageAlert);
    fChosen->DeleteName(index);
  }
}

void TDnaRestrictionArgs::WriteTo(CStream_AC& stream) const {
  TAnalysisArgs::WriteTo(stream);
  stream.WriteShort(fDisplayMode);
  stream.WritePString(fEnzymeFile);
  stream.WriteObject(fChosen.get());
}

void TDnaRestrictionArgs::ReadFrom(CStream_AC& stream) {
  TAnalysisArgs::ReadFrom(stream);
  fDisplayMode = stream.ReadShort();
  fEnzymeFile = stream.ReadPString();
  std::unique_ptr<TObject> object(ReadObjectRecord(stream));
  auto chosen = std::make_unique<TEnzymeList>();
  if (object != nullptr) {
    // Older documents may hold the plain name list.
    auto* names = dynamic_cast<TNameList*>(object.get());
    FailDamaged(names != nullptr);
    for (int32_t i = 1; i <= names->GetCount(); ++i) chosen->AppendName(names->GetNameInfo(i));
  }
  fChosen = std::move(chosen);
}

// ---- TDnaRestrictionArgs: the run ----------------------------------------------------------------

void TDnaRestrictionArgs::CreateResults() {
  TAnalysis* run = GetRunAnalysis();
  Require(GetRunResults() != nullptr);
  ResidueNumbering numbering;
  InitDefaultResidueNumbering(numbering);
  TSequenceStream* input = GetInputStream(1);
  if (input != nullptr) input->GetResidueNumbering(numbering);
  auto result = std::make_unique<TDnaRestrictionResults>(GetOutputDocument(), run != nullptr ? run->GetTitle() : Str255(),
                                                         input != nullptr ? input->GetLength() : 0, numbering,
                                                         input != nullptr && input->IsWholeCircle());
  result->SetTextCells(fDisplayMode == kCutSiteDisplay);
  GetRunResults()->Append(result.release());
}

void TDnaRestrictionArgs::LoadEnzymeBatch(int32_t first, int32_t last) {
  Require(first >= 1 && last <= fChosen->GetCount() && first <= last + 1);
  fSites.assign(size_t(last - first + 1), RestrictionSite{});
  for (RestrictionSite& site : fSites) ClearSearchPattern(site.pattern);
  // The batch's names, sorted, each with its place in the batch: a record read from the file
  // goes to every chosen name equal to its own, and to no other.
  std::vector<std::pair<Str255, size_t>> wanted;
  for (int32_t i = first; i <= last; ++i) wanted.emplace_back(fChosen->GetNameInfo(i), size_t(i - first));
  auto before = [](const std::pair<Str255, size_t>& a, const std::pair<Str255, size_t>& b) {
    return CompareText(a.first, b.first) < 0;
  };
  std::stable_sort(wanted.begin(), wanted.end(), before);
  std::unique_ptr<CStream_AC> file = OpenEnzymeListFile(fEnzymeFile);
  CEnzymeListReader reader(*file);
  size_t missing = fSites.size();
  for (EnzymeRecord record; missing > 0 && reader.Next(record);) {
    auto [from, to] = std::equal_range(wanted.begin(), wanted.end(), std::make_pair(record.name, size_t(0)), before);
    for (auto it = from; it != to; ++it) {
      RestrictionSite& site = fSites[it->second];
      if (site.found) continue;
      site.pattern.pattern = record.site;
      site.topCut = record.topCut;
      site.bottomCut = record.bottomCut;
      site.found = true;
      --missing;
    }
  }
}

void TDnaRestrictionArgs::Compute() {
  TSequenceStream* input = GetInputStream(1);
  auto* results = GetRunResults() != nullptr ? dynamic_cast<TDnaRestrictionResults*>(GetRunResults()->At(1)) : nullptr;
  if (input == nullptr || results == nullptr) return;
  fResults = results;
  TAnalysis* run = GetRunAnalysis();
  const int32_t n = fChosen->GetCount();
  if (n > kMostEnzymes) ThrowCException(paramErr, 0, "too many enzymes");
  for (fBatchStart = 0; fBatchStart < n;) {
    const int32_t b = std::min(n - fBatchStart, kEnzymesPerBatch);
    ReadingEnzymeList([&] { LoadEnzymeBatch(fBatchStart + 1, fBatchStart + b); });
    for (int32_t i = 1; i <= b; ++i) {
      RestrictionSite& site = fSites[size_t(i - 1)];
      const Str255 name = fChosen->GetNameInfo(fBatchStart + i);
      if (!site.found) {
        // The list no longer holds the name: its row says so, and it has no site.
        fResults->AddEnzyme(name, fBatchStart + i, kEnzymeNotInList);
        continue;
      }
      fResults->AddEnzyme(name, fBatchStart + i, EnzymeOverhangKind(site.topCut, site.bottomCut));
      PrepareReverseComplementPattern(site.pattern, 0);
    }
    if (run != nullptr) run->YieldAndCheckCancel();
    ScanBatch(*input, input->IsWholeCircle());
    fResults->FlushSites();
    fBatchStart += b;
  }
  fResults->FinishSites(run);
}

void TDnaRestrictionArgs::ScanBatch(TAbstractSequenceStream& input, bool circular) {
  const CSiteIndex index(fSites);
  const int32_t length = input.GetLength();
  const int32_t look = std::max(index.GetLongest(), 1);
  if (length <= 0 || index.GetLongest() == 0) return;
  TAnalysis* run = GetRunAnalysis();
  const auto& codes = BaseCodes().code;
  const int64_t total = int64_t(length) * std::max(fChosen->GetCount(), 1);
  const int64_t records = int64_t(index.CountSites());
  int64_t testsToYield = kTestsPerYield;
  // The chunk, the letters that follow it (or, at the end of a circular sequence, its first
  // letters again), a 0 that ends the text and room for reading four letters past it.
  std::vector<uint8_t> buffer(size_t(std::min(kScanChunk, length)) + size_t(look) + 5);
  for (int32_t start = 0; start < length;) {
    const int32_t count = std::min(kScanChunk, length - start);
    input.SetPosition(start);
    input.Read(buffer.data(), count);
    // The letters after the chunk: those up to the end, then, on a circle, its first letters, so
    // that a site that starts in any chunk can run through the origin (a last chunk shorter than
    // a site leaves the one before it fewer than look letters up to the end).
    int32_t after = std::min(look, length - start - count);
    if (after > 0) input.Read(buffer.data() + count, after);
    if (circular && after < look) {
      const int32_t wrapped = std::min(look - after, length);
      input.SetPosition(0);
      input.Read(buffer.data() + count + after, wrapped);
      after += wrapped;
    }
    std::memset(buffer.data() + count + after, 0, 5);
    // A cut beyond the ends of a linear sequence is taken as far as the record holds (the results
    // then keep the site without a cut).
    auto stored = [](int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); };
    auto found = [&](uint16_t e, int32_t position, bool forward) {
      const CSiteIndex::Site& site = index.GetSite(e);
      const int32_t record = fBatchStart + e + 1;
      const int64_t at = forward ? int64_t(position) : int64_t(position) + site.length;
      const int64_t cut = forward ? at + site.topCut : at - site.bottomCut;
      fResults->AddSite(record, stored(at), stored(cut));
    };
    for (int32_t blockStart = 0; blockStart < count; blockStart += kScanBlock) {
      const int32_t blockEnd = std::min(count, blockStart + kScanBlock);
      int64_t tests = 0;
      for (int32_t i = blockStart; i < blockEnd; ++i) {
        const uint8_t* text = buffer.data() + i;
        const int32_t position = start + i;
        const int c0 = codes[text[0]], c1 = codes[text[1]], c2 = codes[text[2]], c3 = codes[text[3]];
        if ((c0 | c1 | c2 | c3) >= 0) {
          const int32_t code = (c0 << 6) | (c1 << 4) | (c2 << 2) | c3;
          for (const CSiteIndex::Candidate* c = index.Begin(code); c != index.End(code); ++c) {
            const CSiteIndex::Site& site = index.GetSite(c->site);
            const int32_t known = std::min(site.length, kIndexLetters);
            ++tests;
            if ((c->strands & CSiteIndex::kForward) != 0 && MatchesFrom(site.forward, site.length, text, known))
              found(c->site, position, true);
            else if ((c->strands & CSiteIndex::kReverse) != 0 && MatchesFrom(site.reverse, site.length, text, known))
              found(c->site, position, false);
          }
          continue;
        }
        // Letters the index does not cover: every site is tested, the given strand first.
        for (size_t e = 0; e < index.CountSites(); ++e) {
          const CSiteIndex::Site& site = index.GetSite(e);
          if (site.length == 0) continue;
          ++tests;
          if (MatchesFrom(site.forward, site.length, text, 0))
            found(uint16_t(e), position, true);
          else if (!site.palindromic && MatchesFrom(site.reverse, site.length, text, 0))
            found(uint16_t(e), position, false);
        }
      }
      if (run == nullptr) continue;
      // Progress of the whole run (the copy into the match list takes the last tenth), and a
      // yield once enough sites were tested; a block of positions is never long.
      const int32_t scanned = start + blockEnd;
      run->ReportProgress(int16_t((90 * (int64_t(length) * fBatchStart + records * scanned)) / total), true);
      testsToYield -= tests;
      if (testsToYield <= 0) {
        run->YieldAndCheckCancel();
        testsToYield = kTestsPerYield;
      }
    }
    start += count;
  }
}

void TDnaRestrictionArgs::CleanUp() {
  fSites.clear();
  fResults = nullptr;
  fBatchStart = 0;
  TAnalysisArgs::CleanUp();
}

// ---- Registration --------------------------------------------------------------------------------

void RegisterRestrictionClasses() {
  RegisterClass<TRestrictionMatchList>("TRestrictionMatchList", kRestrictionMatchListClassID);
  RegisterClass<TDnaRestrictionArgs>("TDnaRestrictionArgs", kDnaRestrictionArgsClassID);
  RegisterClass<TEnzymeList>("TEnzymeList", kEnzymeListClassID);
  RegisterClass<TDnaRestrictionResults>("TDnaRestrictionResults", kDnaRestrictionResultsClassID);
  RegisterClass<TRestrictionResultsView>("TRestrictionResultsView");
  RegisterClass<TRestrictionArgs>("TRestrictionArgs");
  RegisterClass<TRestrictionResults>("TRestrictionResults");
}
