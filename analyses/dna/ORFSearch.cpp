#include "analyses/dna/ORFSearch.h"

#include <algorithm>

#include "analyses/dna/ORFResults.h"
#include "analysis/Analysis.h"
#include "analysis/AnalysisErrors.h"
#include "analysis/AnalysisRegistry.h"
#include "analysis/DataFilters.h"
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
#include "tables/CodonTable.h"
#include "tables/TableFile.h"
#include "ui/DependentControls.h"
#include "ui/RequiredTextFields.h"

namespace {

constexpr ResID kMessageAlert = 1002;
// Progress is reported, and the run yields, after every this many bases of the main pass.
constexpr int32_t kBasesPerReport = 51;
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
  bool Crosses(const GraphPoint& p) const { return fForward ? p.y >= float(fLength) : p.x < 0; }
  // An ORF run once round the whole circle without meeting a stop has none.
  bool HasStop(const GraphPoint& p) const {
    return fForward ? p.y < float(2 * int64_t(fLength) - 1) : p.x > -float(fLength);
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
  std::vector<std::unique_ptr<TORFFilter>> frames;
  for (int32_t i = 0; i < 3; ++i) {
    auto* set = dynamic_cast<TGraphPoints*>(results.GetDataSet(forward ? 1 + i : 4 + i));
    if (set == nullptr) RequireThrow();
    buffers.push_back(std::make_unique<TORFFrameSink>(*set, wrap, forward, length));
    frames.push_back(std::make_unique<TORFFilter>(i, length, fMinimumCodons, fStopToStop, forward,
                                                  buffers.back().get(), fMapper.get()));
  }
  auto flush = [&] {
    for (auto& buffer : buffers) buffer->Flush();
  };
  const uint8_t b0 = strand.ReadBase();
  const uint8_t b1 = strand.ReadBase();
  frames[0]->AddResidue(b0);
  frames[0]->AddResidue(b1);
  frames[1]->AddResidue(b1);

  TAnalysis* run = GetRunAnalysis();
  const int32_t span = ProgressSpan();
  const int32_t offset = ProgressOffset(forward);
  int32_t read = 2;
  int32_t untilReport = kBasesPerReport;
  for (int32_t left = length - 2; left > 0;) {
    int32_t got = 0;
    const uint8_t* bases = strand.ReadBases(std::min(left, untilReport), got);
    for (int32_t k = 0; k < got; ++k)
      for (auto& frame : frames) frame->AddResidue(bases[k]);
    left -= got;
    read += got;
    untilReport -= got;
    if (untilReport == 0) {
      untilReport = kBasesPerReport;
      if (run != nullptr) {
        flush();
        run->ReportProgress(int16_t((int64_t(read) * span) / length + offset), true);
        run->YieldAndCheckCancel();
      }
    }
  }
  if (wrap) {
    // Once more through the origin, only to close the ORFs open there.
    for (auto& frame : frames) frame->StopAfterNextORF();
    for (int32_t left = length; left > 0;) {
      int32_t got = 0;
      const uint8_t* bases = strand.ReadBases(left, got);
      for (int32_t k = 0; k < got; ++k)
        for (auto& frame : frames) frame->AddResidue(bases[k]);
      left -= got;
    }
  }
  for (auto& frame : frames) frame->FlushOpenORF();
  std::vector<int32_t> crossing;
  for (auto& buffer : buffers) crossing.insert(crossing.end(), buffer->CrossingStops().begin(), buffer->CrossingStops().end());
  for (auto& buffer : buffers) buffer->Resolve(crossing);
  flush();
}

void RegisterORFClasses() {
  RegisterClass<TORFArgs>("TORFArgs", kORFArgsClassID);
  RegisterORFResultsClasses();
}
