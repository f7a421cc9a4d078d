#include "analysis/DataFilters.h"

#include <algorithm>
#include <cmath>

#include "analysis/DataSets.h"
#include "platform/core/Exceptions.h"
#include "sequence/ResidueTables.h"
#include "tables/CodonTable.h"
#include "tables/PeptideScorer.h"

namespace {

constexpr int32_t kMaxWindow = (1 << 30) - 1;
constexpr double kProductScale = 0.62;
constexpr float kRigidLimit = 1.032f;
constexpr float kFlexWeights[7] = {0.25f, 0.5f, 0.75f, 1.0f, 0.75f, 0.5f, 0.25f};

// Turn probabilities at positions 1 to 4 of a four-residue window, A R N D C Q E G H I L K M F P
// S T W Y V.
constexpr float kTurnTable[20][4] = {
    {0.060f, 0.076f, 0.035f, 0.058f}, {0.070f, 0.106f, 0.099f, 0.085f}, {0.161f, 0.083f, 0.191f, 0.091f},
    {0.147f, 0.110f, 0.179f, 0.081f}, {0.149f, 0.053f, 0.117f, 0.128f}, {0.074f, 0.098f, 0.037f, 0.098f},
    {0.056f, 0.060f, 0.077f, 0.064f}, {0.102f, 0.085f, 0.190f, 0.152f}, {0.140f, 0.047f, 0.093f, 0.054f},
    {0.043f, 0.034f, 0.013f, 0.056f}, {0.061f, 0.025f, 0.036f, 0.070f}, {0.055f, 0.115f, 0.072f, 0.095f},
    {0.068f, 0.082f, 0.014f, 0.055f}, {0.059f, 0.041f, 0.065f, 0.065f}, {0.102f, 0.301f, 0.034f, 0.068f},
    {0.120f, 0.139f, 0.125f, 0.106f}, {0.086f, 0.108f, 0.065f, 0.079f}, {0.077f, 0.013f, 0.064f, 0.167f},
    {0.082f, 0.065f, 0.114f, 0.125f}, {0.062f, 0.048f, 0.028f, 0.053f},
};

// Side-chain flexibility with no, one and two rigid neighbours.
constexpr float kFlexTable[20][3] = {
    {1.041f, 0.946f, 0.892f}, {1.038f, 1.028f, 0.901f}, {1.117f, 1.006f, 0.930f}, {1.033f, 1.089f, 0.932f},
    {0.960f, 0.878f, 0.925f}, {1.165f, 1.028f, 0.885f}, {1.094f, 1.036f, 0.933f}, {1.142f, 1.042f, 0.923f},
    {0.982f, 0.952f, 0.894f}, {1.002f, 0.892f, 0.872f}, {0.967f, 0.961f, 0.921f}, {1.093f, 1.082f, 1.057f},
    {0.947f, 0.862f, 0.804f}, {0.930f, 0.912f, 0.914f}, {1.055f, 1.085f, 0.932f}, {1.169f, 1.048f, 0.923f},
    {1.073f, 1.051f, 0.934f}, {0.925f, 0.917f, 0.803f}, {0.961f, 0.930f, 0.837f}, {0.982f, 0.927f, 0.913f},
};

template <size_t Columns>
float ColumnMean(const float (&table)[20][Columns], int column) {
  float sum = 0;
  for (const auto& row : table) sum += row[column];
  return sum / 20;
}

void AddPoint(TGraphPoints* points, int32_t x, double y) {
  if (points != nullptr) points->AddPoint(GraphPoint{double(x), y, 0});
}

}  // namespace

float ChouTurnValue(int position, int aminoAcid) {
  Require(position >= 0 && position < 4);
  if (aminoAcid < 0 || aminoAcid >= 20) return ColumnMean(kTurnTable, position);
  return kTurnTable[aminoAcid][position];
}

float SideFlexValue(int rigidNeighbours, int aminoAcid) {
  Require(rigidNeighbours >= 0 && rigidNeighbours < 3);
  if (aminoAcid < 0 || aminoAcid >= 20) return ColumnMean(kFlexTable, rigidNeighbours);
  return kFlexTable[aminoAcid][rigidNeighbours];
}

// ---- Bases ---------------------------------------------------------------------------------------

TDataFilter::TDataFilter(int32_t window, int32_t startPosition, int32_t step, bool prefilled)
    : fWindow(window), fCounter(prefilled ? 0 : -window), fPosition(startPosition), fStep(step),
      fCursor(window - 1) {
  if (window < 1 || window > kMaxWindow) ThrowCException(memFullErr);
}

TDataFilter::~TDataFilter() = default;

size_t TDataFilter::Slot(int32_t k) const {
  // k is nearly always inside the window: the division is left to the rare k beyond it (it costs
  // more than the rest of a short window's step).
  int32_t slot = fCursor - (k >= 0 && k < fWindow ? k : k % fWindow);
  if (slot < 0) slot += fWindow;
  return size_t(slot);
}

void TDataFilter::Advance() {
  if (--fCursor < 0) fCursor = fWindow - 1;
  fPosition += fStep;
  const bool full = fCounter >= -1;
  ++fCounter;
  if (full) EmitAt(fPosition);
}

TFloatFilter::TFloatFilter(int32_t window, int32_t startPosition, int32_t step, bool prefilled, float fill)
    : TDataFilter(window, startPosition, step, prefilled), fRing(size_t(window), fill) {}

void TFloatFilter::AddValue(float value) {
  fRing[size_t(fCursor)] = value;
  Advance();
}

float TFloatFilter::WindowValue(int32_t k) const { return fRing[Slot(k)]; }

TUCharFilter::TUCharFilter(int32_t window, int32_t startPosition, int32_t step)
    : TDataFilter(window, startPosition, step, false), fRing(size_t(window), 0) {}

void TUCharFilter::AddValue(uint8_t value) {
  fRing[size_t(fCursor)] = value;
  Advance();
}

uint8_t TUCharFilter::WindowValue(int32_t k) const { return fRing[Slot(k)]; }

// ---- Scale windows -------------------------------------------------------------------------------

TScaleFilter::TScaleFilter(int32_t window, const TPeptideScorer* scorer, TGraphPoints* points, int32_t position)
    : TFloatFilter(window, position - window / 2, 1, false, 0), fScorer(scorer), fPoints(points) {
  Require(scorer != nullptr);
}

void TAverageFilter::AddResidue(uint8_t letter) {
  if (fCounter >= 0) fSum -= Oldest();
  const float value = fScorer->GetScore(letter);
  fSum += value;
  AddValue(value);
}

void TAverageFilter::EmitAt(int32_t position) { AddPoint(fPoints, position, fSum / float(fWindow)); }

void TProductFilter::AddResidue(uint8_t letter) {
  if (fCounter >= 0) Leave(Oldest());
  const float value = fScorer->GetScore(letter);
  Enter(value);
  AddValue(value);
}

// A zero score (the stop mark scores 0) is counted rather than multiplied in: dividing it out
// again when it leaves the window would divide by zero. While one is in the window the product
// is 0.
void TProductFilter::Enter(float value) {
  if (value == 0) ++fZeros;
  else fProduct = float(double(value) * double(fProduct) / kProductScale);
}

void TProductFilter::Leave(float value) {
  if (value == 0) --fZeros;
  else fProduct = float(double(fProduct) * kProductScale / double(value));
}

void TProductFilter::EmitAt(int32_t position) { AddPoint(fPoints, position, fZeros > 0 ? 0.0f : fProduct); }

// ---- Turns and flexibility -----------------------------------------------------------------------

TChouFilter::TChouFilter(int32_t position, TGraphPoints* points) : TUCharFilter(4, position, 1), fPoints(points) {}

void TChouFilter::AddResidue(uint8_t letter) { AddValue(AminoAcidLetterToIndex(letter)); }

void TChouFilter::EmitAt(int32_t position) {
  float y = ChouTurnValue(0, WindowValue(0));
  for (int k = 1; k < 4; ++k) y *= ChouTurnValue(k, WindowValue(k));
  AddPoint(fPoints, position, y);
}

TSideFlexFilter::TSideFlexFilter(TGraphPoints* points, int32_t position)
    : TUCharFilter(7, position - 3, 1), fPoints(points) {}

void TSideFlexFilter::AddResidue(uint8_t letter) { AddValue(AminoAcidLetterToIndex(letter)); }

void TSideFlexFilter::EmitAt(int32_t position) {
  int rigid = 0;
  if (SideFlexValue(0, WindowValue(2)) < kRigidLimit) ++rigid;
  if (SideFlexValue(0, WindowValue(4)) < kRigidLimit) ++rigid;
  float sum = 0;
  for (int k = 0; k < 7; ++k) sum += SideFlexValue(rigid, WindowValue(k)) * kFlexWeights[k];
  AddPoint(fPoints, position, 0.25f * sum);
}

// ---- Codon preference ----------------------------------------------------------------------------

TCodonPrefFilter::TCodonPrefFilter(int32_t codons, TGraphPoints* points, TGraphPoints* unknownPoints,
                                   int32_t replacementBase, int32_t position,
                                   const TCodonPreferenceMapper* preferences)
    : TFloatFilter(codons, position - (3 * codons) / 2, 3, false, 0), fPoints(points),
      fUnknownPoints(unknownPoints), fPreferences(preferences), fReplacementBase(replacementBase) {
  Require(preferences != nullptr && replacementBase >= 1 && replacementBase <= 4);
}

void TCodonPrefFilter::AddResidue(uint8_t letter) {
  int base = DNACharToIndex(letter);
  if (base == 0) {
    fUnknown = true;
    base = fReplacementBase;
  }
  if (fPhase == 0) {
    fPartial = (base - 1) * 16;
    fPhase = 1;
    return;
  }
  if (fPhase == 1) {
    fPartial += (base - 1) * 4;
    fPhase = 2;
    return;
  }
  fPartial += base - 1;
  fPhase = 0;
  if (fCounter >= 0) fSum -= Oldest();
  if (fUnknown) {
    AddPoint(fUnknownPoints, fPosition, 0);
    fUnknown = false;
  }
  const float value = fPreferences->GetLogRatio(fPartial);
  fSum += value;
  AddValue(value);
}

void TCodonPrefFilter::EmitAt(int32_t position) {
  AddPoint(fPoints, position, float(std::exp(double(fSum / float(fWindow)))));
}

// ---- Running medians -----------------------------------------------------------------------------

TModeFilter::TModeFilter(int32_t stages, const TPeptideScorer* scorer, TGraphPoints* points, int32_t position)
    : TModeFilter(2, 3, stages, scorer != nullptr ? scorer->GetMidpoint() : 0.0f, position - 1, points) {
  Require(scorer != nullptr);
  fScorer = scorer;
}

TModeFilter::TModeFilter(int32_t d, int32_t window, int32_t stages, float fill, int32_t start, TGraphPoints* points)
    : TFloatFilter(window, start, 1, true, fill), fPoints(points), fFill(fill), fSorted(size_t(window), fill),
      fMedian(d - 1) {
  if (window != 2 * d - 1) RequireThrow();
  if (d < stages) fNext.reset(new TModeFilter(d + 1, 2 * d + 1, stages, fill, start - d, points));
}

TModeFilter::~TModeFilter() = default;

void TModeFilter::AddResidue(uint8_t letter) {
  Require(fScorer != nullptr);
  AddSample(fScorer->GetScore(letter));
}

void TModeFilter::AddSample(float value) {
  ReplaceSorted(value, Oldest());
  AddValue(value);
}

void TModeFilter::ReplaceSorted(float newValue, float oldValue) {
  if (newValue == oldValue) return;
  const size_t count = fSorted.size();
  size_t i = 0;
  while (i < count && fSorted[i] < newValue) ++i;
  size_t j = 0;
  while (j < count && fSorted[j] != oldValue) ++j;
  Require(j < count);
  if (i == j) {
    fSorted[i] = newValue;
  } else if (i < j) {
    for (size_t k = j; k > i; --k) fSorted[k] = fSorted[k - 1];
    fSorted[i] = newValue;
  } else {
    for (size_t k = j; k + 1 < i; ++k) fSorted[k] = fSorted[k + 1];
    fSorted[i - 1] = newValue;
  }
}

void TModeFilter::EmitAt(int32_t position) {
  const float median = fSorted[size_t(fMedian)];
  if (fNext != nullptr) fNext->AddSample(median);
  else AddPoint(fPoints, position, median);
}

void TModeFilter::Flush(int32_t stages) {
  if (stages < 3) return;
  const int32_t copies = (stages - 2) * (stages + 1) / 2;
  for (int32_t i = 0; i < copies; ++i) AddSample(fFill);
}

// ---- Open reading frames -------------------------------------------------------------------------

TORFFilter::TORFFilter(int32_t frame, int32_t length, int32_t minimumCodons, bool noStart, bool forward,
                       TGraphPoints* points, const TCodonMapper* mapper)
    : TUCharFilter(3, frame - 3, 1), fLength(length), fMinimum(minimumCodons), fNoStart(noStart), fForward(forward),
      fPoints(points), fWaiting(!noStart), fORFStart(frame) {
  Require(mapper != nullptr);
  for (int codon = 0; codon < 64; ++codon)
    fCodonKinds[size_t(codon)] = uint8_t((mapper->IsRareCodon(codon) ? kRare : 0) |
                                         (mapper->IsStartCodon(codon) ? kStart : 0) |
                                         (mapper->IsStopCodon(codon) ? kStop : 0));
}

void TORFFilter::AddResidue(uint8_t letter) {
  if (fFinished) return;
  const int base = DNACharToIndex(letter);
  if (base == 0) fUnknown = true;
  AddValue(uint8_t(base - 1));
}

void TORFFilter::AddORF(int32_t end) {
  if (fForward) AddPoint(fPoints, fORFStart, end + 2);
  else AddPoint(fPoints, fLength - 3 - end, fLength - 1 - fORFStart);
}

void TORFFilter::EmitAt(int32_t position) {
  if (fCursor != fWindow - 1) return;  // not yet a whole codon
  if (fUnknown) {
    fUnknown = false;
    return;
  }
  const uint8_t kind = fCodonKinds[size_t(WindowValue(0) * 16 + WindowValue(1) * 4 + WindowValue(2)) & 63];
  // Codons that begin before the origin are read for the first time, also the one or two that
  // straddle it (only the wrap pass reads those). From the origin on the wrap pass reads the
  // molecule again, only to close the ORF open there: nothing read again is a rare codon or the
  // start of an ORF, else a frame would list what another frame listed before the origin.
  const bool firstReading = fContinue || position < fLength;
  if (firstReading && (kind & kRare) != 0) {
    const int32_t at = fForward ? position : fLength - position;
    AddPoint(fPoints, at, at);
  }
  if (fWaiting) {
    if (firstReading && (kind & kStart) != 0) {
      fORFStart = position;
      fWaiting = false;
    }
  } else if ((kind & kStop) != 0) {
    if ((position - fORFStart) / 3 >= fMinimum - 1) AddORF(position);
    if (!firstReading) {
      fFinished = true;
      fWaiting = true;
    } else if (fNoStart && position + 3 < fLength) {
      fORFStart = position + 3;
    } else {
      // Without a start codon, or after the last codon of the range: the next ORF would begin at
      // the origin, where another frame's first ORF begins (or, in a linear range, nothing is left).
      fWaiting = true;
    }
  }
  fUnknown = false;
}

void TORFFilter::FlushOpenORF() {
  // An ORF open at the end holds at least one whole codon: one begun after the frame's last stop
  // in the last two bases of a linear range has none (integer division would round its negative
  // length up to 0 codons and pass a minimum of 1).
  if (fFinished || fWaiting || fORFStart > fPosition) return;
  if ((fPosition - fORFStart) / 3 >= fMinimum - 1) AddORF(fPosition);
}
