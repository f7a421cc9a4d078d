#include "analyses/dna/ORFSearch.h"

#include <algorithm>

#include "analyses/dna/ORFResults.h"
#include "analysis/Analysis.h"
#include "analysis/AnalysisErrors.h"
#include "analysis/AnalysisRegistry.h"
#include "analysis/DataSets.h"
#include "analysis/GraphResults.h"
#include "analysis/SequenceInputStream.h"
#include "app/Copyable.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/Controls.h"
#include "platform/framework/EditText.h"
#include "platform/framework/View.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "sequence/ResidueTables.h"
#include "tables/CodonTable.h"
#include "tables/TableFile.h"
#include "ui/DependentControls.h"
#include "ui/RequiredTextFields.h"

namespace {

constexpr ResID kMessageAlert = 1002;
// Progress is reported, the points so far reach their point sets and the run yields after every
// this many bases of the main pass (a piece of the strand's reads): well under a millisecond of
// scanning, so a cancel still takes effect at once, while the points go out in runs of hundreds
// rather than a few at a time.
constexpr int32_t kBasesPerReport = TInvertFilter::kPiece;
// Three bits a letter: A, C, G, T (either case) are 0 to 3, anything else 4.
constexpr uint32_t kNoBase = 4;
constexpr uint32_t kNoCodon = kNoBase << 6 | kNoBase << 3 | kNoBase;
constexpr const char* kORFTitlePrefix = "ORFs : ";
// What one frame filter appends to. In a whole circular sequence the frame's first ORF that lies
// before the origin is held back: the wrap pass may close an ORF through the origin (in any frame,
// when the length is not a multiple of 3) at the same stop codon, and then the first ORF is only
// the part of that one after the origin (the molecule has no start there), so it is dropped;
// otherwise it joins the others at the end. An ORF through the origin is never such a part: it is
// not held, and its stop codon is noted for the frames' held ORFs.
class TORFFrameSink : public TBufferedPoints {
 public:
  TORFFrameSink(TGraphPoints& target, bool holdFirst, bool forward, int32_t length)
      : TBufferedPoints(target), fHoldFirst(holdFirst), fForward(forward), fLength(length) {}

  void AddPoint(const GraphPoint& point) override {
    if (point.x != point.y) {
      if (Crosses(point)) {
        if (HasStop(point)) fCrossingStops.push_back(StopOf(point) - (fForward ? fLength : -fLength));
      } else if (fHoldFirst && !fHolding && !fResolved) {
        fHeld = point;
        fHolding = true;
        return;
      }
    }
    TBufferedPoints::AddPoint(point);
  }
  const std::vector<int32_t>& CrossingStops() const { return fCrossingStops; }
  // Appends the held ORF unless an ORF through the origin ends at its stop codon.
  void Resolve(const std::vector<int32_t>& crossingStops) {
    fResolved = true;
    if (!fHolding) return;
    fHolding = false;
    if (std::find(crossingStops.begin(), crossingStops.end(), StopOf(fHeld)) != crossingStops.end()) return;
    TBufferedPoints::AddPoint(fHeld);
  }

 private:
  bool Crosses(const GraphPoint& p) const { return fForward ? p.y >= fLength : p.x < 0; }
  // An ORF run once round the whole circle without meeting a stop has none.
  bool HasStop(const GraphPoint& p) const {
    return fForward ? p.y < double(2 * int64_t(fLength) - 1) : p.x > -double(fLength);
  }
  // The first base of its stop codon on the forward-strand axis (as recorded).
  int32_t StopOf(const GraphPoint& p) const { return fForward ? int32_t(p.y) - 2 : int32_t(p.x); }

  bool fHoldFirst;
  bool fForward;
  int32_t fLength;
  bool fHolding = false;
  bool fResolved = false;
  GraphPoint fHeld;
  std::vector<int32_t> fCrossingStops;
};

}  // namespace

// ---- TInvertFilter --------------------------------------------------------------------------------

TInvertFilter::TInvertFilter(TSequenceStream& stream, bool forward, int64_t total)
    : fStream(stream), fForward(forward), fRemaining(total) {
  if (forward) stream.SetPosition(0);
  else stream.SetPosition(stream.GetLength() - 1);
}

void TInvertFilter::Refill() {
  // Reading past what was announced is a broken contract, never a read beyond the range.
  if (fRemaining <= 0) RequireThrow();
  // A circular read wraps at most once per read: a piece never exceeds the range.
  const int32_t n = int32_t(std::min<int64_t>({fRemaining, kPiece, std::max(fStream.GetLength(), 1)}));
  fBuffer.resize(size_t(n));
  if (fForward) fStream.Read(fBuffer.data(), n);
  else fStream.ReadReverseComplement(fBuffer.data(), n);
  fRemaining -= n;
  fNext = fBuffer.data();
  fEnd = fNext + n;
}

const uint8_t* TInvertFilter::ReadBases(int32_t count, int32_t& got) {
  if (fNext == fEnd) Refill();
  got = int32_t(std::min<int64_t>(count, fEnd - fNext));
  const uint8_t* at = fNext;
  fNext += got;
  return at;
}

// ---- CORFFrames -----------------------------------------------------------------------------------

CORFFrames::CORFFrames(int32_t length, int32_t minimumCodons, bool stopToStop, bool forward, const TCodonMapper& mapper,
                       const std::array<TGraphPoints*, 3>& points)
    : fLength(length), fMinimum(minimumCodons), fStopToStop(stopToStop), fForward(forward), fCodon(kNoCodon) {
  for (int codon = 0; codon < 64; ++codon) {
    const auto kind = uint8_t((mapper.IsRareCodon(codon) ? kRare : 0) | (mapper.IsStartCodon(codon) ? kStart : 0) |
                              (mapper.IsStopCodon(codon) ? kStop : 0));
    fKinds[size_t((codon >> 4) << 6 | ((codon >> 2) & 3) << 3 | (codon & 3))] = kind;
  }
  // With stop-to-stop every frame starts inside an ORF at its first codon.
  for (int32_t i = 0; i < 3; ++i) fFrames[size_t(i)] = Frame{points[size_t(i)], i, !stopToStop, false};
}

void CORFFrames::Feed(const uint8_t* bases, int32_t count) {
  static const std::array<uint8_t, 256> codes = [] {
    std::array<uint8_t, 256> table{};
    for (int letter = 0; letter < 256; ++letter) {
      const int base = DNACharToIndex(uint8_t(letter));
      table[size_t(letter)] = uint8_t(base == 0 ? kNoBase : uint32_t(base - 1));
    }
    return table;
  }();
  uint32_t codon = fCodon;
  // Base k completes the codon of the frame given (the first two bases complete none: the codes
  // before them are no bases). Most codons are nothing to the scan and cost a look-up.
  auto take = [&](int32_t k, int32_t frame) {
    codon = (codon << 3 | codes[bases[k]]) & 511;
    if (const uint8_t kind = fKinds[codon]; kind != 0) {
      Frame& reading = fFrames[size_t(frame)];
      if (!reading.finished) Codon(reading, kind, fRead + k - 2);
    }
  };
  auto next = [](int32_t frame) { return frame == 2 ? 0 : frame + 1; };
  int32_t frame = fNextFrame;
  int32_t k = 0;
  for (; k < count && frame != 0; ++k, frame = next(frame)) take(k, frame);
  // Three bases at a time, one for each frame in turn.
  for (; k + 3 <= count; k += 3) {
    take(k, 0);
    take(k + 1, 1);
    take(k + 2, 2);
  }
  for (; k < count; ++k, frame = next(frame)) take(k, frame);
  fCodon = codon;
  fNextFrame = frame;
  fRead += count;
}

// TORFFilter::EmitAt for a codon that is rare, a start or a stop, at the position of its first base.
void CORFFrames::Codon(Frame& frame, uint8_t kind, int64_t position) {
  // From the origin on, the wrap pass reads only to close the ORF open there.
  const bool firstReading = fContinue || position < fLength;
  if (firstReading && (kind & kRare) != 0) {
    const int64_t at = fForward ? position : fLength - position;
    Add(frame, at, at);
  }
  if (frame.waiting) {
    if (firstReading && (kind & kStart) != 0) {
      frame.orfStart = position;
      frame.waiting = false;
    }
  } else if ((kind & kStop) != 0) {
    if ((position - frame.orfStart) / 3 >= fMinimum - 1) AddORF(frame, position);
    if (!firstReading) {
      frame.finished = true;
      frame.waiting = true;
    } else if (fStopToStop && position + 3 < fLength) {
      frame.orfStart = position + 3;
    } else {
      frame.waiting = true;
    }
  }
}

bool CORFFrames::WrapPassDone() const {
  if (fContinue || fRead < fLength + 2) return false;
  return std::all_of(fFrames.begin(), fFrames.end(), [](const Frame& f) { return f.finished || f.waiting; });
}

void CORFFrames::Finish() {
  // Where every frame's reading stands (TORFFilter's position after its last base).
  const int64_t end = fRead - 3;
  for (Frame& frame : fFrames) {
    if (frame.finished || frame.waiting || frame.orfStart > end) continue;
    if ((end - frame.orfStart) / 3 >= fMinimum - 1) AddORF(frame, end);
  }
}

void CORFFrames::AddORF(Frame& frame, int64_t end) {
  if (fForward) Add(frame, frame.orfStart, end + 2);
  else Add(frame, fLength - 3 - end, fLength - 1 - frame.orfStart);
}

void CORFFrames::Add(Frame& frame, int64_t x, int64_t y) {
  if (frame.points != nullptr) frame.points->AddPoint(GraphPoint{double(x), double(y), 0});
}

// ---- TORFArgs -------------------------------------------------------------------------------------

TORFArgs::TORFArgs(bool standAlone) : fStandAlone(standAlone) {}

// The codon mapper is run-time state of the run that made it: a copy starts without one.
TORFArgs::TORFArgs(const TORFArgs& other, TEventHandler* handler)
    : TAnalysisArgs(other, handler),
      fMinimumCodons(other.fMinimumCodons),
      fStopToStop(other.fStopToStop),
      fShowRareCodons(other.fShowRareCodons),
      fRareThreshold(other.fRareThreshold),
      fStandAlone(other.fStandAlone) {}

TORFArgs::~TORFArgs() = default;

void TORFArgs::ShowParameterMessage(int16_t item) {
  ParamText(GetIndString(kCodingMessages, item));
  Alert(kMessageAlert);
}

void TORFArgs::UpdateView() {
  TAnalysisArgs::UpdateView();
  TView* panel = GetView();
  if (panel == nullptr) return;
  if (auto* tables = RequireCast<TPopup>(panel->FindSubView(kORFTablePopup))) FillTableMenu(tables, fTableKind);
  // The codon table decides the start and stop codons as well as the rare ones, so its popup
  // stays enabled whichever display is chosen.
  if (TView* orfsOnly = panel->FindSubView(kORFOnlyRadio))
    if (TView* other = panel->FindSubView('zPop')) orfsOnly->AddDependent(other);
  if (TView* rare = panel->FindSubView(kORFRareRadio)) {
    if (auto* display = RequireCast<TCluster>(panel->FindSubView(kORFDisplayCluster)))
      display->SelectById(fShowRareCodons ? kORFRareRadio : kORFOnlyRadio, true);
    for (IDType id : {kORFRareField, kORFRareCaption, kORFRareLabel})
      if (TView* dependent = panel->FindSubView(id)) rare->AddDependent(dependent);
    if (auto* radio = dynamic_cast<TDependentRadio*>(rare)) radio->AnnounceState();
  }
  if (auto* threshold = RequireCast<TNeedsCharsFloatText>(panel->FindSubView(kORFRareField))) {
    threshold->fMinimum = 0;
    threshold->fMaximum = 100;
    threshold->SetFloatValue(fRareThreshold, false);
  }
  if (auto* minimum = RequireCast<TNumberText>(panel->FindSubView(kORFMinimumField)))
    minimum->SetValue(fMinimumCodons, false);
  if (auto* mode = RequireCast<TCluster>(panel->FindSubView(kORFModeCluster)))
    mode->SelectById(fStopToStop ? kORFStopToStopRadio : kORFStartToStopRadio, false);
}

void TORFArgs::UpdateFromView() {
  if (TView* panel = GetView()) {
    if (auto* tables = RequireCast<TPopup>(panel->FindSubView(kORFTablePopup))) ReadTableMenu(tables, fTableKind);
    if (auto* minimum = RequireCast<TNumberText>(panel->FindSubView(kORFMinimumField))) {
      fMinimumCodons = minimum->GetValue();
      if (auto* mode = RequireCast<TCluster>(panel->FindSubView(kORFModeCluster)))
        fStopToStop = mode->GetSelectedId() == kORFStopToStopRadio;
      if (auto* display = RequireCast<TCluster>(panel->FindSubView(kORFDisplayCluster)))
        fShowRareCodons = display->GetSelectedId() != kORFOnlyRadio;
      if (auto* threshold = RequireCast<TNeedsCharsFloatText>(panel->FindSubView(kORFRareField)))
        fRareThreshold = float(threshold->GetFloatValue());
    }
  }
  TAnalysisArgs::UpdateFromView();
}

bool TORFArgs::Validate() {
  if (!TAnalysisArgs::Validate()) return false;
  TView* panel = GetView();
  if (panel == nullptr) return true;
  if (auto* tables = RequireCast<TPopup>(panel->FindSubView(kORFTablePopup))) {
    if (tables->CountItems() > 0 && tables->GetCurrentItem() == tables->CountItems()) {
      ShowAnalysisError(kNoTableChosenError, "Analysis");
      return false;
    }
  }
  // The fields hold what UpdateFromView will read: they are checked as the user left them.
  if (auto* threshold = RequireCast<TNeedsCharsFloatText>(panel->FindSubView(kORFRareField))) {
    const double value = threshold->GetFloatValue();
    if (!(value >= 0 && value <= 100)) {
      ShowParameterMessage(kRareThresholdMessage);
      return false;
    }
  }
  if (auto* minimum = RequireCast<TNumberText>(panel->FindSubView(kORFMinimumField))) {
    if (minimum->GetValue() <= 0) {
      ShowParameterMessage(kMinimumLengthMessage);
      return false;
    }
  }
  return true;
}

void TORFArgs::SelectTable(TFile* tableFile, OSType fileType) {
  TView* panel = GetView();
  auto* tables = panel != nullptr ? RequireCast<TPopup>(panel->FindSubView(kORFTablePopup)) : nullptr;
  if (tables == nullptr || tables->CountItems() == 0) return TAnalysisArgs::SelectTable(tableFile, fileType);
  if (tableFile != nullptr && fileType == AnalysisTableKindToFileType(fTableKind)) AddChosenTableToMenu(tables, tableFile);
}

void TORFArgs::WriteTo(CStream_AC& stream) const {
  TAnalysisArgs::WriteTo(stream);
  stream.WriteLong(fMinimumCodons);
  stream.WriteByte(fStopToStop ? 1 : 0);
  stream.WriteByte(fShowRareCodons ? 1 : 0);
  stream.WriteFloat(fRareThreshold);
}

void TORFArgs::ReadFrom(CStream_AC& stream) {
  TAnalysisArgs::ReadFrom(stream);
  fMinimumCodons = stream.ReadLong();
  fStopToStop = stream.ReadByte() != 0;
  fShowRareCodons = stream.ReadByte() != 0;
  fRareThreshold = stream.ReadFloat();
  // Older documents named a codon map: they now ask for a codon frequency table.
  if (fTableKind == kCodonMapTableKind) fTableKind = kCodonFrequencyTableKind;
  // No panel gives these: the document is damaged.
  if (fMinimumCodons < 1 || !(fRareThreshold >= 0 && fRareThreshold <= 100)) ThrowCException(badFileFormat);
}

int32_t TORFArgs::ProgressOffset(bool forward) const {
  if (fStandAlone) return forward ? 0 : 50;
  return forward ? 50 : 75;
}

std::unique_ptr<CStream_AC> TORFArgs::RequireTableStream() {
  std::unique_ptr<CStream_AC> table = OpenTableStream();
  // Without its codon table a run cannot tell start, stop or rare codons.
  if (table == nullptr) ThrowCException(kNoTableChosenError);
  return table;
}

void TORFArgs::CreateResults() {
  TAnalysis* run = GetRunAnalysis();
  TCloneableList* results = GetRunResults();
  Require(run != nullptr && results != nullptr);
  ResidueNumbering numbering;
  int32_t length = 0;
  DescribeFirstInput(numbering, length);
  const Str255 title = (Str255(kORFTitlePrefix) + run->GetInputName()).substr(0, kMaxPString);
  results->Append(new TORFResults(GetOutputDocument(), title, numbering, length, fShowRareCodons));
}

void TORFArgs::Compute() { FindORFs(); }

void TORFArgs::CleanUp() {
  fMapper.reset();
  TAnalysisArgs::CleanUp();
}

void TORFArgs::FindORFs() {
  TSequenceStream* input = GetInputStream(1);
  if (input == nullptr || input->GetLength() < 3) return;
  auto mapper = std::make_unique<TCodonMapper>();
  mapper->ReadWithThreshold(*RequireTableStream(), fRareThreshold);
  fMapper = std::move(mapper);
  TCloneableList* results = GetRunResults();
  Require(results != nullptr && results->GetCount() > 0);
  auto* graph = dynamic_cast<TGraphResults*>(results->At(results->GetCount()));
  if (graph == nullptr) RequireThrow();
  ScanStrand(true, *graph);
  ScanStrand(false, *graph);
}

void TORFArgs::ScanStrand(bool forward, TGraphResults& results) {
  TSequenceStream* input = GetInputStream(1);
  Require(input != nullptr && fMapper != nullptr);
  const int32_t length = input->GetLength();
  if (length <= 2) return;
  const bool wrap = input->IsWholeCircle();
  TInvertFilter strand(*input, forward, wrap ? 2 * int64_t(length) : length);
  // Each frame's points gather here and reach their data set in pieces, so that a genome's
  // hundreds of thousands of rare codons are not written one by one.
  std::vector<std::unique_ptr<TORFFrameSink>> buffers;
  std::array<TGraphPoints*, 3> sinks{};
  for (int32_t i = 0; i < 3; ++i) {
    auto* set = dynamic_cast<TGraphPoints*>(results.GetDataSet(forward ? 1 + i : 4 + i));
    if (set == nullptr) RequireThrow();
    buffers.push_back(std::make_unique<TORFFrameSink>(*set, wrap, forward, length));
    sinks[size_t(i)] = buffers.back().get();
  }
  CORFFrames frames(length, fMinimumCodons, fStopToStop, forward, *fMapper, sinks);
  auto flush = [&] {
    for (auto& buffer : buffers) buffer->Flush();
  };
  TAnalysis* run = GetRunAnalysis();
  const int32_t span = ProgressSpan();
  const int32_t offset = ProgressOffset(forward);
  // Reads count bases through the frames; the main pass reports progress as it goes, and the wrap
  // pass ends once it has closed the ORFs open at the origin (a circle's second reading costs the
  // first ORF's length, not a genome).
  auto scan = [&](int32_t count, bool report) {
    for (int32_t read = 0; read < count;) {
      if (!report && frames.WrapPassDone()) break;
      int32_t got = 0;
      const uint8_t* bases = strand.ReadBases(std::min(count - read, kBasesPerReport), got);
      frames.Feed(bases, got);
      read += got;
      if (report && run != nullptr) {
        flush();
        run->ReportProgress(int16_t((int64_t(read) * span) / length + offset), true);
        run->YieldAndCheckCancel();
      }
    }
  };
  scan(length, true);
  if (wrap) {
    // Once more through the origin, only to close the ORFs open there.
    frames.StopAfterNextORF();
    scan(length, false);
  }
  frames.Finish();
  std::vector<int32_t> crossing;
  for (auto& buffer : buffers) crossing.insert(crossing.end(), buffer->CrossingStops().begin(), buffer->CrossingStops().end());
  for (auto& buffer : buffers) buffer->Resolve(crossing);
  flush();
}

void RegisterORFClasses() {
  RegisterClass<TORFArgs>("TORFArgs", kORFArgsClassID);
  RegisterORFResultsClasses();
}
