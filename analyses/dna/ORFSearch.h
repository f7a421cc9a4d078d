// Open reading frames: the scan of one DNA sequence in all six reading frames for ORFs and rare
// codons, and its parameters. TORFArgs is the ORF analysis itself and the base of the codon
// preference and coding-test analyses, which run the same scan after their own profile so that
// their views show the ORFs below their curves.
//
// The scan reads each strand once through a TInvertFilter, which hands out the bases of the
// forward strand or of the reverse complement from a buffer filled by large reads (never one
// letter per seek). The bases go to the strand's three reading frames at once (CORFFrames), which
// follow the frame rules of TORFFilter codon by codon: one table says of every codon whether it
// is rare, a start or a stop (asked once of the codon mapper of the chosen codon frequency
// table), and a codon that is none of these, as most are, costs a look-up and no more.
//
// What the six point sets hold (forward frames 1-3, then reverse frames 1-3), all positions
// 0-based indices into the input range:
//   an ORF       x < y: the leftmost and rightmost base on the forward-strand axis, stop codon
//                included (on the reverse strand x is the stop codon's leftmost base);
//   a rare codon x = y: the codon's first base forward, L - p on the reverse strand (p counted
//                from the range's last base).
// An ORF needs at least the minimum length in codons, its first codon and its stop codon counted.
// With stop-to-stop every frame starts inside an ORF at its first codon and each stop begins the
// next; otherwise an ORF begins at a start codon. A codon holding a letter that is no base is
// skipped. An ORF still open at the end of a linear range is recorded up to the range's last
// base.
//
// Circular sequences: when the input is a whole circular sequence, a wrap pass reads the strand
// once more through the origin to close the ORF that is open there; such an ORF ends at L or
// beyond (forward) or starts below 0 (reverse). The circle has no start: a frame's first ORF that
// ends at the same stop codon as an ORF closed through the origin is only the part of that one
// after the origin, and is left out (it would otherwise be listed twice). A partial range of a
// circular sequence is not joined end to start: its two ends are not neighbours in the molecule.
//
// Stored form of TORFArgs (big-endian, after the parameters' record, no version gate): int32
// minimum length, byte stop-to-stop, byte show rare codons, float32 rare threshold. A table kind
// of 5 (codon map) read from an older document becomes 2 (codon frequency table). Values a panel
// cannot give (a minimum length below 1, a threshold outside 0-100) are refused as damage.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/AnalysisArgs.h"
#include "analysis/DataSets.h"

class TCodonMapper;
class TGraphPoints;
class TGraphResults;
class TSequenceStream;

enum : ClassID_AC { kORFArgsClassID = 0x2001C };

// Panel items of the ORF analysis and of the analyses built on it.
constexpr IDType kORFTablePopup = 'yPop';
constexpr IDType kORFMinimumField = 'MinS';
constexpr IDType kORFModeCluster = 'MClu';
constexpr IDType kORFStopToStopRadio = 'SOnl';
constexpr IDType kORFStartToStopRadio = 'S&St';
constexpr IDType kORFDisplayCluster = 'DClu';
constexpr IDType kORFOnlyRadio = 'OrfO';
constexpr IDType kORFRareRadio = 'OrfR';
constexpr IDType kORFRareField = 'rare';
constexpr IDType kORFRareCaption = 'cuto';
constexpr IDType kORFRareLabel = 'rlbl';  // the text before the threshold, dimmed with it

// The largest window the window analyses take (in their own unit: bases or codons): the panels
// keep to it, and a document holding a larger one is damaged.
constexpr int32_t kMaxCodingWindow = 1000000;

// The view kind of ORF results (their view is 'View' 27004).
constexpr int16_t kORFResultsViewKind = 20;

// Points kept back and handed to a real point set in pieces of 4096: what the frame filters append
// to, so that a genome's hundreds of thousands of points are not written one by one. The owner
// flushes before the run yields (a view may then draw them) and at the end.
class TBufferedPoints : public TGraphPoints {
 public:
  explicit TBufferedPoints(TGraphPoints& target) : fTarget(target) { fPending.reserve(kPending); }
  void AddPoint(const GraphPoint& point) override {
    fPending.push_back(point);
    if (fPending.size() == kPending) Flush();
  }
  void Flush() {
    if (fPending.empty()) return;
    fTarget.AddPoints(fPending.data(), int32_t(fPending.size()));
    fPending.clear();
  }

 private:
  static constexpr size_t kPending = 4096;
  TGraphPoints& fTarget;
  std::vector<GraphPoint> fPending;
};

// Reads one strand of a sequence stream base by base: the forward strand from position 0, or the
// reverse complement from the last position down. `total` is how many bases will be asked for
// (the range length, twice that for a circular wrap pass); the letters come from a buffer filled
// by reads of up to kPiece letters.
class TInvertFilter {
 public:
  static constexpr int32_t kPiece = 65536;
  TInvertFilter(TSequenceStream& stream, bool forward, int64_t total);
  uint8_t ReadBase() {
    if (fNext == fEnd) Refill();
    return *fNext++;
  }
  // Up to `count` bases at once, without copying: answers where they are and how many there are
  // (at least 1 while bases are left to read).
  const uint8_t* ReadBases(int32_t count, int32_t& got);
  bool IsForward() const { return fForward; }

 private:
  void Refill();

  TSequenceStream& fStream;
  bool fForward;
  int64_t fRemaining;  // bases not yet read from the stream
  std::vector<uint8_t> fBuffer;
  const uint8_t* fNext = nullptr;
  const uint8_t* fEnd = nullptr;
};

// The three reading frames of one strand, read together: what the three TORFFilter frames of a
// strand make from the same bases (frame 0 from the first base, frame 1 from the second, frame 2
// from the third), the same points in the same order for each frame, appended to the frame's
// point set. A base that is no A, C, G or T (either case) makes its codons count for nothing.
class CORFFrames {
 public:
  CORFFrames(int32_t length, int32_t minimumCodons, bool stopToStop, bool forward, const TCodonMapper& mapper,
             const std::array<TGraphPoints*, 3>& points);
  // The next bases of the strand, in reading order.
  void Feed(const uint8_t* bases, int32_t count);
  // The wrap pass of a whole circle begins (TORFFilter::StopAfterNextORF of each frame).
  void StopAfterNextORF() { fContinue = false; }
  // The ORFs still open are reported (TORFFilter::FlushOpenORF of frames 0, 1, 2).
  void Finish();
  // Whether the wrap pass is past every codon that begins before the origin and no frame holds an
  // open ORF any more: nothing the frames are fed from then on adds a point.
  bool WrapPassDone() const;

 private:
  struct Frame {
    TGraphPoints* points = nullptr;
    int64_t orfStart = 0;
    bool waiting = false;
    bool finished = false;
  };
  enum : uint8_t { kRare = 1, kStart = 2, kStop = 4 };
  void Codon(Frame& frame, uint8_t kind, int64_t position);
  void AddORF(Frame& frame, int64_t end);
  void Add(Frame& frame, int64_t x, int64_t y);

  // What each codon is, by its three letter codes of 3 bits (4: no base); 0 when any is no base.
  std::array<uint8_t, 512> fKinds{};
  std::array<Frame, 3> fFrames;
  int64_t fLength;
  int32_t fMinimum;
  bool fStopToStop;
  bool fForward;
  bool fContinue = true;
  uint32_t fCodon;   // the codes of the last three bases
  int64_t fRead = 0;  // bases fed so far
  int32_t fNextFrame = 1;  // the frame of the codon the next base completes
};

class TORFArgs : public TAnalysisArgs {
 public:
  // Defaults: minimum 100 codons, stop-to-stop, rare codons shown below 10 percent.
  explicit TORFArgs(bool standAlone = true);
  TORFArgs(const TORFArgs& other, TEventHandler* handler);
  ~TORFArgs() override;
  QL_ARGS_COPYING(TORFArgs, kORFArgsClassID)
  void UpdateView() override;
  void UpdateFromView() override;
  // The base validation, a codon table chosen in 'yPop', a threshold within 0-100 and a minimum
  // length above 0 (the last two explained in an alert).
  bool Validate() override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;
  // A table chosen in the table browser goes into 'yPop' (else into the base's popup).
  void SelectTable(TFile* tableFile, OSType fileType) override;

  // One TORFResults (view kind 20) titled "ORFs : " and the input's name, appended.
  void CreateResults() override;
  void Compute() override;
  void CleanUp() override;
  // The codon table stays with the run and is stored with it: the exports of selected ORFs
  // translate with the table the run used, even once its file is gone or changed.
  bool KeepsTableData() override { return true; }

  // The scan into the last results item (a graph result with six point sets).
  void FindORFs();
  // One strand into the result's point sets 1-3 (forward) or 4-6 (reverse).
  void ScanStrand(bool forward, TGraphResults& results);
  TCodonMapper* GetCodonMapper() const { return fMapper.get(); }
  bool IsStandAlone() const { return fStandAlone; }

  int32_t fMinimumCodons = 100;
  bool fStopToStop = true;
  bool fShowRareCodons = true;
  float fRareThreshold = 10.0f;

 protected:
  // The progress span and the offset of each strand: 50 and 0/50 alone, 25 and 50/75 after a
  // profile.
  int32_t ProgressSpan() const { return fStandAlone ? 50 : 25; }
  int32_t ProgressOffset(bool forward) const;
  // Shows alert 1002 with the text of the coding analyses' messages (string list 21096).
  static void ShowParameterMessage(int16_t item);
  // The run's codon table; a run without one fails with the no-table error.
  std::unique_ptr<CStream_AC> RequireTableStream();

 private:
  bool fStandAlone;
  std::unique_ptr<TCodonMapper> fMapper;  // run time only
};

// The texts of the coding analyses (string list 21096).
constexpr ResID kCodingMessages = 21096;
enum : int16_t {
  kMinimumLengthMessage = 1,
  kRareThresholdMessage = 2,
  kTestCodeWindowMessage = 3,
  kGCCodingWindowMessage = 4,
  kCodonPreferenceWindowMessage = 5,
};

// Registers "TORFArgs" with its id and the ORF result and view classes.
void RegisterORFClasses();
