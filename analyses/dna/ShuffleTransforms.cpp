/*
 * Shuffles a sequence text by swapping pairs of segments in place, and runs the transforms that
 * write a new text into a stream results object. A run needs CreateResults first, which appends
 * that object, then Compute, which passes its text stream to the virtual Filter, then Finish,
 * which shows it. The shuffles override Filter to copy the input and swap segments. Panel fields,
 * member numbers and stored records are kept in step by index and order.
 */
#include "analyses/dna/ShuffleTransforms.h"

#include <algorithm>
#include <vector>

#include "analysis/Analysis.h"
#include "analysis/AnalysisResults.h"
#include "app/Copyable.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/EditText.h"
#include "platform/framework/View.h"
#include "sequence/ResidueTables.h"

namespace {

// The index ties a number to its panel field: shuffles use 0 to 2 for swap count, second number
// and segment length, evolves use all four. Reordering the entries would move values to other
// fields.
constexpr IDType kNumberFields[4] = {'nmbr', 'nmb0', 'nmb1', 'nmb2'};

TNumberText& NumberField(TControlPanelItem& item, int index) {
  TView* panel = item.GetView();
  Require(panel != nullptr);
  auto* field = RequireCast<TNumberText>(panel->FindSubView(kNumberFields[index]));
  Require(field != nullptr);
  return *field;
}

}  // namespace

void ShuffleSequenceSegments(CStream_AC& stream, int32_t swaps, int32_t segmentLength, TAnalysis* analysis) {
  Require(segmentLength >= 1);
  RandomGenerator generator;
  InitRandomGenerator(generator);
  const int64_t n = stream.GetSize();
  // The product is taken in 64 bits so that a large segment length cannot overflow. With segments
  // of 5, a text of 10 returns here and one of 11 goes on. Positions below are int32, hence the
  // upper limit.
  if (2 * int64_t(segmentLength) >= n || n > INT32_MAX) return;
  const int32_t length = int32_t(n);
  const auto bytes = static_cast<size_t>(segmentLength);
  std::vector<uint8_t> first(bytes), second(bytes);
  for (int32_t swap = 0; swap < swaps; ++swap) {
    int32_t p1 = RandomInteger(generator, length - segmentLength);
    // The bound is one segment shorter than for p1, which leaves room for the shift past the first
    // segment. With length 10 and segments of 3, p1 = 2 and p2 = 3 give p2 = 6, so bytes 2-4 and
    // 6-8 are swapped. With p1 = 4 and p2 = 2, p1 becomes 5.
    int32_t p2 = RandomInteger(generator, length - 2 * segmentLength);
    if (p2 >= p1) p2 += segmentLength;
    // A second segment drawn just before the first would overlap it: the first then starts right
    // after the second (both stay inside the text, since p2 + 2 x length <= n).
    else if (p1 < p2 + segmentLength) p1 = p2 + segmentLength;
    // Both segments are read before either is written, since the first write destroys the old
    // bytes at p2.
    stream.SetPosition(p1);
    stream.ReadBytes(first.data(), segmentLength);
    stream.SetPosition(p2);
    stream.ReadBytes(second.data(), segmentLength);
    stream.SetPosition(p2);
    stream.WriteBytes(first.data(), segmentLength);
    stream.SetPosition(p1);
    stream.WriteBytes(second.data(), segmentLength);
    if (analysis != nullptr) analysis->YieldAndCheckCancel();
  }
}

// ---- TFilterArgs ---------------------------------------------------------------------------------

void TFilterArgs::CreateResults() {
  TCloneableList* results = GetRunResults();
  Require(results != nullptr);
  auto text = std::make_unique<TStreamResults>();
  results->Append(text.get());
  // Ownership is given up only after Append has returned, so a throw inside it still deletes the
  // object.
  text.release();
}

void TFilterArgs::Compute() {
  TCloneableList* results = GetRunResults();
  // The results list counts from 1. An empty list or a first result of another class gives null
  // and fails the check below.
  auto* text = dynamic_cast<TStreamResults*>(results != nullptr && results->GetCount() > 0 ? results->At(1) : nullptr);
  Require(text != nullptr);
  Filter(text->GetTextStream());
}

bool TFilterArgs::Finish(TCloneableList* results) {
  // Unlike Compute, this tolerates a missing or different first result and still returns true.
  if (results != nullptr && results->GetCount() > 0)
    if (auto* text = dynamic_cast<TStreamResults*>(results->At(1))) text->ShowText();
  return true;
}

// ---- Shuffles ------------------------------------------------------------------------------------

TShuffleDnaArgs::TShuffleDnaArgs(const TShuffleDnaArgs& other, TEventHandler* handler)
    : TFilterArgs(other, handler), fSwapCount(other.fSwapCount), fSecondNumber(other.fSecondNumber),
      fSegmentLength(other.fSegmentLength) {}

void TShuffleDnaArgs::UpdateView() {
  TFilterArgs::UpdateView();
  NumberField(*this, 0).SetValue(fSwapCount, true);
  NumberField(*this, 1).SetValue(fSecondNumber, true);
  NumberField(*this, 2).SetValue(fSegmentLength, true);
}

void TShuffleDnaArgs::UpdateFromView() {
  fSwapCount = NumberField(*this, 0).GetValue();
  fSecondNumber = NumberField(*this, 1).GetValue();
  fSegmentLength = NumberField(*this, 2).GetValue();
  TFilterArgs::UpdateFromView();
}

void TShuffleDnaArgs::WriteTo(CStream_AC& stream) const {
  TFilterArgs::WriteTo(stream);
  stream.WriteLong(fSwapCount);
  stream.WriteLong(fSecondNumber);
  stream.WriteLong(fSegmentLength);
}

// Reads the numbers in the order WriteTo writes them. They are not range-checked here; Filter
// tests the two it uses.
void TShuffleDnaArgs::ReadFrom(CStream_AC& stream) {
  TFilterArgs::ReadFrom(stream);
  fSwapCount = stream.ReadLong();
  fSecondNumber = stream.ReadLong();
  fSegmentLength = stream.ReadLong();
}

void TShuffleDnaArgs::Filter(CStream_AC& text) {
  TSequenceStream* input = GetInputStream(1);
  Require(input != nullptr);
  // The copy must come first because the shuffle works in place on this stream.
  input->CopyToStream(&text, true);
  // Stored numbers outside what the shuffle takes leave the text as it was copied.
  if (fSwapCount > 0 && fSegmentLength >= 1) ShuffleSequenceSegments(text, fSwapCount, fSegmentLength, GetRunAnalysis());
}

// ---- Evolves -------------------------------------------------------------------------------------

TEvolveArgs::TEvolveArgs(const TEvolveArgs& other, TEventHandler* handler) : TFilterArgs(other, handler) {
  std::copy(std::begin(other.fNumbers), std::end(other.fNumbers), std::begin(fNumbers));
}

void TEvolveArgs::UpdateView() {
  TFilterArgs::UpdateView();
  for (int i = 0; i < 4; ++i) NumberField(*this, i).SetValue(fNumbers[i], true);
}

void TEvolveArgs::UpdateFromView() {
  for (int i = 0; i < 4; ++i) fNumbers[i] = NumberField(*this, i).GetValue();
  TFilterArgs::UpdateFromView();
}

void TEvolveArgs::WriteTo(CStream_AC& stream) const {
  TFilterArgs::WriteTo(stream);
  for (int32_t number : fNumbers) stream.WriteLong(number);
}

void TEvolveArgs::ReadFrom(CStream_AC& stream) {
  TFilterArgs::ReadFrom(stream);
  for (int32_t& number : fNumbers) number = stream.ReadLong();
}

uint8_t TEvolveDnaArgs::MapResidue(uint8_t letter) const {
  // Only ASCII capitals change: 'G' (71) becomes 71 - 65 + 97 = 103, 'g'. Gaps, digits and lower
  // case pass through.
  return letter >= 'A' && letter <= 'Z' ? uint8_t(letter - 'A' + 'a') : letter;
}

uint8_t TEvolvePeptideArgs::MapResidue(uint8_t letter) const {
  return letter >= 'A' && letter <= 'Z' ? uint8_t(letter - 'A' + 'a') : letter;
}

void RegisterDnaTransformClasses() {
  RegisterClass<TFilterArgs>("TFilterArgs", kFilterArgsClassID);
  RegisterClass<TShuffleDnaArgs>("TShuffleDnaArgs", kShuffleDnaArgsClassID);
  RegisterClass<TShufflePeptideArgs>("TShufflePeptideArgs", kShufflePeptideArgsClassID);
  RegisterClass<TEvolveArgs>("TEvolveArgs", kEvolveArgsClassID);
  RegisterClass<TEvolveDnaArgs>("TEvolveDnaArgs", kEvolveDnaArgsClassID);
  RegisterClass<TEvolvePeptideArgs>("TEvolvePeptideArgs", kEvolvePeptideArgsClassID);
  // These two are registered by name alone; their classes add nothing to the peptide classes they
  // derive from.
  RegisterClass<TShufflePepArgs>("TShufflePepArgs");
  RegisterClass<TEvolvePepArgs>("TEvolvePepArgs");
}
