/*
 * Finds pairs of equal or nearly equal words in one sequence, or words whose reverse complement
 * comes again, by comparing each word with the later copies whose distance the settings allow. A
 * run's settings pass from panel or document into fSettings; CreateResults then makes the results
 * object, and Compute hands it to FindRepeats as the sink's user data, so CreateResults has to
 * come first. FindRepeats checks the word length and runs a RepeatScan, which sends each hit to
 * the sink as two entries, the word and its copy. Short inputs are compared in memory, longer ones
 * through a moving window of the stream.
 */
#include "analyses/dna/Repeats.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "analyses/dna/SegmentResults.h"
#include "analysis/Analysis.h"
#include "app/Copyable.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Controls.h"
#include "platform/framework/EditText.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "sequence/ResidueTables.h"
#include "sequence/SequenceStream.h"
#include "ui/DependentControls.h"

namespace {

constexpr ResID kMessageAlert = 1002;
// Words compared between two yields; CompareThroughStream also yields at each refill, as a single
// word can have a very long range of copies.
constexpr int32_t kYieldWords = 1000;
constexpr IDType kWordField = 'wsiz';
constexpr IDType kMismatchField = 'miss';
constexpr IDType kMinimumField = 'minG';
constexpr IDType kMaximumField = 'maxG';
// On when a maximum applies, so it holds the opposite of fSettings.noMaximum.
constexpr IDType kMaximumBox = 'max?';

// Reads count residues from index `from` on; a circular input's indexes run on round its start.
void ReadResidues(TAbstractSequenceStream& input, int64_t from, int32_t count, uint8_t* into) {
  // The length must be above zero, since it divides below; the callers check that first.
  const int32_t length = input.GetLength();
  while (count > 0) {
    const int32_t at = int32_t(from % length);
    // A piece ends at the sequence's end at the latest: with length 100, from 95 and count 10,
    // five residues come from 95-99 and five from 0-4.
    const int32_t piece = std::min(count, length - at);
    input.SetPosition(at);
    input.Read(into, piece);
    into += piece;
    from += piece;
    count -= piece;
  }
}

// The number of non-zero bytes of a 64-bit value.
int32_t CountDifferingBytes(uint64_t x) {
  // The three shifts gather all eight bits of each byte in its lowest bit. Bits that come down
  // from the next byte land only in higher bits and are masked off, so 0x0300 counts as one
  // differing byte.
  x |= x >> 4;
  x |= x >> 2;
  x |= x >> 1;
  return std::popcount(x & 0x0101010101010101ULL);
}

// The scan for one call of FindRepeats. It keeps references to the input and the settings, so both
// must outlive it; without a run it neither reports progress nor yields.
class RepeatScan {
 public:
  RepeatScan(TAbstractSequenceStream& input, const RepeatSettings& settings, TAnalysis* run, void* userData,
             RepeatSink sink, bool forceStream)
      : fInput(input), fSettings(settings), fRun(run), fUserData(userData), fSink(sink),
        fLength(input.GetLength()), fWord(size_t(settings.wordLength)) {
    // A whole circle is laid out twice in a row, so that a copy running over the origin can be
    // compared as one unbroken stretch.
    const int64_t needed = int64_t(fLength) * (input.IsWholeCircle() ? 2 : 1);
    fInMemory = !forceStream && needed <= kRepeatBufferResidues;
    fBuffer.resize(size_t(kRepeatBufferResidues) + 1);
    if (fInMemory && needed > 0) ReadResidues(fInput, 0, int32_t(needed), fBuffer.data());
    fEntries[0].text.assign(size_t(settings.wordLength), ' ');
    fEntries[1].text.assign(size_t(settings.wordLength), ' ');
  }

  void Run() {
    const int32_t w = fSettings.wordLength;
    if (w < 1 || fLength < 1) return;
    const int64_t last = LastWord();
    if (last < 0) return;
    // Progress follows the comparisons made, not the words: without a maximum separation the
    // first words are compared with almost the whole sequence and the last with nothing, so a
    // count of words would stand at 0 % for a long time on a genome.
    int64_t total = 0;
    // Work is at least 1 for each word, so the total is never zero when it divides below.
    for (int64_t n = 0; n <= last; ++n) total += Work(n);
    int64_t done = 0;
    int32_t untilYield = kYieldWords;
    for (int64_t n = 0; n <= last; ++n) {
      ReadWord(n);
      fEntries[0].position = int32_t(n);
      fEntries[0].separation = 0;
      fEntries[0].text.assign(reinterpret_cast<const char*>(fWord.data()), size_t(w));
      if (fInput.IsRNA()) ConvertTextToRNA(fEntries[0].text);
      // The entry's text was taken above, so it shows the word as it stands in the sequence; from
      // here on fWord holds what a copy must match. The reverse complement is made from a second
      // buffer because fWord is the target.
      if (fSettings.inverted) {
        std::vector<uint8_t> word(fWord);
        ReverseComplementBytes(word.data(), fWord.data(), w);
      }
      int64_t s0 = 0, s1 = 0;
      CopyRange(n, s0, s1);
      if (s1 >= s0) {
        if (fInMemory)
          CompareInMemory(n, s0, s1);
        else
          CompareThroughStream(n, s0, s1);
      }
      done += Work(n);
      if (fRun != nullptr) fRun->ReportProgress(int16_t(done * 100 / total), true);
      if (--untilYield <= 0) {
        if (fRun != nullptr) fRun->YieldAndCheckCancel();
        untilYield = kYieldWords;
      }
    }
  }

 private:
  // The last word start that can have a copy after it.
  int64_t LastWord() const {
    // With length 100, word 10 and minimum 0, the last linear word starts at 80 and its copy fills
    // 90-99. On a circle it starts at 89, as its copy may start at 99 and run on through the
    // origin.
    const int64_t w = fSettings.wordLength;
    return fInput.IsWholeCircle() ? int64_t(fLength) - fSettings.minimum - w - 1
                               : int64_t(fLength) - fSettings.minimum - 2 * w;
  }

  // The starts s0 .. s1 of the copies that word n is compared with (none when s1 < s0).
  void CopyRange(int64_t n, int64_t& s0, int64_t& s1) const {
    const int64_t w = fSettings.wordLength;
    // Without a maximum the sequence length stands in for it, which puts the limit past the last
    // residue, so that only `end` bounds the copies.
    const int64_t d = fSettings.noMaximum ? fLength : fSettings.maximum;
    // The gap between word and copy runs from the minimum up to one less than the maximum: word 10
    // at 50 with minimum 0 and maximum 20 has copies starting at 60 to 79.
    s0 = n + fSettings.minimum + w;
    // On a circle a copy may start past the origin, but only as far as the gap the other way round
    // is still at least d. Nearer ones were already met with the roles exchanged, when the copy
    // was the word. With length 100, word 10 and maximum 20, word 85 gives an end of 155, so its
    // copies run to 114, which is position 14.
    const int64_t end = fInput.IsWholeCircle() ? std::max<int64_t>(fLength - 1, n + fLength - d - w) : int64_t(fLength) - w;
    s1 = std::min(n + w + d - 1, end);
  }

  // The work of word n: reading it, and one comparison per copy.
  int64_t Work(int64_t n) const {
    int64_t s0 = 0, s1 = 0;
    CopyRange(n, s0, s1);
    return 1 + std::max<int64_t>(s1 - s0 + 1, 0);
  }

  void ReadWord(int64_t n) {
    const int32_t w = fSettings.wordLength;
    if (fInMemory)
      std::memcpy(fWord.data(), fBuffer.data() + n, size_t(w));
    else
      ReadResidues(fInput, n, w, fWord.data());
  }

  // Counts the residues of the copy at `copy` that differ from the word, giving up past the
  // allowance; a hit is recorded at once.
  void Compare(int64_t n, int64_t s, const uint8_t* copy) {
    const int32_t w = fSettings.wordLength;
    const int32_t allowed = fSettings.mismatches;
    const uint8_t* word = fWord.data();
    int32_t differences = 0;
    int32_t i = 0;
    // Eight letters at a time: most copies differ in their first letters, and the comparison is
    // the whole cost of a search over every pair of a long sequence.
    for (; i + 8 <= w; i += 8) {
      // Copied out with memcpy because the letters need not be aligned for a 64-bit read. The
      // order of the bytes does not matter, as differing bytes are only counted.
      uint64_t a;
      uint64_t b;
      std::memcpy(&a, copy + i, 8);
      std::memcpy(&b, word + i, 8);
      differences += CountDifferingBytes(a ^ b);
      if (differences > allowed) return;
    }
    // The letters left over when the word is no multiple of 8: a word of 11 has one step of eight
    // and three here, with the count carried on. The count rises only on a difference.
    for (; i < w; ++i)
      if (copy[i] != word[i] && ++differences > allowed) return;
    Record(n, s, copy);
  }

  void Record(int64_t n, int64_t s, const uint8_t* copy) {
    const int32_t w = fSettings.wordLength;
    Str255& text = fEntries[1].text;
    text.resize(size_t(w));
    // Letters that differ from fWord are put in lower case ('A' becomes 'a'), which marks the
    // mismatches in the copy's text. In an inverted search this compares with the reverse
    // complement, not with the word shown in the first entry.
    for (int32_t i = 0; i < w; ++i)
      text[size_t(i)] = char(copy[i] != fWord[size_t(i)] ? (copy[i] | 0x20) : copy[i]);
    // The span from the word's first residue to the copy's last, both words included: word 5 and
    // copy 12 of length 4 give 11, with a gap of 3.
    fEntries[1].separation = int32_t(s + w - n);
    // Copy starts stay below twice the length, so one subtraction brings them back into the
    // circle.
    fEntries[1].position = int32_t(s >= fLength ? s - fLength : s);
    // Converted only after the comparison with fWord, which keeps the letters as read; converting
    // first would mark every U as a mismatch.
    if (fInput.IsRNA()) ConvertTextToRNA(text);
    // The entries are overwritten by the next hit, so the sink must take what it needs before it
    // returns.
    fSink(fUserData, fEntries);
  }

  void CompareInMemory(int64_t n, int64_t s0, int64_t s1) {
    for (int64_t s = s0; s <= s1; ++s) Compare(n, s, fBuffer.data() + s);
  }

  void CompareThroughStream(int64_t n, int64_t s0, int64_t s1) {
    const int32_t w = fSettings.wordLength;
    // The last copy starts at s1 and needs w residues, so the range to read ends at s1 + w.
    int64_t needed = s1 + w - s0;  // residues still to read
    int64_t bufferStart = s0;      // the input index of the buffer's first residue
    int32_t filled = int32_t(std::min<int64_t>(needed, kRepeatBufferResidues));
    ReadResidues(fInput, s0, filled, fBuffer.data());
    needed -= filled;
    for (int64_t s = s0; s <= s1; ++s) {
      if (s + w > bufferStart + filled) {
        // The window moves on: the last w - 1 residues go to the front and more follow them.
        if (fRun != nullptr) fRun->YieldAndCheckCancel();
        // The copy at s lacks just its last residue here, so its first w - 1 are kept and
        // bufferStart becomes s. Copies that straddle two reads are thus compared whole.
        const int32_t keep = w - 1;
        std::memmove(fBuffer.data(), fBuffer.data() + filled - keep, size_t(keep));
        bufferStart += filled - keep;
        // Less than a full buffer by the residues kept, so that keep + more never exceeds
        // kRepeatBufferResidues.
        const int32_t more = int32_t(std::min<int64_t>(needed, kRepeatBufferResidues + 1 - w));
        ReadResidues(fInput, bufferStart + keep, more, fBuffer.data() + keep);
        needed -= more;
        filled = keep + more;
      }
      Compare(n, s, fBuffer.data() + (s - bufferStart));
    }
  }

  TAbstractSequenceStream& fInput;
  const RepeatSettings& fSettings;
  TAnalysis* fRun;
  void* fUserData;
  RepeatSink fSink;
  int32_t fLength;
  bool fInMemory = false;
  // The whole input (twice over for a circle) when fInMemory is set, otherwise the moving window
  // of CompareThroughStream.
  std::vector<uint8_t> fBuffer;
  // What copies are compared with: the word itself, or its reverse complement in an inverted
  // search.
  std::vector<uint8_t> fWord;
  // The word first, then its copy; reused for every hit.
  FindSegmentEntry fEntries[2];
};

TNumberText* NumberField(TAnalysisArgs& args, IDType id) { return dynamic_cast<TNumberText*>(args.PanelSubView(id)); }

}  // namespace

void FindRepeats(TAbstractSequenceStream& input, const RepeatSettings& settings, TAnalysis* run, void* userData,
                 RepeatSink sink, bool forceStream) {
  Require(sink != nullptr);
  // The entries keep the words as Str255 texts, so a longer word could not be recorded.
  if (settings.wordLength < 1 || settings.wordLength > int16_t(kMaxPString)) ThrowCException(paramErr);
  RepeatScan(input, settings, run, userData, sink, forceStream).Run();
}

TFindPeptideRepeatsArgs::TFindPeptideRepeatsArgs() {
  fKind = 1;
  fSettings.wordLength = 3;
}

TFindInvertedRepeatsArgs::TFindInvertedRepeatsArgs() { fSettings.inverted = true; }

// A panel item that is absent is passed over, here and in the methods that read the panel, and its
// setting keeps its value.
void TFindDnaRepeatsArgs::UpdateView() {
  TAnalysisArgs::UpdateView();
  auto* box = dynamic_cast<TCheckBox*>(PanelSubView(kMaximumBox));
  TNumberText* maximum = NumberField(*this, kMaximumField);
  // The maximum field is tied to the box before the box gets its state below, so that the field
  // can follow it.
  if (box != nullptr && maximum != nullptr) box->AddDependent(maximum);
  if (TNumberText* field = NumberField(*this, kWordField)) field->SetValue(fSettings.wordLength, false);
  if (TNumberText* field = NumberField(*this, kMismatchField)) field->SetValue(fSettings.mismatches, false);
  if (TNumberText* field = NumberField(*this, kMinimumField)) field->SetValue(fSettings.minimum, false);
  if (maximum != nullptr) maximum->SetValue(fSettings.maximum, false);
  if (auto* dependent = dynamic_cast<TDependentCheck*>(box))
    dependent->SetStateAndAnnounce(fSettings.noMaximum ? 0 : 1, false);
  else if (box != nullptr)
    box->SetOn(!fSettings.noMaximum, false);
}

void TFindDnaRepeatsArgs::UpdateFromView() {
  if (TNumberText* field = NumberField(*this, kWordField)) fSettings.wordLength = int16_t(field->GetValue());
  if (TNumberText* field = NumberField(*this, kMismatchField)) fSettings.mismatches = int16_t(field->GetValue());
  if (TNumberText* field = NumberField(*this, kMinimumField)) fSettings.minimum = field->GetValue();
  if (TNumberText* field = NumberField(*this, kMaximumField)) fSettings.maximum = field->GetValue();
  if (auto* box = dynamic_cast<TCheckBox*>(PanelSubView(kMaximumBox))) fSettings.noMaximum = !box->IsOn();
  TAnalysisArgs::UpdateFromView();
}

bool TFindDnaRepeatsArgs::Validate() {
  if (!TAnalysisArgs::Validate()) return false;
  // The panel is read into a copy, so refused values never reach fSettings; UpdateFromView is what
  // stores them.
  RepeatSettings read = fSettings;
  if (TNumberText* field = NumberField(*this, kWordField)) read.wordLength = int16_t(field->GetValue());
  if (TNumberText* field = NumberField(*this, kMismatchField)) read.mismatches = int16_t(field->GetValue());
  if (TNumberText* field = NumberField(*this, kMinimumField)) read.minimum = field->GetValue();
  if (TNumberText* field = NumberField(*this, kMaximumField)) read.maximum = field->GetValue();
  if (auto* box = dynamic_cast<TCheckBox*>(PanelSubView(kMaximumBox))) read.noMaximum = !box->IsOn();
  // At least two letters must match: a word of 10 may have 0 to 8 mismatches. The maximum counts
  // only when it is in force.
  const bool valid = read.wordLength >= 1 && read.wordLength <= int16_t(kMaxPString) && read.mismatches >= 0 &&
                     read.mismatches < read.wordLength - 1 && read.minimum >= 0 &&
                     (read.noMaximum || read.maximum >= read.minimum);
  if (valid) return true;
  ParamText(GetIndString(kSegmentMessages, kSeparationOrderItem));
  Alert(kMessageAlert);
  return false;
}

// The order and widths must match ReadFrom. The kind and the inverted flag are not written, since
// the constructors of the classes set them.
void TFindDnaRepeatsArgs::WriteTo(CStream_AC& stream) const {
  TAnalysisArgs::WriteTo(stream);
  stream.WriteShort(fSettings.wordLength);
  stream.WriteShort(fSettings.mismatches);
  stream.WriteLong(fSettings.minimum);
  stream.WriteLong(fSettings.maximum);
  stream.WriteBoolean(fSettings.noMaximum);
}

void TFindDnaRepeatsArgs::ReadFrom(CStream_AC& stream) {
  TAnalysisArgs::ReadFrom(stream);
  // Filled apart and assigned only after the check, so a damaged record leaves the settings as
  // they were.
  RepeatSettings read = fSettings;
  read.wordLength = stream.ReadShort();
  read.mismatches = stream.ReadShort();
  read.minimum = stream.ReadLong();
  read.maximum = stream.ReadLong();
  read.noMaximum = stream.ReadBoolean();
  // A word the entries cannot hold, or separations that would place copies before their word.
  if (read.wordLength < 1 || read.wordLength > int16_t(kMaxPString) || read.minimum < 0 ||
      (!read.noMaximum && read.maximum < 0))
    ThrowCException(badFileFormat);
  fSettings = read;
}

void TFindDnaRepeatsArgs::CreateResults() {
  fResults = nullptr;
  TAnalysis* run = GetRunAnalysis();
  Require(run != nullptr && GetRunResults() != nullptr);
  // The pattern record's texts only size the columns: their letters mean nothing.
  FindSegmentEntry entries[2];
  // Clamped so that the text is neither empty nor longer than a Str255 may be.
  entries[0].text.assign(size_t(std::clamp<int32_t>(fSettings.wordLength, 1, int32_t(kMaxPString))), 'N');
  entries[1].text = entries[0].text;
  ResidueNumbering numbering;
  int32_t length = 0;
  DescribeFirstInput(numbering, length);
  auto results = std::make_unique<TFindRepeatResults>(GetOutputDocument(), run->GetTitle(), length, numbering,
                                                      fKind == 0, entries, fSettings.inverted);
  // The run's results own the object from here on; it is released only after Append, so an
  // exception there still frees it. fResults merely points to it.
  GetRunResults()->Append(results.get());
  fResults = results.release();
}

Str255 TFindDnaRepeatsArgs::DescribeNothingFound(const TAnalysisResults&) {
  // The peptide kind is tested first, as the inverted flag only tells the DNA searches apart.
  const int16_t item = fKind != 0 ? kNoPeptideRepeatsItem : fSettings.inverted ? kNoInvertedRepeatsItem : kNoDirectRepeatsItem;
  const std::string params[4] = {std::to_string(fSettings.wordLength), std::to_string(fSettings.mismatches), {}, {}};
  return TruncatePString(SubstituteParams(GetIndString(kNothingFoundSearchTexts, item), params));
}

void TFindDnaRepeatsArgs::Compute() {
  Require(fResults != nullptr);
  TSequenceStream* input = GetInputStream(1);
  if (input == nullptr) return;
  // The lambda captures nothing, so it can serve as a plain function pointer; the results object
  // travels as the user data instead.
  FindRepeats(*input, fSettings, GetRunAnalysis(), fResults, [](void* results, const FindSegmentEntry* entries) {
    static_cast<TFindRepeatResults*>(results)->AddRepeat(entries);
  });
}

void TFindDnaRepeatsArgs::CleanUp() {
  // Only the pointer is dropped; the results object stays with the run's results.
  fResults = nullptr;
  TAnalysisArgs::CleanUp();
}

void RegisterRepeatClasses() {
  RegisterClass<TFindDnaRepeatsArgs>("TFindDnaRepeatsArgs", kFindDnaRepeatsArgsClassID);
  RegisterClass<TFindPeptideRepeatsArgs>("TFindPeptideRepeatsArgs", kFindPeptideRepeatsArgsClassID);
  RegisterClass<TFindInvertedRepeatsArgs>("TFindInvertedRepeatsArgs", kFindInvertedRepeatsArgsClassID);
  RegisterClass<TFindRepeatsDnaArgs>("TFindRepeatsDnaArgs");
  RegisterClass<TFindRepeatsPepArgs>("TFindRepeatsPepArgs");
}
