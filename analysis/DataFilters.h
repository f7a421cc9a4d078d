// Data filters turn a stream of residues into a profile incrementally: the analysis feeds the
// residues one at a time (AddResidue), the filter turns each into a number, keeps the last n in a
// ring, and once the window is full adds one point per new residue (or per codon) to a point set.
//
// Ring discipline: AddValue writes at the cursor and moves the cursor one slot down (from the
// first slot back to the last), so the cursor rests on the oldest value and reading downwards
// from it gives the window from oldest to newest. Then the position moves by the step and the
// counter (which starts at minus the window size, or 0 for a prefilled window) counts the value;
// from the n-th value on, every value emits a point at the new position.
//
// Filters: the window mean of a residue scale (TAverageFilter), a product of scale values
// (TProductFilter), the four-residue turn product (TChouFilter), side-chain flexibility with
// neighbour-dependent scales (TSideFlexFilter), the codon preference statistic
// (TCodonPrefFilter), a cascade of running medians (TModeFilter) and the open-reading-frame
// scanner (TORFFilter). Residues outside the 20 amino acids (stop, X, unknown) take the mean of
// the turn and flexibility tables' columns.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Object.h"

class TCodonMapper;
class TCodonPreferenceMapper;
class TGraphPoints;
class TPeptideScorer;

class TDataFilter : public MStreamable_AC {
 public:
  TDataFilter(int32_t window, int32_t startPosition, int32_t step, bool prefilled);
  ~TDataFilter() override;
  virtual void EmitAt(int32_t position) { (void)position; }
  virtual void AddResidue(uint8_t letter) { (void)letter; }
  int32_t GetPosition() const { return fPosition; }
  int32_t GetCounter() const { return fCounter; }

 protected:
  // Moves the position, counts the value and emits once the window is full.
  void Advance();
  // The ring slot of window value k (0 the oldest).
  size_t Slot(int32_t k) const;
  int32_t fWindow;
  int32_t fCounter;
  int32_t fPosition;
  int32_t fStep;
  int32_t fCursor;
};

class TFloatFilter : public TDataFilter {
 public:
  // A window of 2^30 values or more cannot be allocated (memFullErr).
  TFloatFilter(int32_t window, int32_t startPosition, int32_t step, bool prefilled, float fill);
  virtual void AddValue(float value);
  float Oldest() const { return fRing[size_t(fCursor)]; }
  // Value k of the window, 0 the oldest.
  float WindowValue(int32_t k) const;

 protected:
  std::vector<float> fRing;
};

class TUCharFilter : public TDataFilter {
 public:
  TUCharFilter(int32_t window, int32_t startPosition, int32_t step);
  virtual void AddValue(uint8_t value);
  uint8_t WindowValue(int32_t k) const;

 protected:
  std::vector<uint8_t> fRing;
};

// A window of scale values centred on its residues (start position a - n / 2).
class TScaleFilter : public TFloatFilter {
 public:
  TScaleFilter(int32_t window, const TPeptideScorer* scorer, TGraphPoints* points, int32_t position);

 protected:
  const TPeptideScorer* fScorer;
  TGraphPoints* fPoints;
};

class TAverageFilter : public TScaleFilter {
 public:
  using TScaleFilter::TScaleFilter;
  void AddResidue(uint8_t letter) override;
  void EmitAt(int32_t position) override;

 private:
  float fSum = 0;
};

// The product of the window's scores over 0.62, kept running. Zero scores are counted apart, so
// a window holding one gives 0 and the product goes on once it has left.
class TProductFilter : public TScaleFilter {
 public:
  using TScaleFilter::TScaleFilter;
  void AddResidue(uint8_t letter) override;
  void EmitAt(int32_t position) override;

 private:
  void Enter(float value);
  void Leave(float value);
  float fProduct = 1;
  int32_t fZeros = 0;
};

class TChouFilter : public TUCharFilter {
 public:
  TChouFilter(int32_t position, TGraphPoints* points);
  void AddResidue(uint8_t letter) override;
  void EmitAt(int32_t position) override;

 private:
  TGraphPoints* fPoints;
};

class TSideFlexFilter : public TUCharFilter {
 public:
  TSideFlexFilter(TGraphPoints* points, int32_t position);
  void AddResidue(uint8_t letter) override;
  void EmitAt(int32_t position) override;

 private:
  TGraphPoints* fPoints;
};

class TCodonPrefFilter : public TFloatFilter {
 public:
  // replacementBase (1-4) stands in for a letter that is no base; such codons also mark the
  // unknown-base point set once.
  TCodonPrefFilter(int32_t codons, TGraphPoints* points, TGraphPoints* unknownPoints, int32_t replacementBase,
                   int32_t position, const TCodonPreferenceMapper* preferences);
  void AddResidue(uint8_t letter) override;
  void EmitAt(int32_t position) override;

 private:
  TGraphPoints* fPoints;
  TGraphPoints* fUnknownPoints;
  const TCodonPreferenceMapper* fPreferences;
  float fSum = 0;
  int32_t fReplacementBase;
  bool fUnknown = false;
  int32_t fPhase = 0;
  int32_t fPartial = 0;
};

// One stage of a cascade of running medians; the first stage (window 3) is the one fed, each
// later stage d has a window of 2d - 1 and takes the medians of the one before.
class TModeFilter : public TFloatFilter {
 public:
  // The first stage of a cascade of `stages` stages (fewer than 3: the first stage alone).
  TModeFilter(int32_t stages, const TPeptideScorer* scorer, TGraphPoints* points, int32_t position);
  ~TModeFilter() override;
  void AddResidue(uint8_t letter) override;
  void EmitAt(int32_t position) override;
  void AddSample(float value);
  // Keeps the sorted copy sorted: the new value replaces the one leaving the window.
  void ReplaceSorted(float newValue, float oldValue);
  // Pushes what the cascade still holds out to the point set (for 3 stages or more).
  void Flush(int32_t stages);
  const std::vector<float>& Sorted() const { return fSorted; }

 private:
  // Stage d with its window, fill value and start; a window other than 2d - 1 is the logic error.
  TModeFilter(int32_t d, int32_t window, int32_t stages, float fill, int32_t start, TGraphPoints* points);

  const TPeptideScorer* fScorer = nullptr;
  TGraphPoints* fPoints;
  float fFill;
  std::vector<float> fSorted;
  int32_t fMedian;
  std::unique_ptr<TModeFilter> fNext;
};

class TORFFilter final : public TUCharFilter {
 public:
  TORFFilter(int32_t frame, int32_t length, int32_t minimumCodons, bool noStart, bool forward, TGraphPoints* points,
             const TCodonMapper* mapper);
  void AddResidue(uint8_t letter) override;
  void EmitAt(int32_t position) override;
  // The wrap pass of a whole circle begins: the codons that straddle the origin are still read for
  // the first time; from the origin on, codons are read again, only to close the open ORF at the
  // next stop codon (no rare codon is reported again and no new ORF begins).
  void StopAfterNextORF() { fContinue = false; }
  // Reports an ORF still open at the end (when it holds a whole codon).
  void FlushOpenORF();

 private:
  void AddORF(int32_t end);

  // What the mapper says of each of the 64 codons, asked once: every codon of every frame is
  // looked up.
  enum : uint8_t { kRare = 1, kStart = 2, kStop = 4 };
  std::array<uint8_t, 64> fCodonKinds{};
  int32_t fLength;
  int32_t fMinimum;
  bool fNoStart;
  bool fForward;
  TGraphPoints* fPoints;
  bool fWaiting;
  int32_t fORFStart;
  bool fContinue = true;
  bool fFinished = false;
  bool fUnknown = false;
};

// The turn table of TChouFilter and the flexibility table of TSideFlexFilter, by amino-acid
// index (0-19; other indexes answer the column's mean).
float ChouTurnValue(int position, int aminoAcid);    // position 0-3
float SideFlexValue(int rigidNeighbours, int aminoAcid);  // 0-2
